// Helpers shared by the world's sources; not part of the public header.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/trig.h"
#include "world/world.h"

namespace orbek::world::detail {

// The world's trigonometry in the run's form: in the deterministic mode the integer routines, else
// double precision. Angles are fixed radians; cosines and sines come back in 1024 units.
inline bool integer_trig(const WorldState& w) { return w.angle_math == core::AngleMath::deterministic; }
inline Fixed world_cos(const WorldState& w, Fixed angle) {
  if (integer_trig(w)) return core::deterministic_cos(angle);
  return static_cast<Fixed>(std::lround(std::cos(angle / 1024.0) * 1024.0));
}
inline Fixed world_sin(const WorldState& w, Fixed angle) {
  if (integer_trig(w)) return core::deterministic_sin(angle);
  return static_cast<Fixed>(std::lround(std::sin(angle / 1024.0) * 1024.0));
}
// The direction of (dx, dy) in fixed radians, -PI .. PI; (0, 0) gives 0.
inline Fixed world_atan2(const WorldState& w, std::int64_t dx, std::int64_t dy) {
  if (integer_trig(w)) return core::cordic::round_back(core::cordic::vector(dx, dy));
  return static_cast<Fixed>(std::lround(std::atan2(static_cast<double>(dy), static_cast<double>(dx)) * 1024.0));
}

// Differences of two coordinates may need 33 bits and their products 65; map coordinates are 32-bit
// values, so products of differences run in 128 bits and never overflow.
__extension__ typedef __int128 Wide;

inline Fixed clamp32(Wide v) {
  if (v > std::numeric_limits<Fixed>::max()) return std::numeric_limits<Fixed>::max();
  if (v < std::numeric_limits<Fixed>::min()) return std::numeric_limits<Fixed>::min();
  return static_cast<Fixed>(v);
}

// The floor or ceiling of a level with a slope offset, as the slope flags turn it.
inline Wide plane(Fixed height, Fixed offset, std::uint32_t flags, std::uint32_t ascend, std::uint32_t descend) {
  if (flags & ascend) return Wide{height} + offset;
  if (flags & descend) return Wide{height} - offset;
  return height;
}

// The level of a stack behind a wall that a height reaches: down from the region behind the wall
// while the next lower level's ceiling (taken at the wall's middle height where it slopes) is not
// below that height.
inline script::Region* level_reached(script::Region* behind, Fixed mid_z, Wide height) {
  const std::uint32_t ceil_slopes = script::kRegCeilAscend | script::kRegCeilDescend;
  script::Region* level = behind;
  for (int guard = 0; level && level->below && guard < script::kRegionSlots; ++guard) {
    const script::Region* lower = level->below;
    const Wide c = plane(lower->ceil_hgt, (lower->flags & ceil_slopes) ? mid_z : 0, lower->flags,
                         script::kRegCeilAscend, script::kRegCeilDescend);
    if (c < height) break;
    level = level->below;
  }
  return level;
}

// Where the segment s-t meets the segment a-b, as the fraction num/den along s-t; false when it does not
// (ends included, parallel lines never meet).
inline bool crossing(Point s, Point t, Point a, Point b, Wide& num, Wide& den) {
  const Wide dx = Wide{t.x} - s.x, dy = Wide{t.y} - s.y;
  const Wide ex = Wide{b.x} - a.x, ey = Wide{b.y} - a.y;
  den = dx * ey - dy * ex;
  if (den == 0) return false;
  const Wide ax = Wide{a.x} - s.x, ay = Wide{a.y} - s.y;
  num = ax * ey - ay * ex;
  Wide num_u = ax * dy - ay * dx;
  if (den < 0) {
    den = -den;
    num = -num;
    num_u = -num_u;
  }
  return num >= 0 && num <= den && num_u >= 0 && num_u <= den;
}

// The vertex with that number: through the world's index of the vertices the reader made, else by
// walking the list.
Vertex* vertex_by_number(const WorldState& w, std::int64_t number);
Region* region_by_number(script::WorldLists& lists, std::int64_t number);

// The value of a decimal map field (the lexer's number syntax) as a double; false for other text.
bool decimal_value(std::string_view text, double& out);

// A double as a fixed value truncated toward zero; false when it is not finite or out of range.
inline bool fixed_from_double(double v, Fixed& out) {
  if (!std::isfinite(v)) return false;
  const double t = std::trunc(v);
  if (t < -2147483648.0 || t > 2147483647.0) return false;
  out = static_cast<Fixed>(t);
  return true;
}

// Degrees as the map gives them, as a fixed angle: truncate(angle * 6.28318531 / 360 * 1024).
inline Fixed angle_from_degrees(double degrees) {
  return static_cast<Fixed>(std::trunc(degrees * 6.28318531 / 360.0 * 1024.0));
}

// Sum without signed overflow (positions wrap like the 32-bit values they are).
inline Fixed wrap_add(Fixed a, std::int64_t b) {
  return static_cast<Fixed>(static_cast<std::uint32_t>(static_cast<std::int64_t>(a) + b));
}

inline bool is_thing(const MapObject& o) { return (o.flags & script::kObjThing) != 0; }
inline bool is_actor(const MapObject& o) {
  return (o.flags & (script::kObjThing | script::kObjActor)) == (script::kObjThing | script::kObjActor);
}
inline bool is_wall(const MapObject& o) { return !is_thing(o); }
// A wall with both ends: the only walls geometry can use.
inline bool usable_wall(const MapObject& o) { return is_wall(o) && o.vertex1 && o.vertex2; }

inline Region* stack_top(const Region* r) {
  if (!r) return nullptr;
  return r->top ? r->top : const_cast<Region*>(r);
}

// The point query of region_at over the walls of two stacks only (their tops' lists). The first wall
// a vertical ray meets from a point borders the region the point lies in, so for a point in either
// stack the answer is region_at's, at the cost of the walls near the point.
Region* region_at_among(Fixed x, Fixed y, const Region* first, const Region* second);

inline std::uint32_t slope_flags(const Region& r) {
  return r.flags &
         (script::kRegFloorAscend | script::kRegFloorDescend | script::kRegCeilAscend | script::kRegCeilDescend);
}

}  // namespace orbek::world::detail
