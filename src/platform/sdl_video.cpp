// The SDL video device: the game window, the software presentation through SDL's 2-D renderer, the
// fullscreen styles, event polling and the loading window. Every SDL video call of the engine is here.
#include <SDL.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "core/console.h"
#include "core/result.h"
#include "platform/debug_font.h"
#include "platform/video.h"

namespace orbek::platform {

namespace {

constexpr const char* kWindowTitle = "BRESKO RUNNER";

// The dummy and offscreen drivers show nothing: this decides unseen_, suppresses the loading
// window and skips the message box.
bool headless_driver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
}

// Draws in whatever colour the renderer currently has set.
void fill_rect(SDL_Renderer* renderer, int x, int y, int w, int h) {
  const SDL_Rect rect{x, y, w, h};
  SDL_RenderFillRect(renderer, &rect);
}

// Debug-font text at a scale: positions are in scaled units, as the loading window's layout gives them.
void draw_text(SDL_Renderer* renderer, int scale, int x, int y, const char* text) {
  // Each glyph is 8 rows of 8 bits, bit b drawing column b, and characters advance 8 units: at
  // scale 4 and x 12, bit 0 of the second character lands at pixel (12 + 8) * 4 = 80.
  for (int i = 0; text[i]; ++i) {
    const std::uint8_t* rows = debug_glyph(text[i]);
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b)
        if (rows[r] & (1 << b)) fill_rect(renderer, (x + i * 8 + b) * scale, (y + r) * scale, scale, scale);
  }
}

// The presentation is either hardware_ (when it starts on an OpenGL window) or renderer_ with
// texture_; release_presentation drops both, and every SDL event is routed to panel_ first and
// then to input_.
class SdlVideo final : public VideoDevice {
 public:
  using VideoDevice::VideoDevice;
  // Safe to run on a device that never initialised: video_shutdown returns at once then.
  ~SdlVideo() override { video_shutdown(); }

  bool video_init() override;
  bool open_window(int width, int height) override;
  void present() override;
  int pump_events() override;
  // The toggle is only noted here; pump_events runs it after its event loop, where reopening the
  // window is possible.
  void request_renderer_toggle() override { toggle_pending_ = true; }
  bool set_fullscreen(bool on) override;
  void loading_begin() override;
  void loading_text(const char* text) override;
  void loading_end() override;
  void message_box(const char* title, const char* text) override;
  std::uint32_t ticks() override { return SDL_GetTicks(); }
  void video_shutdown() override;
  bool has_window() const override { return window_ != nullptr; }
  Size window_size() const override {
    Size size;
    if (window_) SDL_GetWindowSize(window_, &size.width, &size.height);
    return size;
  }
  // 0 when there is no window.
  std::uint32_t window_id() const override { return window_ ? SDL_GetWindowID(window_) : 0; }
  FullscreenStyle fullscreen_style() const override { return style_; }
  const char* last_error() const override { return error_; }

 private:
  bool start_subsystem();
  // SDL's error is copied at once, because later SDL calls can overwrite it before last_error or a
  // console line reads it.
  void note_error() { core::format_into(error_, sizeof error_, "%s", SDL_GetError()); }
  void release_presentation();
  bool create_software_presentation(int width, int height);
  void choose_display_mode();
  bool cover_display();
  bool leave_platform_fullscreen();
  void restore_from_cover();
  void update_relative_mouse();
  void handle_window_event(const SDL_Event& event);
  void handle_alt_enter(int scancode);
  void run_renderer_toggle();
  Size user_or_logical_size() const;

  // Set only by start_subsystem and cleared only by video_shutdown, so the subsystem is started
  // once however many entry points call it.
  bool initialised_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool window_hardware_wish_ = false;  // the presentation kind the window was made for
  bool window_fullscreen_ = false;     // the fullscreen flag the window was made for
  bool exclusive_mode_ = false;        // an exclusive display mode is set for the window
  FullscreenStyle style_ = FullscreenStyle::windowed;
  // Stays set until run_renderer_toggle finds a plane to reopen the window for.
  bool toggle_pending_ = false;
  // The panel state pump_events last saw, so relative mouse mode changes only when the panel opens
  // or closes.
  bool panel_was_open_ = false;
  // A driver without a display (headless runs): nobody sees the window, so the picture is neither
  // converted nor scaled into it; screenshots convert the kept copy of the plane themselves.
  bool unseen_ = false;
  char error_[256] = "";

