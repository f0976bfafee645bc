// Geometry queries on the built world: side tests, segment and square tests, the vertical ray test
// that finds regions and slope heights, stack levels, and the wall order of the renderer.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "world/internal.h"

namespace orbek::world {

using detail::is_wall;
using detail::usable_wall;

namespace {

using detail::clamp32;
using detail::Wide;

// The 32-bit difference the engine forms (wrapping), without signed overflow.
Fixed diff32(Fixed a, Fixed b) {
  return static_cast<Fixed>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

// The nearest walls above and below a point on the vertical line through it. A wall counts when its
// ends lie on different sides of x (an end exactly at x counts as the right side, so a ray through a
// vertex meets exactly one of the two walls there). d is the wall's y at x minus the point's y.
struct RayHits {
  const MapObject* above = nullptr;
  Wide d_above = 0;
  const MapObject* below = nullptr;
  Wide d_below = 0;

  void consider(const MapObject& wall, Fixed x, Fixed y) {
    const Vertex& a = *wall.vertex1;
    const Vertex& b = *wall.vertex2;
    if ((a.x < x) == (b.x < x)) return;
    Wide dx = Wide{b.x} - a.x;
    // A nearly vertical wall is taken as 4/1024 wide, so the division stays tame.
    if (dx > -4 && dx < 4) dx = dx < 0 ? -4 : 4;
    const Wide wall_y = Wide{a.y} + (Wide{b.y} - a.y) * (Wide{x} - a.x) / dx;
    const Wide d = wall_y - y;
    if (d > 0) {
      if (!above || d < d_above) {
        above = &wall;
        d_above = d;
      }
    } else if (!below || d > d_below) {
      below = &wall;
      d_below = d;
    }
  }
};

// Walls of one stack: the top region's lists, things skipped.
template <class Visit>
void for_stack_walls(const Region* top, Visit visit) {
  for (const MapObject* o = top->walls_right; o; o = o->next_right)
    if (usable_wall(*o)) visit(*o);
  for (const MapObject* o = top->walls_left; o; o = o->next_left)
    if (usable_wall(*o)) visit(*o);
}

// The z of a wall's line at x: z1 - (z2 - z1) * (x1 - x) / (x2 - x1).
Wide wall_z_at_x(const MapObject& wall, Fixed x) {
  const Vertex& a = *wall.vertex1;
  const Vertex& b = *wall.vertex2;
  Wide dx = Wide{b.x} - a.x;
  if (dx == 0) return a.z;
  return Wide{a.z} - (Wide{b.z} - a.z) * (Wide{a.x} - x) / dx;
}

Wide wall_z_at_y(const MapObject& wall, Fixed y) {
  const Vertex& a = *wall.vertex1;
  const Vertex& b = *wall.vertex2;
  Wide dy = Wide{b.y} - a.y;
  if (dy == 0) return a.z;
  return Wide{a.z} - (Wide{b.z} - a.z) * (Wide{a.y} - y) / dy;
}

// Interpolation between the walls above and below along y; d_below is not positive.
Wide between(Wide z_above, Wide z_below, Wide d_above, Wide d_below) {
  const Wide span = d_above - d_below;
  if (span == 0) return z_below;
  return z_below - (z_above - z_below) * d_below / span;
}

// The offset of a sloped plane from the walls of the region's stack around (x, y).
Fixed stack_slope(const Region* region, Fixed x, Fixed y) {
  const Region* top = detail::stack_top(region);
  RayHits hits;
  for_stack_walls(top, [&](const MapObject& w) { hits.consider(w, x, y); });
  if (!hits.above || !hits.below) return 0;
  return clamp32(between(wall_z_at_x(*hits.above, x), wall_z_at_x(*hits.below, x), hits.d_above, hits.d_below));
}

}  // namespace

int side_of(Point p1, Point p2, Point p3) {
  const Fixed ux = diff32(p2.x, p1.x), uy = diff32(p2.y, p1.y);
  const Fixed vx = diff32(p3.x, p1.x), vy = diff32(p3.y, p1.y);
  // Sign stage: the signs of the two cross-product terms, judged by the factors' sign bits.
  const bool g_negative = (vx < 0) != (uy < 0);
  const bool h_negative = (ux < 0) != (vy < 0);
  if (!g_negative && h_negative) return 1;
  if (g_negative && !h_negative) return -1;
  const std::int64_t l = (static_cast<std::int64_t>(vy) * ux) >> kFixedShift;
  const std::int64_t m = (static_cast<std::int64_t>(vx) * uy) >> kFixedShift;
  if (l < m) return 1;  // clockwise
  if (l > m) return -1;
  // Collinear points fall on a fixed side, so that neither the renderer nor the movement sees a crack.
  const bool u_even = (ux < 0) == (uy < 0);
  const bool v_even = (vx < 0) == (vy < 0);
  auto sq = [](Fixed a) { return (static_cast<std::int64_t>(a) * a) >> kFixedShift; };
  if (u_even && v_even && sq(ux) + sq(vx) < sq(vy) + sq(uy)) return 1;
  return -1;
}

bool segments_cross(Point p, Point q, const MapObject& wall) {
  if (!wall.vertex1 || !wall.vertex2) return false;
  if (p.x == q.x && p.y == q.y) return false;
  const Point a = point_of(*wall.vertex1), b = point_of(*wall.vertex2);
  return side_of(a, p, b) != side_of(a, q, b) && side_of(p, a, q) != side_of(p, b, q);
}

bool line_meets_square(Fixed cx, Fixed cy, Fixed half, Point p, Point q) {
  const Point corners[4] = {{diff32(cx, half), diff32(cy, half)},
                            {detail::wrap_add(cx, half), diff32(cy, half)},
                            {detail::wrap_add(cx, half), detail::wrap_add(cy, half)},
                            {diff32(cx, half), detail::wrap_add(cy, half)}};
  const int first = side_of(p, corners[0], q);
  for (int i = 1; i < 4; ++i)
    if (side_of(p, corners[i], q) != first) return true;
  return false;
}

int outcode(Fixed x, Fixed y, Fixed half, Point t) {
  int code = 0;
  if (std::int64_t{x} < std::int64_t{t.x} - half) code |= 1;
  if (std::int64_t{x} > std::int64_t{t.x} + half) code |= 2;
  if (std::int64_t{y} < std::int64_t{t.y} - half) code |= 4;
  if (std::int64_t{y} > std::int64_t{t.y} + half) code |= 8;
  return code;
}

Region* region_at(const WorldState& w, Fixed x, Fixed y) {
  RayHits hits;
  for (const MapObject* o = w.script.world.objects; o; o = o->next)
    if (usable_wall(*o)) hits.consider(*o, x, y);
  if (!hits.above || !hits.below) return nullptr;
  // The region on the lower side of the wall above, which must be the one on the upper side of the
  // wall below (a point on a wall's line counts as below it).
  const MapObject& up = *hits.above;
  const MapObject& down = *hits.below;
  Region* inside = up.vertex2->x < up.vertex1->x ? up.region2 : up.region1;
  Region* under = down.vertex2->x < down.vertex1->x ? down.region1 : down.region2;
  return inside == under ? inside : nullptr;
}

namespace detail {

Region* region_at_among(Fixed x, Fixed y, const Region* first, const Region* second) {
  RayHits hits;
  for (const Region* r : {first, second})
    if (r) for_stack_walls(r, [&](const MapObject& wall) { hits.consider(wall, x, y); });
  if (!hits.above || !hits.below) return nullptr;
  const MapObject& up = *hits.above;
  const MapObject& down = *hits.below;
  Region* inside = up.vertex2->x < up.vertex1->x ? up.region2 : up.region1;
  Region* under = down.vertex2->x < down.vertex1->x ? down.region1 : down.region2;
  return inside == under ? inside : nullptr;
}

}  // namespace detail

Region* level_at(const WorldState& w, Region* region, Fixed x, Fixed y, Fixed z) {
  Region* r = region;
  // A BELOW chain that closes on itself (a script error) is walked once at most.
  for (int guard = 0; r && r->below && guard < script::kRegionSlots; ++guard) {
    const Region* lower = r->below;
    std::int64_t ceiling = lower->ceil_hgt;
    if (lower->flags & (script::kRegCeilAscend | script::kRegCeilDescend)) {
      const Fixed offset = stack_slope(lower, x, y);
      ceiling += (lower->flags & script::kRegCeilAscend) ? offset : -std::int64_t{offset};
    }
    if (z > ceiling) break;
    r = r->below;
  }
  return r;
}

Fixed slope_offset(const WorldState& w, Fixed x, Fixed y, const Region* region) {
  if (!region || !detail::slope_flags(*region)) return 0;
  return stack_slope(region, x, y);
}

Fixed camera_slope(WorldState& w, Fixed x, Fixed y, const Region* region) {
  const core::VariableSlots& v = w.script.variables;
  v.set(var::WDIST_MAXX, std::numeric_limits<Fixed>::max());
  v.set(var::WDIST_MAXY, std::numeric_limits<Fixed>::max());
  v.set(var::WDIST_MINX, std::numeric_limits<Fixed>::min());
  v.set(var::WDIST_MINY, std::numeric_limits<Fixed>::min());
  v.set(var::SLOPE_X, 0);
  v.set(var::SLOPE_Y, 0);
  v.set(var::SLOPE_AHEAD, 0);
  v.set(var::SLOPE_SIDE, 0);
  if (!region || !detail::slope_flags(*region)) return 0;
  const Region* top = detail::stack_top(region);

  RayHits vertical;  // walls crossing the vertical line through x: distances along y
  const MapObject* right = nullptr;
  const MapObject* left = nullptr;
  Wide d_right = 0, d_left = 0;
  for_stack_walls(top, [&](const MapObject& wall) {
    vertical.consider(wall, x, y);
    const Vertex& a = *wall.vertex1;
    const Vertex& b = *wall.vertex2;
    if ((a.y < y) == (b.y < y)) return;
    Wide dy = Wide{b.y} - a.y;
    if (dy > -4 && dy < 4) dy = dy < 0 ? -4 : 4;
    const Wide d = Wide{a.x} + (Wide{b.x} - a.x) * (Wide{y} - a.y) / dy - x;
    if (d > 0) {
      if (!right || d < d_right) {
        right = &wall;
        d_right = d;
      }
    } else if (!left || d > d_left) {
      left = &wall;
      d_left = d;
    }
  });
  if (vertical.above) v.set(var::WDIST_MAXY, clamp32(vertical.d_above));
  if (vertical.below) v.set(var::WDIST_MINY, clamp32(vertical.d_below));
  if (right) v.set(var::WDIST_MAXX, clamp32(d_right));
  if (left) v.set(var::WDIST_MINX, clamp32(d_left));
  if (!vertical.above || !vertical.below) return 0;

  const Wide z_above = wall_z_at_x(*vertical.above, x);
  const Wide z_below = wall_z_at_x(*vertical.below, x);
  const Fixed offset = clamp32(between(z_above, z_below, vertical.d_above, vertical.d_below));
  const std::uint32_t floor_slope = region->flags & (script::kRegFloorAscend | script::kRegFloorDescend);
  if (floor_slope) {
    const bool descend = (region->flags & script::kRegFloorAscend) == 0;
    const Wide span_y = vertical.d_above - vertical.d_below;
    Fixed slope_y = span_y ? clamp32((z_above - z_below) * 1024 / span_y) : 0;
    Fixed slope_x = 0;
    if (right && left) {
      const Wide span_x = d_right - d_left;
      if (span_x) slope_x = clamp32((wall_z_at_y(*right, y) - wall_z_at_y(*left, y)) * 1024 / span_x);
    }
    if (descend) {
      slope_y = clamp32(-Wide{slope_y});
      slope_x = clamp32(-Wide{slope_x});
    }
    v.set(var::SLOPE_X, slope_x);
    v.set(var::SLOPE_Y, slope_y);
    const Fixed c = v.get(var::PLAYER_COS, kFixedOne);
    const Fixed s = v.get(var::PLAYER_SIN, kFixedOne);
    v.set(var::SLOPE_AHEAD, clamp32(Wide{fixed_mul_round(slope_x, c)} + fixed_mul_round(slope_y, s)));
    v.set(var::SLOPE_SIDE, clamp32(Wide{fixed_mul_round(slope_y, c)} - fixed_mul_round(slope_x, s)));
  }
  return offset;
}

bool in_front(const MapObject& a, const MapObject& b, Point viewer) {
  if (!a.vertex1 || !a.vertex2 || !b.vertex1 || !b.vertex2) return false;
  const Point a1 = point_of(*a.vertex1), a2 = point_of(*a.vertex2);
  const Point b1 = point_of(*b.vertex1), b2 = point_of(*b.vertex2);
  const int f = side_of(a1, viewer, a2);
  const int g = side_of(a1, b1, a2);
  const int h = side_of(a1, b2, a2);
  if (f == g && f == h) return true;
  auto same = [](Point p, Point q) { return p.x == q.x && p.y == q.y; };
  // A shared vertex sits on a's line, where the side test answers by its tie rule: only b's other end
  // tells.
  if (same(b1, a1) || same(b1, a2)) return h == f;
  if (same(b2, a1) || same(b2, a2)) return g == f;
  if (g != f && h != f) return false;
  const int v = side_of(b1, viewer, b2);
  return !(v == side_of(b1, a1, b2) && v == side_of(b1, a2, b2));
}

// ---------------------------------------------------------------------------------------------------
// Reports

std::string region_text(const Region* region) {
  if (!region) return "(none)";
  char text[64];
  if (region->name.empty())
    std::snprintf(text, sizeof text, "#%d", region->number);
  else
    std::snprintf(text, sizeof text, "#%d %s", region->number, region->name.c_str());
  return text;
}

std::vector<const MapObject*> wall_list(const WorldState& w) {
  std::vector<const MapObject*> walls;
  for (const MapObject* o = w.script.world.objects; o; o = o->next)
    if (usable_wall(*o)) walls.push_back(o);
  return walls;
}

std::string here_check_walls(const WorldState& w, Fixed x, Fixed y, const Region* geometric) {
  constexpr std::size_t kReportMax = 8192;
  constexpr std::int64_t kNear = 8192;  // 8.0 units on either axis
  std::string out;
  for (const MapObject* wall : wall_list(w)) {
    const Vertex& a = *wall->vertex1;
    const Vertex& b = *wall->vertex2;
    const bool close = x >= std::min<std::int64_t>(a.x, b.x) - kNear && x <= std::max<std::int64_t>(a.x, b.x) + kNear &&
                       y >= std::min<std::int64_t>(a.y, b.y) - kNear && y <= std::max<std::int64_t>(a.y, b.y) + kNear;
    const bool borders = geometric && (wall->region1 == geometric || wall->region2 == geometric);
    if (!close && !borders) continue;
    char line[512];
    std::snprintf(line, sizeof line, "  wall #%d (%d,%d)-(%d,%d) L %s R %s flags %08x\n", wall->number, a.x, a.y, b.x,
                  b.y, region_text(wall->region2).c_str(), region_text(wall->region1).c_str(),
                  static_cast<unsigned>(wall->flags));
    if (out.size() + std::char_traits<char>::length(line) > kReportMax) break;
    out += line;
  }
  return out;
}

namespace {

// A wall of `here` the player could walk through: another region behind it with room to stand, and
// nothing in the wall's flags that bars a walker. Steps too high are not looked at: the walker finds
// them by being stopped.
bool opening(const MapObject& o, const Region* here, const Region* far) {
  if (!usable_wall(o) || !far || detail::stack_top(far) == here) return false;
  if (o.flags & (script::kObjInvisible | script::kObjPassable)) return !(o.flags & script::kObjImpassable);
  if (o.flags & (script::kObjCurtain | script::kObjImpassable)) return false;
  return far->ceil_hgt - far->floor_hgt > kFixedOne;
}

}  // namespace

bool opening_beyond(const Region* here, std::uint32_t pick, Point& beyond) {
  if (!here) return false;
  here = detail::stack_top(here);
  int count = 0;
  for (const MapObject* o = here->walls_right; o; o = o->next_right) count += opening(*o, here, o->region2);
  for (const MapObject* o = here->walls_left; o; o = o->next_left) count += opening(*o, here, o->region1);
  if (count == 0) return false;
  int index = static_cast<int>(pick % static_cast<std::uint32_t>(count));
  // `here` lies on the right of a wall of the first chain and on its left in the second: the point is
  // pushed across to the other side, by 1.5 units from the wall's middle.
  auto across = [&beyond](const MapObject& o, int side) {
    const double dx = static_cast<double>(o.vertex2->x) - o.vertex1->x;
    const double dy = static_cast<double>(o.vertex2->y) - o.vertex1->y;
    const double length = std::max(std::hypot(dx, dy), 1.0);
    const double push = 1536.0 * side / length;
    beyond.x = clamp32(static_cast<Wide>((static_cast<double>(o.vertex1->x) + o.vertex2->x) / 2 - dy * push));
    beyond.y = clamp32(static_cast<Wide>((static_cast<double>(o.vertex1->y) + o.vertex2->y) / 2 + dx * push));
  };
  for (const MapObject* o = here->walls_right; o; o = o->next_right)
    if (opening(*o, here, o->region2) && index-- == 0) {
      across(*o, 1);
      return true;
    }
  for (const MapObject* o = here->walls_left; o; o = o->next_left)
    if (opening(*o, here, o->region1) && index-- == 0) {
      across(*o, -1);
      return true;
    }
  return false;
}

}  // namespace orbek::world
