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
    {"start", 320, 200, 16, 6, 90, 3.5, 0, 0, "2ce3cd96d5c45bf754963865bddfbb2082629cffc3a48c8bec6e92042146b16e"},
    {"stage", 320, 200, 6, 16, 0, 3.5, 0, 0, "58f0ffbdd51044a4037778e25a08be829a9dfe3c679003b4c42192f78ab6925f"},
    {"grille", 320, 200, 8, 26, 80, 3.5, 0, 0, "e986ebc33fa3954fceecbc3ab1e5cac93663f6be638b6415167ac4fe2a37f34b"},
    {"court", 320, 200, 28, 60, 225, 3.5, 0, 0, "f9bb3e19d04df9c39dc58fac648060dc34817f1c9c820cdc4d26d848fa923877"},
    {"under", 320, 200, 12, 46, 20, 1.5, 0, 1, "e5b9f192b278f33c2ad8e019126248cf7ac61b469bc8eea122728357c672a5e7"},
    {"platform", 320, 200, 16, 48, 270, 6.5, 0, 0, "219eab569f87e9e8fcf1c843a9d89772d802d9979475f1929479c0a2cec29f57"},
    {"corner", 320, 200, 30, 2, 135, 3.5, 0, 0, "86c9258dce212d971fe1f61c95afc116255249da6ab5c11ea6d51b6c196efa13"},
    {"tilted", 320, 200, 16, 6, 60, 3.5, -200, 0, "1eb275c5e0e7f4129e42436b2f143ec81450f2bf98ad645cad0e3034160c02fb"},
    {"start", 640, 480, 16, 6, 90, 3.5, 0, 0, "9e3fd553a789159037fa4a585748a6701d866a882c72443a0e4b39b2e0d0d40f"},
    {"court", 800, 600, 28, 60, 225, 3.5, 0, 0, "778d70c137019d962161a0be102e9452f7d01136d18184411b69f7b36f7220e8"},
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