  // Loading window.
  bool loading_active_ = false;
  // Milliseconds from ticks(): the start drives the 300 ms delay and the animation, the last draw
  // the 50 ms redraw limit.
  std::uint32_t loading_start_ = 0;
  std::uint32_t loading_last_ = 0;
  char loading_message_[64] = "";
  SDL_Window* loading_window_ = nullptr;
  SDL_Renderer* loading_renderer_ = nullptr;
};

// Shared by video_init, open_window and loading_begin; whichever runs first starts video and
// decides unseen_, since the driver is known only after the start.
bool SdlVideo::start_subsystem() {
  if (initialised_) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    note_error();
    return false;
  }
  initialised_ = true;
  unseen_ = headless_driver();
  return true;
}

// The key table and the panel-key line happen on the first init only.
bool SdlVideo::video_init() {
  if (initialised_) return true;
  if (!start_subsystem()) {
    core::console_print("orbek: SDL video failed: %s\n", error_);
    return false;
  }
  input_->build_key_table();
  if (!panel_->built()) {
    core::console_print("orbek: no debug panel in this build (built with -DORBEK_IMGUI=OFF)\n");
  } else if (settings_.panel_key == 0) {
    core::console_print("orbek: debug panel unbound (-KPANEL=None)\n");
  } else {
    // The panel key is an engine code; it is turned back into a platform scan code so SDL can name
    // it, and an empty name prints "?".
    const char* name = SDL_GetScancodeName(static_cast<SDL_Scancode>(input_->platform_key(settings_.panel_key)));
    core::console_print("orbek: %s opens the debug panel\n", name && *name ? name : "?");
  }
  return true;
}

// Each side separately: window_width 1280 with window_height 0 and a 640x480 logical size gives
// 1280x480.
Size SdlVideo::user_or_logical_size() const {
  const Size logical = logical_size(plane_.width, plane_.height);
  return Size{settings_.window_width > 0 ? settings_.window_width : logical.width,
              settings_.window_height > 0 ? settings_.window_height : logical.height};
}

void SdlVideo::release_presentation() {
  // The texture is destroyed before its renderer; the window itself is kept.
  hardware_->stop();
  if (texture_) SDL_DestroyTexture(texture_);
  texture_ = nullptr;
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
}

