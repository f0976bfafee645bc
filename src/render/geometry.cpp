/*
 * Fixed-point plane geometry for the renderer: a turn test of three points that never returns 0, a
 * nearer-wall test built from three to six such turns, and the height of a sloped region at a
 * point. slope_offset crosses the region's walls with the line of constant x through the point and
 * interpolates between the nearest wall above and the nearest below in y. level_at applies that
 * offset to each ceiling while it walks a region stack downward.
 */
#include "render/geometry.h"

#include <cstdint>
#include <cstdlib>

namespace orbek::render::geo {

using script::MapObject;
using script::Region;

int side_of(Fixed x1, Fixed y1, Fixed x2, Fixed y2, Fixed x3, Fixed y3) {
  // Unsigned subtraction wraps instead of overflowing a signed int, and each difference is exact
  // whenever it fits in 32 bits.
  const std::int32_t ux = static_cast<std::int32_t>(static_cast<std::uint32_t>(x2) - static_cast<std::uint32_t>(x1));
  const std::int32_t uy = static_cast<std::int32_t>(static_cast<std::uint32_t>(y2) - static_cast<std::uint32_t>(y1));
  const std::int32_t vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(x3) - static_cast<std::uint32_t>(x1));
  const std::int32_t vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(y3) - static_cast<std::uint32_t>(y1));
  // Signs judged from the factors' sign bits first: most calls end here without a multiply.
  const bool g_negative = (vx < 0) != (uy < 0);
  const bool h_negative = (ux < 0) != (vy < 0);
  if (!g_negative && h_negative) return 1;
  if (g_negative && !h_negative) return -1;
  const std::int64_t l = (static_cast<std::int64_t>(vy) * ux) >> 10;
  const std::int64_t m = (static_cast<std::int64_t>(vx) * uy) >> 10;
  // This is the sign of the cross product ux*vy - vx*uy, with both products losing their low 10
  // bits first. For u=(1024,0), v=(0,1024) it gives l=1024, m=0 and so -1; swapping the two points
  // gives l=0, m=1024 and +1.
  if (l < m) return 1;
  if (l > m) return -1;
  // The points are collinear at that precision. The result is +1 only when each vector's x and y
  // share a sign and the x squares sum below the y squares, else -1.
  const bool u_same = (ux < 0) == (uy < 0);
  const bool v_same = (vx < 0) == (vy < 0);
  const std::int64_t xs = ((static_cast<std::int64_t>(ux) * ux) >> 10) + ((static_cast<std::int64_t>(vx) * vx) >> 10);
  const std::int64_t ys = ((static_cast<std::int64_t>(vy) * vy) >> 10) + ((static_cast<std::int64_t>(uy) * uy) >> 10);
  return (u_same && v_same && xs < ys) ? 1 : -1;
}

bool in_front(const MapObject& a, const MapObject& b, Fixed vx, Fixed vy) {
  const Fixed ax1 = a.vertex1->x, ay1 = a.vertex1->y, ax2 = a.vertex2->x, ay2 = a.vertex2->y;
  const Fixed bx1 = b.vertex1->x, by1 = b.vertex1->y, bx2 = b.vertex2->x, by2 = b.vertex2->y;
  // f is the viewer's side of a's line, and g and h are the sides of b's two ends, so all three
  // compare directly.
  const int f = side_of(ax1, ay1, vx, vy, ax2, ay2);
  const int g = side_of(ax1, ay1, bx1, by1, ax2, ay2);
  const int h = side_of(ax1, ay1, bx2, by2, ax2, ay2);
  if (f == g && f == h) return true;
  // An end of b that coincides exactly with an end of a lies on a's line, where its side says
  // nothing about nearness, so b's other end decides.
  const bool b1_shared = (bx1 == ax1 && by1 == ay1) || (bx1 == ax2 && by1 == ay2);
  const bool b2_shared = (bx2 == ax1 && by2 == ay1) || (bx2 == ax2 && by2 == ay2);
  if (b1_shared) return h == f;
  if (b2_shared) return g == f;
  if (g != f && h != f) return false;
  // b straddles a's line: b is nearer unless the viewer and a lie on one side of b.
  const int fb = side_of(bx1, by1, vx, vy, bx2, by2);
  const int s1 = side_of(bx1, by1, ax1, ay1, bx2, by2);
  const int s2 = side_of(bx1, by1, ax2, ay2, bx2, by2);
  return !(fb == s1 && fb == s2);
}

