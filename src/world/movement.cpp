// Movement and collision: one routine for the player, actors and moving things. A step is tested
// against the walls of the regions it passes through, hopping through open walls into the regions
// behind them, and against things, actors and the player as circles; a blocked step slides along the
// wall, is pushed out of a corner or an object, or is halved, up to five times.
#include "world/movement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/console.h"
#include "world/internal.h"

namespace orbek::world {

using detail::Wide;
using detail::level_reached;
using detail::plane;
using detail::crossing;

MoveTrace::~MoveTrace() {
  if (file_.is_open() && file_.close())
    core::console_print("\norbek: the trace %s cannot be written: %s\n", path_.c_str(), file_.error().message().c_str());
}

resources::OutputStream* MoveTrace::file() {
  if (!tried_) {
    tried_ = true;
    file_ = resources::OutputStream(path_, resources::OutputStream::Start::empty);
    if (!file_.is_open())
      core::console_print("\norbek: the trace %s cannot be opened: %s\n", path_.c_str(), file_.error().message().c_str());
  }
  return file_.is_open() ? &file_ : nullptr;
}

Fixed Mover::max_floor() const {
  const std::int64_t stepped = std::int64_t{z} + climb - size;
  return static_cast<Fixed>(std::min<std::int64_t>(z, stepped));
}

namespace {

// Units for the trace.
double units(std::int64_t v) { return static_cast<double>(v) / 1024.0; }

int region_number(const Region* r) { return r ? r->number : -1; }

Wide squared(Wide x, Wide y) { return x * x + y * y; }

// Squared distances in fixed units (the square's 20 fraction bits cut back to 10).
std::int64_t fixed_squared(Wide x, Wide y) { return static_cast<std::int64_t>(squared(x, y) >> kFixedShift); }

Wide magnitude(Fixed v) { return v < 0 ? -Wide{v} : Wide{v}; }


// Whether segment s-t meets segment a-b, ends included; parallel segments never cross.
bool parametric_cross(Point s, Point t, Point a, Point b) {
  Wide num = 0, den = 0;
  return crossing(s, t, a, b, num, den);
}

// The working state of one collision test.
class RegionWalk {
 public:
  RegionWalk(WorldState& w, const Mover& m, Fixed dx, Fixed dy, const CollideOptions& o)
      : w_(w), m_(m), o_(o), trace_(o.trace ? o.trace->file() : nullptr) {
    s_ = {m.x, m.y};
    t_ = {detail::wrap_add(m.x, dx), detail::wrap_add(m.y, dy)};
    dx_ = Wide{t_.x} - s_.x;
    dy_ = Wide{t_.y} - s_.y;
    reach_ = Wide{m.width} + magnitude(dx) + magnitude(dy);
    max_floor_ = m.max_floor();
    clearance_ = m.width;
  }
  ~RegionWalk() {
    for (MapObject* o : marked_) o->flags &= ~script::kObjTested;
  }

