#include "actions/world_builtins.h"

#include <cmath>
#include <cstdlib>

#include "actions/scheduler.h"
#include "world/entries.h"
#include "world/region_moves.h"
#include "world/trace.h"

namespace orbek::actions {

namespace {

using script::Kind;
using script::MapObject;
using script::Region;
namespace Id = ::orbek::var;

// The trace of an object's shot: a line as thin as the movement's clearance, with the same tolerance
// below it.
constexpr Fixed kShotClearance = 204;
constexpr Fixed kShotTolerance = 204;
constexpr std::int64_t kInverseOne = 0x100000;  // 1.0 / x in fixed values: 1024 * 1024 / x

world::WorldState* world_of(Interpreter& in) { return in.host().world_state(); }

MapObject* map_object_operand(Interpreter& in, const Instruction& rec, int which) {
  script::Object* o = in.operand_object(rec, which);
  return o && (o->kind == Kind::wall || o->kind == Kind::thing) ? static_cast<MapObject*>(o) : nullptr;
}

Region* region_operand(Interpreter& in, const Instruction& rec, int which) {
  script::Object* o = in.operand_object(rec, which);
  return o && o->kind == Kind::region ? static_cast<Region*>(o) : nullptr;
}

Fixed number_operand(Interpreter& in, const Instruction& rec, int which) {
  return static_cast<Fixed>(in.operand_value(rec, which));
}

Fixed clamp_fixed(std::int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<Fixed>(v);
}

// An object's IF_HIT runs at once with MY = the object, as the world's events do.
void run_if_hit(Interpreter& in, MapObject& o) {
  if (!o.if_hit) return;
  if (Scheduler* s = in.scheduler()) {
    s->dispatch_event(&o, nullptr, o.if_hit);
    return;
  }
  script::Object* const my = in.my();
  script::Object* const there = in.there();
  in.set_my(&o);
  in.set_there(o.region1);
  (void)in.run_nested(o.if_hit);
  in.set_my(my);
  in.set_there(there);
}

// HIT_DIST and the two inverse distances of a distance that is not 0.
void set_hit_distance(Interpreter& in, Fixed dist) {
  in.variables().set(Id::HIT_DIST, dist);
  if (dist == 0) return;
  const Fixed inverse = clamp_fixed(kInverseOne / protected_divisor(dist));
  in.variables().set(Id::INV_DIST, inverse);
  in.variables().set(Id::MINV_DIST, clamp_fixed(-std::int64_t{inverse}));
}

Fixed shoot_range(const Interpreter& in) { return in.variables().get(Id::SHOOT_RANGE); }
Fixed shoot_fac(const Interpreter& in) { return in.variables().get(Id::SHOOT_FAC); }

// The distance from the player kept with an object: a thing's or actor's as the world keeps it, a
// wall's from its nearer end.
Fixed kept_distance(const world::WorldState& w, const MapObject& o) {
  if (o.flags & script::kObjThing) return o.distance;
  if (!o.vertex1 || !o.vertex2) return o.distance;
  return std::min(world::player_distance_to(w, o.vertex1->x, o.vertex1->y),
                  world::player_distance_to(w, o.vertex2->x, o.vertex2->y));
}

}  // namespace

// --- PUSH -----------------------------------------------------------------------------------------

namespace builtin {

// The nearest visible object with an IF_HIT within n is pushed: its IF_HIT runs with RESULT telling
// how near it was (1.0 at the player, 0 at n).
Result push(Interpreter& in, const Instruction& rec) {
  world::WorldState* w = world_of(in);
  const Fixed n = number_operand(in, rec, 0);
  MapObject* nearest = nullptr;
  Fixed nearest_dist = 0;
  if (w) {
    for (MapObject* o = w->script.world.objects; o; o = o->next) {
      if (!o->if_hit || !(o->flags & script::kObjVisible)) continue;
      const Fixed d = kept_distance(*w, *o);
      if (d < n && (!nearest || d < nearest_dist)) {
        nearest = o;
        nearest_dist = d;
      }
    }
  }
  if (!nearest) {
    in.variables().set(Id::RESULT, 0);
    return Result::nothing;
  }
  in.variables().set(Id::HIT_DIST, nearest_dist);
  in.variables().set(Id::HIT_MINDIST, nearest_dist);
  in.variables().set(Id::RESULT,
                  clamp_fixed(kFixedOne - std::int64_t{nearest_dist} * kFixedOne / protected_divisor(n)));
  run_if_hit(in, *nearest);
  return Result::done;
}

}  // namespace builtin

namespace {

// --- EXPLODE --------------------------------------------------------------------------------------

struct Blast {
  Fixed x = 0, y = 0, z = 0;
};

std::int64_t beyond(std::int64_t d, std::int64_t half) { return std::max<std::int64_t>(0, std::llabs(d) - half); }

// How far the blast is from a thing's or actor's box, or from a wall's nearer end; for a wall also
// the farther end's distance, which decides between two walls at one distance.
std::int64_t blast_distance(const Blast& b, const MapObject& o, std::int64_t& farther) {
  if (o.flags & script::kObjThing) {
    const std::int64_t centre = std::int64_t{o.vertex1->z} + o.height + o.size_y / 2;
    farther = 0;
    return beyond(std::int64_t{b.x} - o.vertex1->x, o.size_x / 2) + beyond(std::int64_t{b.y} - o.vertex1->y, o.size_x / 2) +
           beyond(b.z - centre, o.size_y / 2);
  }
  auto manhattan = [&](const script::Vertex* v) {
    return std::llabs(std::int64_t{b.x} - v->x) + std::llabs(std::int64_t{b.y} - v->y);
  };
  const std::int64_t d1 = manhattan(o.vertex1), d2 = manhattan(o.vertex2);
  farther = std::max(d1, d2);
  return std::min(d1, d2);
}

}  // namespace

namespace builtin {

Result explode(Interpreter& in, const Instruction& rec) {
  world::WorldState* w = world_of(in);
  MapObject* source = map_object_operand(in, rec, 0);
  if (!w || !source || !source->vertex1) return Result::nothing;
  const Fixed range = shoot_range(in), fac = shoot_fac(in);
  const Blast blast{source->vertex1->x, source->vertex1->y,
                    clamp_fixed(std::int64_t{source->vertex1->z} + source->height + source->size_y / 2)};
  // The exploding object is not hit by its own blast.
  const std::uint32_t fragile = source->flags & script::kObjFragile;
  source->flags &= ~script::kObjFragile;
  const MapObject* nearest = nullptr;
  std::int64_t nearest_dist = 0, nearest_farther = 0;
  for (MapObject* o = w->script.world.objects; o;) {
    // An IF_HIT may take the object out of the list: the walk goes on from its successor.
    MapObject* following = o->next;
    const bool candidate = o != source && o->if_hit && o->vertex1 && ((o->flags & script::kObjThing) || o->vertex2) &&
                           (o->flags & script::kObjFragile) && !(o->flags & script::kObjInvisible);
    if (candidate) {
      std::int64_t farther = 0;
      const std::int64_t m = blast_distance(blast, *o, farther);
      if (m < range) {
        const Fixed t = hit_score(clamp_fixed(m), range, fac);
        const bool walls = nearest && !(nearest->flags & script::kObjThing) && !(o->flags & script::kObjThing);
        if (!nearest || m < nearest_dist || (m == nearest_dist && walls && farther < nearest_farther)) {
          nearest = o;
          nearest_dist = m;
          nearest_farther = farther;
        }
        if (t >= 0) {
          o->result = t;
          in.variables().set(Id::RESULT, t);
          in.variables().set(Id::HIT_DIST, clamp_fixed(m));
          run_if_hit(in, *o);
        }
      }
    }
    o = following;
  }
  source->flags |= fragile;
  if (nearest) in.variables().set(Id::HIT_MINDIST, clamp_fixed(nearest_dist));
  // The player's share of the blast.
  const Fixed dist = source->distance;
  if (dist >= range) {
    in.variables().set(Id::RESULT, 0);
    in.variables().set(Id::HIT_DIST, 0);
  } else {
    set_hit_distance(in, dist);
    in.variables().set(Id::RESULT, hit_score(dist, range, fac));
  }
  return Result::done;
}

// --- SHOOT ----------------------------------------------------------------------------------------

// The player's shot: the view's hit test at the aim point (SHOOT_X, SHOOT_Y from the middle of the
// screen), as far as SHOOT_RANGE.
Result shoot(Interpreter& in, const Instruction&) {
  const std::int64_t half_w = in.variables().get(Id::SCREEN_WIDTH, 320 * kFixedOne) / 2;
  const std::int64_t half_h = in.variables().get(Id::SCREEN_HGT, 200 * kFixedOne) / 2;
  const std::int64_t aim_x = in.variables().get(Id::SHOOT_X), aim_y = in.variables().get(Id::SHOOT_Y);
  const auto rounded = [](std::int64_t p) { return (p + (p >= 0 ? 512 : -512)) / kFixedOne; };
  const int x = static_cast<int>(rounded(half_w * (aim_x + kFixedOne)) / kFixedOne);
  const int y = static_cast<int>(rounded(half_h * (kFixedOne - aim_y)) / kFixedOne);
  const Fixed range = shoot_range(in);
  MapObject* hit = nullptr;
  Fixed dist = 0;
  if (!in.host().view_hit(x, y, range, hit, dist)) {
    hit = nullptr;
    dist = 0;
  }
  set_hit_distance(in, dist);
  if (!hit) {
    in.variables().set(Id::RESULT, 0);
    return Result::nothing;
  }
  const Fixed result = std::max<Fixed>(hit_score(dist, range, shoot_fac(in)), 0);
  in.variables().set(Id::RESULT, result);
  if (result > 0 && hit->if_hit) {
    hit->result = result;
    run_if_hit(in, *hit);
  }
  return Result::done;
}

}  // namespace builtin

namespace {

// Whether the player is within the shooter's sector of sight around its facing angle.
bool within_sector(Fixed direction, Fixed facing, Fixed sector) {
  if (sector < 1 || sector >= kFullTurn) return true;
  const std::int64_t half = sector / 2;
  for (std::int64_t turn : {0, kFullTurn, -kFullTurn})
    if (std::llabs(std::int64_t{direction} + turn - facing) <= half) return true;
  return false;
}

}  // namespace

namespace builtin {

// An object shooting at the player: the shot reaches when the player is in range and in sight, and
// nothing stands between.
Result shoot_from(Interpreter& in, const Instruction& rec) {
  in.variables().set(Id::RESULT, 0);
  in.variables().set(Id::HIT_DIST, 0);
  world::WorldState* w = world_of(in);
  MapObject* o = map_object_operand(in, rec, 0);
  if (!w || !o || !o->vertex1 || !o->region1) return Result::nothing;
  const core::VariableSlots& vars = w->script.variables;
  const Fixed px = vars.get(Id::PLAYER_X), py = vars.get(Id::PLAYER_Y);
  const double dx = static_cast<double>(std::int64_t{px} - o->vertex1->x);
  const double dy = static_cast<double>(std::int64_t{py} - o->vertex1->y);
  const Fixed direction = normalize_angle(static_cast<Fixed>(std::lround(std::atan2(dy, dx) * 1024.0)));
  in.variables().set(Id::SHOOT_ANGLE, direction);
  // The distance kept with the object's position, measured now.
  o->distance = world::player_distance_to(*w, o->vertex1->x, o->vertex1->y);
  const Fixed dist = o->distance;
  const Fixed range = shoot_range(in);
  const Region* here = w->script.world.player_region;
  if (range < dist || (here && here->clip_dist < dist)) return Result::nothing;
  const bool own_clip = o->target_kind == script::TargetKind::none || (o->flags & script::kObjCarefully);
  if (own_clip && o->region1->clip_dist < dist) return Result::nothing;
  if (!within_sector(direction, o->length_or_angle, vars.get(Id::SHOOT_SECTOR))) return Result::nothing;
  world::TraceRay ray;
  ray.start = {o->vertex1->x, o->vertex1->y};
  ray.end = {px, py};
  ray.region = o->region1;
  ray.z = clamp_fixed(std::int64_t{o->height} + o->vertex1->z + o->size_y / 2 +
                      fixed_mul_round(vars.get(Id::SHOOT_Y), o->size_y / 2) + vars.get(Id::ACTOR_CLIMB, 0));
  ray.clearance = kShotClearance;
  ray.tolerance = kShotTolerance;
  ray.mover = o;
  if (world::trace_line(*w, ray).code != world::TraceResult::clear) return Result::nothing;
  set_hit_distance(in, dist);
  in.variables().set(Id::RESULT, hit_score(dist, range, shoot_fac(in)));
  return Result::done;
}

// --- placing objects and the player ---------------------------------------------------------------

Result locate(Interpreter& in, const Instruction&) {
  world::WorldState* w = world_of(in);
  if (!w) return Result::nothing;
  world::locate_player(*w);
  return Result::done;
}

Result locate_object(Interpreter& in, const Instruction& rec) {
  world::WorldState* w = world_of(in);
  MapObject* o = map_object_operand(in, rec, 0);
  if (!w || !o) return Result::nothing;
  world::locate_object(*w, *o);
  return Result::done;
}

Result place(Interpreter& in, const Instruction& rec) {
  world::WorldState* w = world_of(in);
  MapObject* o = map_object_operand(in, rec, 0);
  if (!w || !o) return Result::nothing;
  world::reanchor(*w, *o);
  return Result::done;
}

Result drop(Interpreter& in, const Instruction& rec) {
  world::WorldState* w = world_of(in);
  MapObject* o = map_object_operand(in, rec, 0);
  if (!w || !o) return Result::nothing;
  world::drop_object(*w, *o);
  return Result::done;
}

}  // namespace builtin

namespace {

// --- regions reshaped -----------------------------------------------------------------------------

template <void (*Move)(world::WorldState&, Region&, Fixed)>
Result region_move(Interpreter& in, const Instruction& rec) {
  world::WorldState* w = world_of(in);
  Region* r = region_operand(in, rec, 0);
  if (!w || !r) return Result::nothing;
  Move(*w, *r, number_operand(in, rec, 1));
  return Result::done;
}

// --- BUILD and UNBUILD ------------------------------------------------------------------------------

// A DATAVIEW's selected entries built into the running world at their place from the view's origin
// object, or taken out of it. RESULT 1, or -1 for a missing view or one without entries.
template <int (*Entries)(world::WorldState&, script::Dataview*)>
Result entries(Interpreter& in, const Instruction& rec) {
  script::Object* o = in.operand_object(rec, 0);
  auto* view = o && o->kind == Kind::dataview ? static_cast<script::Dataview*>(o) : nullptr;
  in.variables().set(Id::RESULT, -kFixedOne);
  world::WorldState* w = world_of(in);
  if (!w || !view || !view->database || view->database->rows.empty()) return Result::nothing;
  const int result = Entries(*w, view);
  in.variables().set(Id::RESULT, result * kFixedOne);
  return result > 0 ? Result::done : Result::nothing;
}

}  // namespace

namespace builtin {

Result lift(Interpreter& in, const Instruction& rec) { return region_move<world::lift_region>(in, rec); }
Result tilt(Interpreter& in, const Instruction& rec) { return region_move<world::tilt_region>(in, rec); }
Result rotate(Interpreter& in, const Instruction& rec) { return region_move<world::rotate_region>(in, rec); }
Result build(Interpreter& in, const Instruction& rec) { return entries<world::build_entries>(in, rec); }
Result unbuild(Interpreter& in, const Instruction& rec) { return entries<world::unbuild_entries>(in, rec); }

}  // namespace builtin

Fixed hit_score(Fixed dist, Fixed range, Fixed fac) {
  const std::int64_t share = kFixedOne - std::int64_t{dist} * kFixedOne / protected_divisor(range);
  return fixed_mul_round(clamp_fixed(share), fac);
}

void shift_region(world::WorldState* w, script::Region* region, Fixed dx, Fixed dy) {
  if (w && region) world::shift_region(*w, *region, dx, dy);
}

void target_behaviour(world::WorldState* w, script::TargetWord word, script::MapObject& object) {
  if (!w) return;
  switch (word) {
    case script::TargetWord::drop:
      world::drop_object(*w, object);
      break;
    case script::TargetWord::place:
      world::reanchor(*w, object);
      break;
    case script::TargetWord::stick:
      world::stick_object(*w, object);
      break;
    default:
      break;
  }
}

void place_again(world::WorldState* w, script::MapObject& object) {
  if (w && object.region1) world::place_object(*w, object, false);
}

}  // namespace orbek::actions
