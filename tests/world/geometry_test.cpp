#include <gtest/gtest.h>

#include <random>

#include "world_fixture.h"

namespace orbek::world {
namespace {

using testing::WorldFixture;

constexpr Fixed U = 1024;

Point at(double x, double y) { return {static_cast<Fixed>(x * U), static_cast<Fixed>(y * U)}; }

TEST(SideOf, TurnsAndTies) {
  struct Case {
    Point p1, p2, p3;
    int side;
  };
  const Case cases[] = {
      {at(0, 0), at(1, 0), at(0, 1), -1},  // counterclockwise
      {at(0, 0), at(0, 1), at(1, 0), 1},   // clockwise
      {at(0, 0), at(1, 1), at(2, 2), -1},  // collinear, diagonal: the tie rule
      {at(0, 0), at(0, 1), at(0, 2), 1},   // collinear, vertical
      {at(0, 0), at(1, 0), at(2, 0), -1},  // collinear, horizontal
      {at(0, 0), at(-1, 1), at(-2, 2), -1},
      {at(0, 0), at(0, 0), at(0, 0), -1},
      {at(5, 5), at(5, 5), at(6, 9), 1},
      // Decided by the signs of the two cross terms before any product is compared.
      {{0, 0}, {1, -1}, {1, 1}, -1},
      {{0, 0}, {-3, 2}, {-2000000000, -2000000000}, -1},
      {{0, 0}, {3, 2}, {2000000000, -2000000000}, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(side_of(c.p1, c.p2, c.p3), c.side) << c.p2.x << "," << c.p2.y << " " << c.p3.x << "," << c.p3.y;

  // A point on the line from a to b lies on a fixed side; either side of it the answers differ.
  const Point a = at(0, 0), b = at(0, 10);
  EXPECT_EQ(side_of(a, at(1, 5), b), -side_of(a, at(-1, 5), b));
  std::mt19937 rng(7);
  std::uniform_int_distribution<Fixed> coord(-100000, 100000);
  for (int i = 0; i < 10000; ++i) {
    const Point p{coord(rng), coord(rng)}, q{coord(rng), coord(rng)}, r{coord(rng), coord(rng)};
    const int s = side_of(p, q, r);
    ASSERT_TRUE(s == 1 || s == -1);
  }
}

MapObject wall_between(Vertex& a, Vertex& b) {
  MapObject w(script::Kind::wall);
  w.vertex1 = &a;
  w.vertex2 = &b;
  return w;
}

TEST(Segments, CrossingSquaresAndOutcodes) {
  Vertex a{0, nullptr, 0, 0, 0, 0}, b{1, nullptr, 10 * U, 0, 0, 0};
  MapObject w = wall_between(a, b);
  EXPECT_TRUE(segments_cross(at(5, -5), at(5, 5), w));
  EXPECT_FALSE(segments_cross(at(5, 1), at(5, 5), w));
  EXPECT_FALSE(segments_cross(at(15, -5), at(15, 5), w));
  EXPECT_FALSE(segments_cross(at(5, -5), at(5, -5), w));

  EXPECT_TRUE(line_meets_square(0, 0, U, at(-5, 0), at(5, 0)));
  EXPECT_TRUE(line_meets_square(0, 0, U, at(-5, -5), at(5, 5)));
  EXPECT_FALSE(line_meets_square(0, 0, U, at(-5, 3), at(5, 3)));

  const Point t = at(0, 0);
  EXPECT_EQ(outcode(-2 * U, 0, U, t), 1);
  EXPECT_EQ(outcode(2 * U, 0, U, t), 2);
  EXPECT_EQ(outcode(0, -2 * U, U, t), 4);
  EXPECT_EQ(outcode(0, 2 * U, U, t), 8);
  EXPECT_EQ(outcode(2 * U, 2 * U, U, t), 10);
  EXPECT_EQ(outcode(U, -U, U, t), 0);
}

// Three rooms: west (0..10 x 0..10), east beside it (10..20), north above west (0..10 x 10..20), with
// rock outside.
constexpr const char* kRooms =
    "REGION west, 0, 10; REGION east, 2, 8; REGION rock, 0, 0; REGION north, 0, 10;\n"
    "VERTEX 0,0; VERTEX 0,10; VERTEX 10,10; VERTEX 10,0; VERTEX 20,10; VERTEX 20,0; VERTEX 0,20; VERTEX 10,20;\n"
    "WALL a, 0, 1, 0, 2; WALL b, 1, 2, 0, 3; WALL c, 2, 3, 0, 1; WALL d, 3, 0, 0, 2;\n"
    "WALL e, 2, 4, 1, 2; WALL f, 4, 5, 1, 2; WALL g, 5, 3, 1, 2;\n"
    "WALL h, 1, 6, 3, 2; WALL i, 6, 7, 3, 2; WALL j, 7, 2, 3, 2;\n";

TEST(RegionAt, TheVerticalRayFindsTheRoom) {
  WorldFixture f;
  ASSERT_EQ(f.read_text(kRooms), Result::done);
  ASSERT_EQ(build_world(f.w), Result::done);
  Region* west = f.region(0);
  Region* east = f.region(1);
  Region* north = f.region(3);
  EXPECT_EQ(region_at(f.w, 5 * U, 5 * U), west);
  EXPECT_EQ(region_at(f.w, 15 * U, 5 * U), east);
  EXPECT_EQ(region_at(f.w, 5 * U, 15 * U), north);
  EXPECT_EQ(region_at(f.w, 25 * U, 5 * U), nullptr);
  EXPECT_EQ(region_at(f.w, 15 * U, 15 * U), nullptr);
  // A point on a wall's line belongs to the region on the wall's upper side.
  EXPECT_EQ(region_at(f.w, 5 * U, 10 * U), north);
  EXPECT_EQ(region_at(f.w, 5 * U, 0), west);
  // A ray through a vertex meets one of the two walls there.
  EXPECT_EQ(region_at(f.w, 10 * U, 5 * U), west);
  EXPECT_EQ(region_at(f.w, 10 * U + 1, 5 * U), east);

  // Walls whose sides disagree leave the point in no region.
  f.objects()[3]->region1 = east;
  EXPECT_EQ(region_at(f.w, 5 * U, 5 * U), nullptr);
}

TEST(RegionAt, HereCheckWallLines) {
  WorldFixture f;
  ASSERT_EQ(f.read_text(kRooms), Result::done);
  ASSERT_EQ(build_world(f.w), Result::done);
  Region* east = f.region(1);
  EXPECT_EQ(region_text(east), "#1 east");
  EXPECT_EQ(region_text(nullptr), "(none)");
  const std::string lines = here_check_walls(f.w, 15 * U, 5 * U, east);
  // The east room's walls and those within 8 units: all but the north room's far walls.
  EXPECT_NE(lines.find("  wall #5 (10240,10240)-(20480,10240) L #2 rock R #1 east flags 01000000\n"), std::string::npos)
      << lines;
  EXPECT_EQ(lines.find("wall #9 "), std::string::npos) << lines;
  EXPECT_NE(lines.find("wall #3 "), std::string::npos) << lines;
  EXPECT_EQ(wall_list(f.w).size(), 10u);
  f.s.drop_world_names();
  EXPECT_EQ(region_text(east), "#1");
}

// A square region whose north side stands 4 units higher than its south side.
constexpr const char* kHill =
    "REGION hill, 0, 20; REGION rock, 0, 0; REGION cellar, -10, -1;\n"
    "VERTEX 0,0; VERTEX 0,10,4; VERTEX 10,10,4; VERTEX 10,0;\n"
    "WALL a, 0, 1, 0, 1; WALL b, 1, 2, 0, 1; WALL c, 2, 3, 0, 1; WALL d, 3, 0, 0, 1;\n";

TEST(Slopes, OffsetsLevelsAndTheCameraSlope) {
  WorldFixture f;
  testing::create_world_variables(f.s);
  ASSERT_EQ(f.read_text(kHill), Result::done);
  Region* hill = f.region(0);
  Region* cellar = f.region(2);
  hill->below = cellar;
  ASSERT_EQ(build_world(f.w), Result::done);
  // Without slope flags the vertices' z values do not matter.
  EXPECT_EQ(slope_offset(f.w, 5 * U, 5 * U, hill), 0);
  EXPECT_EQ(camera_slope(f.w, 5 * U, 5 * U, hill), 0);
  EXPECT_EQ(f.var("WDIST_MAXX"), 2147483647);
  EXPECT_EQ(f.var("WDIST_MINY"), -2147483647 - 1);

  hill->flags |= script::kRegFloorAscend;
  EXPECT_EQ(slope_offset(f.w, 5 * U, 5 * U, hill), 2048);
  EXPECT_EQ(slope_offset(f.w, 5 * U, 0, hill), 0);
  EXPECT_EQ(slope_offset(f.w, 5 * U, 10 * U - 1, hill), 4095);
  EXPECT_EQ(slope_offset(f.w, 50 * U, 5 * U, hill), 0);  // outside every wall
  EXPECT_EQ(camera_slope(f.w, 5 * U, 5 * U, hill), 2048);
  EXPECT_EQ(f.var("WDIST_MAXY"), 5 * U);
  EXPECT_EQ(f.var("WDIST_MINY"), -5 * U);
  EXPECT_EQ(f.var("WDIST_MAXX"), 5 * U);
  EXPECT_EQ(f.var("WDIST_MINX"), -5 * U);
  EXPECT_EQ(f.var("SLOPE_Y"), 409);
  EXPECT_EQ(f.var("SLOPE_X"), 0);
  EXPECT_EQ(f.var("SLOPE_AHEAD"), 409);
  EXPECT_EQ(f.var("SLOPE_SIDE"), 409);
  hill->flags = script::kRegFloorDescend;
  camera_slope(f.w, 5 * U, 5 * U, hill);
  EXPECT_EQ(f.var("SLOPE_Y"), -409);

  // The stack: the cellar's ceiling at -1 takes heights up to -1.
  EXPECT_EQ(level_at(f.w, hill, 5 * U, 5 * U, -2 * U), cellar);
  EXPECT_EQ(level_at(f.w, hill, 5 * U, 5 * U, -U), cellar);
  EXPECT_EQ(level_at(f.w, hill, 5 * U, 5 * U, -U + 1), hill);
  cellar->flags |= script::kRegCeilAscend;
  EXPECT_EQ(level_at(f.w, hill, 5 * U, 5 * U, U), cellar);  // the cellar's ceiling rises to 1 there
}

TEST(InFront, WallOrderForTheViewer) {
  Vertex a1{0, nullptr, -5 * U, 0, 0, 0}, a2{1, nullptr, 5 * U, 0, 0, 0};
  Vertex b1{2, nullptr, -2 * U, -3 * U, 0, 0}, b2{3, nullptr, 2 * U, -3 * U, 0, 0};
  Vertex c2{4, nullptr, 8 * U, -4 * U, 0, 0}, c3{5, nullptr, 8 * U, 4 * U, 0, 0};
  Vertex d1{6, nullptr, 0, -3 * U, 0, 0}, d2{7, nullptr, 0, 3 * U, 0, 0};
  Vertex e1{8, nullptr, 7 * U, -3 * U, 0, 0}, e2{9, nullptr, 7 * U, 3 * U, 0, 0};
  MapObject a = wall_between(a1, a2), b = wall_between(b1, b2);
  MapObject shared_near = wall_between(a2, c2), shared_far = wall_between(a2, c3);
  MapObject straddle = wall_between(d1, d2), beside = wall_between(e1, e2);
  const Point viewer = at(-1, -10);
  EXPECT_TRUE(in_front(a, b, viewer));
  EXPECT_FALSE(in_front(b, a, viewer));
  EXPECT_TRUE(in_front(a, shared_near, viewer));
  EXPECT_FALSE(in_front(a, shared_far, viewer));
  EXPECT_TRUE(in_front(a, straddle, viewer));
  // b's line crosses a's line beyond a's end: the viewer and all of a lie on one side of it.
  EXPECT_FALSE(in_front(a, beside, viewer));
}

}  // namespace
}  // namespace orbek::world
