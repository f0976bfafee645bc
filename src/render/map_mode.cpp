#include "render/map_mode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "script/engine_vars.h"
#include "script/world_records.h"

namespace orbek::render {
namespace {

using core::VariableSlots;

Fixed value(const VariableSlots& vars, var::Id id) {
  return vars.get(id);
}

// Below this a mode or rotation counts as off: 1/1024.
constexpr Fixed kOn = 1;

// The player mark: the offset (fixed units) from the player's position by view angle.
struct MarkRow {
  Fixed from, to;  // both exclusive
  int dx, dy;
};
constexpr MarkRow kPlayerMark[] = {
    {-403, 402, 1, 0},   {401, 1206, 1, -1}, {1205, 2010, 0, -3}, {2009, 2814, -1, -1}, {2813, 3618, -1, 0},
    {3617, 4422, -1, 1}, {4421, 5226, 0, 3}, {5225, 6030, 1, 1},  {6029, 6834, 1, 0},
};

}  // namespace

void MapTransform::to_screen(Fixed x, Fixed y, double& sx, double& sy) const {
  double mx = x / 1024.0 - player_x, my = y / 1024.0 - player_y;
  if (rotated) {
    // View space: depth ahead points up, lateral (to the left) points left.
    const double depth = mx * cos_a + my * sin_a;
    const double lateral = -mx * sin_a + my * cos_a;
    mx = -lateral;
    my = depth;
  }
  sx = offset_x + mx * scale_x;
  sy = offset_y - my * scale_y;
}

MapTransform map_transform(const VariableSlots& vars, MapKind kind, int frame_width, int frame_height) {
  MapTransform t;
  double wx = 0, wy = 0, ww = frame_width, wh = frame_height;
  if (kind != MapKind::frame) {
    wx = value(vars, var::GFX_X) / 1024.0;
    wy = value(vars, var::GFX_Y) / 1024.0;
    ww = value(vars, var::GFX_DX) / 1024.0;
    wh = value(vars, var::GFX_DY) / 1024.0;
  }
  const double map_w = (static_cast<double>(value(vars, var::MAP_MAXX)) - value(vars, var::MAP_MINX)) / 1024.0;
  const double map_h = (static_cast<double>(value(vars, var::MAP_MAXY)) - value(vars, var::MAP_MINY)) / 1024.0;
  const double extent = std::max({map_w, map_h, 1.0});
  const double scale = value(vars, var::MAP_SCALE) / 1024.0;
  t.scale_x = ww * scale / extent;
  t.scale_y = wh * scale / extent;

  auto limit = [](Fixed edge, double lo, double hi) {
    return static_cast<int>(std::clamp(static_cast<double>(fixed_int(edge)), lo, hi));
  };
  t.edge_left = limit(value(vars, var::MAP_EDGE_X1), wx, wx + ww - 1);
  t.edge_right = limit(value(vars, var::MAP_EDGE_X2), wx, wx + ww - 1);
  t.edge_top = limit(value(vars, var::MAP_EDGE_Y1), wy, wy + wh - 1);
  t.edge_bottom = limit(value(vars, var::MAP_EDGE_Y2), wy, wy + wh - 1);

  t.offset_x = (t.edge_left + t.edge_right) / 2.0 - value(vars, var::MAP_CENTERX) / 1024.0 * t.scale_x -
               value(vars, var::MAP_OFFSX) / 1024.0;
  t.offset_y = (t.edge_top + t.edge_bottom) / 2.0 + value(vars, var::MAP_CENTERY) / 1024.0 * t.scale_y +
               value(vars, var::MAP_OFFSY) / 1024.0;
  t.rotated = value(vars, var::MAP_ROT) >= kOn;
  // Without rotation the player sits at the origin and the map moves under him; with rotation the
  // view-space values are already relative to him.
  t.player_x = value(vars, var::PLAYER_X) / 1024.0;
  t.player_y = value(vars, var::PLAYER_Y) / 1024.0;
  if (t.rotated) {
    const double a = normalize_angle(value(vars, var::PLAYER_ANGLE)) / 1024.0;
    // The view direction points up: turn the world by a quarter turn less the view angle.
    t.cos_a = std::cos(a);
    t.sin_a = std::sin(a);
  }
  return t;
}

void to_map(const VariableSlots& vars, Fixed& x, Fixed& y) {
  const MapTransform t = map_transform(vars, MapKind::to_map, 0, 0);
  // Screen y runs downwards: the y scale is taken negative.
  const double px = t.offset_x * 1024.0 - t.player_x * 1024.0 * t.scale_x;
  const double py = t.offset_y * 1024.0 + t.player_y * 1024.0 * t.scale_y;
  x = static_cast<Fixed>(std::lround(px) + std::lround(x * t.scale_x));
  y = static_cast<Fixed>(std::lround(py) + std::lround(-y * t.scale_y));
}

namespace {

// Cohen-Sutherland outcode against the inclusive edges.
int outcode(double x, double y, const MapTransform& e) {
  int c = 0;
  if (x < e.edge_left) c |= 1;
  if (x > e.edge_right) c |= 2;
  if (y < e.edge_top) c |= 4;
  if (y > e.edge_bottom) c |= 8;
  return c;
}

bool clip_line(double& x1, double& y1, double& x2, double& y2, const MapTransform& e) {
  int c1 = outcode(x1, y1, e), c2 = outcode(x2, y2, e);
  for (int guard = 0; guard < 8; ++guard) {
    if (!(c1 | c2)) return true;
    if (c1 & c2) return false;
    const int c = c1 ? c1 : c2;
    double x = 0, y = 0;
    if (c & 8) {
      x = x1 + (x2 - x1) * (e.edge_bottom - y1) / (y2 - y1);
      y = e.edge_bottom;
    } else if (c & 4) {
      x = x1 + (x2 - x1) * (e.edge_top - y1) / (y2 - y1);
      y = e.edge_top;
    } else if (c & 2) {
      y = y1 + (y2 - y1) * (e.edge_right - x1) / (x2 - x1);
      x = e.edge_right;
    } else {
      y = y1 + (y2 - y1) * (e.edge_left - x1) / (x2 - x1);
      x = e.edge_left;
    }
    if (c == c1) {
      x1 = x, y1 = y, c1 = outcode(x1, y1, e);
    } else {
      x2 = x, y2 = y, c2 = outcode(x2, y2, e);
    }
  }
  return false;
}

}  // namespace

bool map_line(Plane& plane, int x1, int y1, int x2, int y2, int colour, int shades, const MapTransform& edges) {
  double fx1 = x1, fy1 = y1, fx2 = x2, fy2 = y2;
  if (!clip_line(fx1, fy1, fx2, fy2, edges)) return false;
  int ax = static_cast<int>(std::lround(fx1)), ay = static_cast<int>(std::lround(fy1));
  const int bx = static_cast<int>(std::lround(fx2)), by = static_cast<int>(std::lround(fy2));
  // The shade steps toward the dark end of the colour's range along the line's length, so long walls
  // read as lines with a direction and short ones keep their colour.
  const int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
  const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
  const int steps = std::max(dx, -dy);
  int err = dx + dy;
  int i = 0;
  for (;;) {
    if (ax >= 0 && ay >= 0 && ax < plane.width && ay < plane.height) {
      const int shade = steps > 0 && shades > 1 ? i * shades / (steps + 1) : 0;
      plane.row(ay)[ax] = static_cast<std::uint8_t>((colour + shade) & 255);
    }
    if (ax == bx && ay == by) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      ax += sx;
    }
    if (e2 <= dx) {
      err += dx;
      ay += sy;
    }
    ++i;
  }
  return true;
}

