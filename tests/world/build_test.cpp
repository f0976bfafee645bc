/*
 * Tests that build worlds from map text, each following the same steps: read the map into a
 * fixture, adjust regions and objects by hand, then call build_world (or place_object and
 * wall_light on an already built world) and check the fields it filled in. The build gives shared
 * lower regions private copies, numbers stack levels and tops, limits clip distances, marks
 * curtain walls, links walls and things into region lists, fills the actor table and the map
 * bounds, and places things at their heights. Links such as below must be set between read_text
 * and build_world, since the build reads them. Lengths are fixed point, 1024 to the unit.
 */
#include <gtest/gtest.h>

#include <string>

#include "world_fixture.h"

namespace orbek::world {
namespace {

using testing::WorldFixture;

// Declares a texture under the given name in the fixture's script state and gives it the AMBIENT
// and ALBEDO the light tests need.
script::Texture* texture(WorldFixture& f, const char* name, Fixed ambient, Fixed albedo) {
  auto* t = static_cast<script::Texture*>(f.s.declare(name, script::Kind::texture).object);
  t->ambient = ambient;
  t->albedo = albedo;
  return t;
}

// Both platforms name `under` as their lower region. The build leaves the first platform with the
// original and gives the second a copy, appended as region 4, with the same name, heights (-1 and
// 2 units) and flags.
TEST(BuildWorld, SharedLowerRegionsGetPrivateCopiesNumberedAfterTheMap) {
  WorldFixture f;
  ASSERT_EQ(f.read_text("REGION plat, 3, 40; REGION plat, 3, 40; REGION under, -1, 2; REGION court, -1, 40;"), Result::done);
  Region* under = f.region(2);
  under->flags = script::kRegFlag1;
  f.region(0)->below = under;
  f.region(1)->below = under;
  ASSERT_EQ(build_world(f.w), Result::done);
  // Four regions read from the map plus the one copy.
  ASSERT_EQ(f.s.world.region_count, 5);
  Region* copy = f.region(4);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "under");
  EXPECT_EQ(copy->floor_hgt, -1024);
  EXPECT_EQ(copy->ceil_hgt, 2048);
  EXPECT_EQ(copy->flags, script::kRegFlag1);
  // Each platform has a lower region of its own.
  EXPECT_EQ(f.region(1)->below, copy);
  EXPECT_EQ(f.region(0)->below, under);
  EXPECT_EQ(f.region(1)->next, copy);  // right after the region that owns it
  // Each platform is the top of its own two-level stack: level 1 for itself, 2 for the region
  // below it.
  for (int p = 0; p < 2; ++p) {
    Region* plat = f.region(p);
    EXPECT_EQ(plat->top, plat);
    EXPECT_EQ(plat->stack_level, 1);
    EXPECT_EQ(plat->below->top, plat);
    EXPECT_EQ(plat->below->stack_level, 2);
  }
  // A region in no stack is its own top at level 0.
  EXPECT_EQ(f.region(3)->top, f.region(3));
  EXPECT_EQ(f.region(3)->stack_level, 0);
  // The copy joins its original's same-name chain: each points at the next one in the region list.
  EXPECT_EQ(under->same_name_next, copy);
  EXPECT_EQ(copy->same_name_next, nullptr);
  EXPECT_EQ(f.region(1)->same_name_next, f.region(0));
  EXPECT_EQ(f.region(0)->same_name_next, nullptr);
}

// A chain of three below links is numbered from the top down, 1 to 3. An unstacked region's clip
// distance of 0x7FFFFFFF comes out as 0x3FFFFFF, while a smaller value such as 5000 is kept.
TEST(BuildWorld, StackLevelsAndClipDistance) {
  WorldFixture f;
  ASSERT_EQ(f.read_text("REGION low, 0, 1; REGION mid, 2, 3; REGION top, 4, 5; REGION alone, 0, 9;"), Result::done);
  f.region(2)->below = f.region(1);
  f.region(1)->below = f.region(0);
  f.region(3)->clip_dist = 0x7FFFFFFF;
  f.region(0)->clip_dist = 5000;
  ASSERT_EQ(build_world(f.w), Result::done);
  EXPECT_EQ(f.region(2)->stack_level, 1);
  EXPECT_EQ(f.region(1)->stack_level, 2);
  EXPECT_EQ(f.region(0)->stack_level, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.region(i)->top, f.region(2));
  EXPECT_EQ(f.region(3)->top, f.region(3));
  EXPECT_EQ(f.region(3)->clip_dist, 0x3FFFFFF);
  EXPECT_EQ(f.region(0)->clip_dist, 5000);
}

// The below links form the loop a -> b -> a, and c leads into it. The grounded thing makes
// placement walk the chain. The test only checks that the build still finishes with done.
TEST(BuildWorld, BelowChainsThatCloseOnThemselvesEnd) {
  WorldFixture f;
  ASSERT_EQ(f.read_text("REGION a, 0, 1; REGION b, 0, 1; REGION c, 0, 1; VERTEX 0,0; VERTEX 1,0;"
                        "WALL w, 0, 1, 2, 1; THING t, 0, 0, 0, 2;"),
            Result::done);
  f.s.lookup_as<MapObject>("t", script::Kind::thing)->flags |= script::kObjGround;
  f.region(0)->below = f.region(1);
  f.region(1)->below = f.region(0);
  f.region(2)->below = f.region(0);
  EXPECT_EQ(build_world(f.w), Result::done);
}

// Walls between instances of one region name: seams unless something tells them apart.
TEST(BuildWorld, CurtainsAreSeamsBetweenPiecesOfOneRegion) {
  // Walls are given as name, vertex, vertex, right region, left region. Regions 0 to 2 are all
  // named `a`, but region 2 has a higher ceiling.
  const char* map =
      "REGION a, 0, 10; REGION a, 0, 10; REGION a, 0, 12; REGION b, 0, 10;\n"
      "VERTEX 0,0; VERTEX 1,0; VERTEX 2,0; VERTEX 3,0; VERTEX 4,0; VERTEX 5,0; VERTEX 6,0;\n"
      "WALL seam, 0, 1, 0, 1;\n"
      "WALL fence, 1, 2, 0, 1;\n"
      "WALL step, 2, 3, 0, 2;\n"
      "WALL other, 3, 4, 0, 3;\n"
      "WALL saved, 4, 5, 1, 0;\n"
      "WALL self, 5, 6, 1, 1;\n";
  // The outcome must be the same whether or not the names are dropped first.
  for (bool drop_names : {false, true}) {
    WorldFixture f;
    ASSERT_EQ(f.read_text(map), Result::done);
    auto walls = f.objects();
    walls[1]->flags |= script::kObjFence;
    f.region(1)->flags |= script::kRegSave;
    // The engine drops the world's names before it builds the level.
    if (drop_names) f.s.drop_world_names();
    ASSERT_EQ(build_world(f.w), Result::done);
    // In map order: seam joins two equal pieces of `a`; fence carries kObjFence; step meets the
    // taller piece; other meets a different region; saved touches a kRegSave piece; self has one
    // region on both sides.
    const bool expected[] = {true, false, false, false, false, true};
    for (std::size_t i = 0; i < walls.size(); ++i)
      EXPECT_EQ((walls[i]->flags & script::kObjCurtain) != 0, expected[i])
          << "wall " << i << " names dropped " << drop_names;
  }
}

// Region 1 is the top of a stack over region 0. The thing and actor both start in region 0, and
// region 2 stands alone.
TEST(BuildWorld, LinksWallsAndThingsIntoTheirTopRegions) {
  WorldFixture f;
  ASSERT_EQ(f.read_text("REGION low, 0, 1; REGION top, 2, 9; REGION side, 0, 9;\n"
                        "VERTEX 0,0; VERTEX 0,8;\n"
                        "WALL w, 0, 1, 1, 2; WALL v, 1, 0, 0, 2;\n"
                        "THING t, 1, 1, 0, 0; ACTOR a, 1, 1, 0, 0;"),
            Result::done);
  f.region(1)->below = f.region(0);
  ASSERT_EQ(build_world(f.w), Result::done);
  auto o = f.objects();
  MapObject *w = o[0], *v = o[1], *t = o[2], *a = o[3];
  Region* top = f.region(1);
  // The wall naming the lower region of a stack belongs to the stack's top.
  EXPECT_EQ(v->region1, top);
  EXPECT_EQ(t->region1, top);
  std::vector<const MapObject*> right;
  for (const MapObject* m = top->walls_right; m; m = m->next_right) right.push_back(m);
  // The top's right-side list links its own wall, the wall naming its lower level, and the thing,
  // in map order.
  EXPECT_EQ(right, (std::vector<const MapObject*>{w, v, t}));
  std::vector<const MapObject*> left;
  for (const MapObject* m = f.region(2)->walls_left; m; m = m->next_left) left.push_back(m);
  EXPECT_EQ(left, (std::vector<const MapObject*>{w, v}));
  EXPECT_EQ(a->region1, f.region(0));  // actors stay where the map put them
  ASSERT_EQ(f.w.actors.size(), 2u);
  EXPECT_EQ(f.w.actors[0], a);
  // The table ends with a null entry after the actors.
  EXPECT_EQ(f.w.actors[1], nullptr);
  for (const MapObject* m : o) EXPECT_TRUE(m->flags & script::kObjSave);
}

// 1100 actors go in, but the table has 1024 slots with a null at the end. That leaves room for
// 1023 actors, newest first, so slot 1022 holds number 1100 - 1022 = 78 and the 77 oldest are left
// out.
TEST(BuildWorld, TheActorTableHolds1023) {
  std::string map = "REGION r, 0, 10;\n";
  for (int i = 0; i < 1100; ++i) map += "ACTOR guard, 1, 1, 0, 0;\n";
  WorldFixture f;
  ASSERT_EQ(f.read_text(map), Result::done);
  ASSERT_EQ(build_world(f.w), Result::done);
  ASSERT_EQ(f.w.actors.size(), 1024u);
  EXPECT_EQ(f.w.actors.front()->number, 1100);  // newest first
  EXPECT_EQ(f.w.actors[1022]->number, 78);
  EXPECT_EQ(f.w.actors.back(), nullptr);
}

// The far wall and the ghost are made invisible. The bounds come from the rest: x from -5 (vertex)
// to 8 (thing), y from -4 (thing) to 3 (vertex).
TEST(BuildWorld, BoundsSkipInvisibleObjects) {
  WorldFixture f;
  testing::create_world_variables(f.s);
  ASSERT_EQ(f.read_text("REGION r, 0, 10; VERTEX -5, 2; VERTEX 7, 3; VERTEX 900, 900; VERTEX 901, 901;\n"
                        "WALL w, 0, 1, 0, 0; WALL far, 2, 3, 0, 0; THING t, 8, -4, 0, 0; THING ghost, -50, 0, 0, 0;"),
            Result::done);
  f.objects()[1]->flags |= script::kObjInvisible;
  f.objects()[3]->flags |= script::kObjInvisible;
  ASSERT_EQ(build_world(f.w), Result::done);
  EXPECT_EQ(f.var("MAP_MINX"), -5 * 1024);
  EXPECT_EQ(f.var("MAP_MINY"), -4 * 1024);
  EXPECT_EQ(f.var("MAP_MAXX"), 8 * 1024);
  EXPECT_EQ(f.var("MAP_MAXY"), 3 * 1024);
  EXPECT_EQ(f.w.bounds.max_x, 8 * 1024);
}

// Region 1 stands over `under` (floor -1, ceiling 2). The pebble and the crate are grounded at
// HEIGHT 1 and 3 units.
TEST(PlaceObject, HeightsOfThingsOnFloorsUnderCeilingsAndThroughStacks) {
  WorldFixture f;
  ASSERT_EQ(
      f.read_text("REGION room, 1, 10; REGION top, 3, 40; REGION under, -1, 2;\n"
                  "THING lamp, 1, 1, 0, 0; THING box, 1, 1, 0, 0; THING pebble, 1, 1, 0, 1; THING crate, 1, 1, 0, 1;"),
      Result::done);
  f.region(1)->below = f.region(2);
  auto o = f.objects();
  o[0]->flags |= script::kObjCandelaber;
  o[0]->size_y = 2 * 1024;
  o[2]->flags |= script::kObjGround;
  o[2]->height = 1024;
  o[3]->flags |= script::kObjGround;
  o[3]->height = 3 * 1024;
  ASSERT_EQ(build_world(f.w), Result::done);
  // 10 - 2 = 8: the top of the lamp touches the ceiling.
  EXPECT_EQ(o[0]->vertex1->z, 8 * 1024);  // a CANDELABER of SIZE_Y 2 under a ceiling at 10
  EXPECT_EQ(o[0]->floor_hgt, 1024);
  EXPECT_EQ(o[1]->vertex1->z, 1024);
  // A grounded thing sinks to the lower level whose ceiling stands above its HEIGHT.
  EXPECT_EQ(o[2]->vertex1->z, 0);
  EXPECT_EQ(o[2]->region1, f.region(2));
  EXPECT_EQ(o[2]->floor_hgt, -1024);
  EXPECT_EQ(o[3]->region1, f.region(1));
  EXPECT_EQ(o[3]->floor_hgt, 3 * 1024);
  // Movement keeps the region.
  o[3]->region1 = f.region(1);
  o[3]->height = 0;
  // With HEIGHT 0 the crate would now fit under the ceiling of `under`, yet placing it with true
  // leaves it in region 1.
  place_object(f.w, *o[3], true);
  EXPECT_EQ(o[3]->region1, f.region(1));
}

// Vertices 1 and 2 are raised 4 units, so the floor climbs from the wall along y = 0 to the wall
// along y = 10.
TEST(PlaceObject, SlopedFloorsRaiseThings) {
  WorldFixture f;
  ASSERT_EQ(f.read_text("REGION hill, 0, 20; REGION rock, 0, 0;\n"
                        "VERTEX 0,0; VERTEX 0,10,4; VERTEX 10,10,4; VERTEX 10,0;\n"
                        "WALL a, 0, 1, 0, 1; WALL b, 1, 2, 0, 1; WALL c, 2, 3, 0, 1; WALL d, 3, 0, 0, 1;\n"
                        "THING t, 5, 5, 0, 0;"),
            Result::done);
  f.region(0)->flags |= script::kRegFloorAscend;
  ASSERT_EQ(build_world(f.w), Result::done);
  const MapObject& t = *f.objects()[4];
  // Halfway up, at y = 5, the floor stands 2 units high (2048).
  EXPECT_EQ(t.vertex1->z, 2048);
  EXPECT_EQ(t.floor_hgt, 2048);
  // 4 / 10 * 1024 = 409.6, which comes out as 409. Wall b runs between two raised vertices, so its
  // slope is 0.
  EXPECT_EQ(f.objects()[0]->slope, 409);  // a rise of 4 over 10 units
  EXPECT_EQ(f.objects()[1]->slope, 0);
}

// Two stacks: plat over under (-1..2) and deck over hold (0..1). Court stands alone from -1 to 40.
TEST(PlaceObject, WallsBridgeStacksWhoseLowerLevelsDoNotMeet) {
  WorldFixture f;
  ASSERT_EQ(
      f.read_text(
          "REGION plat, 3, 40; REGION under, -1, 2; REGION court, -1, 40; REGION deck, 3, 40; REGION hold, 0, 1;\n"
          "VERTEX 0,0; VERTEX 1,0;\n"
          "WALL edge, 0, 1, 0, 2; WALL flat, 0, 1, 2, 2; WALL pair, 0, 1, 0, 3; WALL gap, 0, 1, 0, 3;"),
      Result::done);
  f.region(0)->below = f.region(1);
  f.region(3)->below = f.region(4);
  auto o = f.objects();
  ASSERT_EQ(build_world(f.w), Result::done);
  // The lower level of plat meets court's open height only through the wall, so the wall is
  // bridged.
  EXPECT_TRUE(o[0]->bridged);
  EXPECT_FALSE(o[1]->bridged);
  EXPECT_FALSE(o[2]->bridged);  // under (-1..2) and hold (0..1) overlap
  // Moving hold to 5..6 takes it clear of under's -1..2. Placing gap again then makes it bridged
  // like edge.
  f.region(4)->floor_hgt = 5 * 1024;
  f.region(4)->ceil_hgt = 6 * 1024;
  place_object(f.w, *o[3], false);
  EXPECT_TRUE(o[3]->bridged);
}

TEST(WallLight, SidesFromAmbientAlbedoAndTheLightDirection) {
  WorldFixture f;
  ASSERT_EQ(f.read_text("REGION r, 0, 10; REGION l, 0, 10; VERTEX 0,0; VERTEX 0,10; VERTEX 5,5; VERTEX -5,10;"
                        "WALL w, 0, 1, 0, 1; THING sun, 5, 5, 0, 0; THING moon, -5, 10, 0, 1;"),
            Result::done);
  auto o = f.objects();
  MapObject& wall = *o[0];
  // LIGHT_ANGLE 0 and ALBEDO 0: both sides show the texture's AMBIENT.
  wall.texture = texture(f, "plain", 300, 0);
  ASSERT_EQ(build_world(f.w), Result::done);
  EXPECT_EQ(wall.light_right, 300);
  EXPECT_EQ(wall.light_left, 300);

  wall.texture = texture(f, "lit", 100, 512);
  wall_light(f.w, wall);
  // With ALBEDO 512 the sides move 256 apart from AMBIENT 100: 100 - 256 on the right and 100 +
  // 256 on the left.
  EXPECT_EQ(wall.light_right, -156);
  EXPECT_EQ(wall.light_left, 356);

  // A glowing GENIUS on the right gives the direction; here it lies along the light, so nothing
  // changes. One of its own on the left lights that side apart.
  o[1]->texture = texture(f, "glow", 50, 0);
  // The moon shares the sun's glowing texture, so only its side of the wall changes the result.
  o[2]->texture = f.s.lookup_as<script::Texture>("glow", script::Kind::texture);
  f.region(0)->genius = o[1];
  wall_light(f.w, wall);
  EXPECT_EQ(wall.light_right, -156);
  EXPECT_EQ(wall.light_left, 356);
  f.region(1)->genius = o[2];
  wall_light(f.w, wall);
  EXPECT_EQ(wall.light_right, -156);
  EXPECT_EQ(wall.light_left, 281);
}

// Nothing is read into the fixture, so the build has no map to work on.
TEST(BuildWorld, NothingToBuildWithoutAMap) {
  WorldFixture f;
  EXPECT_EQ(build_world(f.w), Result::nothing);
}

}  // namespace
}  // namespace orbek::world
