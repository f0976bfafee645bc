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
     "c2d1543d9e4521c11e591c86cf85474ca65a0ad8d05979a24a59d62b9be05093"},
    {"panel-800", "S800x600", 800, 600, 300, 556, 400, false,
     "8339094a1de5aa072f293b683cb35ea972ffc899e6e99ce203362681fdc9fbc5"},
    {"map-640", "S640x480", 640, 480, 220, 436, 320, true,
     "ddda2d0137994ea401e34b38c1bcca73028cf04b1d9e28464925ecf7025d37c1"},
    {"map-800", "S800x600", 800, 600, 300, 556, 400, true,
     "1b844c8fb4b6758512e78044fa51282b15747c02f8ddd30ece0c9d76d8ff6b95"},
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

// A TEXT of three slots over the demo: each slot is drawn on a line of its own.
TEST(LayersFrames, ATextDrawsEverySlotOnItsOwnLine) {
  const orbek::testing::DemoCopy game("slots");
  const Frame before = shot_of(game, "before");
  game.append("status.wdl",
              "\nSTRING slot_one, \"First line\"; STRING slot_two, \"Second line\"; STRING slot_three, \"Third\";\n"
              "TEXT three_slots { FONT message_font; POS_X 16; POS_Y 40; LAYER 4; STRINGS 3;\n"
              "  STRING slot_one, slot_two, slot_three; FLAGS CONDENSED, VISIBLE; }\n");
  const Frame after = shot_of(game, "after");
  ASSERT_EQ(before.width, 640);
  ASSERT_EQ(after.width, 640);
  // The font's cells are 9 rows high; the list starts at row 40.
  for (int line = 0; line < 3; ++line) EXPECT_GT(differing(before, after, 40 + 9 * line, 49 + 9 * line), 20) << line;
  EXPECT_EQ(differing(before, after, 40 + 27, 100), 0);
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