namespace {

// The shade count the line drawer receives: 65 percent of the palette's, at least 1.
int line_shades(int shades) { return std::max(1, shades * 65 / 100); }

bool region_open(const script::Region* r) { return r && r->floor_hgt < r->ceil_hgt; }

struct MapDraw {
  Plane& plane;
  const MapTransform& t;
  int lines = 0;

  void line(Fixed x1, Fixed y1, Fixed x2, Fixed y2, int colour, int shades) {
    double ax, ay, bx, by;
    t.to_screen(x1, y1, ax, ay);
    t.to_screen(x2, y2, bx, by);
    // Far outside the frame the integer conversion would overflow; such a line is off the map anyway.
    constexpr double kFar = 1e7;
    if (std::abs(ax) > kFar || std::abs(ay) > kFar || std::abs(bx) > kFar || std::abs(by) > kFar) return;
    if (map_line(plane, static_cast<int>(std::lround(ax)), static_cast<int>(std::lround(ay)),
                 static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(by)), colour, shades, t))
      ++lines;
  }
};

// Whether the map shows an object under MAP_MODE and MAP_ROT.
bool shown(const script::MapObject& o, Fixed mode, bool rotated) {
  if ((o.flags & script::kObjInvisible) || o.map_color == 0) return false;
  if (mode < kFixedOne && !(o.flags & script::kObjSeen)) return false;
  if ((mode < kFixedOne / 2 || rotated) && !(o.flags & script::kObjVisible)) return false;
  return true;
}

