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
    {"start", 320, 200, 16, 6, 90, 3.5, 0, 0, "57e3930ce3e573d784e1dbc1f7cc7ec60aed195143907814f5be771b4186f23f"},
    {"stage", 320, 200, 6, 16, 0, 3.5, 0, 0, "4bec25bf531f283e2f74d1242d3fa01bb94f51a5cd9a7dfc411e9cd0a13354b1"},
    {"grille", 320, 200, 8, 26, 80, 3.5, 0, 0, "594e9f634c69bd81fd96fe9bf98bc035dd6732777e1078c73d2aa8e85d5b6161"},
    {"court", 320, 200, 28, 60, 225, 3.5, 0, 0, "55d97b93c81ccf11d5770dadebe877c0a0d8ad2fae2d9fdff635d9fcc9523b1a"},
    {"under", 320, 200, 12, 46, 20, 1.5, 0, 1, "e5b9f192b278f33c2ad8e019126248cf7ac61b469bc8eea122728357c672a5e7"},
    {"platform", 320, 200, 16, 48, 270, 6.5, 0, 0, "219eab569f87e9e8fcf1c843a9d89772d802d9979475f1929479c0a2cec29f57"},
    {"corner", 320, 200, 30, 2, 135, 3.5, 0, 0, "984c3100ad8df857360ddd4e84337183d713031cdc4accdbab17f4821a1d6006"},
    {"tilted", 320, 200, 16, 6, 60, 3.5, -200, 0, "1eb275c5e0e7f4129e42436b2f143ec81450f2bf98ad645cad0e3034160c02fb"},
    {"start", 640, 480, 16, 6, 90, 3.5, 0, 0, "1c90289f508a45f16a7da4a0293f7870222b6a15dee6eb857e3ef91445decf13"},
    {"court", 800, 600, 28, 60, 225, 3.5, 0, 0, "03bb0b6be0a7f6d11ccee9e6e5a91c4bf160228aafdc798c630a3f5e86176d39"},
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