  CollisionTest run() {
    CollisionTest out;
    Region* walked = m_.region;
    out.region = walked;
    if (o_.hops <= 0 || !walked) {
      out.code = Collision::lost;
      return out;
    }
    if (!m_.is_player() && !(m_.object->flags & script::kObjPassable) && test_player(out)) return out;
    for (int hop = 0;; ++hop) {
      walked_ = walked;
      portal_ = nullptr;
      fallback_ = nullptr;
      Region* top = detail::stack_top(walked);
      for (MapObject* o = top->walls_left; o; o = o->next_left)
        if (test_object(*o, out)) return finish(out, walked);
      for (MapObject* o = top->walls_right; o; o = o->next_right)
        if (test_object(*o, out)) return finish(out, walked);
      for (MapObject* a : w_.actors) {
        if (!a) break;
        if (detail::stack_top(a->region1) == top && test_object(*a, out)) return finish(out, walked);
      }
      Region* next = nullptr;
      const char* how = nullptr;
      if (portal_) {
        mark(*portal_);
        next = portal_level_;
        how = "portal";
      } else if (fallback_) {
        next = fallback_;
        how = "fallback";
      }
      if (!next) break;
      if (hop + 1 >= o_.hops) {
        out.code = Collision::lost;
        return finish(out, walked);
      }
      if (trace_)
        trace_->print("    hop%d #%d -> %s #%d\n", hop, region_number(walked), how, region_number(next));
      walked = next;
    }
    if (corner_) {
      out.code = Collision::corner;
      out.hit = corner_wall_;
      out.corner = corner_;
      out.centre_x = corner_->x;
      out.centre_y = corner_->y;
      out.r2 = fixed_squared(m_.width, 0);
      out.q2 = fixed_squared(Wide{corner_->x} - t_.x, Wide{corner_->y} - t_.y);
      out.p2 = fixed_squared(Wide{corner_->x} - s_.x, Wide{corner_->y} - s_.y);
    } else if (line_wall_) {
      out.code = Collision::line;
      out.hit = line_wall_;
      out.clearance = static_cast<Fixed>(line_clearance_);
      out.hit_side = line_side_;
    }
    return finish(out, walked);
  }

 private:
  CollisionTest& finish(CollisionTest& out, Region* walked) {
    out.region = walked;
    return out;
  }

  void mark(MapObject& o) {
    o.flags |= script::kObjTested;
    marked_.push_back(&o);
  }

  // True when the test is decided (blocked at once).
  bool test_object(MapObject& o, CollisionTest& out) {
    if (o.flags & script::kObjTested) return false;
    if (detail::is_thing(o)) return test_thing(o, out);
    if (!detail::usable_wall(o)) return false;
    return test_wall(o, out);
  }

  // The player as an obstacle of an actor or a moving thing.
  bool test_player(CollisionTest& out) {
    const core::VariableSlots& v = w_.script.variables;
    const Fixed px = v.get(var::PLAYER_X), py = v.get(var::PLAYER_Y), pz = v.get(var::PLAYER_Z);
    const Fixed pw = v.get(var::PLAYER_WIDTH), ps = v.get(var::PLAYER_SIZE);
    const Wide near = reach_ + pw;
    const Wide ox = Wide{px} - t_.x, oy = Wide{py} - t_.y;
    if (ox > near || -ox > near || oy > near || -oy > near) return false;
    if (!(Wide{m_.z} - m_.size < pz && Wide{pz} - ps < m_.z)) return false;
    const Wide q = squared(Wide{px} - t_.x, Wide{py} - t_.y);
    const Wide p = squared(Wide{px} - s_.x, Wide{py} - s_.y);
    if (p < q) return false;  // moving away from the player
    const Fixed r = static_cast<Fixed>(std::min<Wide>(Wide{m_.width} + pw, INT32_MAX));
    if (line_meets_square(px, py, r, s_, t_) && p != q) {
      // The step's line passes the player's square; it crosses the cylinder when the target lies
      // beyond the point nearest to the player.
      const Wide along = (Wide{px} - s_.x) * dx_ + (Wide{py} - s_.y) * dy_;
      if (along > 0 && along < squared(dx_, dy_)) {
        out.code = Collision::through_player;
        return true;
      }
    }
    if (q < Wide{r} * r) {
      out.code = Collision::inside_player;
      out.centre_x = px;
      out.centre_y = py;
      out.r2 = static_cast<std::int64_t>((Wide{r} * r) >> kFixedShift);
      out.q2 = static_cast<std::int64_t>(q >> kFixedShift);
      out.p2 = static_cast<std::int64_t>(p >> kFixedShift);
      return true;
    }
    return false;
  }