int colour_of(Fixed variable) { return fixed_int(variable) & 255; }

}  // namespace

int draw_map(Plane& plane, const VariableSlots& vars, const MapInputs& in) {
  const Fixed mode = value(vars, var::MAP_MODE);
  if (mode < kOn || plane.empty()) return 0;
  const MapTransform t = map_transform(vars, MapKind::frame, plane.width, plane.height);
  MapDraw d{plane, t};
  const int walls = colour_of(value(vars, var::COLOR_WALLS));
  const int border = colour_of(value(vars, var::COLOR_BORDER));
  const int things = colour_of(value(vars, var::COLOR_THINGS));
  const int actors = colour_of(value(vars, var::COLOR_ACTORS));

  // First walls and actors, then things, so the things stay on top.
  for (int pass = 0; pass < 2; ++pass) {
    for (const script::MapObject* o = in.objects; o; o = o->next) {
      if (!o->vertex1 || !shown(*o, mode, t.rotated)) continue;
      const bool is_wall = o->kind == script::Kind::wall;
      const bool is_actor = !is_wall && (o->flags & script::kObjActor);
      if ((pass == 0) != (is_wall || is_actor)) continue;
      if (is_wall) {
        if (!o->vertex2) continue;
        const bool open = region_open(o->region1) && region_open(o->region2);
        int colour = open ? walls : border;
        if (o->map_color > 1) colour = o->map_color;
        d.line(o->vertex1->x, o->vertex1->y, o->vertex2->x, o->vertex2->y, colour,
               line_shades(open ? in.wall_shades : in.border_shades));
      } else {
        const int colour = o->map_color > 1 ? o->map_color : is_actor ? actors : things;
        d.line(o->vertex1->x, o->vertex1->y, o->vertex1->x, o->vertex1->y, colour, 1);
      }
    }
  }

  const int ways = colour_of(value(vars, var::COLOR_WAYS));
  if (ways != 0 && !t.rotated) {
    for (const script::Way* w : in.ways) {
      for (std::size_t i = 1; i < w->points.size(); ++i)
        d.line(w->points[i - 1][0], w->points[i - 1][1], w->points[i][0], w->points[i][1], ways, 1);
    }
  }

  // The player.
  const int player = colour_of(value(vars, var::COLOR_PLAYER));
  const Fixed px = value(vars, var::PLAYER_X), py = value(vars, var::PLAYER_Y);
  if (t.rotated) {
    // A short vertical mark at the origin: the player looks up the screen.
    const int ox = static_cast<int>(std::lround(t.offset_x)), oy = static_cast<int>(std::lround(t.offset_y));
    if (map_line(plane, ox, oy - 3, ox, oy, player, 1, t)) ++d.lines;
  } else {
    const Fixed a = normalize_angle(value(vars, var::PLAYER_ANGLE));
    for (const MarkRow& row : kPlayerMark) {
      if (a <= row.from || a >= row.to) continue;
      // The table's offsets are fractions of a unit; the mark is drawn as a pixel step per offset
      // unit, so the player shows as a short stroke pointing where he looks.
      double sx, sy;
      t.to_screen(px, py, sx, sy);
      const int x0 = static_cast<int>(std::lround(sx)), y0 = static_cast<int>(std::lround(sy));
      const int mx = row.dx == 0 ? 0 : (row.dx > 0 ? 3 : -3);
      const int my = row.dy == 0 ? 0 : (row.dy > 0 ? 3 : -3);
      if (map_line(plane, x0, y0, x0 + mx, y0 + my, player, 1, t)) ++d.lines;
      break;
    }
  }
  return d.lines;
}

}  // namespace orbek::render
