// How the player hears a world object's sound: whether it is in reach (the renderer's range and the
// texture's SDIST and SVDIST), how loud at its distance and from which side by its place in the view.
// The decision only; the audio device plays what it says.
#pragma once

#include "core/engine_variables.h"
#include "core/fixed.h"
#include "script/world_records.h"

namespace orbek::platform {

enum class [[nodiscard]] HeardAs {
  nothing,         // no sound to play or stop: not a sounding object, or not its trigger cycle
  out_of_hearing,  // out of range or faded to nothing: a loop stops, to start again when heard again
  once,            // plays once
  loop,            // the texture's SLOOP sound, owned by the object
};

struct HeardSound {
  HeardAs as = HeardAs::nothing;
  script::Sound* sound = nullptr;
  Fixed volume = 0;
  Fixed balance = 0;
};

// The object's sound as heard from the player (PLAYER_X, PLAYER_Y, PLAYER_Z, PLAYER_ANGLE,
// PLAYER_ARC, CLIPPING, RENDER_MODE) in `player_region`. Without `sound` it is the texture's own, on
// its trigger cycle or looping; with one, `sound` plays once at `volume`.
HeardSound hear_object_sound(const script::MapObject& object, const script::Region* player_region,
                             const core::VariableSlots& vars, script::Sound* sound, Fixed volume);

}  // namespace orbek::platform