  bool test_thing(MapObject& o, CollisionTest& out) {
    if (o_.ignore_objects || &o == m_.object || !o.vertex1) return false;
    const bool counts = !(o.flags & (script::kObjInvisible | script::kObjPassable)) ||
                        ((o.flags & script::kObjImpassable) && !m_.is_master());
    if (!counts) return false;
    mark(o);
    const Vertex& pos = *o.vertex1;
    const Wide bottom = Wide{pos.z} + o.height;
    const Wide top = bottom + o.size_y;
    if (!(bottom < m_.z && top > Wide{m_.z} - m_.size)) return false;
    Wide radius = o.size_x / 2;
    if (o.texture && (o.texture->flags & script::kTexModel)) radius = radius * 3 / 4;
    const var::Id scale = detail::is_actor(o) ? var::ACTOR_WIDTH : var::THING_WIDTH;
    radius = radius * w_.script.variables.get(scale, kFixedOne) / kFixedOne;
    const Wide r = Wide{m_.width} + radius;
    const Wide r2 = r * r;
    const Wide q2 = squared(Wide{pos.x} - t_.x, Wide{pos.y} - t_.y);
    const Wide p2 = squared(Wide{pos.x} - s_.x, Wide{pos.y} - s_.y);
    const Wide l2 = squared(dx_, dy_);
    Collision code = Collision::free;
    if (q2 < r2)
      code = (q2 < p2 && p2 < l2) ? Collision::through_object : Collision::inside_object;
    else if (p2 < r2)
      code = q2 < l2 ? Collision::through_object : Collision::free;
    else if (p2 < l2 && q2 < l2 && line_meets_square(pos.x, pos.y, o.size_x / 2, s_, t_))
      code = Collision::through_object;
    if (code == Collision::free) return false;
    out.code = code;
    out.hit = &o;
    out.centre_x = pos.x;
    out.centre_y = pos.y;
    out.r2 = static_cast<std::int64_t>(r2 >> kFixedShift);
    out.q2 = static_cast<std::int64_t>(q2 >> kFixedShift);
    out.p2 = static_cast<std::int64_t>(p2 >> kFixedShift);
    return true;
  }

  void trace_wall(const char* what, const MapObject& o, const char* tail) {
    if (!trace_) return;
    const Vertex& a = *o.vertex1;
    const Vertex& b = *o.vertex2;
    trace_->print("    %s obj%d (%.3f,%.3f)-(%.3f,%.3f)%s", what, o.number, units(a.x), units(a.y), units(b.x),
                 units(b.y), tail);
  }

