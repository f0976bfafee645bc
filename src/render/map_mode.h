// The map mode: the level seen from above as coloured lines (walls, things, actors, ways and the
// player) in the layer MAP_LAYER gives; and the map transform that TO_MAP uses for the GFX_
// rectangle.
#pragma once

#include <span>

#include "core/engine_variables.h"
#include "core/fixed.h"
#include "render/plane.h"

namespace orbek::script {
struct MapObject;
struct Way;
}  // namespace orbek::script

namespace orbek::render {

// What the map reads besides the engine variables.
struct MapInputs {
  const script::MapObject* objects = nullptr;  // the world's object list
  std::span<const script::Way* const> ways;
  int wall_shades = 1;  // of COLOR_WALLS and COLOR_BORDER in the palette's ranges
  int border_shades = 1;
};

// The map transform of the last `map_transform`: a map point (fixed) goes to the screen point
// (offset_x + x * scale_x, offset_y - y * scale_y) without rotation; with rotation the view-space
// values stand in for x and y.
struct MapTransform {
  double scale_x = 0, scale_y = 0;  // pixels per map unit (1024 fixed)
  double offset_x = 0, offset_y = 0;
  int edge_left = 0, edge_top = 0, edge_right = 0, edge_bottom = 0;  // inclusive clip edges
  bool rotated = false;
  double cos_a = 1, sin_a = 0;        // of the view angle, with rotation
  double player_x = 0, player_y = 0;  // map units
  // The screen position of a map point (fixed).
  void to_screen(Fixed x, Fixed y, double& sx, double& sy) const;
};

// The three uses of the map drawing.
enum class MapKind { frame = 0, gfx = 1, to_map = 2 };

// The transform for the frame (kind frame) or the GFX rectangle (gfx, to_map).
MapTransform map_transform(const core::VariableSlots& vars, MapKind kind, int frame_width, int frame_height);

// Draws the map mode into the whole frame when MAP_MODE is at least 1/1024. Returns the lines drawn.
int draw_map(Plane& plane, const core::VariableSlots& vars, const MapInputs& in);

// TO_MAP: a map point into GFX-rectangle coordinates, in place: x = offset + round(x * scale).
void to_map(const core::VariableSlots& vars, Fixed& x, Fixed& y);

// A line from (x1, y1) to (x2, y2) in `colour` with `shades` shades, clipped to the inclusive edges.
// Returns whether any pixel was drawn.
bool map_line(Plane& plane, int x1, int y1, int x2, int y2, int colour, int shades, const MapTransform& edges);

}  // namespace orbek::render
