// The screen layers through the real program: the demo's status panel, message text and emblem over
// the view at 320x200, 640x480 and 800x600, and the map mode; each frame written by the headless
// options and compared with the stored one (the SHA-256 of its RGB pixels). ORBEK_GOLDEN_PRINT=1
// prints the hashes of the current program.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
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
     "85fe90360a657f9fafbbea3e9d3bb1bfc87e564da64c9ec0df797918503e684e"},
    {"panel-800", "S800x600", 800, 600, 300, 556, 400, false,
     "1e49310adc76b96c411e5b10e95915bd92ed46b2abff489441cfe61abd8593f5"},
    {"map-640", "S640x480", 640, 480, 220, 436, 320, true,
     "032c628eec875836a1b4c7c68af515f8d3fd9c27f43c1bfe0de4485ceda6dc58"},
    {"map-800", "S800x600", 800, 600, 300, 556, 400, true,
     "ca40fd950323a87758cff5d77e90104f6ba398b9dc1d78e7edf88c15a827fa94"},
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

}  // namespace
