// The window and the presentation of the 8-bit picture. The video device owns the plane (frame
// buffer) and the engine's current palette for the whole run; the renderers draw into the plane
// between two presents. SDL types stay inside the implementation: this header is plain C++.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "render/plane.h"
#include "render/palette.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;

namespace orbek::platform {

// The window and presentation options (-WND, -FSEXCL, -FSWIN, -VSYNC, -MAXFPS, -RESW, -RESH, -FPS,
// -GL, -WS, -SHUD, -KPANEL), copied in from the command line and the settings file.
struct VideoSettings {
  bool fullscreen = true;        // -WND clears it; ALT+ENTER toggles it
  bool exclusive_wish = false;   // -FSEXCL: change the display mode
  bool window_wish = false;      // -FSWIN: fullscreen as a borderless window covering the display
  bool vsync = true;             // -VSYNC / -NVSYNC
  int max_fps = 500;             // -MAXFPS: frame cap with vsync off; 0 none
  int window_width = 1024;       // -RESW: 160..16384; 0 or less follows the plane
  int window_height = 768;       // -RESH
  bool show_fps = false;         // -FPS / -NFPS
  bool hardware = false;         // -GL: the OpenGL presentation is wished
  bool widescreen = false;       // -WS (read by the OpenGL presentation)
  bool stretch_hud = false;      // -SHUD (read by the OpenGL presentation)
  int panel_key = 87;            // -KPANEL: engine key code (PC scan code) of the panel key; 0 unbound
  bool keep_last_frame = false;  // headless runs: keep a copy of each presented frame for screenshots
};

inline constexpr int kWindowSideMin = 160;
inline constexpr int kWindowSideMax = 16384;

// -RESW / -RESH values: 0 or less stays 0 (the window follows the plane), else limited to 160..16384.
constexpr int clamp_window_side(int value) {
  if (value <= 0) return 0;
  return value < kWindowSideMin ? kWindowSideMin : value > kWindowSideMax ? kWindowSideMax : value;
}

// The size a W x H plane is shown at: low resolutions are doubled, so 320 x 200 shows as 640 x 400.
struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};
constexpr Size logical_size(int width, int height) {
  return Size{width <= 400 ? 2 * width : width, height <= 300 ? 2 * height : height};
}

// The engine's numbered video modes (the script's VIDEO setting and the video player), in their order.
struct VideoMode {
  int number;
  int width;
  int height;
};
inline constexpr VideoMode kVideoModes[] = {
    {2, 320, 200},  {13, 320, 200}, {35, 320, 200}, {1, 320, 240},  {36, 320, 240},  {5, 320, 400},
    {39, 320, 400}, {25, 640, 480}, {37, 640, 480}, {38, 800, 600}, {259, 800, 600},
};
const VideoMode* find_video_mode(int number);

enum class FullscreenStyle : int { windowed = 0, platform = 1, covering = 2 };

// Keyboard and mouse events go to the input layer through this; the null sink drops them. Platform
// keys are the platform's scan codes; engine key codes are PC scan codes (1..127).
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void build_key_table() {}
  virtual int engine_key(int platform_key) const { return 0; }  // 0: none
  virtual int platform_key(int key_code) const { return 0; }    // 0: none
  virtual bool queue_mode() const { return false; }             // typed text is read: platform text input on
  virtual void input_key_down(int platform_key, bool repeat) {}
  virtual void input_key_up(int platform_key) {}
  virtual void input_text(const char* utf8) {}
  virtual void input_mouse_button(int button) {}  // a button went down: 1 left, 2 middle, 3 right
  virtual void input_mouse_motion(int dx, int dy, std::uint32_t buttons) {}
  virtual void input_clear_all() {}
  virtual void swallow_key(int key_code) {}  // used by the platform (ALT+ENTER): unseen until released
};

// The in-game panel (built later). The null panel is never open and consumes nothing.
class PanelHooks {
 public:
  virtual ~PanelHooks() = default;
  virtual bool built() const { return false; }
  virtual void offer_event(const SDL_Event& event) {}  // every event, before anyone else
  virtual bool is_open() const { return false; }
  virtual void toggle() {}
  virtual void focus_gained() {}
  virtual void bind(SDL_Window* window, SDL_Renderer* renderer) {}
  virtual void draw() {}
  virtual void shutdown() {}
};

// The OpenGL presentation (built later). The null one never starts, so the software presentation runs.
class HardwarePresentation {
 public:
  virtual ~HardwarePresentation() = default;
  virtual void set_context_attributes() {}
  virtual bool start(SDL_Window* window, int width, int height) { return false; }
  virtual bool resize(int width, int height) { return false; }
  virtual bool active() const { return false; }
  virtual void set_palette(const render::Palette& colours) {}
  virtual void present(const std::uint8_t* plane, int pitch, const render::Palette& colours,
                       const std::uint8_t* overlay) {}
  virtual void stop() {}
};

// Frame-rate measure: a new rate every 500 ms or more.
struct FrameRateMeter {
  bool started = false;
  std::uint32_t last_ms = 0;
  int frames = 0;
  int rate = 0;  // 0: none yet
  void frame(std::uint32_t now_ms);
};

// Frame cap with vsync off: the performance-counter ticks to sleep before this frame ends.
struct FrameCap {
  std::uint64_t deadline = 0;  // 0: none
  std::uint64_t pace(std::uint64_t now, std::uint64_t frequency, int cap, bool vsync);
};

