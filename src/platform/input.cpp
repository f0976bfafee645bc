/*
 * Turns platform keyboard, text, mouse and joystick events into the engine's per-tick input.
 * Events between ticks set event arrays, mouse motion sums and a click latch, or, in queue mode,
 * fill a 16-entry key queue read by queue_read. input_tick then copies the event state into tick
 * arrays (through the demo tape when one is set), applies key rebinds, mouse rebinds, joystick
 * binds and modern movement keys, and writes KEY_ values, mouse and joystick variables and FORCE_
 * variables through the vars_ store. detect_devices decides whether the mouse and joystick are
 * read at all, and take_bind_tables loads the rebind and joystick bind rows from the options.
 */
#include "platform/input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace orbek::platform {
namespace {

using var::Id;

// Indexed by platform key, giving the engine code; a later row for the same platform key
// overwrites an earlier one, and unlisted keys stay 0.
constexpr std::array<std::uint8_t, kPlatformKeyCount> make_forward_table() {
  std::array<std::uint8_t, kPlatformKeyCount> t{};
  for (const KeyTranslation& k : kKeyTranslations)
    t[static_cast<std::size_t>(k.platform_key)] = static_cast<std::uint8_t>(k.code);
  return t;
}

// Indexed by engine code: when several platform keys share a code the first row wins, and 0 means
// no platform key.
constexpr std::array<std::uint16_t, 128> make_reverse_table() {
  std::array<std::uint16_t, 128> t{};
  for (const KeyTranslation& k : kKeyTranslations)
    if (t[static_cast<std::size_t>(k.code)] == 0)
      t[static_cast<std::size_t>(k.code)] = static_cast<std::uint16_t>(k.platform_key);
  return t;
}

constexpr auto kForward = make_forward_table();
constexpr auto kReverse = make_reverse_table();

// Platform keys with a fixed meaning in the key queue.
constexpr int kReturnKey = 40, kEscapeKey = 41, kBackspaceKey = 42, kTabKey = 43, kKeypadEnterKey = 88;

// Queue mode: keys that put their engine code x 256 (an extended key) into the queue: F1 to F10 and
// the cursor and editing block (not the keypad, which types digits there).
struct QueueKey {
  int platform_key;
  int code;
};
// Each row is a platform key and the engine code it queues shifted left by 8, so platform key 58
// queues 59 << 8.
constexpr QueueKey kQueueKeys[] = {
    {58, 59}, {59, 60}, {60, 61}, {61, 62}, {62, 63}, {63, 64}, {64, 65}, {65, 66}, {66, 67}, {67, 68},
    {75, 73}, {78, 81}, {77, 79}, {74, 71}, {80, 75}, {82, 72}, {79, 77}, {81, 80}, {73, 82}, {76, 83},
};

// Engine key codes, used as indices into the tick arrays and key_values_.
constexpr int kCtrl = 29, kAlt = 56, kDel = 83;
constexpr int kLeftShift = 42, kRightShift = 54;
constexpr int kCuu = 72, kCud = 80, kCul = 75, kCur = 77, kCal = 51, kCar = 52;

// Key force pairs: (first, second, step).
struct ForcePair {
  int first;
  int second;
  Fixed step;
};
// Indexes kForcePairs and forces_ in the same order.
enum Force { ahead, turn, up, tilt, sidestep };
constexpr ForcePair kForcePairs[] = {
    {72, 80, 256},  // ahead: CUU, CUD
    {75, 77, 204},  // turn: CUL, CUR
    {71, 79, 256},  // up: HOME, END
    {81, 73, 204},  // tilt: PGDN, PGUP
    {51, 52, 256},  // sidestep: CAL, CAR
};

// The platform's button mask (1 left, 2 middle, 4 right) as the engine's bits.
std::uint8_t engine_buttons(std::uint32_t mask) {
  // The platform numbers middle 2 and right 4, so those two bits are mapped across rather than
  // copied.
  std::uint8_t b = 0;
  if (mask & 1u) b |= kMouseLeftBit;
  if (mask & 4u) b |= kMouseRightBit;
  if (mask & 2u) b |= kMouseMiddleBit;
  return b;
}

// Bit by offset from kStateMouseLeft, so it is meaningful only for codes where is_mouse holds.
std::uint8_t mouse_bit(int code) { return static_cast<std::uint8_t>(1u << (code - kStateMouseLeft)); }
// The keyboard part of the key state; 0 is no key.
bool is_key(int code) { return code >= 1 && code <= 127; }
bool is_mouse(int code) { return code >= kStateMouseLeft && code <= kStateMouseMiddle; }

// The larger in magnitude; the first one on a tie.
Fixed larger(Fixed a, Fixed b) { return std::abs(std::int64_t{b}) > std::abs(std::int64_t{a}) ? b : a; }

// Clamped rather than wrapped, so a large mouse or joystick product saturates at the 32-bit
// limits.
Fixed to_fixed32(std::int64_t v) { return static_cast<Fixed>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

// A joystick reading: 0 inside the dead zone, full deflection 128.
int joystick_deflection(int v) {
  // Readings up to 2599 in magnitude are dead; beyond that the scale reaches 128 at 32767: for
  // 17684, (17684 - 2600) * 128 / 30167 gives 64.
  const int m = std::abs(v);
  if (m < 2600) return 0;
  const int g = (m - 2600) * 128 / 30167;
  return v < 0 ? -g : g;
}

}  // namespace

// The index is printed as given; values outside 0 to 31 are not checked here.
std::string joy_source_text(JoySource source, int index) {
  char text[16];
  switch (source) {
    case JoySource::button:
      std::snprintf(text, sizeof text, "BTN%d", index);
      return text;
    case JoySource::axis_positive:
      std::snprintf(text, sizeof text, "AXIS%d+", index);
      return text;
    case JoySource::axis_negative:
      std::snprintf(text, sizeof text, "AXIS%d-", index);
      return text;
    default:
      return "-";
  }
}

// Accepts BTNn or AXISn+ / AXISn- with a case-insensitive prefix and n of one or two digits up to
// 31: "AXIS3+" gives axis_positive and 3, "BTN07" gives button and 7, and "AXIS+" or "BTN32" fail;
// on failure neither output is changed.
bool parse_joy_source(std::string_view text, JoySource& source, int& index) {
  auto number = [](std::string_view digits, int& out) {
    if (digits.empty() || digits.size() > 2) return false;
    int n = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      n = n * 10 + (c - '0');
    }
    if (n > 31) return false;
    out = n;
    return true;
  };
  if (text.size() > 3 && core::equal_no_case(text.substr(0, 3), "BTN")) {
    if (!number(text.substr(3), index)) return false;
    source = JoySource::button;
    return true;
  }
  if (text.size() > 5 && core::equal_no_case(text.substr(0, 4), "AXIS")) {
    const char sign = text.back();
    if (sign != '+' && sign != '-') return false;
    if (!number(text.substr(4, text.size() - 5), index)) return false;
    source = sign == '+' ? JoySource::axis_positive : JoySource::axis_negative;
    return true;
  }
  return false;
}

