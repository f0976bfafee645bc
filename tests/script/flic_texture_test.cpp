// FLIC declarations and FLIC textures: the file read at the declaring line, the texture's one frame
// showing the FLIC's picture, and the restart and frame steps that decode into it.
#include <gtest/gtest.h>

#include <tuple>

#include "flic/flic_writer.h"
#include "script/world_records.h"
#include "script_fixture.h"

namespace orbek::script {
namespace {

using testing::ScriptFixture;

// Frame f of the test movie: pixel (x, y) holds f * 16 + x + y.
tools::FlicPixels movie_frame(int f) {
  tools::FlicPixels p(8 * 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) p[static_cast<std::size_t>(y * 8 + x)] = static_cast<std::uint8_t>(f * 16 + x + y);
  return p;
}

struct FlicTexture : ::testing::Test {
  ScriptFixture f;
  Texture* texture = nullptr;
  Flic* flic = nullptr;

  void SetUp() override {
    tools::FlicWriter writer(tools::FlicFormat::flc, 8, 4, 40);
    for (int i = 0; i < 5; ++i) writer.add_frame(movie_frame(i), tools::FlicColours{});
    f.files.add("movie.flc", writer.finish());
    ASSERT_EQ(f.parse("FLIC movie, <movie.flc>; TEXTURE screen { FLIC movie; DELAY 1; }"), Result::done);
    texture = f.get<Texture>("screen", Kind::texture);
    flic = f.get<Flic>("movie", Kind::flic);
    ASSERT_TRUE(texture && flic);
  }
  // The frame the texture's picture shows, by its top-left pixel.
  int shown() const { return texture->frames[0].bmap->picture.at(0, 0) / 16; }
};

TEST_F(FlicTexture, TheTexturesFrameIsTheFlicsPicture) {
  EXPECT_EQ(flic_frames(*flic), 5);
  ASSERT_EQ(texture->frames.size(), 1u);
  EXPECT_EQ(texture->frames[0].bmap, &flic->picture);
  EXPECT_EQ(flic->picture.picture.width, 8);
  EXPECT_EQ(flic->picture.picture.height, 4);
  restart_flic_texture(*texture);
  const Picture& p = flic->picture.picture;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p.at(x, y), x + y) << x << "," << y;
}

TEST_F(FlicTexture, ShowingAFrameDecodesTheNextOneOnlyForward) {
  restart_flic_texture(*texture);
  struct Step {
    int n;
    int shown;  // the frame the picture then shows
  };
  // Frame 3 after frame 0 decodes frame 1 (the one that follows); 3 again, 2 (below), 5 (past the
  // last) and 0 change nothing; 4 decodes frame 2. Only the restart goes back to the first frame.
  const Step steps[] = {{3, 1}, {3, 1}, {2, 1}, {5, 1}, {-1, 1}, {4, 2}, {0, 2}};
  for (const Step& s : steps) {
    show_flic_texture_frame(*texture, s.n);
    EXPECT_EQ(shown(), s.shown) << "show " << s.n;
  }
  restart_flic_texture(*texture);
  EXPECT_EQ(shown(), 0);
  show_flic_texture_frame(*texture, 1);
  EXPECT_EQ(shown(), 1);
}

// Only what a frame wrote is turned into the texture's columns; the picture still matches the whole
// animation frame after frames that change a pixel, nothing, or everything.
TEST(FlicTextureFrames, OnlyTheChangedRectangleIsCopiedAndThePictureStaysWhole) {
  constexpr int kW = 40, kH = 24;
  tools::FlicPixels base(kW * kH);
  for (std::size_t i = 0; i < base.size(); ++i) base[i] = static_cast<std::uint8_t>(1 + i % 200);
  tools::FlicPixels one = base;
  one[static_cast<std::size_t>(17 * kW + 29)] = 250;
  struct Frame {
    tools::FlicPixels pixels;
    tools::FrameCoding coding;
    resources::FlicRect changed;
  };
  const Frame frames[] = {
      {base, tools::FrameCoding::byte_run, {0, 0, kW, kH}},
      {one, tools::FrameCoding::byte_delta, {29, 17, 30, 18}},
      {one, tools::FrameCoding::byte_delta, {}},
      {tools::FlicPixels(kW * kH, 0), tools::FrameCoding::black, {0, 0, kW, kH}},
  };
  tools::FlicWriter writer(tools::FlicFormat::flc, kW, kH, 40);
  for (const Frame& fr : frames) writer.add_frame(fr.pixels, tools::FlicColours{}, fr.coding);
  ScriptFixture f;
  f.files.add("movie.flc", writer.finish());
  ASSERT_EQ(f.parse("FLIC movie, <movie.flc>; TEXTURE screen { FLIC movie; DELAY 1; }"), Result::done);
  Texture* texture = f.get<Texture>("screen", Kind::texture);
  Flic* flic = f.get<Flic>("movie", Kind::flic);
  ASSERT_TRUE(texture && flic);
  restart_flic_texture(*texture);
  for (int n = 0; n < 4; ++n) {
    if (n > 0) show_flic_texture_frame(*texture, n);
    const resources::FlicRect& r = flic->animation.changed;
    const resources::FlicRect& want = frames[n].changed;
    if (want.empty()) {
      EXPECT_TRUE(r.empty()) << "frame " << n;
    } else {
      EXPECT_EQ(std::tie(r.x0, r.y0, r.x1, r.y1), std::tie(want.x0, want.y0, want.x1, want.y1)) << "frame " << n;
    }
    const Picture& p = flic->picture.picture;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(p.at(x, y), frames[n].pixels[static_cast<std::size_t>(y * kW + x)]) << "frame " << n << " at " << x << "," << y;
  }
}

TEST(FlicDeclaration, AFileWithABadHeaderIsAnErrorOfTheDeclaringLine) {
  ScriptFixture f;
  f.files.add("bad.fli", std::vector<std::uint8_t>(128, 0));
  (void)f.parse("STRING a, \"x\";\nFLIC bad, <bad.fli>;");
  ASSERT_EQ(f.log.count(), 1);
  EXPECT_EQ(f.log.slot(1).line, 2);
}

}  // namespace
}  // namespace orbek::script
