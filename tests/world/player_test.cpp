#include <gtest/gtest.h>

#include <cmath>

#include "core/trig.h"
#include "world/player.h"
#include "world_fixture.h"

namespace orbek::world {
namespace {

using testing::WorldFixture;

constexpr Fixed U = 1024;

// A pool: the water region (floor 0, ceiling 10) stands over the pool's bottom (floor -6, ceiling 0),
// beside a dry room with a ceiling at 6.
constexpr const char* kPool =
    "REGION room, 0, 6; REGION water, 0, 10; REGION bottom, -6, 0; REGION rock, 0, 0;\n"
    "VERTEX 0,0; VERTEX 0,10; VERTEX 10,10; VERTEX 10,0; VERTEX 20,10; VERTEX 20,0;\n"
    "WALL a, 0, 1, 0, 3; WALL a, 1, 2, 0, 3; WALL a, 2, 3, 0, 1; WALL a, 3, 0, 0, 3;\n"
    "WALL a, 2, 4, 1, 3; WALL a, 4, 5, 1, 3; WALL a, 5, 3, 1, 3;\n"
    "PLAYER_START 5, 5, 0, 0;\n";

struct Player : WorldFixture {
  PlayerMotion motion;
  core::Options options;
  script::Action dive;
  const core::VariableSlots& v = s.variables;

