// The device's shared logic, on the null device (no window system involved).
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace orbek::platform {
namespace {

// Checks the device logic that needs no window system, through make_null_video or free functions,
// against worked sizes, counts and pixels. The areas covered are window and plane sizes, mode
// numbers, stereo targets, palette tables, the frame-rate overlay, frame timing and saving the
// last frame. picture turns a region of a plane into text, so an overlay drawing can be compared
// by eye. In this first test, planes narrower than 640 are expected to show doubled: 320x200 as
// 640x400 and 400x300 as 800x600, while 320x400 becomes 640x400.
TEST(WindowSize, LowResolutionsShowDoubled) {
  EXPECT_EQ(logical_size(320, 200), (Size{640, 400}));
  EXPECT_EQ(logical_size(320, 240), (Size{640, 480}));
  EXPECT_EQ(logical_size(320, 400), (Size{640, 400}));
  EXPECT_EQ(logical_size(640, 480), (Size{640, 480}));
  EXPECT_EQ(logical_size(400, 300), (Size{800, 600}));
  EXPECT_EQ(logical_size(800, 600), (Size{800, 600}));
}

TEST(WindowSize, UserSidesAreClampedAndZeroFollowsThePlane) {
  struct Case {
    int option, side;
  };
  // Sides below 160 rise to 160, sides above 16384 fall to 16384, and 0 or a negative option gives
  // 0, which means the side follows the plane.
  for (const Case& c : {Case{100, 160}, Case{159, 160}, Case{160, 160}, Case{20000, 16384}, Case{16384, 16384},
                        Case{1280, 1280}, Case{0, 0}, Case{-7, 0}})
    EXPECT_EQ(clamp_window_side(c.option), c.side) << c.option;
  VideoSettings settings;
  settings.window_width = 100;
  settings.window_height = 20000;
  // The null device applies the same clamp to its settings and turns a negative max_fps into 0.
  settings.max_fps = -5;
  auto video = make_null_video(settings);
  EXPECT_EQ(video->settings().window_width, 160);
  EXPECT_EQ(video->settings().window_height, 16384);
  EXPECT_EQ(video->settings().max_fps, 0);
}

TEST(VideoModes, NumbersGiveTheirSizesAndRepeatsChangeNothing) {
  struct Case {
    int mode, width, height;
  };
  auto video = make_null_video({});
  for (const Case& c : {Case{2, 320, 200}, Case{13, 320, 200}, Case{35, 320, 200}, Case{1, 320, 240},
                        Case{36, 320, 240}, Case{5, 320, 400}, Case{39, 320, 400}, Case{25, 640, 480},
                        Case{37, 640, 480}, Case{38, 800, 600}, Case{259, 800, 600}}) {
    // Several numbers map to the same size, and each mode sets the pitch to the plane's width.
    ASSERT_EQ(video->set_video_mode_number(c.mode, 0), Result::nothing);
    EXPECT_EQ(video->plane_buffer().width, c.width) << c.mode;
    EXPECT_EQ(video->plane_buffer().height, c.height) << c.mode;
    EXPECT_EQ(video->plane_pitch(), c.width);
  }
  // A marked pixel shows whether a later call sets the plane up again or leaves it as it is.
  video->plane()[10] = 5;
  EXPECT_EQ(video->set_video_mode_number(38, 0), Result::nothing);  // same size and flag: nothing happens
  EXPECT_EQ(video->plane()[10], 5);
  EXPECT_EQ(video->set_video_mode_number(4, 0), Result::nothing);    // unknown number
  EXPECT_EQ(video->set_video_mode_number(259, 0), Result::nothing);  // another number for the same size
  EXPECT_EQ(video->plane()[10], 5);
  EXPECT_EQ(video->set_video_mode_number(38, 1), Result::nothing);  // the flag differs: the plane is set up again
  EXPECT_EQ(video->plane()[10], 0);
  EXPECT_EQ(video->mode_flag(), 1);
}

TEST(VideoModes, StereoTargetFollowsTheSelection) {
  auto video = make_null_video({});
  video->select_stereo_buffer(true);  // no plane yet: nothing to select
  EXPECT_EQ(video->second_eye_target(), nullptr);
  ASSERT_EQ(video->set_video_mode(320, 200), Result::nothing);
  EXPECT_EQ(video->second_eye_target(), video->plane());
  video->select_stereo_buffer(true);
  // Selecting the stereo buffer points the second eye at the plane's stereo buffer; deselecting
  // points it back at the main plane.
  EXPECT_EQ(video->second_eye_target(), video->plane_buffer().stereo.get());
  video->select_stereo_buffer(false);
  EXPECT_EQ(video->second_eye_target(), video->plane());
}

TEST(Palette, SetPaletteRebuildsTheColourTableAndExtremes) {
  auto video = make_null_video({});
  render::Palette p{};
  // Every entry but 0 gets blue 1, entry 9 becomes white and entry 4 goes back to black, so 9 is
  // the brightest; entries 0 and 4 are both black, and the expected darkest is 4.
  for (int i = 1; i < 256; ++i) p[i * 3 + 2] = 1;
  p[3 * 9] = p[3 * 9 + 1] = p[3 * 9 + 2] = 63;
  p[3 * 4 + 2] = 0;
  video->set_palette(p);
  // White, with every component at 63, fills all four bytes of its colour-table entry.
  EXPECT_EQ(video->colour_table()[9], 0xFFFFFFFFu);
  EXPECT_EQ(video->extremes().brightest, 9);
  EXPECT_EQ(video->extremes().darkest, 4);
}

// Reads the plane back as text: '#' for the bright colour, '.' for the box, ' ' for untouched.
std::string picture(render::Plane& plane, int x0, int y0, int w, int h) {
  std::string out;
  for (int y = y0; y < y0 + h; ++y) {
    for (int x = x0; x < x0 + w; ++x) {
      const int c = plane.row(y)[x];
      out += c == 2 ? '#' : c == 1 ? '.' : ' ';
    }
    out += '\n';
  }
  return out;
}

TEST(FrameRateDisplay, DrawsTheRateCutTo9999InTheSmallFont) {
  render::Plane plane;
  ASSERT_EQ(render::allocate_plane(plane, 320, 200), Result::nothing);
  // Extremes {2, 1} draw the glyphs in colour 2 and the box in colour 1, which picture shows as
  // '#' and '.'.
  draw_frame_rate(plane, 10, 20, 12345, render::PaletteExtremes{2, 1});
  // "9999 FPS": 8 characters, box (4 * 8 + 1) x 7 at (11, 21).
  EXPECT_EQ(picture(plane, 10, 20, 36, 9),
            "                                    \n"
            " .................................  \n"
            " .###.###.###.###.....###.###.###.  \n"
            " .#.#.#.#.#.#.#.#.....#...#.#.#...  \n"
            " .###.###.###.###.....###.###.###.  \n"
            " ...#...#...#...#.....#...#.....#.  \n"
            " .###.###.###.###.....#...#...###.  \n"
            " .................................  \n"
            "                                    \n");
}

TEST(FrameRateDisplay, DoublesOnWidePlanesAndClipsAtTheEdge) {
  render::Plane plane;
  ASSERT_EQ(render::allocate_plane(plane, 640, 480), Result::nothing);
  // A 640-wide plane doubles the overlay, so the box's one-pixel offset becomes 2 and each glyph
  // pixel covers a 2x2 block.
  draw_frame_rate(plane, 0, 0, 7, render::PaletteExtremes{2, 1});
  // "7 FPS": box (4 * 5 + 1) * 2 = 42 wide, 14 high, from (2, 2); the 7's top row is at y 4..5.
  EXPECT_EQ(plane.row(2)[2], 1);
  EXPECT_EQ(plane.row(15)[43], 1);
  EXPECT_EQ(plane.row(16)[43], 0);
  EXPECT_EQ(plane.row(2)[44], 0);
  EXPECT_EQ(plane.row(4)[4], 2);
  EXPECT_EQ(plane.row(5)[9], 2);
  EXPECT_EQ(plane.row(6)[4], 1);  // second glyph row: only the right pixel
  EXPECT_EQ(plane.row(6)[8], 2);
  draw_frame_rate(plane, 620, 470, 60, render::PaletteExtremes{2, 1});  // runs off the plane: clipped
  // Only the box's bottom-right pixel is checked, which shows that drawing stops at the plane's
  // last row and column.
  EXPECT_EQ(plane.row(479)[639], 1);
}

TEST(FrameRateDisplay, GlyphsOutsideTheFontAreSolid) {
  // Each glyph row is a three-bit mask, so 7 is a solid row; 'x' is not in the font and gets solid
  // rows.
  EXPECT_EQ(small_glyph('A')[0], 2);
  EXPECT_EQ(small_glyph('R')[2], 6);
  for (int r = 0; r < 5; ++r) EXPECT_EQ(small_glyph('x')[r], 7);
}

TEST(FrameRateMeter, MeasuresEvery500Milliseconds) {
  FrameRateMeter meter;
  meter.frame(1000);
  // The frame at 1000 starts the window and 49 more follow before 1500, so the rate stays 0 until
  // 500 ms have passed.
  for (std::uint32_t t = 1010; t < 1500; t += 10) meter.frame(t);
  EXPECT_EQ(meter.rate, 0);
  meter.frame(1500);  // 51 frames in 500 ms
  // 51 frames over 500 ms give 51 * 1000 / 500 = 102.
  EXPECT_EQ(meter.rate, 102);
  meter.frame(1700);
  meter.frame(2100);  // 2 frames in 600 ms
  // 2 frames over 600 ms give 2 * 1000 / 600 = 3.33, cut to 3.
  EXPECT_EQ(meter.rate, 3);
}

TEST(FrameCap, PacesToThePeriodAndResetsWhenLateOrUncapped) {
  FrameCap cap;
  const std::uint64_t f = 1'000'000;                 // counter ticks per second
  // At 100 fps the period is 1'000'000 / 100 = 10000 ticks.
  EXPECT_EQ(cap.pace(0 + 1000, f, 100, false), 0u);  // first frame: deadline now + 10000
  EXPECT_EQ(cap.deadline, 11000u);
  EXPECT_EQ(cap.pace(4000, f, 100, false), 7000u);  // early: sleep to the deadline
  EXPECT_EQ(cap.deadline, 21000u);
  // 30000 is past the 21000 deadline, so no sleep is returned and the new deadline is 30000 +
  // 10000.
  EXPECT_EQ(cap.pace(30000, f, 100, false), 0u);  // late: start again from now
  EXPECT_EQ(cap.deadline, 40000u);
  EXPECT_EQ(cap.pace(30001, f, 100, true), 0u);  // vsync clears the deadline
  EXPECT_EQ(cap.deadline, 0u);
  EXPECT_EQ(cap.pace(30002, f, 0, false), 0u);
  EXPECT_EQ(cap.deadline, 0u);
}

TEST(NullVideo, PresentsToMemoryAndKeepsTheFrameForScreenshots) {
  VideoSettings settings;
  settings.keep_last_frame = true;
  auto video = make_null_video(settings);
  const std::string path = std::string(ORBEK_BINARY_DIR) + "/null_video_shot.png";
  testing::internal::CaptureStderr();
  // Before any present there is no frame to save, so the call fails and says so on stderr.
  EXPECT_EQ(video->write_last_frame(path.c_str()), Result::failed);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no frame was presented"), std::string::npos);
  ASSERT_EQ(video->set_video_mode(320, 200), Result::nothing);
  EXPECT_FALSE(video->has_window());
  video->present();
  EXPECT_EQ(video->frames_presented(), 1u);
  EXPECT_EQ(video->write_last_frame(path.c_str()), Result::done);
  testing::internal::CaptureStderr();
  // A path inside a directory that does not exist makes write_png fail with one line naming the
  // path.
  EXPECT_EQ(write_png("/nonexistent-dir/x.png", 1, 1, video->colour_table().data(), 1), Result::failed);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "orbek: cannot write /nonexistent-dir/x.png\n");
}

}  // namespace
}  // namespace orbek::platform
