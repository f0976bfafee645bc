// The SDL device under SDL's dummy video driver: windows exist, nothing is shown.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace orbek::platform {
namespace {

// Drives the SDL video device through SDL's dummy drivers, which SetUp selects before each test,
// so windows are created but never shown. Each test makes a device from VideoSettings and calls
// video_init or set_video_mode. It then queues SDL events with push_key, push_resize or
// SDL_PushEvent and drains them with pump_events. Results are read from the stored settings, from
// stderr captured by gtest, or from a PNG written by write_last_frame. RecordingInput stands in
// for the input layer and logs each call as text, so the order of key, text, mouse and swallow
// calls can be compared.
class SdlVideoTest : public testing::Test {
 protected:
  void SetUp() override {
    // The third argument 1 overwrites any driver already set in the environment, so the tests do
    // not depend on one.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  // A width and height of 0 leave the window size to the plane, as the 320x200 case shows by
  // expecting a 640x400 window.
  static VideoSettings windowed(int width = 0, int height = 0) {
    VideoSettings s;
    s.fullscreen = false;
    s.window_width = width;
    s.window_height = height;
    return s;
  }
};

// Records what reaches the input layer. Engine codes: the platform scan code plus 1000, so a test
// can tell them apart.
struct RecordingInput : InputSink {
  std::vector<std::string> log;
  bool queue = false;
  bool queue_mode() const override { return queue; }
  // Adding 1000 keeps engine codes apart from raw scan codes in the log: a swallowed ENTER appears
  // as its scan code plus 1000, while key-down entries carry the raw scan code.
  int engine_key(int platform_key) const override { return platform_key + 1000; }
  void input_key_down(int key, bool repeat) override {
    log.push_back("down " + std::to_string(key) + (repeat ? " repeat" : ""));
  }
  void input_key_up(int key) override { log.push_back("up " + std::to_string(key)); }
  void input_text(const char* text) override { log.push_back(std::string("text ") + text); }
  void input_mouse_button(int button) override { log.push_back("button " + std::to_string(button)); }
  void swallow_key(int code) override { log.push_back("swallow " + std::to_string(code)); }
};

// Queues a keyboard event the way SDL delivers one: state follows the event type, and repeat marks
// an auto-repeated press, which lets the ALT+ENTER test check that a held key toggles only once.
void push_key(SDL_EventType type, SDL_Scancode key, Uint16 mod, bool repeat) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.repeat = repeat ? 1 : 0;
  e.key.keysym.scancode = key;
  e.key.keysym.mod = mod;
  SDL_PushEvent(&e);
}

// Queues a resize for the given window id, so a test can aim it at the device's own window or at
// one it does not own.
void push_resize(std::uint32_t window, int w, int h) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = window;
  e.window.event = SDL_WINDOWEVENT_RESIZED;
  e.window.data1 = w;
  e.window.data2 = h;
  SDL_PushEvent(&e);
}

TEST_F(SdlVideoTest, PlaneSizesOpenDoubledOrTrueSizeWindows) {
  struct Case {
    int width, height;
    const char* message;
  };
  // A 320x200 plane opens a window twice its size, while 640x480 opens at its own size; each case
  // makes a fresh device.
  for (const Case& c : {Case{320, 200, "orbek: window created 640x400 for a 640x400 plane, windowed\n"},
                        Case{640, 480, "orbek: window created 640x480 for a 640x480 plane, windowed\n"}}) {
    auto video = make_sdl_video(windowed());
    testing::internal::CaptureStderr();
    ASSERT_TRUE(video->video_init());
    ASSERT_EQ(video->set_video_mode(c.width, c.height), Result::nothing);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(video->has_window());
    EXPECT_EQ(video->window_size(), (Size{logical_size(c.width, c.height)}));
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_NE(log.find("orbek: no debug panel in this build (built with -DORBEK_IMGUI=OFF)\n"), std::string::npos);
  }
}

