// The line trace: the region walk of the movement's collision test along a line of no width, from
// the start's region through the open walls the line crosses until no wall is crossed any more.
#include "world/trace.h"

#include <algorithm>
#include <vector>

#include "world/internal.h"

namespace orbek::world {

using detail::Wide;
using detail::level_reached;
using detail::plane;
using detail::crossing;

namespace {

Wide magnitude(Wide v) { return v < 0 ? -v : v; }

// Walks one line through the map. Each hop tests the walls of the current stack's top level (left
// list, then right list) and the actors standing in it, and returns at the first blocker. If
// nothing blocks, it moves into the level behind the nearest open wall the line crosses, and
// `passed_` keeps every wall already crossed so the walk does not meet it again.
class LineWalk {
 public:
  // The search square around the end gets a half size of at least the line's Manhattan length, so
  // the whole segment lies inside it. For example, start (0,0) and end (3000,-1000) give 4000, and
  // the start's offsets of 3000 and 1000 both fit.
  LineWalk(WorldState& w, const TraceRay& ray) : w_(w), ray_(ray) {
    const Wide manhattan = magnitude(Wide{ray.end.x} - ray.start.x) + magnitude(Wide{ray.end.y} - ray.start.y);
    half_ = static_cast<Fixed>(std::min<Wide>(std::max<Wide>(manhattan, ray.clearance), INT32_MAX));
    // Player actors (null slots skipped) and the mover are never in the way.
    for (MapObject* a : w.script.world.player_actors)
      if (a) excluded_.push_back(a);
    if (ray.mover) excluded_.push_back(ray.mover);
  }

  TraceOutcome run() {
    Region* walked = ray_.region;
    // With no start region, or a hop limit of zero or less, the walk is lost before any test.
    if (!walked || ray_.hops <= 0) return {TraceResult::lost, nullptr};
    for (int hop = 0;; ++hop) {
      Region* top = detail::stack_top(walked);
      // This is cleared on every hop; `passed_` is not.
      portal_ = nullptr;
      TraceOutcome out;
      for (MapObject* o = top->walls_left; o; o = o->next_left)
        if (test(*o, top, out)) return out;
      for (MapObject* o = top->walls_right; o; o = o->next_right)
        if (test(*o, top, out)) return out;
      for (MapObject* a : w_.actors) {
        if (!a) break;
        if (detail::stack_top(a->region1) == top && test(*a, top, out)) return out;
      }
      if (!portal_) return {TraceResult::clear, nullptr};
      // With hops 10, ten levels are tested, and an open wall found in the tenth makes the walk
      // lost.
      if (hop + 1 >= ray_.hops) return {TraceResult::lost, nullptr};
      passed_.push_back(portal_);
      walked = portal_level_;
    }
  }

 private:
  bool test(MapObject& o, Region* top, TraceOutcome& out) {
    if (detail::is_thing(o)) return test_thing(o, out);
    if (!detail::usable_wall(o)) return false;
    return test_wall(o, top, out);
  }

  bool excluded(const MapObject& o) const { return std::find(excluded_.begin(), excluded_.end(), &o) != excluded_.end(); }

  // Without a mover the trace acts as master. A master passes impassable walls that are invisible
  // or passable, and such things no longer count against it.
  bool master() const { return !ray_.mover || (ray_.mover->flags & script::kObjMaster); }

  bool test_thing(MapObject& o, TraceOutcome& out) {
    if (ray_.ignore_objects || !o.vertex1 || excluded(o)) return false;
    const bool counts = !(o.flags & (script::kObjInvisible | script::kObjPassable)) ||
                        ((o.flags & script::kObjImpassable) && !master());
    if (!counts) return false;
    const Vertex& pos = *o.vertex1;
    const Wide bottom = Wide{pos.z} + o.height;
    const Wide top = bottom + o.size_y;
    // The line's height must lie between the thing's bottom and its top plus `tolerance`. For
    // example, bottom 0, size_y 1000 and tolerance 204 block heights 0 to 1204.
    if (!(bottom <= ray_.z && top >= Wide{ray_.z} - ray_.tolerance)) return false;
    const Fixed half = o.size_x / 2;
    if (outcode(pos.x, pos.y, half_, ray_.end) != 0) return false;
    // Only what stands between the two ends: a thing behind the start or past the end is not in the way.
    const Wide lx = Wide{ray_.end.x} - ray_.start.x, ly = Wide{ray_.end.y} - ray_.start.y;
    const Wide along = (Wide{pos.x} - ray_.start.x) * lx + (Wide{pos.y} - ray_.start.y) * ly;
    // `along` is the projection scaled by the squared length. With start (0,0) and end (10,0) it
    // is 10·x, so x=-1 (-10) and x=11 (110 > 100) are passed over.
    if (along < 0 || along > lx * lx + ly * ly) return false;
    if (!line_meets_square(pos.x, pos.y, half, ray_.start, ray_.end)) return false;
    out = {TraceResult::object, &o};
    return true;
  }

