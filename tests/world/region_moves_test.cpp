#include <gtest/gtest.h>

#include <string>

#include "world/region_moves.h"
#include "world/trace.h"
#include "world_fixture.h"

namespace orbek::world {
namespace {

using testing::WorldFixture;

constexpr Fixed U = 1024;

// A room 20 x 20 with a box 4 x 4 in its middle (its own region, the room around it), a crate and an
// actor in the box, and the player in the room's south-west corner.
constexpr const char* kRoomWithBox =
    "REGION room, 0, 10; REGION box, 0, 10; REGION rock, 0, 0;\n"
    "VERTEX 0,0; VERTEX 0,20; VERTEX 20,20; VERTEX 20,0;\n"
    "VERTEX 8,8; VERTEX 8,12; VERTEX 12,12; VERTEX 12,8;\n"
    "WALL w, 0, 1, 0, 2; WALL w, 1, 2, 0, 2; WALL w, 2, 3, 0, 2; WALL w, 3, 0, 0, 2;\n"
    "WALL b, 4, 5, 1, 0; WALL b, 5, 6, 1, 0; WALL b, 6, 7, 1, 0; WALL b, 7, 4, 1, 0;\n"
    "THING crate, 10, 10, 0, box;\n"
    "ACTOR bot, 11, 9, 0, box;\n"
    "PLAYER_START 4, 4, 0, room;\n";

struct Room : WorldFixture {
  Room() {
    testing::create_world_variables(s);
    EXPECT_EQ(read_text(kRoomWithBox), Result::done);
    EXPECT_EQ(build_world(w), Result::done);
    set(var::PLAYER_X, 4 * U);
    set(var::PLAYER_Y, 4 * U);
  }
  void set(var::Id id, Fixed v) { s.variables.set(id, v); }
  Fixed get(var::Id id) { return s.variables.get(id, -1); }
  Region* room() { return region(0); }
  Region* box() { return region(1); }
  MapObject* crate() { return named("crate"); }
  MapObject* bot() { return named("bot"); }
  MapObject* named(const char* name) {
    for (MapObject* o = s.world.objects; o; o = o->next)
      if (o->name == name) return o;
    return nullptr;
  }
  // The box's walls, in map order.
  std::vector<MapObject*> box_walls() {
    std::vector<MapObject*> out;
    for (MapObject* o : objects())
      if (o->name == "b") out.push_back(o);
    return out;
  }
};

TEST(RegionMoves, LiftMovesSharedWallVerticesOncePerTickAndThingsOnEveryCall) {
  Room f;
  f.crate()->flags |= script::kObjGround;
  f.crate()->height = 0;
  const std::uint32_t version = f.w.geometry_version;
  lift_region(f.w, *f.box(), U);
  lift_region(f.w, *f.box(), U);
  for (MapObject* wall : f.box_walls()) {
    EXPECT_EQ(wall->vertex1->z, U);
    EXPECT_EQ(wall->vertex2->z, U);
  }
  EXPECT_EQ(f.crate()->height, 2 * U);
  EXPECT_GT(f.w.geometry_version, version);
  // The room's own walls stay where they were.
  EXPECT_EQ(f.objects()[0]->vertex1->z, 0);
  // The next tick may lift the walls again.
  clear_vertex_marks(f.w);
  lift_region(f.w, *f.box(), U);
  EXPECT_EQ(f.box_walls()[0]->vertex1->z, 2 * U);
  EXPECT_EQ(f.crate()->height, 3 * U);
}

TEST(RegionMoves, LiftingALiftedFloorCarriesWhatStandsOnIt) {
  Room f;
  f.box()->flags |= script::kRegFloorAscend;  // FLOOR_LIFTED: the floor follows its walls' heights
  lift_region(f.w, *f.box(), 3 * U);
  // An actor not on GROUND, placed after the walls, stands on the raised floor.
  EXPECT_EQ(f.bot()->vertex1->z, 3 * U);
  EXPECT_EQ(f.bot()->floor_hgt, 3 * U);
  // The things of the region are placed before its walls rise: the crate follows on its next placing.
  EXPECT_EQ(f.crate()->vertex1->z, 0);
  reanchor(f.w, *f.crate());
  EXPECT_EQ(f.crate()->vertex1->z, 3 * U);
}

TEST(RegionMoves, TiltScalesHeightsAndOnlyAWallsFirstVertex) {
  Room f;
  lift_region(f.w, *f.box(), 2 * U);
  f.crate()->flags |= script::kObjGround;
  f.crate()->height = 2 * U;
  clear_vertex_marks(f.w);
  tilt_region(f.w, *f.box(), U + U / 2);
  for (MapObject* wall : f.box_walls()) EXPECT_EQ(wall->vertex1->z, 3 * U);
  EXPECT_EQ(f.crate()->height, 3 * U);
}

TEST(RegionMoves, ShiftMovesTheRegionWithWhatIsInItAndCarriesThePlayerOnlyWhenSticky) {
  struct Case {
    bool sticky;
    bool player_inside;
    bool carried;
  };
  for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    Room f;
    if (c.sticky) f.box()->flags |= kRegCarriesPlayer;
    if (c.player_inside) {
      f.s.world.player_region = f.box();
      f.set(var::PLAYER_X, 9 * U);
      f.set(var::PLAYER_Y, 11 * U);
    }
    const Fixed px = f.get(var::PLAYER_X), py = f.get(var::PLAYER_Y);
    const std::uint32_t version = f.w.geometry_version;
    shift_region(f.w, *f.box(), 2 * U, -U);
    const std::vector<MapObject*> walls = f.box_walls();
    // Every corner is shared by two walls and moves once.
    EXPECT_EQ(walls[0]->vertex1->x, 10 * U);
    EXPECT_EQ(walls[0]->vertex1->y, 7 * U);
    EXPECT_EQ(walls[1]->vertex2->x, 14 * U);
    EXPECT_EQ(walls[1]->vertex2->y, 11 * U);
    EXPECT_EQ(f.crate()->vertex1->x, 12 * U);
    EXPECT_EQ(f.bot()->vertex1->y, 8 * U);
    EXPECT_EQ(f.get(var::PLAYER_X), c.carried ? px + 2 * U : px) << c.sticky << c.player_inside;
    EXPECT_EQ(f.get(var::PLAYER_Y), c.carried ? py - U : py);
    EXPECT_GT(f.w.geometry_version, version);
    // The moved box is found where it went.
    EXPECT_EQ(region_at(f.w, 13 * U, 10 * U), f.box());
  }
}

TEST(RegionMoves, RotateTurnsAroundTheGeniusAndDoesNothingWithoutOne) {
  Room f;
  rotate_region(f.w, *f.box(), kHalfPi);
  EXPECT_EQ(f.box_walls()[0]->vertex1->x, 8 * U);
  f.box()->genius = f.crate();
  f.box()->flags |= kRegCarriesPlayer;
  f.s.world.player_region = f.box();
  f.set(var::PLAYER_X, 11 * U);
  f.set(var::PLAYER_Y, 10 * U);
  f.set(var::PLAYER_ANGLE, 100);
  rotate_region(f.w, *f.box(), kHalfPi);
  // A quarter turn to the left around (10, 10): (8, 8) goes to (12, 8).
  const MapObject& first = *f.box_walls()[0];
  EXPECT_NEAR(first.vertex1->x, 12 * U, 2);
  EXPECT_NEAR(first.vertex1->y, 8 * U, 2);
  EXPECT_NEAR(f.bot()->vertex1->x, 11 * U, 2);
  EXPECT_NEAR(f.bot()->vertex1->y, 11 * U, 2);
  EXPECT_EQ(f.crate()->length_or_angle, kHalfPi);
  EXPECT_NEAR(f.get(var::PLAYER_X), 10 * U, 2);
  EXPECT_NEAR(f.get(var::PLAYER_Y), 11 * U, 2);
  EXPECT_EQ(f.get(var::PLAYER_ANGLE), 100 + kHalfPi);
}

TEST(RegionMoves, ReanchorMeasuresTheMovedObjectAgain) {
  Room f;
  MapObject& wall = *f.box_walls()[0];  // (8,8) to (8,12)
  wall.vertex2->y = 14 * U;
  reanchor(f.w, wall);
  EXPECT_EQ(wall.length_or_angle, 6 * U);
  EXPECT_EQ(wall.distance, fixed_length(4 * U, 4 * U));
  // A thing without a region takes the one at its place, and joins that region's list.
  MapObject& crate = *f.crate();
  for (MapObject** link = &f.box()->walls_right; *link; link = &(*link)->next_right)
    if (*link == &crate) {
      *link = crate.next_right;
      break;
    }
  crate.region1 = nullptr;
  crate.vertex1->x = 3 * U;
  reanchor(f.w, crate);
  EXPECT_EQ(crate.region1, f.room());
  bool listed = false;
  for (MapObject* o = f.room()->walls_right; o; o = o->next_right) listed |= o == &crate;
  EXPECT_TRUE(listed);
  EXPECT_EQ(crate.distance, fixed_length(U, 6 * U));
}

TEST(RegionMoves, LocateFindsThePlayersRegionOrKeepsTheOld) {
  struct Case {
    Fixed x, y;
    int region;
  };
  for (const Case c : {Case{10 * U, 10 * U, 1}, Case{2 * U, 18 * U, 0}, Case{40 * U, 40 * U, 0}}) {
    Room f;
    f.s.world.player_region = f.room();
    f.room()->flags |= script::kRegHere;
    f.box()->floor_hgt = U;
    f.set(var::PLAYER_X, c.x);
    f.set(var::PLAYER_Y, c.y);
    f.set(var::PLAYER_Z, 5 * U);
    locate_player(f.w);
    Region* here = f.region(c.region);
    EXPECT_EQ(f.s.world.player_region, here) << c.x;
    EXPECT_EQ(here->flags & 0x500u, 0x500u);
    Region* other = f.region(1 - c.region);
    EXPECT_EQ(other->flags & script::kRegHere, 0u);
    EXPECT_EQ(f.get(var::FLOOR_HGT), here->floor_hgt);
    EXPECT_EQ(f.get(var::CEIL_HGT), here->ceil_hgt);
  }
}

TEST(RegionMoves, LocateObjectMovesAThingIntoTheRegionAtItsPlace) {
  Room f;
  MapObject& crate = *f.crate();
  crate.vertex1->x = 2 * U;
  locate_object(f.w, crate);
  EXPECT_EQ(crate.region1, f.room());
  for (MapObject* o = f.box()->walls_right; o; o = o->next_right) EXPECT_NE(o, &crate);
}

TEST(RegionMoves, DropPutsTheObjectInFrontOfThePlayer) {
  struct Case {
    Fixed mouse_mode;
    Fixed x, y;  // where a drop at DIST 2 lands from (4, 4)
  };
  // Facing along +y (PLAYER_SIN 1); in mouse mode toward MOUSE_ANGLE 0 (along +x).
  for (const Case c : {Case{0, 4 * U, 6 * U}, Case{U, 6 * U, 4 * U}}) {
    Room f;
    f.s.world.player_region = f.room();
    f.set(var::PLAYER_COS, 0);
    f.set(var::PLAYER_SIN, U);
    f.set(var::MOUSE_MODE, c.mouse_mode);
    f.set(var::MOUSE_ANGLE, 0);
    MapObject& crate = *f.crate();
    crate.dist = 2 * U;
    drop_object(f.w, crate);
    EXPECT_EQ(crate.vertex1->x, c.x);
    EXPECT_EQ(crate.vertex1->y, c.y);
    EXPECT_EQ(crate.region1, f.room());
    EXPECT_EQ(crate.distance, 2 * U);
  }
}

TEST(RegionMoves, StickKeepsTheAngleAndDistanceFromTheView) {
  Room f;
  f.set(var::PLAYER_ANGLE, 100);
  MapObject& crate = *f.crate();  // at (10, 10), the player at (4, 4)
  stick_object(f.w, crate);
  EXPECT_EQ(crate.offset_x, 804 - 100);  // atan2(6, 6) = pi / 4
  EXPECT_EQ(crate.offset_y, fixed_length(6 * U, 6 * U));
  EXPECT_EQ(static_cast<int>(crate.target_kind), 8);
}

TEST(TraceLine, ClearAcrossARoomBlockedByASolidRegionOrAThing) {
  Room f;
  f.box()->ceil_hgt = 0;  // the box is solid
  f.crate()->size_x = 2 * U;
  f.bot()->flags |= script::kObjPassable;
  struct Case {
    Point from, to;
    Region* (Room::*region)();
    TraceResult code;
  };
  const Case cases[] = {
      {{2 * U, 2 * U}, {18 * U, 2 * U}, &Room::room, TraceResult::clear},
      {{2 * U, 10 * U}, {18 * U, 10 * U}, &Room::room, TraceResult::wall},
      {{2 * U, 2 * U}, {18 * U, 18 * U}, &Room::room, TraceResult::wall},
  };
  for (const Case& c : cases) {
    TraceRay ray;
    ray.start = c.from;
    ray.end = c.to;
    ray.region = (f.*c.region)();
    ray.z = 5 * U;
    EXPECT_EQ(trace_line(f.w, ray).code, c.code) << c.from.x << ',' << c.from.y;
  }
  // An open box: the line passes through it, and the crate standing in it is in the way unless it is
  // the one looking or the line passes over it.
  f.box()->ceil_hgt = 10 * U;
  TraceRay ray;
  ray.start = {2 * U, 10 * U};
  ray.end = {18 * U, 10 * U};
  ray.region = f.room();
  ray.z = 5 * U;
  const TraceOutcome blocked = trace_line(f.w, ray);
  EXPECT_EQ(blocked.code, TraceResult::object);
  EXPECT_EQ(blocked.hit, f.crate());
  ray.mover = f.crate();
  EXPECT_EQ(trace_line(f.w, ray).code, TraceResult::clear);
  ray.mover = nullptr;
  ray.z = 20 * U;
  f.box()->ceil_hgt = 30 * U;
  f.room()->ceil_hgt = 30 * U;
  EXPECT_EQ(trace_line(f.w, ray).code, TraceResult::clear);
  ray.hops = 1;
  EXPECT_EQ(trace_line(f.w, ray).code, TraceResult::lost);
}

}  // namespace
}  // namespace orbek::world