// Copies only these fields; the rebind and joystick bind rows are loaded separately by
// take_bind_tables.
InputSettings input_settings(const core::Options& o) {
  InputSettings s;
  s.rebinds = o.rebinds;
  s.joy_binds = o.joy_binds;
  s.modern_input = o.modern_input;
  s.modern_events = o.modern_events;
  s.key_fwd = o.key_fwd;
  s.key_back = o.key_back;
  s.key_left = o.key_left;
  s.key_right = o.key_right;
  s.mouse_look = o.mouse_look;
  s.joy_look = o.joy_look;
  s.joy_strafe = o.joy_strafe;
  s.jsax = o.jsax;
  s.jsay = o.jsay;
  return s;
}

int translate_key(int platform_key) {
  if (platform_key < 0 || platform_key >= kPlatformKeyCount) return 0;
  return kForward[static_cast<std::size_t>(platform_key)];
}

int untranslate_key(int code) {
  if (code < 0 || code >= 128) return 0;
  return kReverse[static_cast<std::size_t>(code)];
}

InputState::InputState() = default;

// The mouse counts only when video is up; the joystick pointer is kept even when the joystick is
// ignored.
core::InputDevices InputState::detect_devices(const core::Options& options, bool video_up, JoystickDevice* joystick) {
  joystick_ = joystick;
  devices_.mouse = video_up && !options.ignore_mouse;
  devices_.joystick = joystick != nullptr && !options.ignore_joystick;
  return devices_;
}

