// The real program on the demo level, driven by its headless options: the frame it presents after a
// few ticks is written as PNG and compared with the stored one (by the SHA-256 of its RGB pixels).
#include <png.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// The script asks for 640 x 480; the player stands at the start looking north into the courtyard.
const Golden kFrames[] = {
    {"--headless --frames=3", 640, 480, "dacbff3c356f935456a91e038ed4c5dcfc8d5868bda46daa6245c845feb1b7f9"},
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

}  // namespace
