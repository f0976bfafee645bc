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
// a corner where two walls share a vertex, and one tilted view.
const Golden kGolden[] = {
    {"start", 320, 200, 16, 6, 90, 3.5, 0, 0, "be84f57982a068d48d04b7f4c4ac61315df2bbc2b0a45126325e9b3988de392b"},
    {"stage", 320, 200, 6, 16, 0, 3.5, 0, 0, "594a4160ebe3fc7fec45e6b7917dcb398f4633447438036c50ede893c806fcfa"},
    {"grille", 320, 200, 8, 26, 80, 3.5, 0, 0, "24daf57033d3e812ca4c13295f1ad282428d388c80041ddf356375a18af205df"},
    {"court", 320, 200, 28, 60, 225, 3.5, 0, 0, "57e4d8323d8822ecc26c1a02174346c712cd9b7008dd8ac0b2189442e8166e87"},
    {"under", 320, 200, 12, 46, 20, 1.5, 0, 1, "e5b9f192b278f33c2ad8e019126248cf7ac61b469bc8eea122728357c672a5e7"},
    {"platform", 320, 200, 16, 48, 270, 6.5, 0, 0, "b8f7e9243a58508e58f232afb46443784b85dfbbf73ea8eb3eaa9c29cb7e3b16"},
    {"corner", 320, 200, 30, 2, 135, 3.5, 0, 0, "e995edf78c2f1d06be78d771caf61aff9b6490b6cb58febb8930036d4207966f"},
    {"tilted", 320, 200, 16, 6, 60, 3.5, -200, 0, "954567a4c652662f0df58f00b00f8723bf1be6a83c12237100ec338ed25669c4"},
    {"start", 640, 480, 16, 6, 90, 3.5, 0, 0, "d05759f3667685302446512639a65ae157a14cb2516f125d32abdec5fb59c3a1"},
    {"court", 800, 600, 28, 60, 225, 3.5, 0, 0, "53ce573b879545673630a5ea5fe7081f704ef796a9c2ffb1bc5112a64f0d31d4"},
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
