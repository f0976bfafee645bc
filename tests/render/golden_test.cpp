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
    {"start", 320, 200, 16, 6, 90, 3.5, 0, 0, "fd35e7b28ed742e0419ddbda1cfd7e7a8cc8ea9f5722ec161190d037ecc88af4"},
    {"stage", 320, 200, 6, 16, 0, 3.5, 0, 0, "594a4160ebe3fc7fec45e6b7917dcb398f4633447438036c50ede893c806fcfa"},
    {"grille", 320, 200, 8, 26, 80, 3.5, 0, 0, "5a217d01b09428f6330b51db4e209ff57ad803966c345b5dd994c8020adadc40"},
    {"court", 320, 200, 28, 60, 225, 3.5, 0, 0, "03ca428c0ecfb966e5492a23a021e5126b29711da1b6f34e4b063fa1511fa1c3"},
    {"under", 320, 200, 12, 46, 20, 1.5, 0, 1, "e5b9f192b278f33c2ad8e019126248cf7ac61b469bc8eea122728357c672a5e7"},
    {"platform", 320, 200, 16, 48, 270, 6.5, 0, 0, "60836f1a07dae2b5636467fe89fca62b684190ba5fc52e99c1caad055e0644c7"},
    {"corner", 320, 200, 30, 2, 135, 3.5, 0, 0, "27a91acd987bd80c8ec8d3e6890069e13bd446ad687a6467ca383747f96b1382"},
    {"tilted", 320, 200, 16, 6, 60, 3.5, -200, 0, "3da99fa885032a1a996c48de9f3f90889c77ac9dfd2ee17c8b3cb786e0cc1f83"},
    {"start", 640, 480, 16, 6, 90, 3.5, 0, 0, "6bf834083c510938ac7c4b8ea16c833aa525ade0e69a774a0a2a6ebe2ff64582"},
    {"court", 800, 600, 28, 60, 225, 3.5, 0, 0, "07140a63ac7a1b4206b1bbaa2f9bbc8fef58c9fcb1a87716c498000c4d52a29f"},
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
    h.vars = bind_view_vars(level_->script);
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
      h.write_png(png);
      ADD_FAILURE() << label << ": frame differs from the stored one; see " << png;
    }
  }
}

}  // namespace
}  // namespace orbek::render
