// Where a world object's sound is heard from: the fade with distance and height, and the balance from
// the object's place in the view.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio_position.h"

namespace orbek::platform {
namespace {

constexpr Fixed units(double u) { return static_cast<Fixed>(u * kFixedOne); }

TEST(PositionalVolume, FadesToNothingAtItsRangeByDistanceAndHeight) {
  struct Case {
    const char* what;
    Fixed sdist, svdist;
    double distance, vertical;
    bool visible;
    std::int64_t volume;  // of a sound at volume 1.0
  };
  const Case cases[] = {
      {"at the source", units(100), 0, 0, 0, true, 1024},
      {"half way out", units(100), 0, 50, 0, true, 512},
      {"at the edge", units(100), 0, 100, 0, true, 0},
      {"unseen, three quarters", units(100), 0, 50, 0, false, 384},
      {"half way up as well", units(100), units(10), 50, 5, true, 256},
      {"height counts only with SVDIST", units(100), 0, 50, 5, true, 512},
      {"no range", 0, 0, 0, 0, true, 0},
  };
  for (const Case& c : cases) {
    const SourceDistance d{units(c.distance), units(c.vertical)};
    EXPECT_EQ(positional_volume(kFixedOne, HearingRange{c.sdist, c.svdist}, d, c.visible), c.volume) << c.what;
  }
}

TEST(PositionalVolume, HeardWithinItsRangeAcrossAndInHeight) {
  struct Case {
    Fixed svdist;
    double distance, vertical;
    bool heard;
  };
  const Case cases[] = {
      {0, 40, 500, true},  // without SVDIST height does not count
      {0, 40.01, 0, false},
      {units(4), 10, 4, true},
      {units(4), 10, 4.01, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(in_hearing_range(HearingRange{units(40), c.svdist}, SourceDistance{units(c.distance), units(c.vertical)}),
              c.heard)
        << c.distance << " " << c.vertical;
}

TEST(ViewBalance, TheLeftEdgeOfTheViewPlaysOnTheLeft) {
  // PLAYER_ARC 1608 is a quarter turn: the view's edges lie where lateral offset equals depth.
  constexpr Fixed kQuarterTurn = 1608;
  struct Case {
    const char* what;
    std::vector<ViewPoint> points;
    Fixed balance;
  };
  const Case cases[] = {
      {"straight ahead", {{10, 0}}, 0},
      {"left edge", {{10, 10}}, -1024},
      {"half way to the left edge", {{10, 5}}, -512},
      {"half way to the right edge", {{10, -5}}, 512},
      {"beyond the right edge", {{10, -30}}, 1024},
      {"behind, to the left", {{-10, 5}}, -512},
      {"beside the camera, to the left", {{0, 1}}, -1024},
      {"a wall across the view", {{10, 10}, {10, -10}}, 0},
      {"a wall from the middle to the left edge", {{10, 10}, {10, 0}}, -512},
  };
  for (const Case& c : cases) EXPECT_NEAR(view_balance(c.points, kQuarterTurn), c.balance, 1) << c.what;
}

TEST(ViewBalance, TheViewPointFollowsTheCameraSTurn) {
  // Facing north (a quarter turn), a point to the west lies to the left, one to the north ahead.
  const ViewPoint west = view_point(units(16), units(6), 1608, units(4), units(6));
  EXPECT_NEAR(west.lateral, 12, 0.01);
  EXPECT_NEAR(west.depth, 0, 0.01);
  const ViewPoint north = view_point(units(16), units(6), 1608, units(16), units(16));
  EXPECT_NEAR(north.depth, 10, 0.01);
  EXPECT_NEAR(north.lateral, 0, 0.01);
}

}  // namespace
}  // namespace orbek::platform
