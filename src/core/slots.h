// The engine variables that the core reads and writes, as value slots. The script's engine-variable
// table binds them when it creates the engine variables; a null slot is an empty one: it is skipped,
// never an error.
#pragma once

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

// Reads a slot, or gives the fallback for an empty one.
inline Fixed slot_or(const Fixed* slot, Fixed fallback) { return slot ? *slot : fallback; }
// Writes a slot; an empty slot takes nothing.
inline void slot_set(Fixed* slot, Fixed value) {
  if (slot) *slot = value;
}

}  // namespace orbek::core
