// The demo game played from the intro to its end by ROUTE.WDL, the game's script with the keys replaced
// by a fixed route, headless and deterministic: the stages it writes to its print file (tick, place and
// floor on reaching the key, the door, the top of the lift and the gallery), three frames on the way,
// the last frame and the ending text, from the loose files and again from the packed archive. A change
// that breaks any part of the runtime on the way shows here. ORBEK_GOLDEN_PRINT=1 prints the hashes.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/frame_png.h"
#include "app/program.h"
#include "core/sha256.h"

namespace {

using orbek::testing::DemoCopy;
using orbek::testing::Frame;
using orbek::testing::ProgramRun;
using orbek::testing::read_png;

constexpr const char* kWords = "ROUTE.WDL -d INTRO --headless -DETERMINISTIC";
constexpr const char* kEnding = "Well done: you found the way out of the demo game.";

// What the route reaches, on which tick, where, and on what floor. The intro plays for the first 58
// ticks; the world stands still meanwhile. The route runs in the deterministic mode, so its walk
// follows the integer trigonometry (the facing, the script's functions, the step's direction).
constexpr const char* kStages =
    "key 324.000 19.052 48.683 3.000\n"
    "door 591.000 52.255 17.710 2.000\n"
    "lift 726.000 71.005 15.460 10.000\n"
    "end 740.000 74.255 15.460 10.000\n";

// The frame the game ends on, in the gallery by the beacon.
constexpr const char* kLastFrame = "43f5ce4207bcb6ca5ba3be0d07d2d304ec9f9f614e2dc57da28503e67f8b2f24";

std::string frame_hash(const std::string& png) {
  const Frame frame = read_png(png);
  if (frame.width != 640 || frame.height != 480) return "no 640x480 frame in " + png;
  return orbek::sha256_hex(frame.rgb);
}

void expect_frame(const std::string& png, const char* name, const char* sha256) {
  const std::string hash = frame_hash(png);
  if (std::getenv("ORBEK_GOLDEN_PRINT")) std::printf("    %s: \"%s\"\n", name, hash.c_str());
  EXPECT_EQ(hash, sha256) << name << ": the frame is in " << png;
}

// Plays the whole route in a copy of a laid-out game and checks how it went.
void play_through(const DemoCopy& game, const std::string& words) {
  const std::string shot = (game.folder() / "end.png").string();
  const ProgramRun run = game.run(words + " --frames=3000 --screenshot='" + shot + "'");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find(kEnding), std::string::npos) << "the game did not end at the beacon:\n" << run.err;
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  EXPECT_EQ(game.read("route0.TXT"), kStages);
  expect_frame(shot, "the last frame", kLastFrame);
}

TEST(PlayThrough, TheRouteFinishesTheGameFromTheLooseFiles) {
  const DemoCopy game("route");
  play_through(game, kWords);
}

TEST(PlayThrough, TheRouteFinishesTheGameFromTheArchiveAlone) {
  const DemoCopy game("route-packed", ORBEK_BINARY_DIR "/games/demo-packed");
  ASSERT_TRUE(std::filesystem::exists(game.folder() / "DEMO.WRS"));
  ASSERT_FALSE(std::filesystem::exists(game.folder() / "ROUTE.WDL"));  // only in the archive
  play_through(game, std::string(kWords) + " -WRS DEMO.WRS");
}

// Three stages on the way: the key ahead on the platform, the door open, the lift at the top.
TEST(PlayThrough, TheStagesOnTheWayLookAsStored) {
  struct Stage {
    const char* name;
    int frames;
    const char* sha256;
  };
  const Stage kStagesSeen[] = {
      {"the key ahead on the platform", 300, "c920373a9fc62c3578308c41e8097ecbf75206db4640d3395281ef62cb08af63"},
      {"the door open", 610, "7ffad1072a7bc93d884d3608cb89f4f4abf552bb086079ffdae2350c11df2957"},
      {"the lift at the top", 735, "165a913d770aead9d2db38f80f0f097e120972e9a50fc5ad066f6354bfb7ec89"},
  };
  const DemoCopy game("route-stages");
  for (const Stage& s : kStagesSeen) {
    const std::string shot = (game.folder() / (std::to_string(s.frames) + ".png")).string();
    const ProgramRun run = game.run(std::string(kWords) + " --frames=" + std::to_string(s.frames) + " --screenshot='" + shot + "'");
    ASSERT_EQ(run.exit_code, 0) << s.name << run.err;
    expect_frame(shot, s.name, s.sha256);
  }
}

}  // namespace