// Three paths: hardware on a window of the same kind resizes in place; a window of the same kind
// is kept and its presentation rebuilt; otherwise the window is recreated. The kind is the
// hardware and fullscreen settings the window was made for.
bool SdlVideo::open_window(int width, int height) {
  if (!start_subsystem()) return false;
  const Size logical = logical_size(width, height);
  const bool same_kind =
      window_ && window_hardware_wish_ == settings_.hardware && window_fullscreen_ == settings_.fullscreen;

  // The in-place resize is only tried when the GL presentation is already running; if it fails the
  // full rebuild below runs instead.
  if (settings_.hardware && same_kind && hardware_->active() && hardware_->resize(width, height)) {
    core::console_print("orbek: window and GL context kept, plane now %dx%d\n", logical.width, logical.height);
    return true;
  }

  // Both remaining paths rebuild the presentation, because its texture has the plane's size.
  release_presentation();
  if (same_kind) {
    core::console_print("orbek: window kept, mode now %dx%d\n", logical.width, logical.height);
  } else {
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    style_ = FullscreenStyle::windowed;
    exclusive_mode_ = false;

    // window_wish asks for fullscreen as a covering window, so the platform's fullscreen flag is
    // used only without it.
    const bool platform_fullscreen = settings_.fullscreen && !settings_.window_wish;
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (platform_fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (settings_.hardware) {
      hardware_->set_context_attributes();
      flags |= SDL_WINDOW_OPENGL;
    }
    const int w = settings_.window_width > 0 ? settings_.window_width : logical.width;
    const int h = settings_.window_height > 0 ? settings_.window_height : logical.height;
    window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    // Fallbacks in order: drop OpenGL, then drop fullscreen; the second resets flags to resizable
    // only, so it also drops OpenGL.
    if (!window_ && (flags & SDL_WINDOW_OPENGL)) {
      note_error();
      core::console_print("orbek: no OpenGL window (%s); software presentation\n", error_);
      flags &= ~static_cast<Uint32>(SDL_WINDOW_OPENGL);
      window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    }
    if (!window_ && (flags & SDL_WINDOW_FULLSCREEN_DESKTOP)) {
      note_error();
      core::console_print("orbek: no fullscreen window (%s); windowed\n", error_);
      flags = SDL_WINDOW_RESIZABLE;
      window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    }
    if (!window_) {
      note_error();
      return false;
    }
    // These record what was asked, not what was obtained, so a window that fell back to no OpenGL
    // still matches the hardware wish and is kept by the next open_window.
    window_hardware_wish_ = settings_.hardware;
    window_fullscreen_ = settings_.fullscreen;
    if (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) style_ = FullscreenStyle::platform;

    // The exclusive mode is switched to only once the desktop-fullscreen window exists; if the
    // switch fails the window stays borderless.
    choose_display_mode();
    if (style_ == FullscreenStyle::platform && exclusive_mode_) {
      if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) exclusive_mode_ = false;
    }
    // Covering runs after creation because it needs the display the window landed on.
    if (settings_.window_wish && settings_.fullscreen && !cover_display())
      core::console_print("orbek: cannot cover the display (%s); windowed\n", error_);

    Size created;
    SDL_GetWindowSize(window_, &created.width, &created.height);
    const char* how = style_ == FullscreenStyle::covering   ? "fullscreen (as a window)"
                      : style_ == FullscreenStyle::windowed ? "windowed"
                      : exclusive_mode_                     ? "fullscreen (exclusive)"
                                                            : "fullscreen (borderless)";
    core::console_print("orbek: window created %dx%d for a %dx%d plane, %s\n", created.width, created.height,
                        logical.width, logical.height, how);
  }

  bool presented = false;
  // The window's own flag decides, since the window may have fallen back to no OpenGL.
  if (settings_.hardware && (SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL)) {
    presented = hardware_->start(window_, width, height);
    if (!presented) core::console_print("orbek: falling back to the software presentation\n");
  }
  // When neither presentation starts the window goes too, so has_window reads false and the caller
  // sees the failure.
  if (!presented && !create_software_presentation(width, height)) {
    release_presentation();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    style_ = FullscreenStyle::windowed;
    return false;
  }
  // With the hardware presentation renderer_ is null here.
  panel_->bind(window_, renderer_);
  panel_was_open_ = panel_->is_open();
  update_relative_mouse();
  return true;
}

bool SdlVideo::create_software_presentation(int width, int height) {
  // Index -1 lets SDL pick the first renderer driver that supports the flags.
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    note_error();
    return false;
  }
  SDL_RenderSetVSync(renderer_, settings_.vsync ? 1 : 0);
  const Size logical = logical_size(width, height);
  // A logical size letterboxes: the picture keeps its aspect with black bars.
  SDL_RenderSetLogicalSize(renderer_, logical.width, logical.height);
  // The texture has the plane's size, not the logical size; the renderer scales it to the logical
  // size and then to the window.
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
  if (!texture_) {
    note_error();
    return false;
  }
  // Nearest scaling keeps the plane's pixels sharp when enlarged.
  SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
  return true;
}

