// The real program on the demo level, driven by its headless options: the frame it presents after a
// few ticks is written as PNG and compared with the stored one (by the SHA-256 of its RGB pixels).
#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/program.h"
#include "core/sha256.h"

namespace {

struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

Frame read_png(const std::string& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Frame frame;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return frame;
  image.format = PNG_FORMAT_RGB;
  frame.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, frame.rgb.data(), 0, nullptr)) return {};
  frame.width = static_cast<int>(image.width);
  frame.height = static_cast<int>(image.height);
  return frame;
}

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

// The script asks for 640 x 480; the player stands at the start looking north into the courtyard, with
// the status panel, the message line and the emblem over the view.
const Golden kFrames[] = {
    {"--headless --frames=3", 640, 480, "cf82f3f03e0b93fd6501cfbb53a6591423a6a36f3edcaee2269751469676b7c4"},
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