  // The wall test: blocked at once, or a corner, a line, a portal or a fallback recorded.
  bool test_wall(MapObject& o, CollisionTest& out) {
    const Vertex& a = *o.vertex1;
    const Vertex& b = *o.vertex2;
    const Fixed reach = static_cast<Fixed>(std::min<Wide>(reach_, INT32_MAX));
    if (outcode(a.x, a.y, reach, t_) & outcode(b.x, b.y, reach, t_)) return false;
    if ((o.flags & script::kObjPassable) && o.region1 == o.region2) return false;

    const Point pa = point_of(a), pb = point_of(b);
    Region* top = detail::stack_top(walked_);
    // side_of answers -1 for a point on the wall's right, where region1 lies; so does the sign of the
    // exact cross product, which is 0 on the line.
    int side = side_of(pa, s_, pb);
    const Wide ex = Wide{b.x} - a.x, ey = Wide{b.y} - a.y;
    const Wide s_cross_exact = ex * (Wide{s_.y} - a.y) - ey * (Wide{s_.x} - a.x);
    const Wide t_cross = ex * (Wide{t_.y} - a.y) - ey * (Wide{t_.x} - a.x);
    bool on_line_start = false;
    if (m_.corner_fix) {
      const Wide s_cross = s_cross_exact >> kFixedShift;
      if (s_cross > -1024 && s_cross < 1024) {
        on_line_start = true;
        side = -side_of(pa, t_, pb);
      }
    } else if (s_cross_exact == 0 && (o.region1 == top || o.region2 == top)) {
      // A mover standing exactly on the line stands on the side of the region it is in: the side
      // test's tie rule would put it on a fixed side, and a step from there into the other region
      // would go unseen.
      side = o.region1 == top ? -1 : 1;
      on_line_start = true;
    }
    Region* near = side < 0 ? o.region1 : o.region2;
    Region* far = side < 0 ? o.region2 : o.region1;
    if (near != top) {
      if (trace_)
        trace_->print("    skip-notmine obj%d (%.3f,%.3f)-(%.3f,%.3f) L=#%d R=#%d walk=#%d back=#%d\n", o.number,
                     units(a.x), units(a.y), units(b.x), units(b.y), region_number(o.region2),
                     region_number(o.region1), region_number(walked_), region_number(far));
      return false;
    }
    // Only the walls a hop went through are marked: a step that passes close by a corner where three
    // regions meet may come back into a region it has walked, and must test its walls again there.

    bool crossed = parametric_cross(s_, t_, pa, pb);
    if (on_line_start) {
      const bool beyond = side < 0 ? t_cross > 0 : t_cross < 0;
      if (m_.corner_fix) {
        // From a start near the line only a target that projects inside the wall crosses it.
        const Wide along = (Wide{t_.x} - a.x) * ex + (Wide{t_.y} - a.y) * ey;
        crossed = beyond && along >= 0 && along <= squared(ex, ey);
      } else {
        // From a start exactly on the wall, any target beyond the line crosses it.
        crossed = beyond && crossed;
      }
    }
    const Wide length = o.length_or_angle > 0 ? Wide{o.length_or_angle} : 0;
    const Wide clearance = length > 0 ? (t_cross < 0 ? -t_cross : t_cross) / length : 0;
    bool vetoed = false;
    // A step that barely crosses a wall (a small component, or a target within the ray test's
    // rounding of the line) crosses it only when the point query agrees; so the region the move ends
    // in is the one the map puts the point in.
    if (crossed && ((dx_ < 102 && -dx_ < 102) || (dy_ < 102 && -dy_ < 102) ||
                    clearance < 4)) {
      if (detail::region_at_among(t_.x, t_.y, top, detail::stack_top(far)) == top) {
        crossed = false;
        vetoed = true;
        if (trace_) {
          char tail[96];
          std::snprintf(tail, sizeof tail, " push=(%.4f,%.4f) walk=#%d\n", units(dx_), units(dy_),
                        region_number(walked_));
          trace_wall("veto", o, tail);
        }
      }
    }

    // The level behind the wall that the mover's height reaches, with its opening.
    const Fixed mid_z = static_cast<Fixed>((std::int64_t{a.z} + b.z) / 2);
    Region* level = level_reached(far, mid_z, m_.z);
    bool open = false;
    const bool master = m_.is_master();
    if (o.flags & (script::kObjInvisible | script::kObjPassable)) {
      open = master || !(o.flags & script::kObjImpassable);
    } else if (level) {
      const bool sloped = detail::slope_flags(*level) != 0;
      Wide floor = plane(level->floor_hgt, sloped ? mid_z : 0, level->flags, script::kRegFloorAscend,
                         script::kRegFloorDescend);
      const Wide ceiling = plane(level->ceil_hgt, sloped ? mid_z : 0, level->flags, script::kRegCeilAscend,
                                 script::kRegCeilDescend);
      const bool fence = (o.flags & script::kObjFence) != 0;
      if (fence && (o.height < 0 || floor + o.size_y > Wide{m_.z} - o.height)) floor = floor + o.size_y - o.height;
      const bool passable_kind = !(o.flags & (script::kObjCurtain | script::kObjImpassable)) ||
                                 ((o.flags & script::kObjPassable) && master);
      open = (level != near || fence) && passable_kind && floor < ceiling && floor < max_floor_ && m_.z < ceiling;
    }

    if (crossed) {
      if (!open) {
        out.code = Collision::crossed;
        out.hit = &o;
        out.hit_side = side;
        return true;
      }
      if (!portal_ || in_front(*portal_, o, s_)) {
        portal_ = &o;
        portal_level_ = level;
      }
      return false;
    }
    if (!open) {
      for (const Vertex* v : {&a, &b}) {
        const Wide ddx = Wide{v->x} - t_.x, ddy = Wide{v->y} - t_.y;
        if (ddx >= m_.width || -ddx >= m_.width || ddy >= m_.width || -ddy >= m_.width) continue;
        const Wide d2 = squared(ddx, ddy);
        if (d2 < Wide{m_.width} * m_.width && (!corner_ || d2 < corner_d2_)) {
          corner_ = v;
          corner_d2_ = d2;
          corner_wall_ = &o;
        }
      }
    }
    if (length > 0 && clearance <= clearance_) {
      const Wide l2 = squared(ex, ey);
      const bool projects = squared(Wide{t_.x} - a.x, Wide{t_.y} - a.y) <= l2 &&
                            squared(Wide{t_.x} - b.x, Wide{t_.y} - b.y) <= l2;
      if (open) {
        // The target beyond an open wall's line that the step did not cross (around its end): the
        // region behind takes it.
        const bool beyond = (t_cross != 0) && (side_of(pa, t_, pb) != side);
        if (!vetoed && beyond && projects) {
          fallback_ = level;
          clearance_ = clearance;
        }
      } else if (projects) {
        line_wall_ = &o;
        line_clearance_ = clearance;
        line_side_ = side;
        clearance_ = clearance;
      }
    }
    return false;
  }