// exclusive_mode_ is reset first and set only when a mode near the wanted size was found and given
// to the window; otherwise fullscreen stays borderless.
void SdlVideo::choose_display_mode() {
  exclusive_mode_ = false;
  if (!settings_.exclusive_wish) return;
  const Size want = user_or_logical_size();
  const int display = SDL_GetWindowDisplayIndex(window_);
  // Only width and height are asked for; the zero refresh rate and format leave those to SDL.
  SDL_DisplayMode wanted{};
  wanted.w = want.width;
  wanted.h = want.height;
  SDL_DisplayMode closest{};
  if (display < 0 || !SDL_GetClosestDisplayMode(display, &wanted, &closest) ||
      SDL_SetWindowDisplayMode(window_, &closest) != 0) {
    note_error();
    core::console_print("orbek: no exclusive mode near %dx%d (%s); borderless\n", want.width, want.height, error_);
    return;
  }
  exclusive_mode_ = true;
  core::console_print("orbek: fullscreen will be exclusive, %dx%d@%.0fHz\n", closest.w, closest.h,
                      static_cast<double>(closest.refresh_rate));
}

// One row taller than the display, so that the system treats the window as an ordinary window and
// keeps its overlays (notifications, the task bar on demand) visible.
bool SdlVideo::cover_display() {
  const int display = SDL_GetWindowDisplayIndex(window_);
  SDL_Rect bounds{};
  if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) {
    note_error();
    return false;
  }
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, bounds.x, bounds.y);
  SDL_SetWindowSize(window_, bounds.w, bounds.h + 1);
  style_ = FullscreenStyle::covering;
  return true;
}

// style_ changes only when SDL leaves fullscreen; on failure error_ holds the reason.
bool SdlVideo::leave_platform_fullscreen() {
  if (SDL_SetWindowFullscreen(window_, 0) != 0) {
    note_error();
    return false;
  }
  style_ = FullscreenStyle::windowed;
  return true;
}

// Back to a bordered window at the remembered or logical size, centred on its current display, or
// display 0 when that is unknown.
void SdlVideo::restore_from_cover() {
  SDL_SetWindowBordered(window_, SDL_TRUE);
  const Size size = user_or_logical_size();
  SDL_SetWindowSize(window_, size.width, size.height);
  const int display = SDL_GetWindowDisplayIndex(window_);
  const int centred = SDL_WINDOWPOS_CENTERED_DISPLAY(display < 0 ? 0 : display);
  SDL_SetWindowPosition(window_, centred, centred);
  style_ = FullscreenStyle::windowed;
}

