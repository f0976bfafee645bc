// The built-in instructions that act on the world: PUSH, EXPLODE, the two SHOOTs, LOCATE, PLACE,
// SHAKE, DROP, LIFT, TILT, ROTATE, BUILD and UNBUILD. They reach the running world through the
// interpreter's host (`ActionHost::world_state`) and do nothing while there is none.
#pragma once

#include "actions/interpreter.h"

namespace orbek::actions {

// The world's side of what the interpreter hands its host (a host with a world calls these): SHIFT
// (opcode 37), the target words DROP, PLACE and STICK, and a thing taken off the GROUND placed again.
// Nothing without a world or an object.
void shift_region(world::WorldState* w, script::Region* region, Fixed dx, Fixed dy);
void target_behaviour(world::WorldState* w, script::TargetWord word, script::MapObject& object);
void place_again(world::WorldState* w, script::MapObject& object);

// A divisor kept away from zero: one between -4 and 4 becomes 4 (or -4 when negative).
constexpr Fixed protected_divisor(Fixed d) {
  if (d >= -4 && d <= 4) return d >= 0 ? 4 : -4;
  return d;
}

// The hit score of a distance: (1024 - dist * 1024 / SHOOT_RANGE) * SHOOT_FAC, rounded.
Fixed hit_score(Fixed dist, Fixed shoot_range, Fixed shoot_fac);

}  // namespace orbek::actions
