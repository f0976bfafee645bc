/*
 * Holds the shared part of the video device and the helpers it uses: lookup of numbered modes, a 3
 * x 5 bitmap frame-rate overlay drawn straight into the 8-bit plane, a frame-rate meter, a frame
 * cap and a device without a window. The device keeps the settings, the plane and the palette,
 * along with the colour table and extremes built from that palette. Each concrete present() starts
 * with begin_present, which feeds the meter, draws the overlay and counts the frame. When
 * keep_last_frame is set, it also copies the plane and palette so that write_last_frame can turn
 * them into a PNG later.
 */
#include "platform/video.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/result.h"

namespace orbek::platform {

// Linear search that returns the first entry with this number, or null. Several numbers share a
// size, such as 2, 13 and 35 for 320 x 200.
const VideoMode* find_video_mode(int number) {
  for (const VideoMode& mode : kVideoModes)
    if (mode.number == number) return &mode;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Frame-rate display

namespace {

// Five rows of three pixels, bit 2 the left one.
struct SmallGlyph {
  char c;
  std::uint8_t rows[5];
};
constexpr SmallGlyph kSmallFont[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 1, 1, 1}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'F', {7, 4, 7, 4, 4}}, {'P', {7, 5, 7, 4, 4}},
    {'S', {7, 4, 7, 1, 7}}, {'T', {7, 2, 2, 2, 2}}, {'A', {2, 5, 7, 5, 5}}, {'G', {7, 4, 5, 5, 7}},
    {'W', {5, 5, 5, 5, 7}}, {'E', {7, 4, 7, 4, 7}}, {'R', {7, 5, 6, 5, 5}},
};
// Returned for characters missing from the font, so they show as a filled box.
constexpr std::uint8_t kSolidGlyph[5] = {7, 7, 7, 7, 7};

// Clips to the plane: x = -2, w = 5 on a 10-wide plane fills columns 0..2. A rectangle fully
// outside gives zero rows or a zero length, and each pixel is one byte.
void fill_block(render::Plane& plane, int x, int y, int w, int h, std::uint8_t colour) {
  const int x0 = std::max(x, 0);
  const int y0 = std::max(y, 0);
  const int x1 = std::min(x + w, plane.width);
  const int y1 = std::min(y + h, plane.height);
  for (int yy = y0; yy < y1; ++yy)
    std::memset(plane.row(yy) + x0, colour, static_cast<std::size_t>(std::max(x1 - x0, 0)));
}

}  // namespace

// Lookup is case-sensitive; only the listed uppercase letters and digits have glyphs.
const std::uint8_t* small_glyph(char c) {
  for (const SmallGlyph& g : kSmallFont)
    if (g.c == c) return g.rows;
  return kSolidGlyph;
}

// Example: rate 60 gives "60 FPS", length 6. On a plane wider than 400, s = 2, so the dark box is
// (4*6+1)*2 = 50 by 14 pixels. Each character cell is 4*s wide, three pixels plus a gap, and the
// box is inset by s from the view corner.
void draw_frame_rate(render::Plane& plane, int view_x, int view_y, int rate, const render::PaletteExtremes& colours) {
  if (plane.empty()) return;
  char text[16];
  // The cap at 9999 keeps the text within text[16]; "9999 FPS" is 8 characters.
  const int length = static_cast<int>(core::format_into(text, sizeof text, "%d FPS", std::min(rate, 9999)));
  const int s = plane.width > 400 ? 2 : 1;
  const int box_x = view_x + s;
  const int box_y = view_y + s;
  fill_block(plane, box_x, box_y, (4 * length + 1) * s, 7 * s, static_cast<std::uint8_t>(colours.darkest));
  for (int i = 0; i < length; ++i) {
    // Spaces leave the dark box showing.
    if (text[i] == ' ') continue;
    const std::uint8_t* rows = small_glyph(text[i]);
    const int cx = box_x + s + i * 4 * s;
    for (int r = 0; r < 5; ++r)
      for (int b = 0; b < 3; ++b)
        if (rows[r] & (4 >> b))
          fill_block(plane, cx + b * s, box_y + s + r * s, s, s, static_cast<std::uint8_t>(colours.brightest));
  }
}

// The first call only sets the baseline, but it still counts as a frame. Once 500 ms or more have
// passed, rate = frames * 1000 / elapsed: 31 frames in 517 ms gives 59. Unsigned subtraction keeps
// elapsed correct across a wrap of the millisecond counter.
void FrameRateMeter::frame(std::uint32_t now_ms) {
  if (!started) {
    started = true;
    last_ms = now_ms;
    frames = 0;
  }
  ++frames;
  const std::uint32_t elapsed = now_ms - last_ms;
  if (elapsed >= 500) {
    rate = static_cast<int>(static_cast<std::uint64_t>(frames) * 1000 / elapsed);
    frames = 0;
    last_ms = now_ms;
  }
}

// Returns the counter ticks to wait before the frame ends. With frequency 1,000,000 and cap 500,
// the period is 2000. If now = 10,500 and the deadline is 11,000, it returns 500 and moves the
// deadline to 13,000. A frame at or past its deadline restarts from now + period, so lateness does
// not build up.
std::uint64_t FrameCap::pace(std::uint64_t now, std::uint64_t frequency, int cap, bool vsync) {
  if (vsync || cap <= 0 || frequency == 0) {
    deadline = 0;
    return 0;
  }
  const std::uint64_t period = frequency / static_cast<std::uint64_t>(cap);
  if (deadline != 0 && now < deadline) {
    const std::uint64_t wait = deadline - now;
    deadline += period;
    return wait;
  }
  deadline = now + period;
  return 0;
}