// On with window_wish: leave platform fullscreen, then cover the display. On without it: undo
// covering, then platform fullscreen, exclusive when choose_display_mode succeeded. Off undoes
// whichever style is active; a windowed window just stays windowed.
bool SdlVideo::set_fullscreen(bool on) {
  if (!window_) {
    core::format_into(error_, sizeof error_, "no window");
    return false;
  }
  if (!on) {
    if (style_ == FullscreenStyle::platform && !leave_platform_fullscreen()) return false;
    if (style_ == FullscreenStyle::covering) restore_from_cover();
    style_ = FullscreenStyle::windowed;
    return true;
  }
  if (settings_.window_wish) {
    if (style_ == FullscreenStyle::platform && !leave_platform_fullscreen()) return false;
    return cover_display();
  }
  // Covering is undone first so platform fullscreen starts from a bordered window of the normal
  // size.
  if (style_ == FullscreenStyle::covering) restore_from_cover();
  choose_display_mode();
  if (SDL_SetWindowFullscreen(window_, exclusive_mode_ ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    note_error();
    return false;
  }
  style_ = FullscreenStyle::platform;
  return true;
}

void SdlVideo::update_relative_mouse() {
  // With no window there is nothing to capture the pointer for.
  if (!window_) return;
  // Refused by drivers without a pointer (dummy); the game then simply gets no relative motion.
  SDL_SetRelativeMouseMode(panel_->is_open() ? SDL_FALSE : SDL_TRUE);
}

void SdlVideo::present() {
  // The first presented frame closes the loading window.
  if (loading_active_ || loading_window_) loading_end();
  begin_present(ticks());
  // The hardware path takes the palette-indexed plane, palette and overlay; the software path
  // converts the plane to ARGB with colours_ first.
  if (hardware_->active()) {
    hardware_->present(plane_.data(), plane_.pitch, palette_, plane_.overlay.get());
  } else if (texture_ && !plane_.empty() && !unseen_) {
    void* pixels = nullptr;
    int pitch = 0;
    // SDL's pitch is in bytes; dividing by 4 gives pixels. If the lock fails, the texture's
    // previous contents are shown again.
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) == 0) {
      render::convert_plane(plane_.data(), plane_.pitch, plane_.width, plane_.height, colours_,
                            static_cast<std::uint32_t*>(pixels), pitch / 4);
      SDL_UnlockTexture(texture_);
    }
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    // The panel is drawn after the game picture so it lies on top.
    panel_->draw();
    SDL_RenderPresent(renderer_);
  }
  // Pacing runs on every path, headless ones included, so the frame cap holds there too.
  const std::uint64_t frequency = SDL_GetPerformanceFrequency();
  const std::uint64_t wait = cap_.pace(SDL_GetPerformanceCounter(), frequency, settings_.max_fps, settings_.vsync);
  // Counter ticks become nanoseconds: with a frequency of 1,000,000 a wait of 5,000 is 5,000,000
  // ns, 5 ms.
  if (wait > 0)
    std::this_thread::sleep_for(
        std::chrono::nanoseconds(static_cast<std::int64_t>(wait * 1'000'000'000ull / frequency)));
}

void SdlVideo::handle_window_event(const SDL_Event& event) {
  // Events of other windows, such as the loading window, are ignored.
  if (!window_ || event.window.windowID != SDL_GetWindowID(window_)) return;
  switch (event.window.event) {
    case SDL_WINDOWEVENT_CLOSE:
      quit_requested_ = true;
      break;
    case SDL_WINDOWEVENT_RESIZED: {
      const Uint32 busy = SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED;
      const int w = event.window.data1;
      const int h = event.window.data2;
      // Only a window the user sized by hand is remembered; fullscreen and maximised sizes are not theirs.
      if (settings_.fullscreen || (SDL_GetWindowFlags(window_) & busy)) break;
      // Sizes outside kWindowSideMin to kWindowSideMax are not remembered either.
      if (w < kWindowSideMin || w > kWindowSideMax || h < kWindowSideMin || h > kWindowSideMax) break;
      settings_.window_width = w;
      settings_.window_height = h;
      break;
    }
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      panel_->focus_gained();
      break;
    default:
      break;
  }
}

void SdlVideo::handle_alt_enter(int scancode) {
  // The flag is flipped first and flipped back when the change is refused, so settings_ always
  // matches the window.
  settings_.fullscreen = !settings_.fullscreen;
  if (set_fullscreen(settings_.fullscreen)) {
    window_fullscreen_ = settings_.fullscreen;  // the window now matches the flag: keep it on mode changes
    core::console_print("orbek: ALT+ENTER -- %s\n", settings_.fullscreen ? "fullscreen" : "windowed");
  } else {
    core::console_print("orbek: fullscreen toggle refused (%s)\n", error_);
    settings_.fullscreen = !settings_.fullscreen;
  }
  // Enter is swallowed so the game does not see the key that toggled fullscreen.
  input_->swallow_key(input_->engine_key(scancode));
}

int SdlVideo::pump_events() {
  if (!initialised_) return 0;
  // Text input follows the keyboard mode: queue mode needs SDL_TEXTINPUT for input_text, key-state
  // mode stops it. While the panel is open the panel's own text input is left alone.
  if (!panel_->is_open()) {
    const bool active = SDL_IsTextInputActive() == SDL_TRUE;
    if (input_->queue_mode() && !active) SDL_StartTextInput();
    if (!input_->queue_mode() && active) SDL_StopTextInput();
  }
  int any = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    any = 1;
    // The panel sees every event first, including those then handed to the game.
    panel_->offer_event(event);
    if (event.type == SDL_QUIT) {
      quit_requested_ = true;
      continue;
    }
    if (event.type == SDL_WINDOWEVENT) {
      handle_window_event(event);
      continue;
    }
    // Repeats are not presses here, so holding the panel key or Alt+Enter toggles only once.
    const bool key_down = event.type == SDL_KEYDOWN && event.key.repeat == 0;
    if (key_down && panel_->built() && settings_.panel_key != 0 &&
        input_->engine_key(event.key.keysym.scancode) == settings_.panel_key) {
      panel_->toggle();
      // Keys held when the panel opens would otherwise stay down in the game.
      if (panel_->is_open()) input_->input_clear_all();
      update_relative_mouse();
      continue;
    }
    // Quit and window events are handled above even while the panel is open; everything else goes
    // to the panel only.
    if (panel_->is_open()) continue;
    if (key_down && window_ && (event.key.keysym.mod & KMOD_ALT) &&
        (event.key.keysym.scancode == SDL_SCANCODE_RETURN || event.key.keysym.scancode == SDL_SCANCODE_KP_ENTER)) {
      handle_alt_enter(event.key.keysym.scancode);
      continue;
    }
    switch (event.type) {
      case SDL_KEYDOWN:
        input_->input_key_down(event.key.keysym.scancode, event.key.repeat != 0);
        break;
      case SDL_KEYUP:
        input_->input_key_up(event.key.keysym.scancode);
        break;
      case SDL_TEXTINPUT:
        input_->input_text(event.text.text);
        break;
      case SDL_MOUSEBUTTONDOWN:
        // SDL's button numbers (1 left, 2 middle, 3 right) are what input_mouse_button takes.
        input_->input_mouse_button(event.button.button);
        break;
      default:
        break;
    }
  }
  int dx = 0;
  int dy = 0;
  // The relative motion accumulated since the previous call is read once per pump, after the
  // events.
  const std::uint32_t buttons = SDL_GetRelativeMouseState(&dx, &dy);
  // Motion is still read while the panel is open, and dropped, so it does not arrive as one jump
  // when the panel closes.
  if (!panel_->is_open()) input_->input_mouse_motion(dx, dy, buttons);
  // The panel can also close itself through the events it was offered; relative mode follows
  // either way.
  if (panel_->is_open() != panel_was_open_) {
    panel_was_open_ = panel_->is_open();
    update_relative_mouse();
  }
  if (toggle_pending_) run_renderer_toggle();
  return any;
}

void SdlVideo::run_renderer_toggle() {
  // Without a plane there is no size to reopen with, so the request stays pending.
  if (plane_.empty()) return;
  toggle_pending_ = false;
  // With GL running only the flag flips; the change takes effect when open_window next runs and
  // finds the window of another kind.
  if (hardware_->active()) {
    settings_.hardware = !settings_.hardware;
    core::console_print("orbek: %s renderer\n", settings_.hardware ? "hardware" : "software");
    return;
  }
  // From software the window is reopened at once; if that fails, the flag goes back and the
  // previous kind is reopened.
  settings_.hardware = !settings_.hardware;
  if (open_window(plane_.width, plane_.height)) {
    core::console_print("orbek: %s renderer\n", hardware_->active() ? "hardware" : "software");
    return;
  }
  settings_.hardware = !settings_.hardware;
  if (!open_window(plane_.width, plane_.height))
    core::console_print("orbek: no window after the renderer toggle (%s)\n", error_);
}

// No window yet: loading_text creates it only once loading has lasted 300 ms.
void SdlVideo::loading_begin() {
  if (!start_subsystem()) return;
  loading_active_ = true;
  loading_start_ = ticks();
  loading_last_ = loading_start_;
  loading_message_[0] = '\0';
}

void SdlVideo::loading_text(const char* text) {
  if (!loading_active_) return;
  if (text) core::format_into(loading_message_, sizeof loading_message_, "%s", text);
  const std::uint32_t now = ticks();
  // The message is stored every call but drawn at most every 50 ms; the unsigned subtraction stays
  // correct when the tick count wraps.
  if (now - loading_last_ < 50) return;
  loading_last_ = now;
  // Pumping keeps the system from treating the windows as hung during a load, without taking any
  // events off the queue.
  SDL_PumpEvents();
  const std::uint32_t elapsed = now - loading_start_;
  if (!loading_window_) {
    // Short loads show nothing; headless drivers never show the window.
    if (elapsed < 300 || headless_driver()) return;
    loading_window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 720, 192,
                                       SDL_WINDOW_BORDERLESS | SDL_WINDOW_ALWAYS_ON_TOP | SDL_WINDOW_UTILITY);
    if (!loading_window_) return;
    loading_renderer_ = SDL_CreateRenderer(loading_window_, -1, SDL_RENDERER_SOFTWARE);
    if (!loading_renderer_) {
      SDL_DestroyWindow(loading_window_);
      loading_window_ = nullptr;
      return;
    }
  }
  SDL_Renderer* r = loading_renderer_;
  SDL_SetRenderDrawColor(r, 24, 24, 30, 255);
  SDL_RenderClear(r);
  SDL_SetRenderDrawColor(r, 230, 230, 235, 255);
  char title[16];
  // One to three dots, changing every 400 ms: at 900 ms elapsed, 900 / 400 = 2, 2 % 3 + 1 = 3
  // dots.
  core::format_into(title, sizeof title, "Loading%.*s", static_cast<int>((elapsed / 400) % 3 + 1), "...");
  draw_text(r, 4, 12, 8, title);
  if (loading_message_[0]) {
    SDL_SetRenderDrawColor(r, 150, 150, 160, 255);
    draw_text(r, 2, 24, 50, loading_message_);
  }
  SDL_SetRenderDrawColor(r, 90, 90, 100, 255);
  // Layout units times 2, the same scale the message text uses.
  const SDL_Rect outline{24 * 2, 70 * 2, 312 * 2, 10 * 2};
  SDL_RenderDrawRect(r, &outline);
  // The block runs across the bar and back every 1600 ms.
  const double p = static_cast<double>(elapsed % 1600) / 800.0;
  // A triangle wave over 1600 ms: at 1200 ms p is 1.5, f is 0.5 and the block starts at 26 + 115 =
  // 141.
  const double f = p <= 1.0 ? p : 2.0 - p;
  const int x = 26 + static_cast<int>(230 * f);
  SDL_SetRenderDrawColor(r, 110, 160, 230, 255);
  // The block runs from 26 to 256 and is 78 wide, so it stays inside the outline from 24 to 336.
  fill_rect(r, x * 2, 72 * 2, 78 * 2, 6 * 2);
  SDL_RenderPresent(r);
}