  Player() {
    testing::create_world_variables(s);
    EXPECT_EQ(read_text(kPool), Result::done);
    region(1)->below = region(2);
    EXPECT_EQ(build_world(w), Result::done);
    record_player_start(w);
    v.set(var::PLAYER_Z, 3584);
  }
  Fixed get(var::Id id) { return v.get(id); }
  void tick() { player_tick(w, motion, options); }
};

TEST(PlayerTick, TurnsMovesAndMeasures) {
  Player p;
  p.v.set(var::PLAYER_VX, 2 * U);
  p.v.set(var::PLAYER_VROT, 100);
  p.tick();
  EXPECT_EQ(p.get(var::PLAYER_X), 7 * U);
  EXPECT_EQ(p.get(var::PLAYER_ANGLE), 100);
  EXPECT_EQ(p.get(var::STEP_DIST), 0);  // measured before the move: nothing yet
  // The facing follows the turn at once: cos(0.098) truncated is 1019.
  EXPECT_EQ(p.get(var::PLAYER_COS), 1019);
  EXPECT_EQ(p.get(var::PLAYER_SPEED), 2038);
  p.tick();
  EXPECT_EQ(p.get(var::STEP_DIST), 2 * U);
  EXPECT_EQ(p.get(var::MOVE_ANGLE), 0);
  EXPECT_EQ(p.get(var::DELTA_ANGLE), 200);
  EXPECT_EQ(p.get(var::STEPS), 2 * U);
  EXPECT_EQ(p.get(var::REAL_SPEED), 2 * U);
  EXPECT_EQ(p.get(var::PLAYER_HGT), 0);
  EXPECT_EQ(p.get(var::FLOOR_HGT), 0);
  EXPECT_EQ(p.get(var::CEIL_HGT), 6 * U);
  EXPECT_LT(p.get(var::WALK), U);  // a walk cycle runs

  // Against the west wall: the part of the step the wall took away is the impact, the velocity
  // mirrored at the wall the bounce.
  p.v.set(var::PLAYER_X, 2 * U);
  p.v.set(var::PLAYER_VX, -U);
  p.v.set(var::PLAYER_VROT, 0);
  p.tick();
  EXPECT_EQ(p.get(var::PLAYER_X), 1228 + 51);
  EXPECT_EQ(p.get(var::IMPACT_VX), 1228 + 51 - 2 * U + U);
  EXPECT_EQ(p.get(var::BOUNCE_VX), 2 * U);
  EXPECT_EQ(p.get(var::BOUNCE_VY), 0);
  EXPECT_EQ(p.get(var::LAST_TOUCHED), U);
  // Through the open side into the water.
  p.v.set(var::PLAYER_X, 8 * U);
  p.v.set(var::PLAYER_VX, 2560);
  p.tick();
  EXPECT_EQ(p.get(var::PLAYER_X), 10 * U + 512);
  EXPECT_EQ(p.s.world.player_region, p.region(1));
  EXPECT_TRUE(p.region(1)->flags & script::kRegHere);
  EXPECT_FALSE(p.region(0)->flags & script::kRegHere);
  EXPECT_EQ(p.get(var::CEIL_HGT), 10 * U);
}

TEST(PlayerTick, TheEdgeCasesOfTheEye) {
  struct Case {
    const char* what;
    Fixed time_corr, vz, z;
    bool motion_blur;
    Fixed vrot;
    Fixed want_z, want_impact_vz, want_angle;
  };
  const Case cases[] = {
      {"rises 2.0 per tick with TIME_CORR 1 and VZ 0.5", U, 512, 3584, false, 0, 3584 + 2048, 0, 0},
      {"the time factor is at least 4.0", 512, 256, 3584, false, 0, 3584 + 1024, 0, 0},
      {"lifted out of the floor", U, 0, -2 * U, false, 0, 358, 358 + 2 * U, 0},
      {"held under the ceiling", U, 0, 9 * U, false, 0, 6 * U - 358, 6 * U - 358 - 9 * U, 0},
      {"motion blur keeps a tiny turn still", U, 0, 3584, true, 15, 3584, 0, 0},
      {"motion blur lets a real turn through", U, 0, 3584, true, 16, 3584, 0, 16},
  };
  for (const Case& c : cases) {
    Player p;
    p.v.set(var::TIME_CORR, c.time_corr);
    p.v.set(var::PLAYER_VZ, c.vz);
    p.v.set(var::PLAYER_Z, c.z);
    p.v.set(var::MOTION_BLUR, c.motion_blur ? U : 0);
    p.v.set(var::PLAYER_VROT, c.vrot);
    p.tick();
    EXPECT_EQ(p.get(var::PLAYER_Z), c.want_z) << c.what;
    EXPECT_EQ(p.get(var::IMPACT_VZ), c.want_impact_vz) << c.what;
    EXPECT_EQ(p.get(var::PLAYER_ANGLE), c.want_angle) << c.what;
  }
}

TEST(PlayerTick, ATeleportIsNoStep) {
  Player p;
  p.tick();
  p.v.set(var::PLAYER_X, 5 * U + 10 * U + 1);
  p.v.set(var::PLAYER_Y, 5 * U);
  p.tick();
  EXPECT_EQ(p.get(var::STEP_DIST), 0);
  EXPECT_EQ(p.get(var::STEPS), 0);
  EXPECT_EQ(p.get(var::WALK), 0);
  p.v.set(var::PLAYER_X, p.get(var::PLAYER_X) + 10 * U);
  p.tick();
  EXPECT_EQ(p.get(var::STEP_DIST), 10 * U);
}

TEST(PlayerTick, SinkingThroughWaterAndDepth) {
  Player p;
  Region* water = p.region(1);
  Region* bottom = p.region(2);
  p.s.world.player_region = water;
  p.v.set(var::PLAYER_X, 15 * U);
  p.v.set(var::PLAYER_Z, 3584);
  p.tick();
  EXPECT_EQ(p.get(var::PLAYER_DEPTH), 6 * U);
  // Without IF_DIVE the water's floor holds the player up.
  p.v.set(var::PLAYER_Z, -U);
  p.tick();
  EXPECT_EQ(p.s.world.player_region, water);
  EXPECT_EQ(p.get(var::PLAYER_Z), 358);
  // With it, sinking below the floor takes the player into the region below.
  water->if_dive = &p.dive;
  p.v.set(var::PLAYER_Z, -U);
  p.tick();
  EXPECT_TRUE(water->dived);
  EXPECT_EQ(p.s.world.player_region, bottom);
  EXPECT_EQ(p.get(var::FLOOR_HGT), -6 * U);
  EXPECT_EQ(p.get(var::PLAYER_DEPTH), 0);
  EXPECT_TRUE(bottom->flags & script::kRegHere);
  EXPECT_FALSE(water->flags & script::kRegHere);
  // Rising through the bottom's ceiling with IF_ARISE takes the player back up into the water.
  bottom->if_arise = &p.dive;
  p.v.set(var::PLAYER_Z, U);
  p.tick();
  EXPECT_EQ(p.s.world.player_region, water);
}

// The facing, the step's direction and the walk and wave cycles in the two forms of the math: the
// deterministic mode takes every one of them from the integer routines.
TEST(PlayerTick, TheDeterministicModeUsesTheIntegerRoutines) {
  struct Case {
    const char* what;
    bool deterministic;
  };
  for (const Case c : {Case{"precise", false}, Case{"deterministic", true}}) {
    Player p;
    p.options.deterministic = c.deterministic;
    p.v.set(var::WALK_PERIOD, 10 * U);
    p.v.set(var::WAVE_PERIOD, 7 * U);
    p.v.set(var::PLAYER_ANGLE, 768);
    p.v.set(var::PLAYER_VX, 384);
    p.v.set(var::PLAYER_VY, 512);
    p.tick();
    p.tick();
    p.tick();
    const Fixed angle = p.get(var::PLAYER_ANGLE);
    // The walk cycle started on the first tick, so it has come as far as every step so far; the wave
    // timer has run three ticks of TIME_CORR 1.0.
    const Fixed walk_angle = static_cast<Fixed>(std::int64_t{p.get(var::STEPS)} * kPi / (10 * U));
    const Fixed wave_angle = static_cast<Fixed>(std::int64_t{3 * U} * kFullTurn / (7 * U));
    if (c.deterministic) {
      EXPECT_EQ(p.get(var::PLAYER_SIN), core::deterministic_sin(angle)) << c.what;
      EXPECT_EQ(p.get(var::PLAYER_COS), core::deterministic_cos(angle)) << c.what;
      EXPECT_EQ(p.get(var::MOVE_ANGLE), core::deterministic_atan2(384, 512, kHalfPi)) << c.what;
      EXPECT_EQ(p.get(var::WALK), U - 2 * core::deterministic_sin(walk_angle)) << c.what;
      EXPECT_EQ(p.get(var::WAVE), core::deterministic_sin(wave_angle)) << c.what;
    } else {
      EXPECT_EQ(p.get(var::PLAYER_SIN), static_cast<Fixed>(std::sin(angle / 1024.0) * 1024)) << c.what;
      EXPECT_EQ(p.get(var::PLAYER_COS), static_cast<Fixed>(std::cos(angle / 1024.0) * 1024)) << c.what;
      EXPECT_EQ(p.get(var::MOVE_ANGLE), std::lround(std::atan2(512.0, 384.0) * 1024)) << c.what;
    }
    EXPECT_EQ(p.get(var::PLAYER_MSIN), -p.get(var::PLAYER_SIN)) << c.what;
  }
  // The two forms differ for these inputs, so the cases above tell them apart.
  EXPECT_NE(core::deterministic_atan2(384, 512, kHalfPi), std::lround(std::atan2(512.0, 384.0) * 1024));
  EXPECT_NE(core::deterministic_sin(768), static_cast<Fixed>(std::sin(768 / 1024.0) * 1024));
}

TEST(PlayerTick, NothingWithoutMoveMode) {
  Player p;
  p.v.set(var::MOVE_MODE, 511);
  p.v.set(var::PLAYER_VX, U);
  p.tick();
  EXPECT_EQ(p.get(var::PLAYER_X), 5 * U);
}

}  // namespace
}  // namespace orbek::world