namespace {

struct RayHit {
  bool found = false;
  Fixed d = 0;
  const MapObject* wall = nullptr;
};

// The nearest walls of a stack above (smallest positive y distance) and below (largest distance not
// above 0) the point, on the vertical line through x.
void nearest_walls(const Region& top, Fixed x, Fixed y, RayHit& above, RayHit& below) {
  auto visit = [&](const MapObject* w) {
    if ((w->flags & script::kObjThing) || !w->vertex1 || !w->vertex2) return;
    const Fixed x1 = w->vertex1->x, x2 = w->vertex2->x;
    // Only a wall whose ends lie strictly on both sides of x crosses the line; a wall with an end
    // exactly at x is skipped.
    if (!((x1 < x && x2 > x) || (x2 < x && x1 > x))) return;
    std::int64_t dx = static_cast<std::int64_t>(x2) - x1;
    if (std::llabs(dx) < 4) dx = dx < 0 ? -4 : 4;
    // With vertex1 (0,0), vertex2 (100,200) and x=25, wy = 0 + 200*25/100 = 50.
    const std::int64_t wy = w->vertex1->y + (static_cast<std::int64_t>(w->vertex2->y) - w->vertex1->y) * (x - x1) / dx;
    const Fixed d = static_cast<Fixed>(wy - y);
    if (d > 0) {
      if (!above.found || d < above.d) above = {true, d, w};
    } else if (!below.found || d > below.d) {
      below = {true, d, w};
    }
  };
  for (const MapObject* w = top.walls_right; w; w = w->next_right) visit(w);
  for (const MapObject* w = top.walls_left; w; w = w->next_left) visit(w);
}

std::int64_t wall_z_at(const MapObject& w, Fixed x) {
  const std::int64_t x1 = w.vertex1->x, x2 = w.vertex2->x, z1 = w.vertex1->z, z2 = w.vertex2->z;
  std::int64_t dx = x2 - x1;
  if (dx == 0) return z1;
  return z1 - (z2 - z1) * (x1 - x) / dx;
}

constexpr std::uint32_t kSlopeFlags =
    script::kRegFloorAscend | script::kRegFloorDescend | script::kRegCeilAscend | script::kRegCeilDescend;

}  // namespace

Fixed slope_offset(Fixed x, Fixed y, const Region& region) {
  if ((region.flags & kSlopeFlags) == 0) return 0;
  const Region& top = region.top ? *region.top : region;
  RayHit above, below;
  nearest_walls(top, x, y, above, below);
  if (!above.found || !below.found) return 0;
  const std::int64_t za = wall_z_at(*above.wall, x);
  const std::int64_t zb = wall_z_at(*below.wall, x);
  const std::int64_t span = static_cast<std::int64_t>(above.d) - below.d;
  if (span == 0) return static_cast<Fixed>(zb);
  // With below.d=-30, above.d=10, zb=0 and za=40, the point is 30/40 of the way up, giving 0 -
  // 40*(-30)/40 = 30.
  return static_cast<Fixed>(zb - (za - zb) * below.d / span);
}

Region* level_at(Region* region, Fixed x, Fixed y, Fixed z) {
  Region* r = region;
  // Steps down while z is at or under the slope-adjusted ceiling of the level below, at most 64
  // times. For example, z=50 under a ceiling of 80 moves down, while z=100 stays.
  for (int guard = 0; r && r->below && guard < 64; ++guard) {
    const Region& b = *r->below;
    Fixed ceil = b.ceil_hgt;
    const Fixed off = slope_offset(x, y, b);
    if (b.flags & script::kRegCeilAscend) ceil += off;
    if (b.flags & script::kRegCeilDescend) ceil -= off;
    if (z > ceil) break;
    r = r->below;
  }
  return r;
}

}  // namespace orbek::render::geo