  bool test_wall(MapObject& o, Region* top, TraceOutcome& out) {
    const Vertex& a = *o.vertex1;
    const Vertex& b = *o.vertex2;
    // When both ends lie on the same outside side of the square, which holds the whole segment,
    // the wall cannot be crossed.
    if (outcode(a.x, a.y, half_, ray_.end) & outcode(b.x, b.y, half_, ray_.end)) return false;
    if ((o.flags & script::kObjPassable) && o.region1 == o.region2) return false;
    if (std::find(passed_.begin(), passed_.end(), &o) != passed_.end()) return false;
    const Point pa = point_of(a), pb = point_of(b);
    auto at_start = [&](const Vertex& v) { return v.x == ray_.start.x && v.y == ray_.start.y; };
    if (ray_.ignore_objects && (at_start(a) || at_start(b))) return false;
    Wide num = 0, den = 1;
    // `crossing` fills num/den, the crossing's place along the line, which is used below to pick
    // the nearest open wall.
    if (!crossing(ray_.start, ray_.end, pa, pb, num, den)) return false;
    // `side_of(pa, start, pb)` is the start's side of the line from a to b; a negative side puts
    // the start in region1.
    const int side = side_of(pa, ray_.start, pb);
    Region* near = side < 0 ? o.region1 : o.region2;
    Region* far = side < 0 ? o.region2 : o.region1;
    if (near != top) return false;  // a wall of another level of the stack

    // The level behind the wall at the line's height, and whether the line passes into it.
    const Fixed mid_z = static_cast<Fixed>((std::int64_t{a.z} + b.z) / 2);
    Region* level = level_reached(far, mid_z, ray_.z);
    bool open = false;
    if (o.flags & (script::kObjInvisible | script::kObjPassable)) {
      // Invisible or passable walls ignore heights: they are open for a master, or whenever they
      // are not impassable.
      open = master() || !(o.flags & script::kObjImpassable);
    } else if (level) {
      const bool sloped = detail::slope_flags(*level) != 0;
      Wide floor = plane(level->floor_hgt, sloped ? mid_z : 0, level->flags, script::kRegFloorAscend,
                         script::kRegFloorDescend);
      const Wide ceiling = plane(level->ceil_hgt, sloped ? mid_z : 0, level->flags, script::kRegCeilAscend,
                                 script::kRegCeilDescend);
      const bool fence = (o.flags & script::kObjFence) != 0;
      // A fence raises the floor by size_y less its height when that height is negative or when
      // floor plus size_y exceeds the line's height minus it.
      if (fence && (o.height < 0 || floor + o.size_y > Wide{ray_.z} - o.height)) floor = floor + o.size_y - o.height;
      const bool passable_kind = !(o.flags & (script::kObjCurtain | script::kObjImpassable)) ||
                                 ((o.flags & script::kObjPassable) && master());
      // The wall is open only with another level behind it (or a fence), a passable kind, and the
      // line's height strictly between floor and ceiling.
      open = (level != near || fence) && passable_kind && floor < ceiling && floor < ray_.z && ray_.z < ceiling;
    }
    if (!open) {
      out = {TraceResult::wall, &o};
      return true;
    }
    // An open wall with no level, or the same level, behind it neither blocks nor leads anywhere.
    if (!level || level == near) return false;
    // Of two open walls crossed, the line goes through the one nearer its start first.
    if (!portal_ || num * portal_den_ < portal_num_ * den) {
      portal_ = &o;
      portal_level_ = level;
      portal_num_ = num;
      portal_den_ = den;
    }
    return false;
  }

  WorldState& w_;
  const TraceRay& ray_;
  Fixed half_ = 0;
  std::vector<const MapObject*> excluded_;
  std::vector<const MapObject*> passed_;
  MapObject* portal_ = nullptr;
  Region* portal_level_ = nullptr;
  Wide portal_num_ = 0, portal_den_ = 1;
};

}  // namespace

// Each call builds a fresh walk, so nothing carries over between traces.
TraceOutcome trace_line(WorldState& w, const TraceRay& ray) { return LineWalk(w, ray).run(); }

}  // namespace orbek::world