// The kinds are cast without checks; tick_joy_binds skips rows whose source or target is out of
// range, and the setters cut the tables to their capacity.
void take_bind_tables(InputState& state, const core::Options& o) {
  std::vector<Rebind> rebinds;
  for (const core::KeyRebindRow& r : o.rebind_rows) rebinds.push_back({r.target, r.source});
  state.set_rebinds(rebinds);
  std::vector<JoyBind> binds;
  for (const core::JoyBindRow& r : o.joy_bind_rows) {
    JoyBind b;
    b.source = static_cast<JoySource>(r.source_kind);
    b.source_index = r.source_index;
    b.target_kind = static_cast<JoyTarget>(r.target_kind);
    b.target = r.target;
    binds.push_back(b);
  }
  state.set_joy_binds(binds);
}

void InputState::set_rebinds(std::span<const Rebind> rows) {
  rebind_count_ = std::min<std::size_t>(rows.size(), kMaxRebinds);
  std::copy_n(rows.begin(), rebind_count_, rebinds_.begin());
}

void InputState::set_joy_binds(std::span<const JoyBind> rows) {
  joy_bind_count_ = std::min<std::size_t>(rows.size(), kMaxJoyBinds);
  std::copy_n(rows.begin(), joy_bind_count_, joy_binds_.begin());
  // Cleared so that a bind already active in an old table does not hide the first press of its new
  // row.
  for (std::size_t i = 0; i < joy_bind_count_; ++i) joy_binds_[i].active = false;
}

// --- events ---

void InputState::queue_put(std::uint32_t entry) {
  // The write index wraps at 16 through the mask.
  queue_[static_cast<std::size_t>(queue_write_)] = entry;
  queue_write_ = (queue_write_ + 1) & 15;
}

// Return, keypad Enter, Escape, Backspace and Tab queue their control codes in either mode; queue
// mode then adds extended keys and stops, while key-state mode marks the key held and, unless
// repeating, pressed this tick.
void InputState::input_key_down(int platform_key, bool repeat) {
  const int c = translate_key(platform_key);
  switch (platform_key) {
    case kReturnKey:
    case kKeypadEnterKey:
      queue_put(13);
      break;
    case kEscapeKey:
      queue_put(27);
      break;
    case kBackspaceKey:
      queue_put(8);
      break;
    case kTabKey:
      queue_put(9);
      break;
    default:
      break;
  }
  if (mode_ == KeyboardMode::queue) {
    for (const QueueKey& q : kQueueKeys)
      if (q.platform_key == platform_key) queue_put(static_cast<std::uint32_t>(q.code) << 8);
    return;
  }
  // A swallowed key stays ignored until its release clears the mark.
  if (c == 0 || swallowed_[static_cast<std::size_t>(c)]) return;
  event_held_[static_cast<std::size_t>(c)] = 1;
  if (!repeat) {
    event_pressed_[static_cast<std::size_t>(c)] = 1;
    event_any_pressed_ = true;
    event_last_key_ = c;
  }
}

void InputState::input_key_up(int platform_key) {
  const int c = translate_key(platform_key);
  if (c == 0) return;
  event_held_[static_cast<std::size_t>(c)] = 0;
  swallowed_[static_cast<std::size_t>(c)] = 0;
}

