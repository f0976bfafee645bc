// What the mouse points at in the world: the pieces recorded per column while the player's view was
// swept, tried front to back in the mouse's column. A wall piece or a sprite (where its image is not
// colour 0) covering the mouse row is touched unless it is IMMATERIAL, a SKY wall, or beyond
// TOUCH_RANGE, and the search goes on behind it; a floor or ceiling run is touched at any distance,
// by its texture alone.
#pragma once

#include "core/fixed.h"
#include "render/view.h"

namespace orbek::render {

struct TouchResult {
  script::MapObject* object = nullptr;       // the touched wall, thing or actor; none for a plane
  const script::Texture* texture = nullptr;  // its texture, or the floor's or ceiling's
  double depth = 0;                          // view depth in units
};

// The touch under frame pixel (x, y) in the player's view drawn last; nothing when no view was
// drawn or its world has been made anew since.
TouchResult touch_at(ViewState& view, int x, int y, Fixed touch_range);

}  // namespace orbek::render
