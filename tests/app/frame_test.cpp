// The real program on the demo level, driven by its headless options: the frame it presents after a
// few ticks is written as PNG and compared with the stored one (by the SHA-256 of its RGB pixels).
#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/frame_png.h"
#include "app/program.h"
#include "core/sha256.h"

namespace {

using orbek::testing::Frame;
using orbek::testing::read_png;

// Runs orbek in the demo's folder; returns its exit status.
int run_demo(const std::string& words) {
  const std::string command = "cd '" ORBEK_BINARY_DIR "/games/demo' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" ORBEK_BINARY_DIR
                              "/src/app/orbek' DEMO.WDL " + words + " 2>/dev/null";
  return std::system(command.c_str());
}

struct Golden {
  const char* words;
  int width, height;
  const char* sha256;
};

// The script asks for 640 x 480; the player stands at the start looking north into the courtyard,
// with the pickup in front of him, a crate to his left and the walker behind the grille.
const Golden kFrames[] = {
    {"--headless --frames=3", 640, 480, "e0f522183c7a9cd8b48f62b31b57df8708f0293625f388ea09ebee228135ce49"},
};

TEST(DemoFrames, HeadlessRunsPresentTheStoredFrames) {
  const bool print = std::getenv("ORBEK_GOLDEN_PRINT") != nullptr;
  int index = 0;
  for (const Golden& g : kFrames) {
    const std::string shot = std::string(ORBEK_BINARY_DIR) + "/demo-frame-" + std::to_string(index++) + ".png";
    std::filesystem::remove(shot);
    ASSERT_EQ(run_demo(std::string(g.words) + " --screenshot='" + shot + "'"), 0) << g.words;
    const Frame frame = read_png(shot);
    ASSERT_EQ(frame.width, g.width) << g.words;
    ASSERT_EQ(frame.height, g.height) << g.words;
    const std::string hash = orbek::sha256_hex(frame.rgb);
    if (print) std::printf("    {\"%s\", %d, %d, \"%s\"},\n", g.words, g.width, g.height, hash.c_str());
    EXPECT_EQ(hash, g.sha256) << g.words << ": the frame is in " << shot;
  }
}

// The demo's things and actors at the three frame sizes of its VIDEO line, after 40 ticks at 16 a
// second: the walker has moved on its round and turned, the pickup sparkles through its cycles, the
// ghost has drifted toward the player.
TEST(DemoFrames, ThingsAndActorsAtThreeSizes) {
  const bool print = std::getenv("ORBEK_GOLDEN_PRINT") != nullptr;
  struct Size {
    const char* video;
    int width, height;
    const char* sha256;
  };
  const Size sizes[] = {
      {"320x200", 320, 200, "7b015fbcf67a4269ca0632d5fd62539572d4731d9519178e393090aff011d4de"},
      {"S640x480", 640, 480, "d4ebfc79c89e9f941e4915b91746f013b0bcbaa0b0ddffa670f113b0c15b90d7"},
      {"S800x600", 800, 600, "26b6bd1457ca22946d0637051b437dd3ebd0795bb9efe6600532caf8c9b7bcc4"},
  };
  for (const Size& z : sizes) {
    const orbek::testing::DemoCopy game(std::string("things-") + z.video);
    std::string script = game.read("DEMO.WDL");
    const std::string video = "VIDEO S640x480;";
    const std::size_t at = script.find(video);
    ASSERT_NE(at, std::string::npos);
    script.replace(at, video.size(), std::string("VIDEO ") + z.video + ";");
    game.write("DEMO.WDL", script);
    const std::string shot = (game.folder() / "things.png").string();
    const orbek::testing::ProgramRun run =
        game.run("DEMO.WDL --headless --frames=40 -SIMHZ16 --screenshot='" + shot + "'");
    ASSERT_EQ(run.exit_code, 0) << z.video << run.err;
    const Frame frame = read_png(shot);
    ASSERT_EQ(frame.width, z.width) << z.video << run.err;
    ASSERT_EQ(frame.height, z.height) << z.video;
    const std::string hash = orbek::sha256_hex(frame.rgb);
    if (print) std::printf("      {\"%s\", %d, %d, \"%s\"},\n", z.video, z.width, z.height, hash.c_str());
    EXPECT_EQ(hash, z.sha256) << z.video << ": the frame is in " << shot;
  }
}

// The share of pixels that are not black.
double lit_share(const Frame& frame) {
  std::size_t lit = 0;
  for (std::size_t i = 0; i + 2 < frame.rgb.size(); i += 3)
    lit += frame.rgb[i] != 0 || frame.rgb[i + 1] != 0 || frame.rgb[i + 2] != 0;
  return frame.rgb.empty() ? 0.0 : static_cast<double>(lit) / static_cast<double>(frame.rgb.size() / 3);
}

// A script that never sets CLIP_DIST, or sets it only after its REGION blocks, sees its whole world:
// the same frame as with a clip distance as large as the world build keeps.
TEST(DemoFrames, WithoutClipDistTheViewShowsTheWholeWorld) {
  const orbek::testing::DemoCopy game("clipdist");
  const std::string script = game.read("DEMO.WDL");
  const std::string set = "CLIP_DIST 400;";
  const std::size_t at = script.find(set);
  ASSERT_NE(at, std::string::npos);
  std::string unset = script;
  unset.erase(at, set.size());
  std::string large = script;
  large.replace(at, set.size(), "CLIP_DIST 100000;");  // beyond the limit: the build cuts it
  const std::string late = unset + "\nCLIP_DIST 1;\n";

  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {{"large", large}, {"unset", unset}, {"late", late}};
  std::string reference;
  for (const Case& c : cases) {
    game.write("DEMO.WDL", c.text);
    const std::string shot = (game.folder() / (std::string(c.name) + ".png")).string();
    const orbek::testing::ProgramRun run = game.run("DEMO.WDL --headless --frames=3 --screenshot='" + shot + "'");
    ASSERT_EQ(run.exit_code, 0) << c.name << run.err;
    const Frame frame = read_png(shot);
    ASSERT_EQ(frame.width, 640) << c.name << run.err;
    EXPECT_GT(lit_share(frame), 0.5) << c.name << ": the view is dark";
    const std::string hash = orbek::sha256_hex(frame.rgb);
    if (reference.empty()) reference = hash;
    EXPECT_EQ(hash, reference) << c.name;
  }
}

}  // namespace
