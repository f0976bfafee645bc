// What the engine core calls in the other subsystems. Each subsystem implements its port; every port's
// own functions are the null implementation (nothing loaded, nothing drawn, every step succeeds), so
// the whole start-up, frame loop and shut-down run headless before or without the real subsystems.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/fixed.h"
#include "core/options.h"
#include "core/engine_variables.h"
#include "core/mouse_report.h"
#include "core/result.h"
#include "core/view_report.h"

namespace orbek::core {

struct CoreState;
struct Request;
struct LatchedInput;

// Window, events, loading screen and presentation.
class VideoPort {
 public:
  virtual ~VideoPort() = default;
  // Starts the video system and creates the main window; false is fatal.
  virtual bool start(const Options& options) { return true; }
  // After shut-down: the scratch object, the video system, the panel, the window and the screen
  // buffers (and the --screenshot file).
  virtual void shutdown() {}
  struct Poll {
    bool handled_event = false;  // an event other than the end-of-poll marker was handled
    bool quit = false;           // quit request or the window's close button
  };
  // Drains the event queue.
  virtual Poll poll_events() { return {}; }
  virtual void prepare_loading_screen() {}
  virtual void show_loading(const char* text) {}
  virtual void set_stereo(bool on) {}
  virtual void present() {}
  // The frame buffer's size in pixels.
  virtual void plane_size(int& width, int& height) { width = height = 0; }
  // A modal error box; nothing without a display.
  virtual void show_error_box(const char* title, const char* text) {}
};

// The software renderer, the 2-D layers, palettes and the OpenGL world pass.
class RenderPort {
 public:
  virtual ~RenderPort() = default;
  // Opens the game screen and allocates the renderer's buffers for the configured size.
  virtual bool open_game_screen() { return true; }
  // Activates the most recently declared PALETTE at full strength; false when there is none.
  virtual bool activate_first_palette() { return true; }
  virtual void palette_animation_step(Fixed time_corr) {}
  // Draws the frame's views; the frame loop stores what they report in the engine variables.
  virtual ViewReport compose_views() { return {}; }
  virtual void gl_world_pass() {}
  // Clears the per-frame render marks (the core caps RENDER_MODE).
  virtual void end_of_view() {}
  // The panels take the mouse, and the layers (overlays, texts and the map) are drawn; the frame loop
  // stores what each reports about the mouse.
  virtual MouseReport draw_panels() { return {}; }
  virtual MouseReport draw_layers() { return {}; }
};

struct InputDevices {
  bool mouse = false;
  bool joystick = false;
};

// Keyboard, mouse and joystick.
class InputPort {
 public:
  virtual ~InputPort() = default;
  virtual void clear_all() {}
  virtual InputDevices detect_devices(const Options& options) { return {}; }
  // The per-frame snapshot; nonzero when CTRL, ALT and DEL are held together.
  virtual int input_tick() { return 0; }
  // The live per-tick input state that the deterministic clock latches; nullptr: none.
  virtual LatchedInput* live_input() { return nullptr; }
  // Reads up to count axes of the first gamepad; returns the number read.
  virtual int read_gamepad_axes(std::int16_t* axes, int count) { return 0; }
  virtual void set_game_keyboard() {}
};

struct AudioStart {
  int result = 0;                      // negative: the device malfunctioned
  const char* sound_device = nullptr;  // the name of the active sound device, or none
  const char* music_device = nullptr;
  const char* music_reason = nullptr;  // why there is no music, when known
};

// Sound effects, music and CD tracks.
class AudioPort {
 public:
  virtual ~AudioPort() = default;
  virtual AudioStart start(int request) { return {}; }
  // The script check: no device starts, but the sound files are read as a start with `request` would.
  virtual void start_for_check(int request, bool v368) {}
  virtual void adopt_device_result() {}  // the sound device result becomes the running one
  virtual void stop_all() {}
  virtual void follow_volume() {}
  virtual void stop_cd_and_music() {}
  virtual void restart_music() {}
  // One tick of `length` (1/16384 s) was simulated; an audio file output renders its samples.
  virtual void tick_elapsed(Fixed length) {}
};

// Release masks of the object model.
inline constexpr unsigned kReleaseAll = 0x12F;
inline constexpr unsigned kReleaseWorldNames = 0x08;

// The script reader, the object model, the interpreter and the scheduler. Readers count their
// errors in the core's ErrorLog and return a Result.
class ScriptPort {
 public:
  virtual ~ScriptPort() = default;
  virtual void reset() {}  // empties the object model for a new game (never replaces it)
  virtual void seed_random(std::uint32_t seed) {}
  virtual Result read_first_pass(const char* script_name) { return Result::done; }
  virtual void create_predefined_objects() {}
  // Creates the engine variables and points `variables` at their slots.
  virtual Result create_engine_variables(const VariableSlots*& variables) { return Result::done; }
  virtual Result read_internal_script() { return Result::done; }
  virtual Result read_script(const char* script_name) { return Result::done; }
  // Compiles the body of every ACTION read so far; each bad statement counts one error.
  virtual Result compile_actions() { return Result::done; }
  // Whether the script file can be found (in the archive or the game's folders).
  virtual bool script_exists(const char* script_name) { return true; }
  virtual void drop_script_defines() {}
  // Releases the names of group 0x08 and unlinks the names that pointed into them.
  virtual void drop_object_names() {}
  virtual void release_all_objects(unsigned mask) {}
  // The text that the script's EXIT instruction left, or nullptr.
  virtual const char* exit_message() { return nullptr; }
  virtual void run_if_start() {}  // a pending IF_START action, run once
  virtual void run_scheduler() {}
  virtual void run_if_load() {}  // the IF_LOAD action, when one exists
  virtual bool text_input_active() { return false; }
  virtual void end_text_input() {}
};

// A region as the here-check reports it.
struct RegionRef {
  int index = -1;              // -1: no region
  const char* name = nullptr;  // nullptr: unnamed
  friend bool operator==(const RegionRef& a, const RegionRef& b) { return a.index == b.index; }
};

struct WallInfo {
  int index = 0;
  Fixed x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  RegionRef left, right;
  std::uint32_t flags = 0;
};

// The map, the world build, movement and geometry.
class WorldPort {
 public:
  virtual ~WorldPort() = default;
  virtual void reset() {}
  // Fatal counts one error.
  virtual Result read_map(const char* map_name) { return Result::done; }
  virtual void link_world() {}
  virtual Result build_level() { return Result::done; }
  virtual void record_player_start() {}
  virtual void move_objects() {}
  virtual void move_player() {}
  // Interpolation of moving objects between ticks (deterministic mode with -INTERP). At the start of
  // each tick: clear every mark when the mode has just been switched, then, when on, capture each
  // moving object's x, y, z, angle and height and mark it. Before the views: show the values between
  // the captured and the current ones with the factor f (0..1024; interpolate() and
  // interpolate_angle() of core/frame_loop.h) for each object whose record still holds the captured
  // values shifted by exactly its last motion. After the views: restore the current values.
  virtual void interpolation_snapshot(bool on, bool clear_marks) {}
  virtual void show_interpolated_objects(int f) {}
  virtual void restore_interpolated_objects() {}
  // The region that the map's geometry puts a point in.
  virtual RegionRef region_at(Fixed x, Fixed y) { return {}; }
  // The region the engine holds as the player's (HERE).
  virtual RegionRef here_region() { return {}; }
  virtual int wall_count() { return 0; }
  virtual bool wall(int index, WallInfo& out) { return false; }
  // The fuzz walk's aim: a point just beyond one of the openings out of the player's region, chosen by
  // `pick` modulo their number; false when there is none.
  virtual bool opening(std::uint32_t pick, Fixed& x, Fixed& y) { return false; }
};

// Archive, known games, profiles and FLIC animations.
class ResourcePort : public KnownGames {
 public:
  // The number of resources in the archive (fewer than 3: no archive).
  virtual int open_archive(const char* archive_name) { return 0; }
  // Applies the game profiles for the chosen archive and script (after the command line).
  virtual void apply_profiles(CoreState& state) {}
  // One step of the FLIC player; true while a FLIC plays.
  virtual bool flic_step(std::uint32_t simulated_ms) { return false; }
  virtual bool flic_about_to_start() { return false; }
};

// Saved games, demo tapes and network play.
class SavesPort {
 public:
  virtual ~SavesPort() = default;
  virtual bool demo_recording() { return false; }
  virtual bool demo_replaying() { return false; }
  virtual void demo_before_frame() {}
  virtual void demo_after_frame() {}
  virtual void demo_read_frame() {}
  virtual void demo_write_frame() {}
  // The frame's timer start: the clock's reading, or the recorded one in replay.
  virtual std::uint64_t demo_timer_start(std::uint64_t now_ms) { return now_ms; }
  // Recording stores the frame time; replay waits for the recorded time and gives it.
  virtual void demo_frame_time(Fixed& time_total) {}
  virtual void network_setup() {}
  virtual void network_exchange() {}
  // Carries out a save, load, level or world request; the outcome codes are the saved-game layer's.
  virtual int carry_out_request(const Request& request) { return 0; }
};

// The settings file and the launcher.
class FrontendPort {
 public:
  virtual ~FrontendPort() = default;
  virtual void apply_settings_file(CoreState& state) {}
  struct Launch {
    std::optional<std::vector<std::string>> args;  // the new argument list
    int count = -1;                                // without a list: 0 the user closed it, anything else it cannot open
  };
  virtual Launch run_launcher(const char* program_word) { return {}; }
};

// The process's surroundings.
class HostPort {
 public:
  virtual ~HostPort() = default;
  // The program's own folder, ending in a separator ("" when unknown).
  virtual std::string base_path();
  virtual bool change_directory(const std::string& folder);
  // Available physical memory in bytes, or nothing when the query fails.
  virtual std::optional<std::uint64_t> available_memory();
};

// The ports the engine runs with. Unset ones use the null implementations.
struct EngineServices {
  VideoPort* video = nullptr;
  RenderPort* render = nullptr;
  InputPort* input = nullptr;
  AudioPort* audio = nullptr;
  ScriptPort* script = nullptr;
  WorldPort* world = nullptr;
  ResourcePort* resources = nullptr;
  SavesPort* saves = nullptr;
  FrontendPort* frontend = nullptr;
  HostPort* host = nullptr;

  // Fills every unset port with its null implementation.
  EngineServices& complete();
};

}  // namespace orbek::core
