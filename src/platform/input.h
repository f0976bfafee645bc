// The input layer: platform key, text and mouse events become per-key state and a key queue; once per
// tick that state becomes the KEY_ values, the mouse and joystick variables and the player forces that
// the movement code reads. Also the runtime's own input features: rebinds, joystick binds and modern
// WASD movement. SDL stays inside the platform layer: the joystick is reached through JoystickDevice.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/engine_variables.h"
#include "core/fixed.h"
#include "core/keys.h"
#include "core/options.h"
#include "core/state.h"
#include "platform/video.h"

namespace orbek::platform {

using orbek::Fixed;

// Physical keys (USB HID usages, the platform's scan codes) and their engine codes. Keys not listed
// have none: keypad Enter and /, Num Lock, Print Screen, Scroll Lock, Pause, the system keys. The
// keypad acts as the cursor block; both Ctrl and both Alt keys share one code.
struct KeyTranslation {
  int platform_key;
  int code;
};

inline constexpr KeyTranslation kKeyTranslations[] = {
    {4, 30},  {5, 48},   {6, 46},   {7, 32},   {8, 18},   {9, 33},   {10, 34},  {11, 35}, {12, 23}, {13, 36}, {14, 37},
    {15, 38}, {16, 50},  {17, 49},  {18, 24},  {19, 25},  {20, 16},  {21, 19},  {22, 31}, {23, 20}, {24, 22}, {25, 47},
    {26, 17}, {27, 45},  {28, 21},  {29, 44},  {30, 2},   {31, 3},   {32, 4},   {33, 5},  {34, 6},  {35, 7},  {36, 8},
    {37, 9},  {38, 10},  {39, 11},  {40, 28},  {41, 1},   {42, 14},  {43, 15},  {44, 57}, {45, 12}, {46, 13}, {47, 26},
    {48, 27}, {49, 43},  {51, 39},  {52, 40},  {53, 41},  {54, 51},  {55, 52},  {56, 53}, {57, 58}, {58, 59}, {59, 60},
    {60, 61}, {61, 62},  {62, 63},  {63, 64},  {64, 65},  {65, 66},  {66, 67},  {67, 68}, {68, 87}, {69, 88}, {73, 82},
    {74, 71}, {75, 73},  {76, 83},  {77, 79},  {78, 81},  {79, 77},  {80, 75},  {81, 80}, {82, 72}, {85, 55}, {86, 74},
    {87, 78}, {89, 79},  {90, 80},  {91, 81},  {92, 75},  {93, 76},  {94, 77},  {95, 71}, {96, 72}, {97, 73}, {98, 82},
    {99, 83}, {224, 29}, {225, 42}, {226, 56}, {228, 29}, {229, 54}, {230, 56},
};

inline constexpr int kPlatformKeyCount = 512;  // the platform's scan codes are below this

// Key states that have no key-table code: the script reads them with the key codes.
inline constexpr int kStateMouseLeft = core::kMouseLeftCode;  // 128
inline constexpr int kStateMouseRight = core::kMouseRightCode;
inline constexpr int kStateMouseMiddle = core::kMouseMiddleCode;
inline constexpr int kStateJoy4 = 131;
inline constexpr int kStateAny = 132;
inline constexpr int kKeyStateCount = 133;

// Mouse buttons as bits: bit 0 left, bit 1 right, bit 2 middle.
inline constexpr std::uint8_t kMouseLeftBit = 1;
inline constexpr std::uint8_t kMouseRightBit = 2;
inline constexpr std::uint8_t kMouseMiddleBit = 4;

enum class KeyboardMode { key_state, queue };

// Pressing the source also presses the target. Codes 1 to 127, or 128 to 130 for the mouse buttons.
struct Rebind {
  int target = 0;
  int source = 0;
};

enum class JoySource : int { none = 0, button = 1, axis_positive = 2, axis_negative = 3 };
enum class JoyTarget : int { key = 0, mouse_button = 1 };

// A joystick button or axis direction that acts as a key or a mouse button.
struct JoyBind {
  JoySource source = JoySource::none;
  int source_index = 0;  // 0 to 31
  JoyTarget target_kind = JoyTarget::key;
  int target = 0;  // key code 1 to 127, or mouse button 0 left, 1 right, 2 middle
  bool active = false;
};

inline constexpr int kMaxRebinds = 16;
inline constexpr int kMaxJoyBinds = 16;

// "BTN3", "AXIS1+", "AXIS0-"; "-" for an unset source.
std::string joy_source_text(JoySource source, int index);
// The reverse (the first letter in either case); false for anything else.
bool parse_joy_source(std::string_view text, JoySource& source, int& index);

// The first joystick. read() refreshes it and returns the number of axes read (at most count, signed
// 16-bit) and up to 32 buttons as a mask; -1 when it cannot be read.
class JoystickDevice {
 public:
  virtual ~JoystickDevice() = default;
  virtual int read(std::int16_t* axes, int count, std::uint32_t& buttons) = 0;
};

// Starts the platform's joystick subsystem and opens the first joystick (with a console line for each
// outcome); nullptr when there is none.
std::unique_ptr<JoystickDevice> open_joystick();

// Demo recording and replay see the tick's key arrays and mouse state: recording stores them, replay
// overwrites them.
class InputTape {
 public:
  virtual ~InputTape() = default;
  virtual bool replaying() const { return false; }
  virtual void keys(std::array<std::uint8_t, 128>& held, std::array<std::uint8_t, 128>& pressed) {}
  virtual void mouse(int& dx, int& dy, std::uint8_t& buttons) {}
};

// The switches the input layer reads, from the command line and the settings file.
struct InputSettings {
  bool rebinds = false;
  bool joy_binds = true;
  bool modern_input = false;
  bool modern_events = true;
  int key_fwd = 17, key_back = 31, key_left = 30, key_right = 32;
  bool mouse_look = false;
  bool joy_look = false;
  bool joy_strafe = false;
  int jsax = 0, jsay = 1;
};

InputSettings input_settings(const core::Options& options);

class InputState;
// The rebind and joystick bind tables that the options carry (filled by the settings file or the
// launcher), handed to the input state as they are.
void take_bind_tables(InputState& state, const core::Options& options);

// The engine code of a platform key (0: none), and the first platform key of an engine code (0: none).
int translate_key(int platform_key);
int untranslate_key(int code);

// The whole input state; a test creates a fresh one. Implements the video device's input sink.
class InputState : public InputSink {
 public:
  InputState();