// Draws "%d FPS" (at most 9999) with the 3 x 5 font into the plane at the view's corner.
void draw_frame_rate(render::Plane& plane, int view_x, int view_y, int rate, const render::PaletteExtremes& colours);
// The 3 x 5 glyph of a character: five rows of three bits (bit 2 is the left pixel).
const std::uint8_t* small_glyph(char c);

// The device: shared logic (plane, palette, mode numbers, frame rate, screenshots) here, the window
// system behind the virtual calls. NullVideo renders to memory only; the SDL device opens a window
// (SDL_VIDEODRIVER=dummy gives a window without a display for headless runs).
class VideoDevice : public render::PaletteSink {
 public:
  explicit VideoDevice(const VideoSettings& settings);
  ~VideoDevice() override;
  VideoDevice(const VideoDevice&) = delete;
  VideoDevice& operator=(const VideoDevice&) = delete;

  // Starts the video subsystem once. Returns success.
  virtual bool video_init() = 0;
  // Opens or adapts the window for a W x H plane. Returns success.
  virtual bool open_window(int width, int height) = 0;
  // Shows the plane (frame-rate display, conversion, frame cap).
  virtual void present() = 0;
  // Polls pending events; returns 1 when any arrived.
  virtual int pump_events() = 0;
  virtual void request_renderer_toggle() = 0;
  virtual bool set_fullscreen(bool on) = 0;
  virtual void loading_begin() = 0;
  virtual void loading_text(const char* text) = 0;  // text may be null
  virtual void loading_end() = 0;
  virtual void message_box(const char* title, const char* text) = 0;
  virtual std::uint32_t ticks() = 0;  // milliseconds since start
  virtual void video_shutdown() = 0;
  virtual bool has_window() const = 0;
  virtual Size window_size() const = 0;         // 0 x 0 without a window
  virtual std::uint32_t window_id() const = 0;  // the platform's id of the window, 0 without one
  virtual FullscreenStyle fullscreen_style() const = 0;
  virtual const char* last_error() const = 0;

  // (Re)allocates the plane and opens or adapts the window. Nothing (0), or failed when the plane
  // cannot be had.
  Result set_video_mode(int width, int height);
  // The numbered modes; unknown numbers and repeats change nothing. Nothing (0) or failed.
  Result set_video_mode_number(int mode, int flag);
  int mode_flag() const { return mode_flag_; }

  // Copies the palette and rebuilds the colour table and the brightest and darkest entries.
  void set_palette(const render::Palette& colours) override;
  const render::Palette& palette() const { return palette_; }
  const render::ColourTable& colour_table() const { return colours_; }
  const render::PaletteExtremes& extremes() const { return extremes_; }

  render::Plane& plane_buffer() { return plane_; }
  std::uint8_t* plane() { return plane_.data(); }
  int plane_pitch() const { return plane_.pitch; }
  // The second eye's target: the stereo buffer while selected, else the plane.
  void select_stereo_buffer(bool on);
  std::uint8_t* second_eye_target() { return stereo_selected_ ? plane_.stereo.get() : plane_.data(); }

  // The view rectangle's corner, where the frame-rate display goes.
  void set_view_origin(int x, int y) {
    view_x_ = x;
    view_y_ = y;
  }
  int frame_rate() const { return meter_.rate; }

  VideoSettings& settings() { return settings_; }
  const VideoSettings& settings() const { return settings_; }
  // The engine keeps running until the platform asks to quit or the window is closed.
  bool quit_requested() const { return quit_requested_; }
  void clear_quit_request() { quit_requested_ = false; }

  void set_input(InputSink* input);
  void set_panel(PanelHooks* panel);
  void set_hardware(HardwarePresentation* hardware);

  // Headless runs: the last presented frame (needs keep_last_frame) as a PNG. Done or failed.
  Result write_last_frame(const char* path) const;
  std::uint64_t frames_presented() const { return frames_presented_; }

 protected:
  // Common first steps of present(): frame-rate measure and display, last-frame copy.
  void begin_present(std::uint32_t now_ms);

  VideoSettings settings_;
  render::Plane plane_;
  render::Palette palette_{};
  render::ColourTable colours_{};
  render::PaletteExtremes extremes_;
  FrameRateMeter meter_;
  FrameCap cap_;
  int view_x_ = 0;
  int view_y_ = 0;
  int mode_width_ = 0;
  int mode_height_ = 0;
  int mode_flag_ = 0;
  bool stereo_selected_ = false;
  bool quit_requested_ = false;
  std::uint64_t frames_presented_ = 0;

  // The hooks the device calls; the null ones (members, so nothing outlives the device) by default.
  InputSink null_input_;
  PanelHooks null_panel_;
  HardwarePresentation null_hardware_;
  InputSink* input_ = &null_input_;
  PanelHooks* panel_ = &null_panel_;
  HardwarePresentation* hardware_ = &null_hardware_;

  // Last presented frame (headless screenshots).
  std::vector<std::uint8_t> last_frame_;
  int last_width_ = 0;
  int last_height_ = 0;
  render::Palette last_palette_{};
};

// A device without a window: keeps the plane and palette, presents to memory.
std::unique_ptr<VideoDevice> make_null_video(const VideoSettings& settings);
// The SDL device.
std::unique_ptr<VideoDevice> make_sdl_video(const VideoSettings& settings);
// Headless runs: makes the SDL device use the dummy video driver (call before video_init).
void use_dummy_video_driver();

// Writes 32-bit ARGB pixels as an 8-bit RGB PNG. Done, or failed with a console line.
Result write_png(const char* path, int width, int height, const std::uint32_t* argb, int pitch);

}  // namespace orbek::platform
