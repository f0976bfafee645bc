// What the mouse points at in the world: the ray of the mouse's column and row in the last drawn
// view, marched from the camera's region through the open walls. A wall piece or a sprite (where its
// image is not colour 0) covering the mouse row is touched unless it is IMMATERIAL, a SKY wall, or
// beyond TOUCH_RANGE; a floor or ceiling is touched at any distance, by its texture alone.
#pragma once

#include "core/fixed.h"
#include "render/view.h"

namespace orbek::render {

struct TouchResult {
  script::MapObject* object = nullptr;       // the touched wall, thing or actor; none for a plane
  const script::Texture* texture = nullptr;  // its texture, or the floor's or ceiling's
  double depth = 0;                          // view depth in units
};

// The touch under frame pixel (x, y) in the view drawn last; nothing when no view was drawn.
TouchResult touch_at(ViewState& view, int x, int y, Fixed touch_range);

}  // namespace orbek::render
