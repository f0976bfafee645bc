// What the screen layers hand back about the mouse after a frame, and how the frame loop stores it in
// the engine variables. The layers read MOUSE_X and MOUSE_Y but write nothing: the position they keep
// the mouse at depends on the frame's size and the pointer's, which only the drawing side knows.
#pragma once

#include <optional>

#include "core/engine_variables.h"
#include "core/fixed.h"

namespace orbek::core {

// A point of the frame in whole pixels.
struct MousePoint {
  int x = 0, y = 0;
};

struct MouseReport {
  std::optional<MousePoint> position;  // the mouse kept on the frame, room left for the pointer
  std::optional<Fixed> angle;          // MOUSE_ANGLE: where in the world the mouse points, off the panels
  std::optional<Fixed> touch_state;    // TOUCH_STATE with its touch bits for this frame
};

inline void store_mouse_report(const VariableSlots& vars, const MouseReport& report) {
  if (report.position) {
    vars.set(var::MOUSE_X, to_fixed(report.position->x));
    vars.set(var::MOUSE_Y, to_fixed(report.position->y));
  }
  if (report.angle) vars.set(var::MOUSE_ANGLE, *report.angle);
  if (report.touch_state) vars.set(var::TOUCH_STATE, *report.touch_state);
}

}  // namespace orbek::core