TEST_F(SdlVideoTest, UserSizeWinsAndALaterModeKeepsTheWindow) {
  auto video = make_sdl_video(windowed(1000, 700));
  ASSERT_TRUE(video->video_init());
  // The user's 1000x700 overrides the 640x400 that the plane would give.
  ASSERT_EQ(video->set_video_mode(320, 200), Result::nothing);
  EXPECT_EQ(video->window_size(), (Size{1000, 700}));
  const std::uint32_t id = video->window_id();
  testing::internal::CaptureStderr();
  // The second mode change reuses the window, which keeps its id, and only resizes the plane,
  // whose pitch becomes 800.
  ASSERT_EQ(video->set_video_mode(800, 600), Result::nothing);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "orbek: window kept, mode now 800x600\n");
  EXPECT_EQ(video->window_id(), id);
  EXPECT_EQ(video->plane_pitch(), 800);
}

TEST_F(SdlVideoTest, WithoutOpenGLTheHardwareWishFallsBackToSoftware) {
  VideoSettings s = windowed();
  s.hardware = true;
  auto video = make_sdl_video(s);
  testing::internal::CaptureStderr();
  // No video_init is called first; the test still expects the mode change to end with a window.
  ASSERT_EQ(video->set_video_mode(320, 200), Result::nothing);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(video->has_window());
  // The dummy driver has no OpenGL; either the window or the (null) GL presentation gives up.
  EXPECT_TRUE(log.find("orbek: no OpenGL window (") != std::string::npos ||
              log.find("orbek: falling back to the software presentation") != std::string::npos)
      << log;
}

TEST_F(SdlVideoTest, OnlyHandSizedWindowsWithinLimitsAreRemembered) {
  auto video = make_sdl_video(windowed(1024, 768));
  ASSERT_EQ(video->set_video_mode(320, 200), Result::nothing);
  const std::uint32_t id = video->window_id();
  push_resize(id, 2000, 100);      // 100 is below 160
  push_resize(id + 77, 900, 900);  // not our window
  // The first resize is turned away for its height and the second names another window, so the
  // stored size stays 1024x768; pump_events is expected to return 1 for this pair.
  EXPECT_EQ(video->pump_events(), 1);
  EXPECT_EQ(video->settings().window_width, 1024);
  EXPECT_EQ(video->settings().window_height, 768);
  // 1200x900 lies within the limits, so it replaces the remembered size.
  push_resize(id, 1200, 900);
  video->pump_events();
  EXPECT_EQ(video->settings().window_width, 1200);
  EXPECT_EQ(video->settings().window_height, 900);
  // With the queue drained, pump_events returns 0.
  EXPECT_EQ(video->pump_events(), 0);
}

TEST_F(SdlVideoTest, AltEnterHeldDownTogglesOnceAndIsSwallowed) {
  RecordingInput input;
  auto video = make_sdl_video(windowed(800, 600));
  video->set_input(&input);
  ASSERT_EQ(video->set_video_mode(320, 200), Result::nothing);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT, false);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT, true);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT, true);
  testing::internal::CaptureStderr();
  video->pump_events();
  const std::string log = testing::internal::GetCapturedStderr();
  // The dummy driver may refuse fullscreen, so either log line is accepted, and the stored
  // fullscreen flag must match whichever one appeared.
  const bool toggled = log == "orbek: ALT+ENTER -- fullscreen\n";
  EXPECT_TRUE(toggled || log.rfind("orbek: fullscreen toggle refused (", 0) == 0) << log;
  EXPECT_EQ(video->settings().fullscreen, toggled);
  const std::string enter = std::to_string(SDL_SCANCODE_RETURN);
  // The fresh press is swallowed and passed to swallow_key as an engine code, while the two
  // repeats reach input_key_down as raw scan codes marked repeat, so the toggle happens once
  // rather than three times.
  ASSERT_EQ(input.log.size(), 3u);
  EXPECT_EQ(input.log[0], "swallow " + std::to_string(SDL_SCANCODE_RETURN + 1000));
  EXPECT_EQ(input.log[1], "down " + enter + " repeat");
  if (toggled) {
    // And back, with the keypad ENTER and the right ALT.
    push_key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_RALT, false);
    testing::internal::CaptureStderr();
    video->pump_events();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "orbek: ALT+ENTER -- windowed\n");
    EXPECT_FALSE(video->settings().fullscreen);
    EXPECT_EQ(video->fullscreen_style(), FullscreenStyle::windowed);
  }
}

