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
// ticks; the world stands still meanwhile.
constexpr const char* kStages =
    "key 325.000 18.835 48.683 3.000\n"
    "door 593.000 52.319 17.718 2.000\n"
    "lift 728.000 71.069 15.477 10.000\n"
    "end 742.000 74.319 15.477 10.000\n";

// The frame the game ends on, in the gallery by the beacon.
constexpr const char* kLastFrame = "53b225f846e8a1d3d74cdca83b061848802cd5c6cc792606782d1b9986a7c63a";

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
      {"the key ahead on the platform", 300, "0a0bd5311e3e8264fecc4cd571caea5550b75b21ee7c815621f3fd1dd5ed01ce"},
      {"the door open", 610, "c52dfe20d26e27668befc96b409134cb2231845a8f69b7fccb7655df6cbf39c6"},
      {"the lift at the top", 735, "66fcc8c5cfe00fee3c508f94fbf9f34608fb1f4e490d8f5613a83c5259873950"},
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