// Decodes UTF-8 and queues only code points 32 to 255 other than 127: "é" (C3 A9) gives 3 << 6 |
// 0x29, which is 0xE9, while characters above 255 are dropped.
void InputState::input_text(const char* utf8) {
  if (mode_ != KeyboardMode::queue || !utf8) return;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    const unsigned char lead = *p;
    std::uint32_t cp = 0;
    int more = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1F;
      more = 1;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0F;
      more = 2;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07;
      more = 3;
    } else {
      ++p;  // a stray continuation or invalid byte
      continue;
    }
    ++p;
    bool broken = false;
    for (int i = 0; i < more; ++i) {
      if ((*p & 0xC0) != 0x80) {  // also stops at the terminator
        broken = true;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
      ++p;
    }
    if (broken) continue;  // dropped; the breaking byte starts the next character
    if (cp >= 32 && cp <= 255 && cp != 127) queue_put(cp);
  }
}

// Buttons 1, 2 and 3 are left, middle and right; the latch holds a click until tick_mouse takes
// it.
void InputState::input_mouse_button(int button) {
  switch (button) {
    case 1:
      click_latch_ |= kMouseLeftBit;
      break;
    case 2:
      click_latch_ |= kMouseMiddleBit;
      break;
    case 3:
      click_latch_ |= kMouseRightBit;
      break;
    default:
      break;
  }
}

// Motion sums across events until the tick takes it; the buttons are the latest mask.
void InputState::input_mouse_motion(int dx, int dy, std::uint32_t buttons) {
  motion_x_ += dx;
  motion_y_ += dy;
  buttons_ = engine_buttons(buttons);
}

// Leaves the key queue, the mouse sums and the click latch as they are.
void InputState::input_clear_all() {
  event_held_ = {};
  event_pressed_ = {};
  swallowed_ = {};
  tick_held_ = {};
  tick_pressed_ = {};
}

void InputState::swallow_key(int code) {
  if (is_key(code)) swallowed_[static_cast<std::size_t>(code)] = 1;
}

// --- queue ---

void InputState::set_keyboard_mode(KeyboardMode mode) {
  // Changing mode empties the queue.
  mode_ = mode;
  queue_read_ = queue_write_ = 0;
}

// An entry with a nonzero low byte, or a zero entry, returns its low byte and advances; an
// extended entry is shifted in place instead, so F1's 59 << 8 reads first as 0 and then as 59.
int InputState::queue_read() {
  if (queue_read_ == queue_write_) return 0;
  std::uint32_t& entry = queue_[static_cast<std::size_t>(queue_read_)];
  if ((entry & 0xFF) != 0 || entry == 0) {
    const int key = static_cast<int>(entry & 0xFF);
    queue_read_ = (queue_read_ + 1) & 15;
    return key;
  }
  entry >>= 8;  // an extended key: 0 now, its code on the next read
  return 0;
}

// In key-state mode a peek always reports something waiting.
std::uint32_t InputState::queue_peek() const {
  if (mode_ == KeyboardMode::key_state) return 1;
  if (queue_read_ == queue_write_) return 0;
  return queue_[static_cast<std::size_t>(queue_read_)];
}

// --- per tick ---

Fixed InputState::var(Id id, Fixed fallback) const { return vars_ ? vars_->get(id, fallback) : fallback; }
void InputState::set_var(Id id, Fixed value) const {
  if (vars_) vars_->set(id, value);
}

// Codes outside the key state read as 0.
Fixed InputState::key_value(int code) const {
  if (code < 0 || code >= kKeyStateCount) return 0;
  return key_values_[static_cast<std::size_t>(code)];
}

bool InputState::look_owns_variable(Id id) const {
  return (settings_.mouse_look || settings_.joy_look) && (id == var::PLAYER_ANGLE || id == var::PLAYER_TILT);
}

int InputState::read_gamepad_axes(std::int16_t* axes, int count) {
  if (!joystick_ || !devices_.joystick) return 0;
  std::uint32_t buttons = 0;
  return std::max(joystick_->read(axes, count, buttons), 0);
}

