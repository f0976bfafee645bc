// The few region and wall queries the view needs (wall order, side of a line, stack level, slope
// offset), kept private to the renderer until the world's own queries take their place.
#pragma once

#include "core/fixed.h"
#include "script/world.h"

namespace orbek::render::geo {

// +1 or -1, never 0: the turn of three points. The side of p relative to the line a->b is
// side_of(a, p, b); collinear points fall on a fixed side, which keeps shared vertices crack-free.
int side_of(Fixed x1, Fixed y1, Fixed x2, Fixed y2, Fixed x3, Fixed y3);

// True when wall b is nearer to the viewer at (vx, vy) than wall a.
bool in_front(const script::MapObject& a, const script::MapObject& b, Fixed vx, Fixed vy);

// The height offset of a sloped region's plane at (x, y); 0 for a flat region.
Fixed slope_offset(Fixed x, Fixed y, const script::Region& region);

// The level of the region's stack that contains height z at (x, y).
script::Region* level_at(script::Region* region, Fixed x, Fixed y, Fixed z);

}  // namespace orbek::render::geo
