// Regions reshaped by scripts, objects anchored again, the player's region found again.
#include "world/region_moves.h"

#include <cmath>

#include "world/behaviour.h"
#include "world/internal.h"
#include "world/player.h"

namespace orbek::world {

using detail::is_actor;
using detail::is_thing;
using detail::Wide;
using script::MapObject;
using script::Region;
using script::Vertex;

namespace {

Fixed var_or(const WorldState& w, var::Id id, Fixed fallback) { return w.script.variables.get(id, fallback); }

// Takes the instruction's mark on a wall vertex: false when the vertex was moved by it this tick.
bool take_mark(WorldState& w, Vertex* v, std::uint32_t mark) {
  if (!v || (v->flags & mark)) return false;
  v->flags |= mark;
  w.vertex_marks = true;
  return true;
}

// The objects of a region in the order the instructions move them: the things standing in it, the
// walls with it on their right, the walls with it on their left, then the actors standing in it (the
// actors are on no region's list). `visit` may change heights and positions but not the lists.
template <class Visit>
void for_region_objects(WorldState& w, Region& r, Visit visit) {
  for (MapObject* o = r.walls_right; o; o = o->next_right)
    if (is_thing(*o)) visit(*o);
  for (MapObject* o = r.walls_right; o; o = o->next_right)
    if (!is_thing(*o)) visit(*o);
  for (MapObject* o = r.walls_left; o; o = o->next_left)
    if (!is_thing(*o)) visit(*o);
  for (MapObject* o = w.script.world.objects; o; o = o->next)
    if (is_actor(*o) && o->region1 == &r) visit(*o);
}

// After a vertex moved: heights, slope and light again, and what is kept by position made anew.
void settle(WorldState& w, MapObject& o) { place_object(w, o, false); }

void world_changed(WorldState& w) { ++w.geometry_version; }

// A thing's place in its region's list: out of the old stack top's list, onto the new one's. Actors
// are on no list.
void unlink_thing(MapObject& o) {
  Region* top = detail::stack_top(o.region1);
  if (!top) return;
  for (MapObject** link = &top->walls_right; *link; link = &(*link)->next_right) {
    if (*link == &o) {
      *link = o.next_right;
      o.next_right = nullptr;
      return;
    }
  }
}

void move_to_region(MapObject& o, Region* region) {
  if (o.region1 == region) return;
  const bool listed = is_thing(o) && !is_actor(o);
  if (listed) unlink_thing(o);
  o.region1 = region;
  if (listed && region) {
    Region* top = detail::stack_top(region);
    o.next_right = top->walls_right;
    top->walls_right = &o;
  }
}

// The player stands in r and r carries what stands in it.
bool carries_player(const WorldState& w, const Region& r) {
  return w.script.world.player_region == &r && (r.flags & kRegCarriesPlayer);
}

Fixed scaled(Fixed v, Fixed f) { return fixed_mul_round(v, f); }

}  // namespace

void clear_vertex_marks(WorldState& w) {
  if (!w.vertex_marks) return;
  for (Vertex* v = w.script.world.vertices; v; v = v->next) v->flags &= ~kVertexMoveMarks;
  w.vertex_marks = false;
}

Fixed player_distance_to(const WorldState& w, Fixed x, Fixed y) {
  return fixed_length(std::int64_t{x} - var_or(w, var::PLAYER_X, 0), std::int64_t{y} - var_or(w, var::PLAYER_Y, 0));
}

void lift_region(WorldState& w, Region& r, Fixed n) {
  for_region_objects(w, r, [&](MapObject& o) {
    if (is_thing(o)) {
      if (o.flags & script::kObjGround)
        o.height = detail::wrap_add(o.height, n);
      else if (o.vertex1)
        o.vertex1->z = detail::wrap_add(o.vertex1->z, n);
    } else {
      for (Vertex* v : {o.vertex1, o.vertex2})
        if (take_mark(w, v, kVertexLifted)) v->z = detail::wrap_add(v->z, n);
    }
    settle(w, o);
  });
  world_changed(w);
}

void tilt_region(WorldState& w, Region& r, Fixed f) {
  for_region_objects(w, r, [&](MapObject& o) {
    if (is_thing(o)) {
      if (o.flags & script::kObjGround)
        o.height = scaled(o.height, f);
      else if (o.vertex1)
        o.vertex1->z = scaled(o.vertex1->z, f);
    } else if (take_mark(w, o.vertex1, kVertexTilted)) {
      o.vertex1->z = scaled(o.vertex1->z, f);
    }
    settle(w, o);
  });
  world_changed(w);
}

void shift_region(WorldState& w, Region& r, Fixed dx, Fixed dy) {
  auto shift = [&](Vertex& v) {
    v.x = detail::wrap_add(v.x, dx);
    v.y = detail::wrap_add(v.y, dy);
  };
  for_region_objects(w, r, [&](MapObject& o) {
    if (is_thing(o)) {
      if (o.vertex1) shift(*o.vertex1);
    } else {
      for (Vertex* v : {o.vertex1, o.vertex2})
        if (take_mark(w, v, kVertexShifted)) shift(*v);
    }
    settle(w, o);
  });
  if (carries_player(w, r)) {
    const core::VariableSlots& vars = w.script.variables;
    vars.set(var::PLAYER_X, detail::wrap_add(vars.get(var::PLAYER_X), dx));
    vars.set(var::PLAYER_Y, detail::wrap_add(vars.get(var::PLAYER_Y), dy));
  }
  world_changed(w);
}

void rotate_region(WorldState& w, Region& r, Fixed angle) {
  MapObject* genius = r.genius;
  if (!genius || !genius->vertex1) return;
  const Fixed px = genius->vertex1->x, py = genius->vertex1->y;
  // The turn in 2.29 fixed point: exact enough that a door turned a full circle in small steps comes
  // back where it was to within a few 1/1024 units.
  constexpr double kTurnOne = 536870912.0;  // 1 << 29
  Wide c, s;
  if (detail::integer_trig(w)) {
    // The integer rotation's 16.16 values, widened to 2.29.
    const core::cordic::Rotated r = core::cordic::rotate(core::cordic::reduce_angle(std::int64_t{angle} * 64));
    c = Wide{r.cos} << 13;
    s = Wide{r.sin} << 13;
  } else {
    const double radians = angle / 1024.0;
    c = static_cast<Wide>(std::cos(radians) * kTurnOne);
    s = static_cast<Wide>(std::sin(radians) * kTurnOne);
  }
  auto turn = [&](Fixed& x, Fixed& y) {
    const Wide ox = Wide{x} - px, oy = Wide{y} - py;
    const Wide nx = Wide{px} + ((c * ox) >> 29) - ((s * oy) >> 29);
    const Wide ny = Wide{py} + ((s * ox) >> 29) + ((c * oy) >> 29);
    x = detail::clamp32(nx);
    y = detail::clamp32(ny);
  };
  for_region_objects(w, r, [&](MapObject& o) {
    if (is_thing(o)) {
      if (o.vertex1) turn(o.vertex1->x, o.vertex1->y);
    } else {
      for (Vertex* v : {o.vertex1, o.vertex2})
        if (take_mark(w, v, kVertexRotated)) turn(v->x, v->y);
    }
    settle(w, o);
  });
  genius->length_or_angle = normalize_angle(static_cast<Fixed>(std::int64_t{genius->length_or_angle} + angle));
  if (carries_player(w, r)) {
    const core::VariableSlots& vars = w.script.variables;
    Fixed x = vars.get(var::PLAYER_X), y = vars.get(var::PLAYER_Y);
    turn(x, y);
    vars.set(var::PLAYER_X, x);
    vars.set(var::PLAYER_Y, y);
    vars.set(var::PLAYER_ANGLE,
             normalize_angle(static_cast<Fixed>(std::int64_t{vars.get(var::PLAYER_ANGLE)} + angle)));
  }
  world_changed(w);
}

void reanchor(WorldState& w, MapObject& o) {
  if (!o.vertex1) return;
  // The position's distance is measured again: this tick's move marks on it go with the old one.
  for (Vertex* v : {o.vertex1, o.vertex2})
    if (v) v->flags &= ~kVertexMoveMarks;
  o.distance = player_distance_to(w, o.vertex1->x, o.vertex1->y);
  if (is_thing(o)) {
    // The renderer chooses the object's side image afresh for its new place.
    o.frame = -1;
    if (!o.region1) move_to_region(o, region_at(w, o.vertex1->x, o.vertex1->y));
  } else if (o.vertex2) {
    o.length_or_angle =
        fixed_length(std::int64_t{o.vertex2->x} - o.vertex1->x, std::int64_t{o.vertex2->y} - o.vertex1->y);
  }
  if (o.region1) place_object(w, o, false);
  world_changed(w);
}

void locate_player(WorldState& w) {
  const core::VariableSlots& vars = w.script.variables;
  const Fixed x = vars.get(var::PLAYER_X), y = vars.get(var::PLAYER_Y), z = vars.get(var::PLAYER_Z);
  script::WorldLists& lists = w.script.world;
  Region* old = lists.player_region;
  Region* found = region_at(w, x, y);
  if (found) found = level_at(w, found, x, y, z);
  if (found) {
    if (old) old->flags &= ~script::kRegHere;
    lists.player_region = found;
  }
  Region* here = lists.player_region;
  if (!here) return;
  here->flags |= script::kRegHere | script::kRegVisible;
  Fixed floor = 0, ceiling = 0;
  region_heights(w, *here, x, y, floor, ceiling);
  vars.set(var::FLOOR_HGT, floor);
  vars.set(var::CEIL_HGT, ceiling);
}

void locate_object(WorldState& w, MapObject& o) {
  if (!o.vertex1) return;
  if (Region* found = region_at(w, o.vertex1->x, o.vertex1->y)) move_to_region(o, found);
  reanchor(w, o);
}

void drop_object(WorldState& w, MapObject& o) {
  if (!o.vertex1) return;
  const core::VariableSlots& vars = w.script.variables;
  Fixed c = 0, s = 0;
  if (vars.get(var::MOUSE_MODE) <= 0) {
    c = vars.get(var::PLAYER_COS);
    s = vars.get(var::PLAYER_SIN, 0);
  } else {
    c = detail::world_cos(w, vars.get(var::MOUSE_ANGLE));
    s = detail::world_sin(w, vars.get(var::MOUSE_ANGLE));
  }
  o.vertex1->x = detail::wrap_add(vars.get(var::PLAYER_X), fixed_mul_round(o.dist, c));
  o.vertex1->y = detail::wrap_add(vars.get(var::PLAYER_Y), fixed_mul_round(o.dist, s));
  move_to_region(o, w.script.world.player_region);
  reanchor(w, o);
}

void stick_object(WorldState& w, MapObject& o) {
  if (!o.vertex1) return;
  const core::VariableSlots& vars = w.script.variables;
  const std::int64_t dx = std::int64_t{o.vertex1->x} - vars.get(var::PLAYER_X);
  const std::int64_t dy = std::int64_t{o.vertex1->y} - vars.get(var::PLAYER_Y);
  o.offset_x = detail::world_atan2(w, dx, dy) - vars.get(var::PLAYER_ANGLE);  // REL_ANGLE
  o.offset_y = fixed_length(dx, dy);                                                                  // REL_DIST
  o.target_kind = static_cast<script::TargetKind>(kTargetAround);
}

}  // namespace orbek::world