// Returns 1 on Ctrl+Alt+Del and stops there, so KEY_ values, forces and live_ keep their last
// values for that tick; rebinds come before the check so a rebound key can complete the
// combination.
int InputState::input_tick() {
  // 1. The tick's copies; the demo tape stores or restores them.
  tick_held_ = event_held_;
  tick_pressed_ = event_pressed_;
  if (tape_) tape_->keys(tick_held_, tick_pressed_);
  event_pressed_ = {};
  bool any_pressed = event_any_pressed_;
  event_any_pressed_ = false;
  const int last_key = event_last_key_;
  event_last_key_ = 0;

  // 2. Key rebinds, all from the state before any row applies.
  if (settings_.rebinds) {
    // Snapshots so that one row's target does not feed another's source: with rows A to B and B to
    // C, holding A sets B but not C.
    const KeyArray held = tick_held_;
    const KeyArray pressed = tick_pressed_;
    for (std::size_t i = 0; i < rebind_count_; ++i) {
      const Rebind& r = rebinds_[i];
      if (!is_key(r.target) || !is_key(r.source)) continue;
      if (held[static_cast<std::size_t>(r.source)]) tick_held_[static_cast<std::size_t>(r.target)] = 1;
      if (pressed[static_cast<std::size_t>(r.source)]) tick_pressed_[static_cast<std::size_t>(r.target)] = 1;
    }
  }

  // 3. The stop request.
  if (tick_held_[kCtrl] && tick_held_[kAlt] && tick_held_[kDel]) return 1;

  // 4. KEY_ values.
  bool any_held = false;
  for (int c = 1; c < 128; ++c) {
    const auto k = static_cast<std::size_t>(c);
    // A key pressed and released between ticks still reads as 1 for this tick.
    key_values_[k] = (tick_held_[k] || tick_pressed_[k]) ? kFixedOne : 0;
    if (tick_held_[k]) any_held = true;
  }
  // The loop covers keys 1 to 127 only; these slots are set again by the mouse and joystick steps
  // below.
  key_values_[kStateMouseLeft] = key_values_[kStateMouseRight] = key_values_[kStateMouseMiddle] = 0;
  key_values_[kStateJoy4] = 0;

  // 5. Mouse.
  std::uint8_t clicked = 0;
  Fixed mouse_turn = 0, mouse_pitch = 0;
  std::uint8_t buttons = 0;
  if (devices_.mouse) {
    tick_mouse(clicked, mouse_turn, mouse_pitch);
    // tick_mouse has just set previous_buttons_ to this tick's buttons.
    buttons = previous_buttons_;
    if (clicked) any_pressed = true;
  }

  // 6. Joystick.
  Fixed joy_x = 0, joy_y = 0;
  if (devices_.joystick && joystick_) tick_joystick(joy_x, joy_y);

  // 7. KEY_ANY.
  key_values_[kStateAny] = (any_pressed || any_held) ? kFixedOne : 0;

  // 8. Rebinds that involve mouse buttons.
  if (settings_.rebinds) mouse_rebinds(buttons, clicked);

  // 9. Joystick binds.
  if (settings_.joy_binds && joy_bind_count_ > 0) tick_joy_binds(clicked);

  // 10. Modern movement.
  if (settings_.modern_input) modern_movement();

  // 11 to 13. Key forces, the player forces and KEY_SHIFT.
  key_forces_and_shift(joy_x, joy_y, mouse_turn, mouse_pitch);

  live_.pressed = tick_pressed_;
  live_.any_key = any_pressed;
  live_.mouse_buttons = clicked;
  live_.last_key = last_key;
  return 0;
}

