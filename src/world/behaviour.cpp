// Actors and things come alive here, one tick at a time: regions first (the player's region change,
// dives and rises, DO and EACH_TICK, the flat textures' cycles), then every object the player can
// see or that lives on when unseen (FAR, LIBER): its target movement, arrival, EACH_TICK, the
// distance triggers and the texture cycles.
#include "world/behaviour.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "core/engine_variables.h"
#include "script/object_model.h"
#include "world/internal.h"
#include "world/movement.h"

namespace orbek::world {

using script::Action;
using script::MapObject;
using script::Region;
using script::Texture;

namespace {

constexpr Fixed kArrivalReach = 101;    // about a tenth of a unit, Manhattan
constexpr Fixed kHeightSlack = 102;     // height changes this small count as none
constexpr Fixed kSkipDistance = 20480;  // 20 units: unseen actors nearer than this are never skipped

void run(BehaviourHooks& hooks, MapObject* o, Region* r, Action* a) {
  if (a) hooks.run_event(o, r, a);
}

Fixed var_or(const WorldState& w, var::Id id, Fixed fallback) { return w.script.variables.get(id, fallback); }

bool is_thing(const MapObject& o) { return (o.flags & script::kObjThing) != 0; }
bool is_actor(const MapObject& o) { return (o.flags & script::kObjActor) != 0; }

Fixed angle_of(const WorldState& w, std::int64_t dx, std::int64_t dy) {
  return normalize_angle(detail::world_atan2(w, dx, dy));
}

// Manhattan distance from the object to the player; a wall measures from its nearer end.
std::int64_t player_distance(const MapObject& o, Fixed px, Fixed py) {
  auto d = [&](const script::Vertex* v) -> std::int64_t {
    return std::abs(std::int64_t{v->x} - px) + std::abs(std::int64_t{v->y} - py);
  };
  if (!o.vertex1) return script::kDefaultDistance;
  std::int64_t dist = d(o.vertex1);
  if (o.vertex2 && o.vertex2 != o.vertex1) dist = std::min(dist, d(o.vertex2));
  return dist;
}

Fixed clamp_fixed(std::int64_t v) {
  return static_cast<Fixed>(std::clamp<std::int64_t>(v, -0x7FFFFFFF, 0x7FFFFFFF));
}

// The delay of a cycle (1-based) in loop-factor units; a DELAY of 0 counts as 1 with "-FCD".
std::int64_t cycle_delay(const WorldState& w, const Texture& t, int cycle) {
  const bool single = (t.flags & (script::kTexFlic | script::kTexModel)) != 0;
  const std::size_t entry = single ? 0 : static_cast<std::size_t>(cycle - 1);
  std::int64_t delay = entry < t.frames.size() ? t.delay(static_cast<int>(entry)) : 0;
  if (delay == 0 && w.script.rules.fcd) delay = 1;
  return delay;
}

// The region that holds the point, at the level of its stack that holds height z; `fallback` when the
// map's geometry puts it nowhere.
Region* region_under(const WorldState& w, Fixed x, Fixed y, Fixed z, Region* fallback) {
  Region* r = region_at(w, x, y);
  if (!r) return fallback;
  Region* level = level_at(w, r->top ? r->top : r, x, y, z);
  return level ? level : r;
}

}  // namespace

bool animate(WorldState& w, Animation a, Texture& t, BehaviourHooks& hooks) {
  const int cycles = std::max(t.cycles, 1);
  const Fixed last = cycles * kFixedOne;
  if (a.cycle > last) a.cycle = a.plane ? kFixedOne : last;
  if (a.cycle < kFixedOne) a.cycle = kFixedOne;
  if (!(a.flags & a.playing)) return false;
  bool changed = false, wrapped = false;
  if ((t.flags & script::kTexOneshot) && a.finished) {
    // Played again after it stopped: from the first cycle.
    a.finished = false;
    a.cycle = kFixedOne;
    changed = true;
  } else {
    a.countdown -= kFixedOne;
    if (a.countdown < 0) {
      changed = true;
      a.cycle += kFixedOne;
      if (a.cycle > last) {
        wrapped = true;
        const Fixed time_fac = var_or(w, var::TIME_FAC, kFixedOne);
        std::int64_t f = time_fac;
        if (t.random > 0) {
          const std::int64_t r = hooks.random_draw() & 0x7FFF;
          const std::int64_t part = std::int64_t{t.random} * r / 32768;
          f += (std::int64_t{time_fac} * part + 512) >> 10;
        }
        a.loop_factor = clamp_fixed(f);
        if (t.flags & script::kTexOneshot) {
          a.flags &= ~a.playing;
          a.cycle = last;
          a.finished = true;
          changed = false;
        } else {
          a.cycle = kFixedOne;
        }
      }
    }
  }
  if (changed) {
    const std::int64_t delay = cycle_delay(w, t, fixed_int(a.cycle));
    a.countdown = clamp_fixed(delay * a.loop_factor - kFixedOne);
    // A FLIC texture shows the FLIC's frame of its cycle, from the FLIC's start again at cycle 1.
    if ((t.flags & script::kTexFlic) && t.flic && w.script.hooks) {
      const int cycle = fixed_int(a.cycle);
      if (cycle == 1) w.script.hooks->flic_texture_restart(t);
      w.script.hooks->flic_texture_show(t, cycle - 1);
    }
  }
  return wrapped;
}

namespace {

// The floor or ceiling of a region through its cycles; the plane shows the frame of its cycle.
bool animate_plane(WorldState& w, Region& r, bool ceiling, BehaviourHooks& hooks) {
  Texture* t = ceiling ? r.ceil_tex : r.floor_tex;
  if (!t || t->cycles <= 1) return false;
  script::PlaneState& ps = ceiling ? r.ceil : r.floor;
  const Fixed before = std::clamp(ps.cycle, kFixedOne, t->cycles * kFixedOne);
  const bool wrapped = animate(w,
                               Animation{ps.cycle, ps.countdown, ps.loop_factor, ps.animation_finished, r.flags,
                                         ceiling ? script::kRegPlayC : script::kRegPlayF, true},
                               *t, hooks);
  const std::size_t entry = static_cast<std::size_t>(std::max(fixed_int(ps.cycle), 1) - 1);
  if (entry < t->frames.size()) ps.image = t->frames[entry].bmap;
  // Only a ceiling above the player sounds on its cycle; a floor's sound is the player's steps.
  if (ceiling && ps.cycle != before && &r == w.script.world.player_region && !(t->flags & script::kTexSloop) &&
      script::cycle_has_sound(*t, fixed_int(ps.cycle)) && w.script.hooks)
    w.script.hooks->plane_sound(r, true);
  return wrapped;
}

// The floor's and ceiling's looping sounds stay behind when the player leaves their region.
void stop_plane_loops(WorldState& w, Region& r) {
  if (!w.script.hooks) return;
  for (const bool ceiling : {false, true}) {
    const Texture* t = ceiling ? r.ceil_tex : r.floor_tex;
    script::PlaneState& plane = ceiling ? r.ceil : r.floor;
    if (t && (t->flags & script::kTexSloop) && plane.looping_sound) {
      w.script.hooks->stop_plane_sound(r, ceiling);
      plane.looping_sound = false;
    }
  }
}

void regions_tick(WorldState& w, BehaviourState& state, BehaviourHooks& hooks, Fixed move_mode) {
  script::WorldLists& lists = w.script.world;
  if (move_mode > 0 && lists.player_region != state.player_region) {
    Region* old = state.player_region;
    state.player_region = lists.player_region;
    if (old) stop_plane_loops(w, *old);
    if (old) run(hooks, nullptr, old, old->if_leave);
    if (Region* now = lists.player_region) run(hooks, nullptr, now, now->if_enter);
  }
  if (Region* now = state.player_region; now && now->ceil_tex && (now->ceil_tex->flags & script::kTexSloop) &&
                                         now->ceil_tex->sound && w.script.hooks)
    w.script.hooks->plane_sound(*now, true);
  for (Region* r = lists.regions; r; r = r->next) {
    if (r->arisen) {
      r->arisen = false;
      run(hooks, nullptr, r, r->if_arise);
    }
    if (r->dived) {
      r->dived = false;
      run(hooks, nullptr, r, r->if_dive);
    }
    if (move_mode > 0 && r->do_action) {
      Action* once = r->do_action;
      r->do_action = nullptr;
      run(hooks, nullptr, r, once);
    }
    if (move_mode > 512) run(hooks, nullptr, r, r->each_tick);
    const bool ceil_wrapped = animate_plane(w, *r, true, hooks);
    const bool floor_wrapped = animate_plane(w, *r, false, hooks);
    if (ceil_wrapped || floor_wrapped) run(hooks, nullptr, r, r->each_cycle);
  }
}

// The distance triggers: IF_NEAR once the player comes within DIST, IF_FAR once he leaves it again.
void distance_triggers(WorldState& w, MapObject& o, std::int64_t dist, BehaviourHooks& hooks) {
  std::int64_t vertical = 0;
  if (is_thing(o) && o.vertex1) {
    const std::int64_t middle = std::int64_t{o.vertex1->z} + o.height + o.size_y / 2;
    vertical = std::abs(std::int64_t{var_or(w, var::PLAYER_Z, 0)} - middle);
  }
  if (o.behaviour & kNearState) {
    if (o.dist < dist || (is_thing(o) && o.dist < vertical)) {
      o.behaviour &= ~kNearState;
      run(hooks, &o, nullptr, o.if_far);
    }
  } else if (dist < o.dist && vertical < o.dist) {
    o.behaviour |= kNearState;
    run(hooks, &o, nullptr, o.if_near);
  }
}

void object_animation(WorldState& w, MapObject& o, BehaviourHooks& hooks) {
  Texture* t = o.texture;
  if (!t) return;
  const std::uint32_t lively = script::kTexSloop | script::kTexAnimated | script::kTexHasSound;
  if (!(t->flags & lively)) return;
  const bool shown = (o.flags & (script::kObjVisible | script::kObjFar | script::kObjLiber)) != 0;
  if (!shown && !o.each_cycle && !(t->flags & (script::kTexSloop | script::kTexHasSound))) return;
  bool wrapped = false;
  const Fixed before = std::clamp(o.cycle, kFixedOne, std::max(t->cycles, 1) * kFixedOne);
  if (t->cycles > 1)
    wrapped = animate(w,
                      Animation{o.cycle, o.countdown, o.loop_factor, o.animation_finished, o.flags, script::kObjPlay,
                                false},
                      *t, hooks);
  // The texture's sound: on the cycle that carries it, or, looping, every tick to follow the player.
  if (w.script.hooks && (((t->flags & script::kTexHasSound) && o.cycle != before) || (t->flags & script::kTexSloop)))
    w.script.hooks->object_sound(o);
  const std::uint32_t fixed_image = script::kTexFlic | script::kTexText | script::kTexModel | script::kTexSky;
  if ((o.flags & script::kObjVisible) && !(t->flags & fixed_image)) hooks.choose_image(o);
  if (wrapped) run(hooks, &o, nullptr, o.each_cycle);
}

}  // namespace

void objects_tick(WorldState& w, BehaviourState& state, BehaviourHooks& hooks) {
  if (!w.map_read) return;
  const Fixed move_mode = var_or(w, var::MOVE_MODE, kFixedOne);
  if (move_mode < 0) return;
  regions_tick(w, state, hooks, move_mode);
  const Fixed px = var_or(w, var::PLAYER_X, 0), py = var_or(w, var::PLAYER_Y, 0);
  const std::uint32_t alive = script::kObjFar | script::kObjLiber | script::kObjVisible;
  for (MapObject* o = w.script.world.objects; o;) {
    // An event may take the object out of the list; the walk goes on from its successor.
    MapObject* following = o->next;
    if (!(o->flags & alive) || !o->placed) {
      o = following;
      continue;
    }
    if (o->behaviour & kNearPending) {
      o->behaviour &= ~kNearPending;
      run(hooks, o, nullptr, o->if_near);
    }
    std::int64_t dist = player_distance(*o, px, py);
    if (is_thing(*o)) o->distance = clamp_fixed(dist);
    const bool berkeley_away = (o->flags & script::kObjBerkeley) && !(o->flags & script::kObjVisible) && dist >= o->dist;
    if ((o->flags & script::kObjInvisible) || berkeley_away) {
      if (o->looping_sound && w.script.hooks) w.script.hooks->stop_object_sound(*o);
      o->looping_sound = false;
      o = following;
      continue;
    }
    if (is_actor(*o) && o->target_kind != script::TargetKind::none) {
      move_actor(w, *o, hooks);
      dist = player_distance(*o, px, py);
      o->distance = clamp_fixed(dist);
    }
    if (o->behaviour & kArrived) {
      o->behaviour &= ~kArrived;
      run(hooks, o, nullptr, o->if_arrived);
    }
    if (move_mode > 512) run(hooks, o, nullptr, o->each_tick);
    if (move_mode > 0) distance_triggers(w, *o, dist, hooks);
    if (o->flags & script::kObjSensitive) {
      if (!(o->flags & script::kObjVisible)) {
        o->behaviour &= ~kSensitiveSeen;
      } else if (!(o->behaviour & kSensitiveSeen)) {
        o->behaviour |= kSensitiveSeen;
        run(hooks, o, nullptr, o->if_near);
      }
    }
    object_animation(w, *o, hooks);
    o = following;
  }
}

namespace {

struct TargetPoint {
  bool has = false;
  Fixed x = 0, y = 0;
  bool has_height = false;
  Fixed z = 0;  // wanted HEIGHT base: the target's height
  bool turn = false;
};

TargetPoint target_point(const WorldState& w, MapObject& a) {
  TargetPoint t;
  const Fixed px = var_or(w, var::PLAYER_X, 0), py = var_or(w, var::PLAYER_Y, 0);
  const std::int64_t ax = a.vertex1->x, ay = a.vertex1->y;
  switch (static_cast<std::uint8_t>(a.target_kind)) {
    case static_cast<std::uint8_t>(script::TargetKind::follow):
      t = {true, px, py, a.vspeed != 0, var_or(w, var::PLAYER_Z, 0) - a.size_y / 2, true};
      break;
    case static_cast<std::uint8_t>(script::TargetKind::repel):
      t = {true, clamp_fixed(2 * ax - px), clamp_fixed(2 * ay - py), false, 0, true};
      break;
    case kTargetAround: {
      const Fixed angle = static_cast<Fixed>(std::int64_t{var_or(w, var::PLAYER_ANGLE, 0)} + a.offset_x);
      if (detail::integer_trig(w)) {
        t = {true, clamp_fixed(px + std::int64_t{fixed_mul_round(core::deterministic_cos(angle), a.offset_y)}),
             clamp_fixed(py + std::int64_t{fixed_mul_round(core::deterministic_sin(angle), a.offset_y)}), false, 0, true};
        break;
      }
      const double radians = angle / 1024.0;
      t = {true, clamp_fixed(px + std::llround(std::cos(radians) * a.offset_y)),
           clamp_fixed(py + std::llround(std::sin(radians) * a.offset_y)), false, 0, true};
      break;
    }
    case static_cast<std::uint8_t>(script::TargetKind::way): {
      auto* way = a.target && a.target->kind == script::Kind::way ? static_cast<script::Way*>(a.target) : nullptr;
      if (!way || way->points.empty()) break;
      const int n = static_cast<int>(way->points.size());
      int i = fixed_int(a.waypoint);
      if (i < 1 || i > n) {
        i = 1;
        a.waypoint = kFixedOne;
      }
      const auto& p = way->points[static_cast<std::size_t>(i - 1)];
      t = {true, p[0], p[1], false, 0, true};
      break;
    }
    case static_cast<std::uint8_t>(script::TargetKind::object): {
      if (!a.target || a.target->kind == script::Kind::way) break;
      auto* o = static_cast<MapObject*>(a.target);
      if (!o->vertex1) break;
      const bool thing = is_thing(*o);
      t = {true, o->vertex1->x, o->vertex1->y, thing && a.vspeed != 0, thing ? o->vertex1->z + o->height : 0, thing};
      break;
    }
    case kTargetPoint:
      t = {true, a.offset_x, a.offset_y, false, 0, false};
      break;
    default:
      break;
  }
  return t;
}

// Turns the facing angle toward `want`, the shorter way, by at most `most`.
Fixed turn_toward(Fixed angle, Fixed want, Fixed most) {
  Fixed diff = normalize_angle(want - angle);
  if (diff > kPi) diff -= kFullTurn;
  if (std::abs(diff) <= most) return want;
  return normalize_angle(angle + (diff > 0 ? most : -most));
}

// The walls of the region's stack that the step from `from` to `to` crosses: none, one (the last
// found), or several. Only a crossing can change the region.
struct Crossing {
  int count = 0;
  const MapObject* wall = nullptr;
};
Crossing walls_crossed(const Region* top, Point from, Point to) {
  Crossing c;
  auto test = [&](const MapObject* o) {
    if (!is_thing(*o) && o->vertex1 && o->vertex2 && segments_cross(from, to, *o)) {
      ++c.count;
      c.wall = o;
    }
  };
  for (const MapObject* o = top->walls_right; o; o = o->next_right) test(o);
  for (const MapObject* o = top->walls_left; o; o = o->next_left) test(o);
  return c;
}

// An actor moved without collision: its position, its region, its heights. Through one wall it is
// in the region on the wall's other side; through a corner the map is asked. (The movement routine
// with collision takes over for CAREFULLY actors through the hooks.)
void move_directly(WorldState& w, MapObject& a, Fixed dx, Fixed dy) {
  const Point from = point_of(*a.vertex1);
  a.vertex1->x = clamp_fixed(std::int64_t{a.vertex1->x} + dx);
  a.vertex1->y = clamp_fixed(std::int64_t{a.vertex1->y} + dy);
  const Point to = point_of(*a.vertex1);
  const std::int64_t z = std::int64_t{a.vertex1->z} + a.height;
  Region* top = a.region1 ? (a.region1->top ? a.region1->top : a.region1) : nullptr;
  const Crossing c = top ? walls_crossed(top, from, to) : Crossing{2, nullptr};
  if (c.count == 1) {
    Region* other = c.wall->region1 == top ? c.wall->region2 : c.wall->region1;
    if (other) {
      Region* level = level_at(w, other->top ? other->top : other, to.x, to.y, clamp_fixed(z));
      a.region1 = level ? level : other;
    }
  } else if (c.count > 1) {
    a.region1 = region_under(w, to.x, to.y, clamp_fixed(z), a.region1);
  }
  place_object(w, a, true);
}

// A CAREFULLY actor walks like the player: through the movement routine with its own cylinder, then
// stands on the floor it reached (a GROUND actor keeps its own height between floor and ceiling).
// True when something took part of the step away.
bool move_carefully(WorldState& w, MapObject& a, Fixed dx, Fixed dy, Fixed h, std::uint8_t kind) {
  script::ObjectModel& s = w.script;
  core::VariableSlots& vars = s.variables;
  const bool model = a.texture && (a.texture->flags & script::kTexModel);
  std::int64_t radius = a.size_x / 2;
  if (model) radius = radius * 3 / 4;
  radius = (radius * var_or(w, var::ACTOR_WIDTH, kFixedOne)) >> 10;
  Mover m;
  m.x = a.vertex1->x;
  m.y = a.vertex1->y;
  m.region = a.region1;
  m.z = clamp_fixed(std::int64_t{a.vertex1->z} + a.height + a.size_y);
  m.width = clamp_fixed(radius);
  m.size = a.size_y;
  m.climb = var_or(w, var::ACTOR_CLIMB, 0);
  m.object = &a;
  const MoveOutcome out = move_step(w, m, dx, dy);
  const Fixed taken_x = clamp_fixed(std::int64_t{out.x} - m.x - dx);
  const Fixed taken_y = clamp_fixed(std::int64_t{out.y} - m.y - dy);
  vars.set(var::ACTOR_IMPACT_VX, taken_x);
  vars.set(var::ACTOR_IMPACT_VY, taken_y);
  const bool hit = out.hit != nullptr;
  if (hit && kind == kTargetAround) {
    // The player is pushed by what pushed the actor, and turned by how far the actor stands off the
    // bearing it is kept at.
    vars.set(var::IMPACT_VX, clamp_fixed(std::int64_t{var_or(w, var::IMPACT_VX, 0)} + taken_x));
    vars.set(var::IMPACT_VY, clamp_fixed(std::int64_t{var_or(w, var::IMPACT_VY, 0)} + taken_y));
    const Fixed px = var_or(w, var::PLAYER_X, 0), py = var_or(w, var::PLAYER_Y, 0);
    const Fixed bearing = angle_of(w, std::int64_t{out.x} - px, std::int64_t{out.y} - py);
    Fixed diff = normalize_angle(bearing - normalize_angle(var_or(w, var::PLAYER_ANGLE, 0) + a.offset_x));
    if (diff > kPi) diff -= kFullTurn;
    vars.set(var::IMPACT_VROT, diff);
  }
  a.vertex1->x = out.x;
  a.vertex1->y = out.y;
  if (out.region) a.region1 = out.region;
  // Heights at the new position: floor u and ceiling v with the region's slopes.
  const Region& r = *a.region1;
  const Fixed off = slope_offset(w, out.x, out.y, &r);
  std::int64_t u = r.floor_hgt, v = r.ceil_hgt;
  if (r.flags & script::kRegFloorAscend) u += off;
  if (r.flags & script::kRegFloorDescend) u -= off;
  if (r.flags & script::kRegCeilAscend) v += off;
  if (r.flags & script::kRegCeilDescend) v -= off;
  a.floor_hgt = clamp_fixed(u);
  // A GROUND actor's HEIGHT is absolute; any other stands on the floor with HEIGHT above it, and only
  // games made for 3.68Z keep that one between floor and ceiling too.
  const bool ground = (a.flags & script::kObjGround) != 0;
  if (!ground) a.vertex1->z = clamp_fixed(u);
  std::int64_t correction = 0;
  if (ground || w.actors_kept_between) {
    const std::int64_t b = (ground ? 0 : u) + std::int64_t{a.height} + h;
    if (b < u)
      correction = u - b;
    else if (v < b + a.size_y)
      correction = v - a.size_y - b;
  }
  a.height = clamp_fixed(std::int64_t{a.height} + h + correction);
  vars.set(var::ACTOR_IMPACT_VZ, clamp_fixed(correction));
  vars.set(var::ACTOR_FLOOR_HGT, clamp_fixed(u));
  vars.set(var::ACTOR_CEIL_HGT, clamp_fixed(v));
  return hit;
}

}  // namespace

void move_actor(WorldState& w, MapObject& a, BehaviourHooks& hooks) {
  if (!a.vertex1) return;
  if (a.target_kind == script::TargetKind::hold) return;  // carried: drawn as the player's model
  if (var_or(w, var::MOVE_MODE, kFixedOne) < kFixedOne) return;
  // Unseen actors that do not live on are moved less often, by as much more at a time.
  const bool far = (a.flags & script::kObjFar) != 0, visible = (a.flags & script::kObjVisible) != 0;
  if (!far && !visible && std::int64_t{a.skipped_ticks} * kFixedOne < var_or(w, var::SKIP_FRAMES, 0)) {
    ++a.skipped_ticks;
    return;
  }
  const std::int64_t times = a.skipped_ticks + 1;
  a.skipped_ticks = 0;
  const std::int64_t speed = a.speed * times, vspeed = a.vspeed * times;
  if (speed == 0 && vspeed == 0 && a.aspeed == 0) return;
  const Fixed tc = var_or(w, var::TIME_CORR, kFixedOne);
  const std::uint8_t kind = static_cast<std::uint8_t>(a.target_kind);

  Fixed dx = 0, dy = 0, h = 0;
  if (kind == kTargetBullet || kind == kTargetMove) {
    const std::int64_t m = (speed * tc) >> 10;
    if (detail::integer_trig(w)) {
      dx = clamp_fixed((m * core::deterministic_cos(a.length_or_angle) + 512) >> 10);
      dy = clamp_fixed((m * core::deterministic_sin(a.length_or_angle) + 512) >> 10);
    } else {
      const double angle = a.length_or_angle / 1024.0;
      dx = clamp_fixed(std::llround(m * std::cos(angle)));
      dy = clamp_fixed(std::llround(m * std::sin(angle)));
    }
    h = clamp_fixed((m * vspeed) >> 10);
  } else {
    const TargetPoint t = target_point(w, a);
    if (!t.has) return;
    const std::int64_t tdx = std::int64_t{t.x} - a.vertex1->x, tdy = std::int64_t{t.y} - a.vertex1->y;
    const std::int64_t m = (std::abs(speed) * tc) >> 10;
    if (t.turn && (tdx != 0 || tdy != 0)) {
      const Fixed want = angle_of(w, tdx, tdy);
      const bool turning = a.aspeed != 0 && (a.flags & (script::kObjVisible | script::kObjFar | script::kObjLiber));
      a.length_or_angle =
          turning ? turn_toward(a.length_or_angle, want, std::max<Fixed>(2, clamp_fixed((std::int64_t{a.aspeed} * tc) >> 10)))
                  : want;
    }
    // The step is shared between the axes in proportion to the offsets (Manhattan), never past the
    // target on either axis.
    const std::int64_t manhattan = std::abs(tdx) + std::abs(tdy);
    if (manhattan > 0) {
      std::int64_t sx = m * tdx / manhattan, sy = m * tdy / manhattan;
      if (std::abs(sx) > std::abs(tdx)) sx = tdx;
      if (std::abs(sy) > std::abs(tdy)) sy = tdy;
      dx = clamp_fixed(sx);
      dy = clamp_fixed(sy);
    }
    if (manhattan - std::abs(dx) - std::abs(dy) <= kArrivalReach) {
      if (a.target_kind == script::TargetKind::way) {
        auto* way = static_cast<script::Way*>(a.target);
        const int n = static_cast<int>(way->points.size());
        int i = fixed_int(a.waypoint);
        if (a.speed >= 0)
          i = i >= n ? 1 : i + 1;
        else
          i = i <= 1 ? n : i - 1;
        a.waypoint = i * kFixedOne;
        a.behaviour |= kArrived;
      } else if (kind == static_cast<std::uint8_t>(script::TargetKind::object) || kind == kTargetPoint) {
        a.behaviour |= kArrived;
      }
    }
    if (t.has_height) {
      std::int64_t want = std::int64_t{t.z} - (std::int64_t{a.vertex1->z} + a.height);
      if (std::abs(want) <= kHeightSlack) want = 0;
      const std::int64_t most = vspeed > 0 ? vspeed : m;
      h = clamp_fixed(std::clamp(want, -most, most));
    }
  }

  a.moving = dx != 0 || dy != 0 || h != 0;
  if ((a.flags & script::kObjCarefully) && a.region1) {
    if (move_carefully(w, a, dx, dy, h, kind) && kind == kTargetMove) {
      a.result = kFixedOne;
      run(hooks, &a, nullptr, a.if_hit);
    }
    return;
  }
  if (dx != 0 || dy != 0) move_directly(w, a, dx, dy);
  a.height = clamp_fixed(std::int64_t{a.height} + h);
}

}  // namespace orbek::world
