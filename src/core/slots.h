// The engine variables that the core reads and writes, as value slots. The script's engine-variable
// table binds them when it creates the engine variables; a null slot is an empty one: it is skipped,
// never an error.
#pragma once

#include <string_view>

#include "core/fixed.h"

namespace orbek::core {

struct EngineSlots {
  Fixed* eye_dist = nullptr;
  Fixed* mickey_x = nullptr;
  Fixed* mickey_y = nullptr;
  Fixed* time_corr = nullptr;
  Fixed* time_fac = nullptr;
  Fixed* time_total = nullptr;
  Fixed* ticks = nullptr;
  Fixed* total_time = nullptr;
  Fixed* total_frames = nullptr;
  Fixed* time_actions = nullptr;
  Fixed* time_targets = nullptr;
  Fixed* time_objects = nullptr;
  Fixed* result = nullptr;
  Fixed* player_x = nullptr;
  Fixed* player_y = nullptr;
  Fixed* player_z = nullptr;
  Fixed* player_angle = nullptr;
  Fixed* player_tilt = nullptr;
  Fixed* player_vx = nullptr;
  Fixed* player_vy = nullptr;
  Fixed* player_vrot = nullptr;
  Fixed* mouse_x = nullptr;
  Fixed* mouse_y = nullptr;
  Fixed* screen_x = nullptr;
  Fixed* screen_y = nullptr;
  Fixed* screen_width = nullptr;
  Fixed* screen_hgt = nullptr;
  Fixed* render_mode = nullptr;  // capped at 0.5 after the views are composed
  Fixed* node = nullptr;         // the -NODE option as a fixed value, stored at start-up
};

struct SlotName {
  std::string_view name;
  Fixed* EngineSlots::*slot;
};

// The engine variables behind the slots, by their script names: the engine-variable table binds a
// slot with *slot_by_name(slots, name) = &value.
inline constexpr SlotName kSlotNames[] = {
    {"EYE_DIST", &EngineSlots::eye_dist},
    {"MICKEY_X", &EngineSlots::mickey_x},
    {"MICKEY_Y", &EngineSlots::mickey_y},
    {"TIME_CORR", &EngineSlots::time_corr},
    {"TIME_FAC", &EngineSlots::time_fac},
    {"TIME_TOTAL", &EngineSlots::time_total},
    {"TICKS", &EngineSlots::ticks},
    {"TOTAL_TIME", &EngineSlots::total_time},
    {"TOTAL_FRAMES", &EngineSlots::total_frames},
    {"TIME_ACTIONS", &EngineSlots::time_actions},
    {"TIME_TARGETS", &EngineSlots::time_targets},
    {"TIME_OBJECTS", &EngineSlots::time_objects},
    {"RESULT", &EngineSlots::result},
    {"PLAYER_X", &EngineSlots::player_x},
    {"PLAYER_Y", &EngineSlots::player_y},
    {"PLAYER_Z", &EngineSlots::player_z},
    {"PLAYER_ANGLE", &EngineSlots::player_angle},
    {"PLAYER_TILT", &EngineSlots::player_tilt},
    {"PLAYER_VX", &EngineSlots::player_vx},
    {"PLAYER_VY", &EngineSlots::player_vy},
    {"PLAYER_VROT", &EngineSlots::player_vrot},
    {"MOUSE_X", &EngineSlots::mouse_x},
    {"MOUSE_Y", &EngineSlots::mouse_y},
    {"SCREEN_X", &EngineSlots::screen_x},
    {"SCREEN_Y", &EngineSlots::screen_y},
    {"SCREEN_WIDTH", &EngineSlots::screen_width},
    {"SCREEN_HGT", &EngineSlots::screen_hgt},
    {"RENDER_MODE", &EngineSlots::render_mode},
    {"NODE", &EngineSlots::node},
};

// The slot of an engine variable (names compared exactly, as the table writes them), or nullptr.
constexpr Fixed** slot_by_name(EngineSlots& slots, std::string_view name) {
  for (const SlotName& s : kSlotNames)
    if (s.name == name) return &(slots.*s.slot);
  return nullptr;
}

// Reads a slot, or gives the fallback for an empty one.
inline Fixed slot_or(const Fixed* slot, Fixed fallback) { return slot ? *slot : fallback; }
// Writes a slot; an empty slot takes nothing.
inline void slot_set(Fixed* slot, Fixed value) {
  if (slot) *slot = value;
}

}  // namespace orbek::core