void InputState::tick_mouse(std::uint8_t& clicked, Fixed& turn, Fixed& pitch) {
  int dx = 0, dy = 0;
  std::uint8_t buttons = 0;
  // While replaying, the tape supplies motion and buttons, and live motion is not taken.
  const bool replaying = tape_ && tape_->replaying();
  if (!replaying) {
    dx = motion_x_;
    dy = motion_y_;
    buttons = buttons_;
    motion_x_ = motion_y_ = 0;
  }
  if (tape_) tape_->mouse(dx, dy, buttons);
  if (buttons & kMouseLeftBit) key_values_[kStateMouseLeft] = kFixedOne;
  if (buttons & kMouseRightBit) key_values_[kStateMouseRight] = kFixedOne;
  if (buttons & kMouseMiddleBit) key_values_[kStateMouseMiddle] = kFixedOne;
  // A latched click counts only for a button that was up on the previous tick; for a button still
  // held from then, the latch is kept until a tick where it was up.
  for (const std::uint8_t bit : {kMouseLeftBit, kMouseRightBit, kMouseMiddleBit}) {
    if (previous_buttons_ & bit) continue;
    if (click_latch_ & bit) clicked |= bit;
    click_latch_ &= static_cast<std::uint8_t>(~bit);
  }
  previous_buttons_ = buttons;

  // One mouse count becomes 1024 units.
  const Fixed mickey_x = to_fixed32(std::int64_t{dx} * 1024);
  const Fixed mickey_y = to_fixed32(std::int64_t{dy} * 1024);
  set_var(var::MICKEY_X, mickey_x);
  set_var(var::MICKEY_Y, mickey_y);

  // MOUSE_MOVING: the motion of the last MOUSE_TIME of ticks against MOUSE_CALM.
  motion_ring_[static_cast<std::size_t>(motion_next_)] = {
      std::abs(std::int64_t{mickey_x}) + std::abs(std::int64_t{mickey_y}), var(var::TIME_CORR, kFixedOne)};
  // A 32-slot ring of motion and TIME_CORR; the sum runs back from the newest until time reaches
  // MOUSE_TIME, so with TIME_CORR 1024 each tick and a window of 4096 it covers the last 4 ticks.
  motion_next_ = (motion_next_ + 1) & 31;
  motion_filled_ = std::min(motion_filled_ + 1, 32);
  const std::int64_t window = var(var::MOUSE_TIME, 4096);
  std::int64_t motion = 0, time = 0;
  for (int i = 0; i < motion_filled_ && time < window; ++i) {
    const MotionSample& m = motion_ring_[static_cast<std::size_t>((motion_next_ - 1 - i) & 31)];
    motion += m.motion;
    time += m.time_corr;
  }
  set_var(var::MOUSE_MOVING, motion > var(var::MOUSE_CALM, 1024) ? kFixedOne : 0);

  // With MOUSE_MODE 2 or mouse look on, the mouse gives no turn or pitch here; otherwise 64 counts
  // across with sense S turn by -S, and pitch is held within plus or minus twice the sense.
  if (var(var::MOUSE_MODE, 0) != 2 * kFixedOne && !settings_.mouse_look) {
    const std::int64_t sense = var(var::MOUSE_SENSE, kFixedOne);
    turn = to_fixed32(-((sense * dx) >> 6));
    pitch = to_fixed32(std::clamp<std::int64_t>(-((sense * dy) >> 6), -2 * sense, 2 * sense));
  }
}

void InputState::tick_joystick(Fixed& x, Fixed& y) {
  std::int16_t axes[32] = {};
  std::uint32_t buttons = 0;
  const int count = joystick_->read(axes, 32, buttons);
  // With joystick strafing the configured axes are used; otherwise axes 0 and 1.
  const int ax = settings_.joy_strafe ? settings_.jsax : 0;
  const int ay = settings_.joy_strafe ? settings_.jsay : 1;
  const int vx = ax >= 0 && ax < count ? axes[ax] : 0;
  const int vy = ay >= 0 && ay < count ? axes[ay] : 0;
  const std::int64_t sense = var(var::JOY_SENSE, kFixedOne);
  // Full deflection of 128 gives -(128 * S >> 6), which is -2S, matching the limit on y.
  x = to_fixed32(-((joystick_deflection(vx) * sense) >> 6));
  y = to_fixed32(std::clamp<std::int64_t>(-((joystick_deflection(vy) * sense) >> 6), -2 * sense, 2 * sense));
  set_var(var::JOYSTICK_X, x);
  set_var(var::JOYSTICK_Y, y);
}