TEST_F(SdlVideoTest, KeyTextAndMouseEventsReachTheInputLayerAndQuitIsNoted) {
  RecordingInput input;
  input.queue = true;  // typed text is read: platform text events flow
  auto video = make_sdl_video(windowed());
  video->set_input(&input);
  ASSERT_EQ(video->set_video_mode(320, 200), Result::nothing);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_A, 0, false);
  push_key(SDL_KEYUP, SDL_SCANCODE_A, 0, false);
  push_key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, 0, false);  // ENTER without ALT is the game's
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // snprintf copies the bytes into SDL's fixed text buffer with a terminator, cut to the buffer's
  // size.
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xC3\xA9");
  SDL_PushEvent(&text);
  SDL_Event button{};
  button.type = SDL_MOUSEBUTTONDOWN;
  button.button.button = SDL_BUTTON_RIGHT;
  SDL_PushEvent(&button);
  // quit_requested stays false until a pump has seen SDL_QUIT.
  EXPECT_FALSE(video->quit_requested());
  video->pump_events();
  // Events arrive in push order; key events carry raw scan codes, and the right mouse button is
  // logged as SDL_BUTTON_RIGHT's value, 3.
  const std::vector<std::string> want = {"down " + std::to_string(SDL_SCANCODE_A),
                                         "up " + std::to_string(SDL_SCANCODE_A),
                                         "down " + std::to_string(SDL_SCANCODE_RETURN), "text \xC3\xA9", "button 3"};
  EXPECT_EQ(input.log, want);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  video->pump_events();
  EXPECT_TRUE(video->quit_requested());
}

// Reads a PNG through libpng's simplified API as 8-bit RGB, three bytes per pixel with no row
// padding, which is what the stride argument 0 asks for. An empty vector means the file could not
// be opened or decoded; width and height are left untouched when opening fails.
std::vector<std::uint8_t> read_png_rgb(const std::string& path, int& width, int& height) {
  std::vector<std::uint8_t> rgb;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return rgb;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) rgb.clear();
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rgb;
}

TEST_F(SdlVideoTest, HeadlessFramePresentedAndWrittenAsPng) {
  use_dummy_video_driver();
  VideoSettings s = windowed();
  // keep_last_frame is what lets write_last_frame save a picture, and max_fps 0 leaves present
  // uncapped.
  s.keep_last_frame = true;
  s.max_fps = 0;
  auto video = make_sdl_video(s);
  ASSERT_TRUE(video->video_init());
  ASSERT_EQ(video->set_video_mode(320, 200), Result::nothing);
  ASSERT_TRUE(video->has_window());
  render::Palette p{};
  // Entry i takes three components starting at index 3i, each on a 0..63 scale that the PNG shows
  // scaled to 0..255.
  p[3] = 63;      // 1: red 255
  p[6 + 1] = 32;  // 2: green 130
  p[9 + 2] = 1;   // 3: blue 4
  p[12] = p[13] = p[14] = 63;
  video->set_palette(p);
  render::Plane& plane = video->plane_buffer();
  // Columns get entry x / 80, so four bands of 80 pixels use entries 0 to 3, and the bottom-right
  // pixel uses 4, which is white.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) plane.row(y)[x] = static_cast<std::uint8_t>((x / 80) + (y >= 100 ? 0 : 0));
  plane.row(199)[319] = 4;
  video->present();
  plane.row(0)[0] = 4;  // drawn after the present: not in the picture
  const std::string path = std::string(ORBEK_BINARY_DIR) + "/headless_frame.png";
  std::remove(path.c_str());
  ASSERT_EQ(video->write_last_frame(path.c_str()), Result::done);
  int w = 0, h = 0;
  const std::vector<std::uint8_t> rgb = read_png_rgb(path, w, h);
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  ASSERT_EQ(rgb.size(), 320u * 200u * 3u);
  auto pixel = [&](int x, int y) {
    const std::uint8_t* px = &rgb[(static_cast<std::size_t>(y) * 320 + x) * 3];
    return (px[0] << 16) | (px[1] << 8) | px[2];
  };
  // The pixel at (0, 0) stays black because the 4 written there came after present, so the saved
  // frame is the presented one.
  EXPECT_EQ(pixel(0, 0), 0x000000);
  EXPECT_EQ(pixel(85, 10), 0xFF0000);
  EXPECT_EQ(pixel(170, 150), 0x008200);
  EXPECT_EQ(pixel(250, 60), 0x000004);
  EXPECT_EQ(pixel(319, 199), 0xFFFFFF);
  EXPECT_EQ(pixel(318, 199), 0x000004);
}

