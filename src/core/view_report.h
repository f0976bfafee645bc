// What a renderer hands back after composing a frame's views, and how the frame loop stores it in the
// engine variables. A renderer reads the variables but writes none: the same report can come from the
// software renderer or from any other that draws from the same inputs.
#pragma once

#include <optional>

#include "core/engine_variables.h"
#include "core/fixed.h"

namespace orbek::core {

// The rectangle a view was drawn into, in whole pixels of the frame (FRAME_X, FRAME_Y, FRAME_WIDTH,
// FRAME_HGT).
struct ViewRectangle {
  int x = 0, y = 0, width = 0, height = 0;
};

// The view parameters the set-up limited (PLAYER_ARC, LIGHT_DIST): scripts read them back as limited.
struct ViewLimits {
  Fixed arc = 0;
  Fixed light_dist = 0;
};

// The counts of the view drawn last (VISIBLES, SEGMENTS, SPANS, HPIXELS as whole numbers, MAX_DIST as
// a distance). BETWEENS and the TIME_ statistics are not measured and read 0.
struct ViewStatistics {
  int visibles = 0;
  int segments = 0;
  int spans = 0;
  int hpixels = 0;
  Fixed max_dist = 0;
};

// A frame's views, the last one set up winning: the VIEW objects come first and the player's view
// last, so scripts see the player's view. A view without size reports its rectangle only.
struct ViewReport {
  bool composed = false;                  // a frame buffer was there to draw into
  std::optional<ViewRectangle> frame;     // the rectangle of the last view set up
  std::optional<ViewLimits> limits;       // the limited parameters of the last view set up
  ViewStatistics statistics;              // meaningful once `limits` is: zero until a view is drawn
};

// Stores the report in the engine variables. RENDER_MODE above 512 asks for one full frame: once a
// frame was composed it falls back to 512.
inline void store_view_report(const VariableSlots& vars, const ViewReport& report) {
  if (report.frame) {
    vars.set(var::FRAME_X, to_fixed(report.frame->x));
    vars.set(var::FRAME_Y, to_fixed(report.frame->y));
    vars.set(var::FRAME_WIDTH, to_fixed(report.frame->width));
    vars.set(var::FRAME_HGT, to_fixed(report.frame->height));
  }
  if (report.limits) {
    vars.set(var::PLAYER_ARC, report.limits->arc);
    vars.set(var::LIGHT_DIST, report.limits->light_dist);
    const ViewStatistics& st = report.statistics;
    vars.set(var::VISIBLES, st.visibles * 1024);
    vars.set(var::BETWEENS, 0);
    vars.set(var::SEGMENTS, st.segments * 1024);
    vars.set(var::SPANS, st.spans * 1024);
    vars.set(var::HPIXELS, st.hpixels * 1024);
    vars.set(var::MAX_DIST, st.max_dist);
    for (var::Id unmeasured : {var::TIME_RENDER, var::TIME_DRAW, var::TIME_SLICES, var::TIME_CLIPPING, var::TIME_VERTICES})
      vars.set(unmeasured, 0);
  }
  if (report.composed) {
    if (Fixed* mode = vars.cell(var::RENDER_MODE); mode && *mode > 512) *mode = 512;
  }
}

}  // namespace orbek::core