void InputState::mouse_rebinds(std::uint8_t buttons, std::uint8_t& clicked) {
  // Buttons and clicks are taken before any row applies, as with key rebinds.
  const std::uint8_t down_before = buttons;
  const std::uint8_t clicked_before = clicked;
  for (std::size_t i = 0; i < rebind_count_; ++i) {
    const Rebind& r = rebinds_[i];
    const bool source_mouse = is_mouse(r.source), target_mouse = is_mouse(r.target);
    if (!source_mouse && !target_mouse) continue;
    // Only rows with at least one mouse side, and the other side a key or mouse code; key-to-key
    // rows were handled in step 2.
    if ((!source_mouse && !is_key(r.source)) || (!target_mouse && !is_key(r.target))) continue;
    const bool down =
        source_mouse ? (down_before & mouse_bit(r.source)) != 0 : tick_held_[static_cast<std::size_t>(r.source)] != 0;
    const bool pressed = source_mouse ? (clicked_before & mouse_bit(r.source)) != 0
                                      : tick_pressed_[static_cast<std::size_t>(r.source)] != 0;
    const auto t = static_cast<std::size_t>(r.target);
    if (target_mouse) {
      if (down) key_values_[t] = kFixedOne;
      if (pressed) clicked |= mouse_bit(r.target);
    } else {
      if (down) {
        tick_held_[t] = 1;
        key_values_[t] = kFixedOne;
      }
      if (pressed) {
        tick_pressed_[t] = 1;
        key_values_[t] = kFixedOne;
      }
    }
  }
}

void InputState::tick_joy_binds(std::uint8_t& clicked) {
  std::int16_t axes[32] = {};
  std::uint32_t buttons = 0;
  // Without a joystick the count is -1, and every bind is made inactive.
  const int count = devices_.joystick && joystick_ ? joystick_->read(axes, 32, buttons) : -1;
  for (std::size_t i = 0; i < joy_bind_count_; ++i) {
    JoyBind& b = joy_binds_[i];
    if (count < 0) {
      b.active = false;
      continue;
    }
    if (b.source_index < 0 || b.source_index > 31) continue;
    const bool target_ok = b.target_kind == JoyTarget::key ? is_key(b.target) : (b.target >= 0 && b.target <= 2);
    if (!target_ok) continue;
    bool active = false;
    const int a = b.source_index < count ? axes[b.source_index] : 0;
    switch (b.source) {
      case JoySource::button:
        active = (buttons >> b.source_index) & 1u;
        break;
      case JoySource::axis_positive:
        // Turns on past 8192 and, once active, stays on until the axis falls to 4915 or below.
        active = a > 8192 || (b.active && a > 4915);
        break;
      case JoySource::axis_negative:
        active = a < -8192 || (b.active && a < -4915);
        break;
      default:
        continue;
    }
    // A press is reported only on the tick the bind becomes active.
    const bool first = active && !b.active;
    b.active = active;
    if (!active) continue;
    if (b.target_kind == JoyTarget::key) {
      const auto t = static_cast<std::size_t>(b.target);
      tick_held_[t] = 1;
      key_values_[t] = kFixedOne;
      if (first) tick_pressed_[t] = 1;
    } else {
      // Targets 0 to 2 are the mouse slots by offset from kStateMouseLeft.
      key_values_[static_cast<std::size_t>(kStateMouseLeft + b.target)] = kFixedOne;
      if (first) clicked |= mouse_bit(kStateMouseLeft + b.target);
    }
  }
}

void InputState::modern_movement() {
  // Each chosen key's value is copied onto its cursor or CAL/CAR counterpart; unless modern_events
  // is set, the chosen keys themselves are then cleared so they do nothing else, except those that
  // already are movement keys.
  const int keys[4] = {settings_.key_fwd, settings_.key_back, settings_.key_left, settings_.key_right};
  const int cursor[4] = {kCuu, kCud, kCal, kCar};
  for (int i = 0; i < 4; ++i)
    if (is_key(keys[i]) && key_values_[static_cast<std::size_t>(keys[i])] != 0)
      key_values_[static_cast<std::size_t>(cursor[i])] = key_values_[static_cast<std::size_t>(keys[i])];
  if (settings_.modern_events) return;
  for (const int k : keys) {
    if (!is_key(k) || k == kCal || k == kCar || k == kCuu || k == kCud) continue;
    const auto i = static_cast<std::size_t>(k);
    key_values_[i] = 0;
    tick_held_[i] = 0;
    tick_pressed_[i] = 0;
  }
}