  // --- wiring ---
  void configure(const InputSettings& settings) { settings_ = settings; }
  const InputSettings& settings() const { return settings_; }
  // The engine variables input writes (MICKEY_X, FORCE_AHEAD, ...) and reads (KEY_SENSE, ...); null: none.
  void bind_variables(const core::VariableSlots* vars) { vars_ = vars; }
  void set_tape(InputTape* tape) { tape_ = tape; }
  // Start-up: the mouse is present when video is up and -NM is not given; the joystick when one was
  // opened and -NJ is not given. The device stays owned by the caller.
  core::InputDevices detect_devices(const core::Options& options, bool video_up, JoystickDevice* joystick);
  // Demo replay takes the device flags from the tape.
  void set_devices(core::InputDevices devices) { devices_ = devices; }
  core::InputDevices devices() const { return devices_; }
  // Bad rows (codes out of range) are kept but skipped; rows beyond 16 are dropped.
  void set_rebinds(std::span<const Rebind> rows);
  void set_joy_binds(std::span<const JoyBind> rows);
  std::span<const Rebind> rebinds() const { return {rebinds_.data(), rebind_count_}; }
  std::span<const JoyBind> joy_binds() const { return {joy_binds_.data(), joy_bind_count_}; }

  // --- InputSink (fed by the video device's event poll) ---
  void build_key_table() override {}
  int engine_key(int platform_key) const override { return translate_key(platform_key); }
  int platform_key(int code) const override { return untranslate_key(code); }
  bool queue_mode() const override { return mode_ == KeyboardMode::queue; }
  void input_key_down(int platform_key, bool repeat) override;
  void input_key_up(int platform_key) override;
  void input_text(const char* utf8) override;
  void input_mouse_button(int button) override;                             // 1 left, 2 middle, 3 right
  void input_mouse_motion(int dx, int dy, std::uint32_t buttons) override;  // buttons: the platform's mask
  void input_clear_all() override;
  void swallow_key(int code) override;

