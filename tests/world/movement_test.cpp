#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "world/movement.h"
#include "world/player.h"
#include "world_fixture.h"

namespace orbek::world {
namespace {

using testing::WorldFixture;

constexpr Fixed U = 1024;
constexpr Fixed kWidth = 1228;  // the player's default radius
constexpr Fixed kSize = 3584;
constexpr Fixed kClimb = 2048;

Fixed units(double v) { return static_cast<Fixed>(v * U); }

// Two rooms joined by a short passage: west 0..10 (floor 0), the door 10..12 x 3..7 (floor D), east
// 12..22 (floor E), rock around them.
std::string two_rooms(double door_floor, double east_floor) {
  std::ostringstream m;
  m << "REGION west, 0, 10; REGION door, " << door_floor << ", 10; REGION east, " << east_floor
    << ", 10; REGION rock, 0, 0;\n"
    << "VERTEX 0,0; VERTEX 0,10; VERTEX 10,10; VERTEX 10,7; VERTEX 10,3; VERTEX 10,0;\n"
    << "VERTEX 12,10; VERTEX 22,10; VERTEX 22,0; VERTEX 12,0; VERTEX 12,3; VERTEX 12,7;\n"
    << "WALL a, 0, 1, 0, 3; WALL a, 1, 2, 0, 3; WALL a, 2, 3, 0, 3; WALL a, 3, 4, 0, 1; WALL a, 4, 5, 0, 3;\n"
    << "WALL a, 5, 0, 0, 3;\n"
    << "WALL b, 3, 11, 1, 3; WALL b, 11, 10, 1, 2; WALL b, 10, 4, 1, 3;\n"
    << "WALL c, 6, 7, 2, 3; WALL c, 7, 8, 2, 3; WALL c, 8, 9, 2, 3; WALL c, 9, 10, 2, 3; WALL c, 11, 6, 2, 3;\n";
  return m.str();
}

struct World : WorldFixture {
  explicit World(const std::string& map) {
    testing::create_world_variables(s);
    EXPECT_EQ(read_text(map), Result::done);
    EXPECT_EQ(build_world(w), Result::done);
  }
  Mover player_at(double x, double y, Region* r, double feet = 0) {
    Mover m;
    m.x = units(x);
    m.y = units(y);
    m.region = r;
    m.z = static_cast<Fixed>(units(feet) + kSize);
    m.width = kWidth;
    m.size = kSize;
    m.climb = kClimb;
    return m;
  }
};

TEST(MoveStep, WalkingIntoAWallStopsAtTheWidthPlusATenthAndSlides) {
  World f(two_rooms(0, 0));
  Region* west = f.region(0);
  // Straight at the west wall: the target ends w + 51/1024 from the wall's line.
  MoveOutcome out = move_step(f.w, f.player_at(3, 8, west), units(-4), 0);
  EXPECT_TRUE(out.moved);
  EXPECT_NEAR(out.x, kWidth + 51, 2);
  EXPECT_EQ(out.y, units(8));
  EXPECT_EQ(out.region, west);
  ASSERT_NE(out.hit, nullptr);
  // At an angle, ending short of the line: pinned to the same distance, the motion along the wall kept.
  out = move_step(f.w, f.player_at(3, 8, west), units(-2.5), units(-1));
  EXPECT_NEAR(out.x, kWidth + 51, 2);
  EXPECT_NEAR(out.y, units(7), 2);
  // Standing against the wall and pushing on: no jitter, the same point every time.
  Mover m = f.player_at(0, 5, west);
  m.x = kWidth + 51;
  for (int i = 0; i < 10; ++i) {
    out = move_step(f.w, m, units(-0.5), 0);
    EXPECT_EQ(out.x, kWidth + 51) << i;
    EXPECT_EQ(out.y, units(5));
    m.x = out.x;
  }
}

TEST(MoveStep, TheShortestStepIsFourOf1024) {
  World f(two_rooms(0, 0));
  Region* west = f.region(0);
  struct Case {
    Fixed dx, dy, want_dx, want_dy;
  };
  const Case cases[] = {{3, 0, 4, 0}, {-3, 0, -4, 0}, {0, 1, 0, 4}, {2, -3, 4, -4}, {5, 0, 5, 0}};
  for (const Case& c : cases) {
    const MoveOutcome out = move_step(f.w, f.player_at(5, 5, west), c.dx, c.dy);
    EXPECT_EQ(out.x - units(5), c.want_dx) << c.dx << "," << c.dy;
    EXPECT_EQ(out.y - units(5), c.want_dy) << c.dx << "," << c.dy;
  }
}

TEST(MoveStep, ACrossingThePointQueryDoesNotSeeIsVetoed) {
  World f(two_rooms(0, 0));
  Region* west = f.region(0);
  Region* door = f.region(1);
  // Ending exactly on the door's line: the point query counts the line to the west room, so the
  // crossing is vetoed and the mover stays there.
  MoveOutcome out = move_step(f.w, f.player_at(10 - 30.0 / 1024, 5, west), 30, 0);
  EXPECT_EQ(out.x, units(10));
  EXPECT_EQ(out.region, west);
  EXPECT_EQ(region_at(f.w, out.x, out.y), west);
  // A step of 0.05 unit that ends past the line crosses.
  out = move_step(f.w, f.player_at(10 - 30.0 / 1024, 5, west), 51, 0);
  EXPECT_EQ(out.region, door);
  EXPECT_EQ(region_at(f.w, out.x, out.y), door);
  // Back from the door onto the line: the point query agrees with the crossing.
  out = move_step(f.w, f.player_at(10 + 30.0 / 1024, 5, door), -30, 0);
  EXPECT_EQ(out.region, west);
}

// A mover standing exactly on a wall's line stands in the region it is in: a step into the other
// region crosses, a step back or along the line does not.
TEST(MoveStep, AStartOnTheLineTakesTheSideOfItsRegion) {
  World f(two_rooms(0, 0));
  Region* west = f.region(0);
  Region* door = f.region(1);
  struct Case {
    int from;  // 0 west, 1 door
    double dx, dy;
    int to;
  };
  const Case cases[] = {
      {1, -1, 0, 0}, {1, 1, 0, 1}, {0, 1, 0, 1}, {0, -1, 0, 0}, {1, -0.15, -0.06, 0}, {0, 0, 0.5, 0},
  };
  for (const Case& c : cases) {
    Mover m = f.player_at(10, 5, c.from == 0 ? west : door);
    const MoveOutcome out = move_step(f.w, m, units(c.dx), units(c.dy));
    EXPECT_EQ(out.region, c.to == 0 ? west : door) << c.from << " " << c.dx << "," << c.dy;
    EXPECT_EQ(region_at(f.w, out.x, out.y), out.region) << c.from << " " << c.dx << "," << c.dy;
  }
}

// Steps the fuzz walk found on the demo level: one from the window's east wall round the corner into
// the courtyard, one from the courtyard past that corner, through the window's corner and under the
// arch into the hall (it walks the courtyard twice).
TEST(MoveStep, AroundTheCornersOfTheDemoLevel) {
  std::ifstream in(ORBEK_SOURCE_DIR "/games/demo/DEMO.WMP");
  std::stringstream text;
  text << in.rdbuf();
  World f(text.str());
  struct Case {
    Fixed x, y;
    int from;
    Fixed dx, dy;
    int to;
  };
  const Case cases[] = {{16384, 33307, 5, 745, 828, 2}, {16073, 34072, 2, 1138, -1357, 0}};
  for (const Case& c : cases) {
    Mover m = f.player_at(0, 0, f.region(c.from));
    m.x = c.x;
    m.y = c.y;
    ASSERT_EQ(region_at(f.w, m.x, m.y), f.region(c.from));
    const MoveOutcome out = move_step(f.w, m, c.dx, c.dy);
    EXPECT_EQ(out.region, f.region(c.to)) << c.x << "," << c.y;
    EXPECT_EQ(region_at(f.w, out.x, out.y), out.region) << c.x << "," << c.y;
  }
}

TEST(MoveStep, ClimbingThroughADoorway) {
  struct Case {
    double door_floor;
    double size;  // the mover's height; its feet stand on the west floor (0)
    bool passes;
  };
  const Case cases[] = {
      {1.9, 3.5, true},   // within PLAYER_CLIMB 2.0
      {2.0, 3.5, false},  // the far floor must lie below feet + climb
      {2.1, 3.5, false},
      {-3.0, 3.5, true},  // stepping down is always possible
      {0.9, 1.0, true},   // a small mover: below its top
      {1.5, 1.0, false},  // within its climb, but above its top
  };
  for (const Case& c : cases) {
    World f(two_rooms(c.door_floor, c.door_floor));
    Mover m = f.player_at(8, 5, f.region(0));
    m.size = units(c.size);
    m.z = m.size;
    const MoveOutcome out = move_step(f.w, m, units(3), 0);
    EXPECT_EQ(out.region == f.region(1), c.passes) << c.door_floor << " " << c.size;
    if (!c.passes) {
      EXPECT_LT(out.x, units(10)) << c.door_floor;
    }
  }
}

TEST(MoveStep, TenPortalsInOneStepEndTheMove) {
  // Twelve strips one unit wide side by side.
  std::ostringstream m;
  for (int i = 0; i < 12; ++i) m << "REGION s" << i << ", 0, 10;\n";
  m << "REGION rock, 0, 0;\n";
  for (int i = 0; i <= 12; ++i) m << "VERTEX " << i << ",0; VERTEX " << i << ",4;\n";
  auto bottom = [](int i) { return 2 * i; };
  auto top = [](int i) { return 2 * i + 1; };
  for (int i = 0; i < 12; ++i) {
    m << "WALL w, " << bottom(i + 1) << ", " << bottom(i) << ", " << i << ", 12;\n";
    m << "WALL w, " << top(i) << ", " << top(i + 1) << ", " << i << ", 12;\n";
    const int left = i + 1 < 12 ? i + 1 : 12;
    m << "WALL w, " << top(i + 1) << ", " << bottom(i + 1) << ", " << i << ", " << left << ";\n";
  }
  m << "WALL w, " << bottom(0) << ", " << top(0) << ", 0, 12;\n";
  World f(m.str());
  Mover mover = f.player_at(0.5, 2, f.region(0));
  mover.width = 100;
  MoveOutcome out = move_step(f.w, mover, units(9), 0);
  EXPECT_TRUE(out.moved);
  EXPECT_EQ(out.region, f.region(9));
  out = move_step(f.w, mover, units(10), 0);
  EXPECT_FALSE(out.moved);
  EXPECT_EQ(out.x, mover.x);
  EXPECT_EQ(out.region, f.region(0));
  EXPECT_EQ(collide_at(f.w, mover, units(10), 0).code, Collision::lost);
  CollideOptions none;
  none.hops = 0;
  EXPECT_EQ(collide_at(f.w, mover, units(1), 0, none).code, Collision::lost);
}

// A yard with a platform standing in it over the ground beneath: the platform 4..8 x 4..8, floor 3,
// ceiling 16; the ground under it floor 0, ceiling 2.
constexpr const char* kYard =
    "REGION yard, 0, 16; REGION platform, 3, 16; REGION under, 0, 2; REGION rock, 0, 0;\n"
    "VERTEX 0,0; VERTEX 0,12; VERTEX 12,12; VERTEX 12,0; VERTEX 4,4; VERTEX 4,8; VERTEX 8,8; VERTEX 8,4;\n"
    "WALL a, 0, 1, 0, 3; WALL a, 1, 2, 0, 3; WALL a, 2, 3, 0, 3; WALL a, 3, 0, 0, 3;\n"
    "WALL p, 4, 5, 1, 0; WALL p, 5, 6, 1, 0; WALL p, 6, 7, 1, 0; WALL p, 7, 4, 1, 0;\n";

TEST(MoveStep, UnderAndOntoAPlatform) {
  struct Case {
    double eye;   // the mover's top, absolute
    double size;  // its height
    const char* reached;
  };
  const Case cases[] = {
      {3.5, 3.5, "yard"},       // standing: too tall for the gap beneath, the floor above out of reach
      {1.6, 1.6, "under"},      // crouching: under the platform
      {6.0, 3.5, "platform"},   // jumping: the platform's floor is below feet + climb
      {4.4, 3.5, "yard"},       // not high enough
  };
  for (const Case& c : cases) {
    WorldFixture f;
    testing::create_world_variables(f.s);
    ASSERT_EQ(f.read_text(kYard), Result::done);
    f.region(1)->below = f.region(2);
    ASSERT_EQ(build_world(f.w), Result::done);
    Mover m;
    m.x = units(2);
    m.y = units(6);
    m.region = f.region(0);
    m.z = units(c.eye);
    m.size = units(c.size);
    m.width = kWidth;
    m.climb = kClimb;
    const MoveOutcome out = move_step(f.w, m, units(4), 0);
    ASSERT_NE(out.region, nullptr);
    EXPECT_EQ(out.region->name, c.reached) << c.eye;
    EXPECT_EQ(out.region->top ? out.region->top : out.region, region_at(f.w, out.x, out.y)) << c.eye;
  }
}

// Random walks never leave the map and always end where the point query puts them.
TEST(MoveStep, RandomWalksStayInTheRegionsThePointQueryFinds) {
  World f(two_rooms(1, 0.5));
  std::mt19937 rng(13);
  std::uniform_int_distribution<Fixed> step(-3 * U, 3 * U);
  std::uniform_int_distribution<Fixed> tiny(-200, 200);
  Mover m = f.player_at(5, 5, f.region(0));
  int crossings = 0;
  for (int i = 0; i < 20000; ++i) {
    const bool small = i % 3 == 0;
    const Fixed dx = small ? tiny(rng) : step(rng);
    const Fixed dy = small ? tiny(rng) : step(rng);
    const MoveOutcome out = move_step(f.w, m, dx, dy);
    ASSERT_NE(out.region, nullptr);
    ASSERT_EQ(region_at(f.w, out.x, out.y), out.region) << i << " at " << out.x << "," << out.y;
    if (out.region != m.region) ++crossings;
    m.x = out.x;
    m.y = out.y;
    m.region = out.region;
    m.z = static_cast<Fixed>(out.region->floor_hgt + kSize);
  }
  EXPECT_GT(crossings, 100);
}

TEST(MoveStep, TheTraceWritesEveryAttempt) {
  World f(two_rooms(0, 0));
  const std::string path = ::testing::TempDir() + "mtrace_test.txt";
  {
    MoveTrace trace(path);
    (void)move_step(f.w, f.player_at(3, 8, f.region(0)), units(-4), 0, &trace);
    (void)move_step(f.w, f.player_at(9, 5, f.region(0)), units(2), 0, &trace);
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  const std::string t = text.str();
  EXPECT_NE(t.find("T1 pos=(3.0000,8.0000) d=(-4.0000,0.0000) here=#0 z=3.500 w=1.199 size=3.500 climb=2.000\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("  r0 try=(-4.0000,0.0000) out=1 walk=#0 hit=obj1 (0.000,0.000)-(0.000,10.000) clr=0.0000\n"
                   "  r1 try=(-2.0000,0.0000) out=4 walk=#0 hit=obj1 (0.000,0.000)-(0.000,10.000) clr=1.0000\n"),
            std::string::npos)
      << t;
  EXPECT_NE(t.find("  ok end=(1.2490,8.0000) region=#0 at2d=#0\n"), std::string::npos) << t;
  EXPECT_NE(t.find("T2 "), std::string::npos) << t;
  EXPECT_NE(t.find("    hop0 #0 -> portal #1\n"), std::string::npos) << t;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace orbek::world