void InputState::key_forces_and_shift(Fixed joy_x, Fixed joy_y, Fixed mouse_turn, Fixed mouse_pitch) {
  const Fixed limit = var(var::KEY_SENSE, kFixedOne);
  // This is the KEY_SHIFT written at the end of the previous tick.
  const bool shifted = var(var::KEY_SHIFT, 0) != 0;
  const std::int64_t shift_sense = var(var::SHIFT_SENSE, 2048);
  std::array<Fixed, 5> f{};
  for (std::size_t i = 0; i < 5; ++i) {
    const ForcePair& p = kForcePairs[i];
    Fixed& v = forces_[i];
    if (key_values_[static_cast<std::size_t>(p.first)] != 0) {
      // A key turns a force of the other sign straight to one step and otherwise adds a step up to
      // KEY_SENSE: with step 256 and limit 1024 the force runs 256, 512, 768, 1024, 1024; with
      // neither key held it returns to 0.
      v = v < 0 ? p.step : std::min<Fixed>(v + p.step, limit);
      v = std::min(v, limit);
    } else if (key_values_[static_cast<std::size_t>(p.second)] != 0) {
      v = v > 0 ? -p.step : std::max<Fixed>(v - p.step, -limit);
      v = std::max(v, -limit);
    } else {
      v = 0;
    }
    // The kept value ramps unscaled; the shift factor applies to what the tick hands on.
    f[i] = shifted ? to_fixed32((std::int64_t{v} * shift_sense + 512) >> 10) : v;
  }

  // With Alt held the ahead keys tilt and the turn keys strafe; in every choice keys win over
  // joystick and mouse, and between those two the larger in magnitude wins.
  if (tick_held_[kAlt]) {
    set_var(var::FORCE_TILT, f[ahead] ? f[ahead] : f[tilt] ? f[tilt] : larger(joy_y, mouse_pitch));
    set_var(var::FORCE_STRAFE, f[turn] ? f[turn] : f[sidestep] ? f[sidestep] : larger(joy_x, mouse_turn));
  } else {
    set_var(var::FORCE_AHEAD, f[ahead] ? f[ahead] : larger(joy_y, mouse_pitch));
    // With joystick strafing, joystick x goes to strafe instead of rotation.
    set_var(var::FORCE_ROT, f[turn] ? f[turn] : larger(settings_.joy_strafe ? 0 : joy_x, mouse_turn));
    set_var(var::FORCE_STRAFE, settings_.joy_strafe ? larger(joy_x, f[sidestep]) : f[sidestep]);
    set_var(var::FORCE_TILT, f[tilt]);
  }
  set_var(var::FORCE_UP, f[up]);

  // Shift held alone sets the latch, so a later tick with cursor keys but no shift keeps KEY_SHIFT
  // on until a tick with neither; a tick with both clears the latch, so releasing shift after that
  // drops KEY_SHIFT.
  const bool cursor = tick_held_[kCuu] || tick_held_[kCud] || tick_held_[kCul] || tick_held_[kCur];
  const bool shift = tick_held_[kLeftShift] || tick_held_[kRightShift];
  Fixed key_shift = 0;
  if (cursor && shift) {
    key_shift = kFixedOne;
    shift_latch_ = false;
  } else if (cursor) {
    key_shift = shift_latch_ ? kFixedOne : 0;
  } else if (shift) {
    key_shift = kFixedOne;
    shift_latch_ = true;
  } else {
    shift_latch_ = false;
  }
  set_var(var::KEY_SHIFT, key_shift);
}

}  // namespace orbek::platform
