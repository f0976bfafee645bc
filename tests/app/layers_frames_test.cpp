// The screen layers through the real program: the demo's status panel, message text and emblem over
// the view at 320x200, 640x480 and 800x600, and the map mode; each frame written by the headless
// options and compared with the stored one (the SHA-256 of its RGB pixels). ORBEK_GOLDEN_PRINT=1
// prints the hashes of the current program.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/frame_png.h"
#include "app/program.h"
#include "core/sha256.h"

namespace {

using orbek::testing::Frame;
using orbek::testing::read_png;

void replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

struct Golden {
  const char* name;
  const char* video;  // the VIDEO line's mode
  int width, height;
  int panel_x, panel_y;  // the status panel's place at this size
  int text_x;            // the message's centre
  bool map;              // the map mode on
  const char* sha256;
};

// The demo's own frame at 640x480 with its panel is DemoFrames' golden (frame_test.cpp).
const Golden kGolden[] = {
    {"panel-320", "320x200", 320, 200, 60, 162, 160, false,
     "150ac209cdf890a9b36f7e9825d59c121ce1d2f0c87f7a2e6a788a989b0dd335"},
    {"panel-800", "S800x600", 800, 600, 300, 556, 400, false,
     "86ad243177a4510d98c68afada014ecf015d9f131bd8d52c7ab8ba46c5f7fe6e"},
    {"map-640", "S640x480", 640, 480, 220, 436, 320, true,
     "005476de112ef4ca4518074c5c3d67e9a2983978e1499271d8fd27db2daec7f1"},
    {"map-800", "S800x600", 800, 600, 300, 556, 400, true,
     "a17f277ac98edfdc2557be2edeedcd9f3ce0179507d48e9e08e3e14e71efbda4"},
};

TEST(LayersFrames, TheDemoLayersAtEachSizeMatchTheStoredFrames) {
  const bool print = std::getenv("ORBEK_GOLDEN_PRINT") != nullptr;
  const orbek::testing::DemoCopy game("layers");
  const std::string demo = game.read("DEMO.WDL");
  const std::string status = game.read("status.wdl");
  for (const Golden& g : kGolden) {
    std::string script = demo;
    replace(script, "VIDEO S640x480;", std::string("VIDEO ") + g.video + ";");
    if (g.map)
      script += "\nSKILL MAP_MODE { VAL 1; }\nSKILL MAP_EDGE_X2 { VAL " + std::to_string(g.width - 1) +
                "; }\nSKILL MAP_EDGE_Y2 { VAL " + std::to_string(g.height - 1) + "; }\n";
    std::string layers = status;
    replace(layers, "POS_X 220;", "POS_X " + std::to_string(g.panel_x) + ";");
    replace(layers, "POS_Y 436;", "POS_Y " + std::to_string(g.panel_y) + ";");
    replace(layers, "POS_X 320;", "POS_X " + std::to_string(g.text_x) + ";");
    game.write("DEMO.WDL", script);
    game.write("status.wdl", layers);
    const std::string shot = (game.folder() / (std::string(g.name) + ".png")).string();
    const orbek::testing::ProgramRun run = game.run("DEMO.WDL --headless --frames=3 --screenshot='" + shot + "'");
    ASSERT_EQ(run.exit_code, 0) << g.name << run.err;
    const Frame frame = read_png(shot);
    ASSERT_EQ(frame.width, g.width) << g.name << run.err;
    ASSERT_EQ(frame.height, g.height) << g.name;
    const std::string hash = orbek::sha256_hex(frame.rgb);
    if (print) {
      std::printf("    %s: %s\n", g.name, hash.c_str());
    }
    EXPECT_EQ(hash, g.sha256) << g.name;
  }
}

// The pixels of the rows [top, bottom) that differ between two frames of the same size.
int differing(const Frame& a, const Frame& b, int top, int bottom) {
  int n = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < a.width; ++x)
      if (std::memcmp(a.at(x, y), b.at(x, y), 3) != 0) ++n;
  return n;
}

Frame shot_of(const orbek::testing::DemoCopy& game, const std::string& name) {
  const std::string shot = (game.folder() / (name + ".png")).string();
  const orbek::testing::ProgramRun run = game.run("DEMO.WDL --headless --frames=3 --screenshot='" + shot + "'");
  EXPECT_EQ(run.exit_code, 0) << name << run.err;
  return read_png(shot);
}

// The demo's goal list is a TEXT of three slots: shown, each slot is drawn on a line of its own.
TEST(LayersFrames, ATextDrawsEverySlotOnItsOwnLine) {
  const orbek::testing::DemoCopy game("goal");
  const Frame hidden = shot_of(game, "hidden");
  std::string status = game.read("status.wdl");
  replace(status, "  STRING goal_find, goal_lamp, goal_hide;\n  FLAGS CONDENSED;",
          "  STRING goal_find, goal_lamp, goal_hide;\n  FLAGS CONDENSED, VISIBLE;");
  game.write("status.wdl", status);
  const Frame shown = shot_of(game, "shown");
  ASSERT_EQ(hidden.width, 640);
  ASSERT_EQ(shown.width, 640);
  // The font's cells are 9 rows high; the list starts at row 40.
  for (int line = 0; line < 3; ++line) EXPECT_GT(differing(hidden, shown, 40 + 9 * line, 49 + 9 * line), 20) << line;
  EXPECT_EQ(differing(hidden, shown, 40 + 27, 100), 0);
}

// FADE_PAL toward a black palette by one half shows every colour at half its strength, and the game's
// palette stays the current one.
TEST(LayersFrames, FadePalBlendsTheShownColours) {
  const orbek::testing::DemoCopy game("fade");
  const Frame plain = shot_of(game, "plain");
  // Declared before the game's own, so the game's stays the one its level starts with.
  game.write("DEMO.WDL", "PALETTE night { RANGE 16, 32; }\n" + game.read("DEMO.WDL") +
                             "\nACTION dim { FADE_PAL night, 0.5; }\nIF_START dim;\n");
  const Frame faded = shot_of(game, "faded");
  ASSERT_EQ(plain.rgb.size(), faded.rgb.size());
  ASSERT_FALSE(plain.rgb.empty());
  long long before = 0, after = 0;
  for (std::size_t i = 0; i < plain.rgb.size(); ++i) {
    before += plain.rgb[i];
    after += faded.rgb[i];
    ASSERT_LE(faded.rgb[i], plain.rgb[i] / 2 + 4) << i;
  }
  EXPECT_GT(after * 100, before * 45);
}

}  // namespace