// Nobody sees a headless window: a present keeps the frame for the screenshot but leaves the window's
// renderer untouched (no conversion, no scaling), so what it holds stays black.
TEST_F(SdlVideoTest, HeadlessPresentLeavesTheUnseenWindowAlone) {
  use_dummy_video_driver();
  VideoSettings s = windowed();
  s.keep_last_frame = true;
  s.max_fps = 0;
  auto video = make_sdl_video(s);
  ASSERT_TRUE(video->video_init());
  ASSERT_EQ(video->set_video_mode(320, 200), Result::nothing);
  render::Palette p{};
  p[3] = p[4] = p[5] = 63;  // 1: white
  video->set_palette(p);
  render::Plane& plane = video->plane_buffer();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) plane.row(y)[x] = 1;
  for (int i = 0; i < 3; ++i) video->present();
  EXPECT_EQ(video->frames_presented(), 3u);
  SDL_Renderer* renderer = SDL_GetRenderer(SDL_GetWindowFromID(video->window_id()));
  ASSERT_NE(renderer, nullptr);
  int w = 0, h = 0;
  ASSERT_EQ(SDL_GetRendererOutputSize(renderer, &w, &h), 0);
  // Prefilling with a non-zero value means any pixel the read failed to overwrite would count as
  // lit.
  std::vector<std::uint32_t> shown(static_cast<std::size_t>(w) * h, 0xDEADBEEF);
  ASSERT_EQ(SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, shown.data(), w * 4), 0);
  int lit = 0;
  for (std::uint32_t px : shown) lit += (px & 0xFFFFFF) != 0;
  EXPECT_EQ(lit, 0);
  // The screenshot is the presented frame all the same.
  const std::string path = std::string(ORBEK_BINARY_DIR) + "/headless_unseen.png";
  std::remove(path.c_str());
  ASSERT_EQ(video->write_last_frame(path.c_str()), Result::done);
  const std::vector<std::uint8_t> rgb = read_png_rgb(path, w, h);
  ASSERT_EQ(rgb.size(), 320u * 200u * 3u);
  // The first and last bytes are components of entry 1, white, scaled to 255.
  EXPECT_EQ(rgb[0], 0xFF);
  EXPECT_EQ(rgb[rgb.size() - 1], 0xFF);
}

TEST_F(SdlVideoTest, DummyDriverShowsNoLoadingWindowAndNoBox) {
  auto video = make_sdl_video(windowed());
  ASSERT_TRUE(video->video_init());
  video->loading_begin();
  SDL_Delay(360);
  video->loading_text("Building the level");
  video->loading_end();
  testing::internal::CaptureStderr();
  video->message_box("BRESKO Runner", "Cannot create the main window.");
  // The engine prints what a box says before it shows one; headless, the console text is all.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  video->video_shutdown();
  EXPECT_FALSE(video->has_window());
}

}  // namespace
}  // namespace orbek::platform