  WorldState& w_;
  const Mover& m_;
  const CollideOptions& o_;
  resources::OutputStream* trace_;
  Point s_, t_;
  Wide dx_ = 0, dy_ = 0;
  Wide reach_ = 0;
  Fixed max_floor_ = 0;
  Region* walked_ = nullptr;
  std::vector<MapObject*> marked_;

  MapObject* portal_ = nullptr;
  Region* portal_level_ = nullptr;
  Region* fallback_ = nullptr;
  const Vertex* corner_ = nullptr;
  MapObject* corner_wall_ = nullptr;
  Wide corner_d2_ = 0;
  MapObject* line_wall_ = nullptr;
  Wide line_clearance_ = 0;
  int line_side_ = 0;
  Wide clearance_ = 0;
};

// No step is shorter than 4/1024 unit along an axis it moves on.
void widen_small(Fixed& v) {
  if (v != 0 && v > -4 && v < 4) v = v < 0 ? -4 : 4;
}

Fixed halve(Fixed v) { return v / 2; }

}  // namespace

CollisionTest collide_at(WorldState& w, const Mover& mover, Fixed dx, Fixed dy, const CollideOptions& options) {
  RegionWalk walk(w, mover, dx, dy, options);
  return walk.run();
}

MoveOutcome move_step(WorldState& w, const Mover& m, Fixed dx, Fixed dy, MoveTrace* trace) {
  MoveOutcome out;
  out.x = m.x;
  out.y = m.y;
  out.region = m.region;
  if (dx == 0 && dy == 0) {
    out.moved = true;  // standing still tests nothing
    return out;
  }
  resources::OutputStream* file = trace && m.is_player() ? trace->file() : nullptr;
  if (file)
    file->print("T%u pos=(%.4f,%.4f) d=(%.4f,%.4f) here=#%d z=%.3f w=%.3f size=%.3f climb=%.3f\n",
                 trace->next_step(), units(m.x), units(m.y), units(dx), units(dy), region_number(m.region), units(m.z),
                 units(m.width), units(m.size), units(m.climb));
  CollideOptions options;
  options.trace = file ? trace : nullptr;
  for (int attempt = 0; attempt < 5; ++attempt) {
    widen_small(dx);
    widen_small(dy);
    const CollisionTest c = collide_at(w, m, dx, dy, options);
    if (file) {
      file->print("  r%d try=(%.4f,%.4f) out=%d walk=#%d", attempt, units(dx), units(dy), static_cast<int>(c.code),
                   region_number(c.region));
      if (c.hit && !detail::is_thing(*c.hit) && c.hit->vertex1 && c.hit->vertex2)
        file->print(" hit=obj%d (%.3f,%.3f)-(%.3f,%.3f) clr=%.4f", c.hit->number, units(c.hit->vertex1->x),
                     units(c.hit->vertex1->y), units(c.hit->vertex2->x), units(c.hit->vertex2->y), units(c.clearance));
      file->write("\n");
    }
    const Fixed tx = detail::wrap_add(m.x, dx), ty = detail::wrap_add(m.y, dy);
    switch (c.code) {
      case Collision::free: {
        out.x = tx;
        out.y = ty;
        out.region = c.region;
        out.moved = true;
        if (file) {
          file->print("  ok end=(%.4f,%.4f) region=#%d at2d=#%d\n", units(tx), units(ty), region_number(c.region),
                       region_number(region_at(w, tx, ty)));
          (void)file->flush();
        }
        return out;
      }
      case Collision::line: {
        // Slide: the target goes out along the wall's normal, turned toward the mover, to w + 51/1024
        // from the line, keeping the motion along the wall.
        const MapObject& wall = *c.hit;
        out.hit = c.hit;
        out.hit_side = c.hit_side;
        Wide nx = Wide{wall.vertex1->y} - wall.vertex2->y;
        Wide ny = Wide{wall.vertex2->x} - wall.vertex1->x;
        // (y1 - y2, x2 - x1) points to the wall's left; the mover on its right turns it round.
        if (c.hit_side < 0) {
          nx = -nx;
          ny = -ny;
        }
        const Wide length = wall.length_or_angle > 0 ? Wide{wall.length_or_angle} : 1;
        const Wide push = ((Wide{m.width} - c.clearance + 51) << 18) / length;
        const Wide half = Wide{1} << 17;
        dx = detail::clamp32(Wide{dx} + ((push * nx + half) >> 18));
        dy = detail::clamp32(Wide{dy} + ((push * ny + half) >> 18));
        if (attempt >= 3) {
          dx = halve(dx);
          dy = halve(dy);
        }
        break;
      }
      case Collision::corner:
      case Collision::inside_object:
      case Collision::inside_player: {
        out.hit = c.hit;
        if (c.code == Collision::inside_player) out.touched_player = true;
        const std::int64_t l2 = fixed_squared(dx, dy);
        if (l2 < c.p2 && c.q2 > 0) {
          // Out radially to sqrt(r2 + 0.1) from the obstacle's centre.
          const double scale = std::sqrt(static_cast<double>(c.r2 + 102) / static_cast<double>(c.q2));
          const double ox = static_cast<double>(Wide{tx} - c.centre_x) * scale;
          const double oy = static_cast<double>(Wide{ty} - c.centre_y) * scale;
          dx = detail::clamp32(static_cast<Wide>(std::llround(c.centre_x + ox)) - m.x);
          dy = detail::clamp32(static_cast<Wide>(std::llround(c.centre_y + oy)) - m.y);
          if (attempt >= 3) {
            dx = halve(dx);
            dy = halve(dy);
          }
        } else if (attempt < 3 || c.p2 >= c.q2) {
          dx = attempt < 3 ? halve(dx) : dx / 4;
          dy = attempt < 3 ? halve(dy) : dy / 4;
        } else {
          options.ignore_objects = true;
        }
        break;
      }
      case Collision::crossed:
      case Collision::through_object:
      case Collision::through_player:
        if (attempt > 0) {
          out.hit = c.hit;
          out.hit_side = c.hit_side;
        }
        if (c.code == Collision::through_player) out.touched_player = true;
        dx = halve(dx);
        dy = halve(dy);
        break;
      case Collision::lost:
        attempt = 5;
        break;
    }
  }
  if (file) {
    file->print("  giveup region=#%d\n", region_number(m.region));
    (void)file->flush();
  }
  return out;
}

}  // namespace orbek::world