void SdlVideo::loading_end() {
  if (loading_renderer_) SDL_DestroyRenderer(loading_renderer_);
  loading_renderer_ = nullptr;
  if (loading_window_) SDL_DestroyWindow(loading_window_);
  loading_window_ = nullptr;
  // The game window is raised only when a load was actually in progress.
  if (loading_active_ && window_) SDL_RaiseWindow(window_);
  loading_active_ = false;
}

void SdlVideo::message_box(const char* title, const char* text) {
  loading_end();
  // The game window is hidden so it cannot cover the box.
  if (window_) SDL_HideWindow(window_);
  // A headless run has no one to show a box to, and the engine has already printed what the box says.
  if (initialised_ && headless_driver()) return;
  // Before video starts, or when the box fails, the message goes to the console instead.
  if (!initialised_ || SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) != 0)
    core::console_print("%s: %s\n", title, text);
}

// Teardown runs in order: loading window, panel, presentation, game window, then the subsystem.
void SdlVideo::video_shutdown() {
  if (!initialised_) return;
  loading_end();
  panel_->shutdown();
  release_presentation();
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
  style_ = FullscreenStyle::windowed;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  initialised_ = false;
}

}  // namespace

std::unique_ptr<VideoDevice> make_sdl_video(const VideoSettings& settings) {
  return std::make_unique<SdlVideo>(settings);
}

// SDL reads this hint when video starts, so it must be set before video_init; headless_driver then
// reports true.
void use_dummy_video_driver() { SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy"); }

}  // namespace orbek::platform
