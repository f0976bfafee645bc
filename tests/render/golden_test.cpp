// Golden frames: the demo level, loaded from its script, map and pictures as the build lays it out,
// rendered from fixed camera spots; the 8-bit plane's SHA-256 is compared with the stored one. A
// mismatch writes the frame as a PNG beside the test binary for a look. ORBEK_GOLDEN_PRINT=1 prints
// the hashes of the current renderer (to store after a deliberate change).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "core/sha256.h"
#include "demo_level.h"
#include "worlds.h"

namespace orbek::render {
namespace {

struct Golden {
  const char* name;
  int width, height;
  double x, y, degrees, eye;
  Fixed tilt;
  int down;  // levels below the stack's top
  const char* sha256;
};

// Spots through the level: the start in the hall, the stage through its arch, the courtyard through
// the grille, the platform's edge with the ground beneath, under the platform, from on top of it,
// a corner where two walls share a vertex, and one tilted view. The level's things and actors stand
// where the map puts them (no tick has run): without them every frame is the one the walls, floors
// and ceilings alone drew before sprites existed.
const Golden kGolden[] = {
    {"start", 320, 200, 16, 6, 90, 3.5, 0, 0, "8d0547f0f1c94234bc425826541af62aac307c3f28f3950c7e25d79565860b9a"},
    {"stage", 320, 200, 6, 16, 0, 3.5, 0, 0, "1bbaad46d06e17287cbd4f264c015235c4f5bf5bc1ec3da7a8cad603fedc16cf"},
    {"grille", 320, 200, 8, 26, 80, 3.5, 0, 0, "8333407204fbac1c4066366335b7fc8ccfed6ee954706d4d0036f316112ec752"},
    {"court", 320, 200, 28, 60, 225, 3.5, 0, 0, "d10b1579ba113fc95270ab19a6efc6457b22cb287704a2f3e702f5b581c00858"},
    {"under", 320, 200, 12, 46, 20, 1.5, 0, 1, "e5b9f192b278f33c2ad8e019126248cf7ac61b469bc8eea122728357c672a5e7"},
    {"platform", 320, 200, 16, 48, 270, 6.5, 0, 0, "219eab569f87e9e8fcf1c843a9d89772d802d9979475f1929479c0a2cec29f57"},
    {"corner", 320, 200, 30, 2, 135, 3.5, 0, 0, "984c3100ad8df857360ddd4e84337183d713031cdc4accdbab17f4821a1d6006"},
    {"tilted", 320, 200, 16, 6, 60, 3.5, -200, 0, "1eb275c5e0e7f4129e42436b2f143ec81450f2bf98ad645cad0e3034160c02fb"},
    {"start", 640, 480, 16, 6, 90, 3.5, 0, 0, "76fb151e7daf6f72af797d64516f8fa885a09a605f0b4ef2642385a6c1ce58e4"},
    {"court", 800, 600, 28, 60, 225, 3.5, 0, 0, "bd81ae8ddde05a4d2a25227fb0917a605c38ea3f31a1eaa083e609a68633bcbb"},
};

class GoldenFrames : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    level_ = assets::load_level(assets::demo_folder(ORBEK_BINARY_DIR), "DEMO.WDL").release();
  }
  static void TearDownTestSuite() {
    delete level_;
    level_ = nullptr;
  }
  static assets::Level* level_;
};
assets::Level* GoldenFrames::level_ = nullptr;

TEST_F(GoldenFrames, DemoLevelLoads) {
  ASSERT_EQ(level_->result, 2);
  EXPECT_EQ(level_->log.count(), 0);
  EXPECT_GT(level_->palette.range_count, 0);
  const Camera start = level_->start_camera();
  ASSERT_NE(start.region, nullptr);
  EXPECT_EQ(start.x, 16 * 1024);
  EXPECT_EQ(start.y, 6 * 1024);
}

TEST_F(GoldenFrames, FramesMatchTheStoredOnes) {
  ASSERT_EQ(level_->result, 2);
  const bool print = std::getenv("ORBEK_GOLDEN_PRINT") != nullptr;
  for (const Golden& g : kGolden) {
    assets::ViewHarness h(g.width, g.height, level_->palette);
    h.use_variables(level_->script);
    Camera cam = level_->camera_at(g.x, g.y, g.degrees, g.eye, g.down);
    ASSERT_NE(cam.region, nullptr) << g.name;
    cam.tilt = g.tilt;
    h.render(&level_->world, cam);
    const std::string hash =
        sha256_hex(std::span<const std::uint8_t>(h.plane.data(), static_cast<std::size_t>(g.width) * g.height));
    const std::string label = std::string(g.name) + "-" + std::to_string(g.width) + "x" + std::to_string(g.height);
    if (print) std::printf("    {\"%s\", ..., \"%s\"},\n", label.c_str(), hash.c_str());
    if (hash != g.sha256) {
      const std::string png = std::string(ORBEK_BINARY_DIR) + "/golden-" + label + ".png";
      static_cast<void>(h.write_png(png));  // a failed write says so on the console
      ADD_FAILURE() << label << ": frame differs from the stored one; see " << png;
    }
  }
}

}  // namespace
}  // namespace orbek::render