  // --- keyboard mode and queue ---
  void set_keyboard_mode(KeyboardMode mode);  // also empties the queue
  KeyboardMode keyboard_mode() const { return mode_; }
  // The next queued key; an extended key reads as 0 and then its code. 0 when empty.
  int queue_read();
  // Key-state mode: 1. Queue mode: the next entry unchanged, or 0 when empty.
  std::uint32_t queue_peek() const;

  // --- per tick ---
  // The conversion into the engine variables; 1 when CTRL, ALT and DEL are all held.
  int input_tick();
  // The state the tick's triggers read (IF_ keys, IF_ANYKEY, mouse clicks, the last key).
  core::LatchedInput* live_input() { return &live_; }
  // KEY_ values and the other key states by code (1..127, kStateMouseLeft.., kStateJoy4, kStateAny).
  Fixed key_value(int code) const;
  // The same values in place: compiled actions hold these cells and read them when they run.
  Fixed* key_cells() { return key_values_.data(); }
  // Mouse or joystick look own PLAYER_ANGLE and PLAYER_TILT: scripts cannot assign them.
  bool look_owns_variable(var::Id id) const;
  // Reads up to count axes of the joystick; the number read (0 without a joystick).
  int read_gamepad_axes(std::int16_t* axes, int count);

  // Tick copies, for tests and the demo tape.
  bool tick_held(int code) const { return code > 0 && code < 128 && tick_held_[static_cast<std::size_t>(code)]; }
  bool tick_pressed(int code) const { return code > 0 && code < 128 && tick_pressed_[static_cast<std::size_t>(code)]; }

 private:
  Fixed var(var::Id id, Fixed fallback) const;
  void set_var(var::Id id, Fixed value) const;
  void queue_put(std::uint32_t entry);
  void tick_mouse(std::uint8_t& clicked, Fixed& turn, Fixed& pitch);
  void tick_joystick(Fixed& x, Fixed& y);
  void mouse_rebinds(std::uint8_t buttons, std::uint8_t& clicked);
  void tick_joy_binds(std::uint8_t& clicked);
  void modern_movement();
  void key_forces_and_shift(Fixed joy_x, Fixed joy_y, Fixed mouse_turn, Fixed mouse_pitch);

  InputSettings settings_;
  const core::VariableSlots* vars_ = nullptr;
  InputTape* tape_ = nullptr;
  JoystickDevice* joystick_ = nullptr;
  core::InputDevices devices_;

  using KeyArray = std::array<std::uint8_t, 128>;
  KeyArray event_held_{};
  KeyArray event_pressed_{};
  KeyArray swallowed_{};
  KeyArray tick_held_{};
  KeyArray tick_pressed_{};
  bool event_any_pressed_ = false;
  int event_last_key_ = 0;
  std::array<Fixed, kKeyStateCount> key_values_{};

  // Mouse: whole pixels since the last tick, buttons down, click latches (bit per button).
  int motion_x_ = 0;
  int motion_y_ = 0;
  std::uint8_t buttons_ = 0;
  std::uint8_t click_latch_ = 0;
  std::uint8_t previous_buttons_ = 0;
  struct MotionSample {
    std::int64_t motion = 0;
    Fixed time_corr = 0;
  };
  std::array<MotionSample, 32> motion_ring_{};
  int motion_next_ = 0;
  int motion_filled_ = 0;

  // Key queue: a ring of 16; the writer laps the reader when nothing reads.
  std::array<std::uint32_t, 16> queue_{};
  int queue_write_ = 0;
  int queue_read_ = 0;
  KeyboardMode mode_ = KeyboardMode::key_state;

  std::array<Rebind, kMaxRebinds> rebinds_{};
  std::size_t rebind_count_ = 0;
  std::array<JoyBind, kMaxJoyBinds> joy_binds_{};
  std::size_t joy_bind_count_ = 0;

  std::array<Fixed, 5> forces_{};  // ahead, turn, up, tilt, sidestep
  bool shift_latch_ = false;
  core::LatchedInput live_;
};

}  // namespace orbek::platform