// ---------------------------------------------------------------------------------------------------
// The device's shared part

VideoDevice::VideoDevice(const VideoSettings& settings) : settings_(settings) {
  // Zero or less stays 0 and the window follows the plane. The tables are built from the initial
  // palette so that the overlay has colours before any set_palette call.
  settings_.window_width = clamp_window_side(settings_.window_width);
  settings_.window_height = clamp_window_side(settings_.window_height);
  if (settings_.max_fps < 0) settings_.max_fps = 0;
  colours_ = render::build_colour_table(palette_);
  extremes_ = render::find_extremes(palette_);
}

VideoDevice::~VideoDevice() = default;

// A null argument restores the member null hook, so the hook pointers are never null and callers
// need no check.
void VideoDevice::set_input(InputSink* input) { input_ = input ? input : &null_input_; }
void VideoDevice::set_panel(PanelHooks* panel) { panel_ = panel ? panel : &null_panel_; }
void VideoDevice::set_hardware(HardwarePresentation* hardware) { hardware_ = hardware ? hardware : &null_hardware_; }

// Only plane allocation can fail. Without a window, the plane is still drawn and presented in
// memory.
Result VideoDevice::set_video_mode(int width, int height) {
  if (failed(render::allocate_plane(plane_, width, height))) return Result::failed;
  stereo_selected_ = false;
  if (!open_window(width, height))
    core::console_print("orbek: no window (%s); rendering to memory only\n", last_error());
  return Result::nothing;
}

// Size and flag are recorded only after success, so a failed change is tried again on the next
// call. Switching between numbers of equal size with the same flag does nothing.
Result VideoDevice::set_video_mode_number(int mode, int flag) {
  const VideoMode* entry = find_video_mode(mode);
  if (!entry) return Result::nothing;
  if (entry->width == mode_width_ && entry->height == mode_height_ && flag == mode_flag_) return Result::nothing;
  if (failed(set_video_mode(entry->width, entry->height))) return Result::failed;
  mode_width_ = entry->width;
  mode_height_ = entry->height;
  mode_flag_ = flag;
  return Result::nothing;
}

void VideoDevice::set_palette(const render::Palette& colours) {
  palette_ = colours;
  colours_ = render::build_colour_table(palette_);
  extremes_ = render::find_extremes(palette_);
  // The hardware presentation receives the palette after the tables are rebuilt.
  hardware_->set_palette(palette_);
}

void VideoDevice::select_stereo_buffer(bool on) {
  if (plane_.empty() || !plane_.stereo) return;
  stereo_selected_ = on;
}

// The overlay is drawn before the copy, so the saved frame includes it. No overlay appears until
// the meter has its first rate.
void VideoDevice::begin_present(std::uint32_t now_ms) {
  meter_.frame(now_ms);
  if (settings_.show_fps && meter_.rate > 0) draw_frame_rate(plane_, view_x_, view_y_, meter_.rate, extremes_);
  ++frames_presented_;
  if (settings_.keep_last_frame && !plane_.empty()) {
    last_width_ = plane_.width;
    last_height_ = plane_.height;
    // Rows are copied one at a time into a tightly packed width * height buffer, since the plane's
    // rows are read through row().
    last_frame_.resize(static_cast<std::size_t>(plane_.width) * plane_.height);
    for (int y = 0; y < plane_.height; ++y)
      std::memcpy(last_frame_.data() + static_cast<std::size_t>(y) * plane_.width, plane_.row(y),
                  static_cast<std::size_t>(plane_.width));
    last_palette_ = palette_;
  }
}

Result VideoDevice::write_last_frame(const char* path) const {
  if (last_frame_.empty()) {
    // The engine's own messages end without a newline ("... engine shutdown"): start a line of our own.
    core::console_print("\norbek: no frame was presented; %s not written\n", path);
    return Result::failed;
  }
  // The colours come from the palette saved with the frame, not the current one.
  const render::ColourTable table = render::build_colour_table(last_palette_);
  std::vector<std::uint32_t> pixels(last_frame_.size());
  render::convert_plane(last_frame_.data(), last_width_, last_width_, last_height_, table, pixels.data(), last_width_);
  return write_png(path, last_width_, last_height_, pixels.data(), last_width_);
}

// ---------------------------------------------------------------------------------------------------
// Memory only

namespace {

// Every window operation succeeds or does nothing; present only runs the shared first steps.
class NullVideo final : public VideoDevice {
 public:
  using VideoDevice::VideoDevice;
  bool video_init() override { return true; }
  bool open_window(int, int) override { return true; }
  void present() override { begin_present(ticks()); }
  int pump_events() override { return 0; }
  void request_renderer_toggle() override {}
  bool set_fullscreen(bool) override { return true; }
  void loading_begin() override {}
  void loading_text(const char*) override {}
  void loading_end() override {}
  void message_box(const char* title, const char* text) override { core::console_print("%s: %s\n", title, text); }
  // Milliseconds since the device was constructed, truncated to 32 bits.
  std::uint32_t ticks() override {
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
  }
  void video_shutdown() override {}
  bool has_window() const override { return false; }
  Size window_size() const override { return {}; }
  std::uint32_t window_id() const override { return 0; }
  FullscreenStyle fullscreen_style() const override { return FullscreenStyle::windowed; }
  const char* last_error() const override { return "no video device"; }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

std::unique_ptr<VideoDevice> make_null_video(const VideoSettings& settings) {
  return std::make_unique<NullVideo>(settings);
}

}  // namespace orbek::platform
