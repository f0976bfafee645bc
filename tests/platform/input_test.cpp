// The input layer: key translation, key state and queue, rebinds and joystick binds, modern movement,
// mouse and joystick variables and the player forces, fed through the sink or by SDL events.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/platform.h"
#include "script/engine_vars.h"

namespace orbek::platform {
namespace {

namespace var = script::var;
using core::key_code;

// Platform keys (USB HID usages).
constexpr int kHidA = 4, kHidD = 7, kHidS = 22, kHidW = 26, kHidReturn = 40, kHidEscape = 41, kHidBackspace = 42,
              kHidF1 = 58, kHidF10 = 67, kHidDelete = 76, kHidHome = 74, kHidRight = 79, kHidLeft = 80, kHidUp = 82,
              kHidKp8 = 96, kHidLeftCtrl = 224, kHidLeftShift = 225, kHidLeftAlt = 226, kHidRightAlt = 230;

// Engine variables with their defaults, bound as the script binds them.
struct Vars {
  std::array<Fixed, script::kEngineVariableCount> values{};
  script::VariableSlots slots;
  Vars() {
    for (int i = 0; i < script::kEngineVariableCount; ++i) {
      values[static_cast<std::size_t>(i)] = script::kEngineVariables[static_cast<std::size_t>(i)].value;
      slots.bind(static_cast<var::Id>(i), &values[static_cast<std::size_t>(i)]);
    }
  }
  Fixed operator[](var::Id id) const { return values[static_cast<std::size_t>(id)]; }
  Fixed& operator[](var::Id id) { return values[static_cast<std::size_t>(id)]; }
};

class FakeJoystick : public JoystickDevice {
 public:
  std::vector<std::int16_t> axes = std::vector<std::int16_t>(6, 0);
  std::uint32_t buttons = 0;
  bool readable = true;
  int read(std::int16_t* out, int count, std::uint32_t& b) override {
    if (!readable) return -1;
    const int n = std::min<int>(count, static_cast<int>(axes.size()));
    for (int i = 0; i < n; ++i) out[i] = axes[static_cast<std::size_t>(i)];
    b = buttons;
    return n;
  }
};

class InputTest : public testing::Test {
 protected:
  void SetUp() override {
    input.bind_variables(&vars.slots);
    core::Options options;
    input.detect_devices(options, true, &joystick);
  }
  void configure(const InputSettings& s) { input.configure(s); }
  void tap(int hid) {
    input.input_key_down(hid, false);
    input.input_key_up(hid);
  }
  Fixed key(const char* name) const { return input.key_value(key_code(name)); }

  Vars vars;
  FakeJoystick joystick;
  InputState input;
};

TEST(KeyTranslation, TableOfKeys) {
  struct Case {
    int hid;
    const char* name;  // engine key name, or nullptr for a code without a name
    int code;
  };
  const Case cases[] = {
      {4, "A", 30},      {29, "Z", 44},    {30, "1", 2},     {39, "0", 11},      {40, "ENTER", 28},
      {41, "ESC", 1},    {42, "BKSP", 14}, {43, "TAB", 15},  {44, "SPACE", 57},  {45, "SZ", 12},
      {46, "APO", 13},   {54, "CAL", 51},  {55, "CAR", 52},  {56, "MINUS", 53},  {52, nullptr, 40},
      {58, "F1", 59},    {67, "F10", 68},  {68, "F11", 87},  {69, "F12", 88},    {73, "INS", 82},
      {76, "DEL", 83},   {82, "CUU", 72},  {81, "CUD", 80},  {80, "CUL", 75},    {79, "CUR", 77},
      {96, "CUU", 72},   {95, "HOME", 71}, {98, "INS", 82},  {99, "DEL", 83},    {224, "CTRL", 29},
      {228, "CTRL", 29}, {226, "ALT", 56}, {230, "ALT", 56}, {225, nullptr, 42}, {229, nullptr, 54},
      {88, nullptr, 0},  {84, nullptr, 0}, {83, nullptr, 0}, {70, nullptr, 0},   {72, nullptr, 0},
      {227, nullptr, 0}, {0, nullptr, 0},  {-1, nullptr, 0}, {600, nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(translate_key(c.hid), c.code) << c.hid;
    if (c.name) {
      EXPECT_EQ(key_code(c.name), c.code) << c.name;
    }
  }
  // The reverse prefers the main keys over the keypad and the left modifiers over the right.
  EXPECT_EQ(untranslate_key(72), 82);
  EXPECT_EQ(untranslate_key(29), 224);
  EXPECT_EQ(untranslate_key(87), 68);
  EXPECT_EQ(untranslate_key(0), 0);
  EXPECT_EQ(untranslate_key(84), 0);
  InputState input;
  EXPECT_EQ(input.engine_key(kHidW), 17);
  EXPECT_EQ(input.platform_key(17), kHidW);
}

TEST(JoySourceText, RoundTrip) {
  EXPECT_EQ(joy_source_text(JoySource::button, 3), "BTN3");
  EXPECT_EQ(joy_source_text(JoySource::axis_positive, 1), "AXIS1+");
  EXPECT_EQ(joy_source_text(JoySource::axis_negative, 31), "AXIS31-");
  EXPECT_EQ(joy_source_text(JoySource::none, 0), "-");
  JoySource s{};
  int i = -1;
  EXPECT_TRUE(parse_joy_source("btn12", s, i));
  EXPECT_EQ(s, JoySource::button);
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(parse_joy_source("aXIS0-", s, i));
  EXPECT_EQ(s, JoySource::axis_negative);
  EXPECT_EQ(i, 0);
  for (const char* bad : {"BTN", "BTN32", "AXIS3", "AXIS+", "AXIS1*", "KEY1", "-", "BTN1x"})
    EXPECT_FALSE(parse_joy_source(bad, s, i)) << bad;
}

TEST_F(InputTest, KeyStateHeldPressedAndRepeat) {
  input.input_key_down(kHidW, false);
  EXPECT_EQ(input.input_tick(), 0);
  EXPECT_EQ(key("W"), 1024);
  EXPECT_TRUE(input.live_input()->pressed[17]);
  EXPECT_TRUE(input.live_input()->any_key);
  EXPECT_EQ(input.live_input()->last_key, 17);
  EXPECT_EQ(input.key_value(kStateAny), 1024);

  // Still held: KEY_ stays, the press is gone; a repeat presses nothing.
  input.input_key_down(kHidW, true);
  input.input_tick();
  EXPECT_EQ(key("W"), 1024);
  EXPECT_FALSE(input.live_input()->pressed[17]);
  EXPECT_FALSE(input.live_input()->any_key);
  EXPECT_EQ(input.key_value(kStateAny), 1024);  // held

  input.input_key_up(kHidW);
  input.input_tick();
  EXPECT_EQ(key("W"), 0);
  EXPECT_EQ(input.key_value(kStateAny), 0);

  // A tap between two ticks is still seen by one tick.
  tap(kHidD);
  input.input_tick();
  EXPECT_EQ(key("D"), 1024);
  EXPECT_TRUE(input.live_input()->pressed[32]);
  input.input_tick();
  EXPECT_EQ(key("D"), 0);
}

TEST_F(InputTest, SwallowedKeyAndClearAll) {
  input.swallow_key(28);
  input.input_key_down(kHidReturn, false);
  input.input_tick();
  EXPECT_EQ(key("ENTER"), 0);
  input.input_key_up(kHidReturn);  // releases the swallow
  input.input_key_down(kHidReturn, false);
  input.input_tick();
  EXPECT_EQ(key("ENTER"), 1024);

  input.input_key_down(kHidA, false);
  input.input_clear_all();
  input.input_tick();
  EXPECT_EQ(key("A"), 0);
  EXPECT_EQ(key("ENTER"), 0);
  EXPECT_FALSE(input.tick_held(28));
}

TEST_F(InputTest, CtrlAltDelStopsTheTick) {
  input.input_key_down(kHidLeftCtrl, false);
  input.input_key_down(kHidRightAlt, false);
  EXPECT_EQ(input.input_tick(), 0);
  input.input_key_down(kHidDelete, false);
  vars[var::FORCE_AHEAD] = 77;
  EXPECT_EQ(input.input_tick(), 1);
  EXPECT_EQ(key("DEL"), 0);  // nothing more was done
  EXPECT_EQ(vars[var::FORCE_AHEAD], 77);
  // Keypad . is DEL too, and a rebind can produce one of the three.
  input.input_key_up(kHidDelete);
  EXPECT_EQ(input.input_tick(), 0);
  InputSettings s;
  s.rebinds = true;
  configure(s);
  const Rebind rows[] = {{83, key_code("X")}};
  input.set_rebinds(rows);
  input.input_key_down(27, false);  // X
  EXPECT_EQ(input.input_tick(), 1);
}

TEST_F(InputTest, Rebinds) {
  InputSettings s;
  s.rebinds = true;
  configure(s);
  const Rebind rows[] = {
      {key_code("CUU"), key_code("W")},  // W also presses Up
      {key_code("E"), key_code("E")},    // onto itself: nothing
      {key_code("Q"), key_code("CUU")},  // chains are not followed: from the state before any row
      {200, key_code("W")},              // bad rows are skipped
      {key_code("R"), 0},
  };
  input.set_rebinds(rows);
  input.input_key_down(kHidW, false);
  input.input_tick();
  EXPECT_EQ(key("W"), 1024);
  EXPECT_EQ(key("CUU"), 1024);
  EXPECT_TRUE(input.live_input()->pressed[72]);
  EXPECT_EQ(key("Q"), 0);
  EXPECT_EQ(key("R"), 0);
  input.input_tick();
  EXPECT_EQ(key("CUU"), 1024);  // held
  EXPECT_FALSE(input.live_input()->pressed[72]);
  input.input_key_up(kHidW);
  input.input_key_down(8, false);  // E
  input.input_tick();
  EXPECT_EQ(key("CUU"), 0);
  EXPECT_EQ(key("E"), 1024);

  // Off: no effect.
  s.rebinds = false;
  configure(s);
  input.input_key_down(kHidW, false);
  input.input_tick();
  EXPECT_EQ(key("CUU"), 0);
}

TEST_F(InputTest, MouseButtonRebinds) {
  InputSettings s;
  s.rebinds = true;
  configure(s);
  const Rebind rows[] = {
      {key_code("SPACE"), core::kMouseLeftCode},       // left button acts as SPACE
      {core::kMouseRightCode, key_code("CTRL")},       // CTRL acts as the right button
      {core::kMouseMiddleCode, core::kMouseLeftCode},  // left also middle
  };
  input.set_rebinds(rows);
  input.input_mouse_button(1);
  input.input_mouse_motion(0, 0, SDL_BUTTON_LMASK);
  input.input_key_down(kHidLeftCtrl, false);
  input.input_tick();
  EXPECT_EQ(key("SPACE"), 1024);
  EXPECT_TRUE(input.live_input()->pressed[57]);
  EXPECT_EQ(input.key_value(kStateMouseLeft), 1024);
  EXPECT_EQ(input.key_value(kStateMouseRight), 1024);
  EXPECT_EQ(input.key_value(kStateMouseMiddle), 1024);
  EXPECT_EQ(input.live_input()->mouse_buttons, kMouseLeftBit | kMouseRightBit | kMouseMiddleBit);

  input.input_tick();  // still down: held, no click
  EXPECT_EQ(key("SPACE"), 1024);
  EXPECT_FALSE(input.live_input()->pressed[57]);
  EXPECT_EQ(input.live_input()->mouse_buttons, 0);
}

TEST_F(InputTest, MouseButtonsMotionAndMickeys) {
  input.input_mouse_button(3);
  input.input_mouse_motion(3, -2, SDL_BUTTON_RMASK);
  input.input_mouse_motion(2, 0, SDL_BUTTON_RMASK);
  input.input_tick();
  EXPECT_EQ(vars[var::MICKEY_X], 5 * 1024);
  EXPECT_EQ(vars[var::MICKEY_Y], -2 * 1024);
  EXPECT_EQ(input.key_value(kStateMouseRight), 1024);
  EXPECT_EQ(input.key_value(kStateMouseLeft), 0);
  EXPECT_EQ(input.live_input()->mouse_buttons, kMouseRightBit);
  EXPECT_EQ(input.key_value(kStateAny), 1024);  // a click is a press
  EXPECT_EQ(vars[var::MOUSE_MOVING], 1024);
  // Mouse turn -(1024 x 5) / 64 = -80; pitch 32 turns the player into forces.
  EXPECT_EQ(vars[var::FORCE_ROT], -80);
  EXPECT_EQ(vars[var::FORCE_AHEAD], 32);

  input.input_mouse_motion(0, 0, 0);
  input.input_tick();
  EXPECT_EQ(vars[var::MICKEY_X], 0);
  EXPECT_EQ(input.key_value(kStateMouseRight), 0);
  EXPECT_EQ(vars[var::FORCE_ROT], 0);

  // Mouse turn rounds toward minus infinity before the sign flips; pitch is limited to 2 x MOUSE_SENSE.
  input.input_mouse_motion(-1, 1000, 0);
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_ROT], 16);
  EXPECT_EQ(vars[var::FORCE_AHEAD], -2048);

  // MOUSE_MODE 2 and mouse look leave the forces to the keys.
  vars[var::MOUSE_MODE] = 2048;
  input.input_mouse_motion(10, 10, 0);
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_ROT], 0);
  EXPECT_EQ(vars[var::MICKEY_X], 10 * 1024);
}

TEST_F(InputTest, MouseMovingWindow) {
  vars[var::MOUSE_TIME] = 2048;  // two ticks of TIME_CORR 1.0
  vars[var::MOUSE_CALM] = 1024;
  input.input_mouse_motion(2, 0, 0);
  input.input_tick();
  EXPECT_EQ(vars[var::MOUSE_MOVING], 1024);
  input.input_tick();
  EXPECT_EQ(vars[var::MOUSE_MOVING], 1024);  // still within the window
  input.input_tick();
  EXPECT_EQ(vars[var::MOUSE_MOVING], 0);
}

TEST_F(InputTest, NoMouseLeavesItsVariables) {
  core::Options options;
  options.ignore_mouse = true;
  EXPECT_FALSE(input.detect_devices(options, true, nullptr).mouse);
  EXPECT_FALSE(input.detect_devices(core::Options{}, false, nullptr).mouse);
  input.input_mouse_button(1);
  input.input_mouse_motion(5, 5, SDL_BUTTON_LMASK);
  input.input_tick();
  EXPECT_EQ(vars[var::MICKEY_X], 0);
  EXPECT_EQ(input.key_value(kStateMouseLeft), 0);
  EXPECT_EQ(vars[var::FORCE_ROT], 0);
}

TEST_F(InputTest, MovementKeysWithAndWithoutEvents) {
  for (const bool events : {true, false}) {
    InputState in;
    in.bind_variables(&vars.slots);
    InputSettings s;
    s.modern_input = true;
    s.modern_events = events;
    in.configure(s);
    in.input_key_down(kHidW, false);
    in.input_key_down(kHidD, false);
    in.input_tick();
    const auto value = [&](const char* n) { return in.key_value(key_code(n)); };
    EXPECT_EQ(value("CUU"), 1024) << events;
    EXPECT_EQ(value("CAR"), 1024) << events;
    EXPECT_EQ(value("CUD"), 0);
    EXPECT_EQ(value("W"), events ? 1024 : 0);
    EXPECT_EQ(value("D"), events ? 1024 : 0);
    EXPECT_EQ(in.live_input()->pressed[17] != 0, events);  // IF_W only with the events on
    EXPECT_FALSE(in.live_input()->pressed[72]);            // the cursor key is not pressed by W
    EXPECT_EQ(vars[var::FORCE_AHEAD], 256);
    EXPECT_EQ(vars[var::FORCE_STRAFE], -256);
  }
  // Off: W is only W.
  input.input_key_down(kHidW, false);
  input.input_tick();
  EXPECT_EQ(key("CUU"), 0);
  EXPECT_EQ(vars[var::FORCE_AHEAD], 0);
}

TEST_F(InputTest, MovementKeysOnTheCursorKeysStay) {
  InputSettings s;
  s.modern_input = true;
  s.modern_events = false;
  s.key_fwd = key_code("CUU");
  s.key_back = 0;  // NONE
  configure(s);
  input.input_key_down(kHidUp, false);
  input.input_tick();
  EXPECT_EQ(key("CUU"), 1024);
  EXPECT_TRUE(input.live_input()->pressed[72]);
}

TEST_F(InputTest, KeyForcesRampReverseAndShift) {
  vars[var::KEY_SENSE] = 600;
  input.input_key_down(kHidUp, false);
  const Fixed ramp[] = {256, 512, 600, 600};
  for (const Fixed f : ramp) {
    input.input_tick();
    EXPECT_EQ(vars[var::FORCE_AHEAD], f);
  }
  // Reversing starts again from one step.
  input.input_key_up(kHidUp);
  input.input_key_down(81, false);  // Down
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_AHEAD], -256);
  input.input_key_up(81);
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_AHEAD], 0);

  // Turn and tilt steps; ALT turns ahead into tilt and turn into strafe.
  input.input_key_down(kHidLeft, false);
  input.input_key_down(75, false);  // Page Up: tilt second key
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_ROT], 204);
  EXPECT_EQ(vars[var::FORCE_TILT], -204);
  input.input_key_down(kHidLeftAlt, false);
  vars[var::FORCE_ROT] = 5;
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_STRAFE], 408);
  EXPECT_EQ(vars[var::FORCE_TILT], -408);
  EXPECT_EQ(vars[var::FORCE_ROT], 5);  // left as it was
  input.input_key_up(kHidLeftAlt);
  input.input_key_up(kHidLeft);
  input.input_key_up(75);

  // Shift scales by SHIFT_SENSE, rounded half up: 256 x 2.5 = 640; 204 x 0.5 = 102; 51 x ... .
  vars[var::KEY_SENSE] = 1024;
  vars[var::KEY_SHIFT] = 1024;
  vars[var::SHIFT_SENSE] = 2560;
  input.input_key_down(kHidHome, false);
  input.input_key_down(kHidLeftShift, false);
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_UP], 640);
  vars[var::SHIFT_SENSE] = 1023;  // 512 x 1023 / 1024 = 511.5 -> 512
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_UP], 512);
}

TEST_F(InputTest, KeyShiftLatch) {
  // Shift held alone sets the latch; Up pressed in the tick Shift goes up keeps KEY_SHIFT on.
  input.input_key_down(kHidLeftShift, false);
  input.input_tick();
  EXPECT_EQ(vars[var::KEY_SHIFT], 1024);
  input.input_key_up(kHidLeftShift);
  input.input_key_down(kHidUp, false);
  input.input_tick();
  EXPECT_EQ(vars[var::KEY_SHIFT], 1024);
  input.input_tick();
  EXPECT_EQ(vars[var::KEY_SHIFT], 1024);
  // Shift pressed and released while Up is held clears it.
  input.input_key_down(kHidLeftShift, false);
  input.input_tick();
  EXPECT_EQ(vars[var::KEY_SHIFT], 1024);
  input.input_key_up(kHidLeftShift);
  input.input_tick();
  EXPECT_EQ(vars[var::KEY_SHIFT], 0);
  // Neither: 0.
  input.input_key_up(kHidUp);
  input.input_tick();
  EXPECT_EQ(vars[var::KEY_SHIFT], 0);
}

TEST_F(InputTest, JoystickAxesAndStrafe) {
  struct Case {
    std::int16_t v;
    Fixed x;  // -(g x 1024) / 64
  };
  const Case cases[] = {{0, 0}, {2599, 0}, {-2599, 0}, {2600, 0}, {32767, -2048}, {-32768, 2048}, {17684, -1024}};
  for (const Case& c : cases) {
    joystick.axes[0] = c.v;
    input.input_tick();
    EXPECT_EQ(vars[var::JOYSTICK_X], c.x) << c.v;
    EXPECT_EQ(vars[var::FORCE_ROT], c.x) << c.v;
  }
  joystick.axes = {0, -32768, 0, 0, 0, 0};
  input.input_tick();
  EXPECT_EQ(vars[var::JOYSTICK_Y], 2048);
  EXPECT_EQ(vars[var::FORCE_AHEAD], 2048);

  // Strafe reads its own axes; x goes to strafe, not rotation.
  InputSettings s;
  s.joy_strafe = true;
  s.jsax = 2;
  s.jsay = 3;
  configure(s);
  joystick.axes = {32767, 32767, 32767, 0, 0, 0};
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_STRAFE], -2048);
  EXPECT_EQ(vars[var::FORCE_ROT], 0);
  EXPECT_EQ(vars[var::FORCE_AHEAD], 0);

  // -NJ: nothing.
  core::Options options;
  options.ignore_joystick = true;
  input.detect_devices(options, true, &joystick);
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_STRAFE], 0);
  std::int16_t axes[4];
  EXPECT_EQ(input.read_gamepad_axes(axes, 4), 0);
}

TEST_F(InputTest, JoystickAgainstMouseTakesTheLargerFirstOnATie) {
  joystick.axes[0] = 17684;             // joystick x -1024
  input.input_mouse_motion(-64, 0, 0);  // mouse turn +1024
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_ROT], -1024);
  joystick.axes[0] = 0;
  input.input_mouse_motion(-64, 0, 0);
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_ROT], 1024);
  // A turn key wins over both.
  joystick.axes[0] = 32767;
  input.input_key_down(kHidRight, false);
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_ROT], -204);
}

TEST_F(InputTest, JoystickBindsWithHysteresis) {
  const JoyBind rows[] = {
      {JoySource::axis_positive, 1, JoyTarget::key, key_code("SPACE")},
      {JoySource::button, 2, JoyTarget::mouse_button, 1},
      {JoySource::axis_negative, 0, JoyTarget::key, 200},  // bad target: skipped
  };
  input.set_joy_binds(rows);
  joystick.axes[1] = 8192;
  input.input_tick();
  EXPECT_EQ(key("SPACE"), 0);
  joystick.axes[1] = 8193;
  input.input_tick();
  EXPECT_EQ(key("SPACE"), 1024);
  EXPECT_TRUE(input.live_input()->pressed[57]);
  joystick.axes[1] = 4916;
  input.input_tick();
  EXPECT_EQ(key("SPACE"), 1024);
  EXPECT_FALSE(input.live_input()->pressed[57]);
  joystick.axes[1] = 4915;
  input.input_tick();
  EXPECT_EQ(key("SPACE"), 0);
  joystick.axes[1] = 6000;  // below the threshold again: not active
  input.input_tick();
  EXPECT_EQ(key("SPACE"), 0);

  joystick.buttons = 1u << 2;
  input.input_tick();
  EXPECT_EQ(input.key_value(kStateMouseRight), 1024);
  EXPECT_EQ(input.live_input()->mouse_buttons, kMouseRightBit);
  input.input_tick();
  EXPECT_EQ(input.key_value(kStateMouseRight), 1024);
  EXPECT_EQ(input.live_input()->mouse_buttons, 0);

  // Unreadable: states cleared, so the next reading presses again.
  joystick.readable = false;
  input.input_tick();
  EXPECT_EQ(input.key_value(kStateMouseRight), 0);
  joystick.readable = true;
  input.input_tick();
  EXPECT_EQ(input.live_input()->mouse_buttons, kMouseRightBit);
  EXPECT_EQ(input.joy_binds()[1].active, true);

  // -NJBIND.
  InputSettings s;
  s.joy_binds = false;
  configure(s);
  input.input_tick();
  EXPECT_EQ(input.key_value(kStateMouseRight), 0);
}

TEST_F(InputTest, KeyQueueInQueueMode) {
  EXPECT_EQ(input.queue_peek(), 1u);  // key-state mode
  input.set_keyboard_mode(KeyboardMode::queue);
  EXPECT_TRUE(input.queue_mode());
  EXPECT_EQ(input.queue_peek(), 0u);
  input.input_key_down(kHidHome, false);
  input.input_key_down(kHidF1, false);
  input.input_key_down(kHidF10, false);
  input.input_key_down(kHidReturn, false);
  input.input_key_down(kHidKp8, false);  // the keypad types through text input
  input.input_text("a\xC3\xA9\xE2\x82\xAC\x7F\x01z");
  EXPECT_EQ(input.queue_peek(), 71u << 8);
  const int expected[] = {0, 71, 0, 59, 0, 68, 13, 'a', 233, 'z', 0};
  for (const int e : expected) EXPECT_EQ(input.queue_read(), e);
  // No key state in queue mode.
  input.input_tick();
  EXPECT_EQ(key("HOME"), 0);
  EXPECT_FALSE(input.live_input()->any_key);

  // Broken sequences are dropped at the breaking byte, stray bytes skipped.
  input.input_text(
      "\xC3"
      "b\x80"
      "c\xF0\x9F\x98");
  EXPECT_EQ(input.queue_read(), 'b');
  EXPECT_EQ(input.queue_read(), 'c');
  EXPECT_EQ(input.queue_read(), 0);

  // Sixteen entries without a read lap the ring.
  for (int i = 0; i < 16; ++i) input.input_text("x");
  EXPECT_EQ(input.queue_read(), 0);
  input.input_text("xy");
  input.set_keyboard_mode(KeyboardMode::queue);  // empties the queue
  EXPECT_EQ(input.queue_read(), 0);
}

TEST_F(InputTest, KeyStateModeQueuesOnlyTheControlKeys) {
  input.input_key_down(kHidEscape, false);
  input.input_key_down(kHidBackspace, false);
  input.input_key_down(kHidHome, false);
  input.input_text("q");
  EXPECT_EQ(input.queue_read(), 27);
  EXPECT_EQ(input.queue_read(), 8);
  EXPECT_EQ(input.queue_read(), 0);
  input.input_tick();
  EXPECT_EQ(key("HOME"), 1024);
}

TEST_F(InputTest, LookOwnsAngleAndTilt) {
  EXPECT_FALSE(input.look_owns_variable(var::PLAYER_ANGLE));
  core::Options options;
  options.mouse_look = true;
  input.configure(input_settings(options));
  EXPECT_TRUE(input.look_owns_variable(var::PLAYER_ANGLE));
  EXPECT_TRUE(input.look_owns_variable(var::PLAYER_TILT));
  EXPECT_FALSE(input.look_owns_variable(var::PLAYER_X));
  // With mouse look the mouse does not turn through the forces.
  input.input_mouse_motion(10, 0, 0);
  input.input_tick();
  EXPECT_EQ(vars[var::FORCE_ROT], 0);
  EXPECT_EQ(vars[var::MICKEY_X], 10240);
}

// Demo replay overwrites the keys and the mouse; the live motion stays for later.
struct ReplayTape : InputTape {
  bool replaying() const override { return true; }
  void keys(std::array<std::uint8_t, 128>& held, std::array<std::uint8_t, 128>& pressed) override {
    held = {};
    pressed = {};
    held[30] = pressed[30] = 1;
  }
  void mouse(int& dx, int& dy, std::uint8_t& buttons) override {
    dx = 7;
    dy = 0;
    buttons = kMouseLeftBit;
  }
};

TEST_F(InputTest, ReplayTapeRestoresTheTick) {
  ReplayTape tape;
  input.set_tape(&tape);
  input.input_key_down(kHidW, false);
  input.input_mouse_motion(100, 0, 0);
  input.input_tick();
  EXPECT_EQ(key("W"), 0);
  EXPECT_EQ(key("A"), 1024);
  EXPECT_EQ(vars[var::MICKEY_X], 7 * 1024);
  EXPECT_EQ(input.key_value(kStateMouseLeft), 1024);
}

// Events pushed into SDL's queue and delivered by the video device's poll reach the key state.
TEST(InputThroughSdl, PushedKeyEvents) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  VideoSettings settings;
  settings.fullscreen = false;
  auto video = make_sdl_video(settings);
  ASSERT_TRUE(video->video_init());
  InputState input;
  video->set_input(&input);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_LCTRL;
  SDL_PushEvent(&e);
  e.key.keysym.scancode = SDL_SCANCODE_LALT;
  SDL_PushEvent(&e);
  e.key.keysym.scancode = SDL_SCANCODE_KP_PERIOD;
  SDL_PushEvent(&e);
  video->pump_events();
  EXPECT_EQ(input.input_tick(), 1);
  e.type = SDL_KEYUP;
  SDL_PushEvent(&e);
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_W;
  SDL_PushEvent(&e);
  video->pump_events();
  EXPECT_EQ(input.input_tick(), 0);
  EXPECT_EQ(input.key_value(17), 1024);
  EXPECT_EQ(input.key_value(29), 1024);
  video->video_shutdown();
}

TEST(InputThroughSdl, JoystickOpeningWithoutDevices) {
  setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
  // The dummy setup has no joystick: nothing opens, and the layer runs without it.
  auto joystick = open_joystick();
  InputState input;
  core::Options options;
  const core::InputDevices d = input.detect_devices(options, false, joystick.get());
  EXPECT_EQ(d.joystick, joystick != nullptr);
  EXPECT_EQ(input.input_tick(), 0);
}

TEST(PlatformInputPort, PassesTheCoreThrough) {
  setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
  PlatformInput port;
  core::InputPort& core_port = port;
  Vars vars;
  port.state().bind_variables(&vars.slots);
  core::Options options;
  options.modern_input = true;
  options.modern_events = false;
  options.ignore_mouse = true;
  port.set_video_up(true);
  EXPECT_FALSE(core_port.detect_devices(options).mouse);
  options.ignore_mouse = false;
  EXPECT_TRUE(core_port.detect_devices(options).mouse);
  EXPECT_TRUE(port.state().settings().modern_input);

  port.state().input_key_down(kHidW, false);
  EXPECT_EQ(core_port.input_tick(), 0);
  EXPECT_EQ(vars[var::FORCE_AHEAD], 256);
  EXPECT_FALSE(core_port.live_input()->pressed[17]);
  core_port.clear_all();
  core_port.input_tick();
  EXPECT_EQ(vars[var::FORCE_AHEAD], 0);

  port.state().set_keyboard_mode(KeyboardMode::queue);
  core_port.set_game_keyboard();
  EXPECT_FALSE(port.state().queue_mode());
}

// The settings file and the launcher fill the bind tables of the options; the port hands them to the
// input state as data.
TEST(PlatformInputPort, TakesTheBindTablesOfTheOptions) {
  setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
  PlatformInput port;
  Vars vars;
  port.state().bind_variables(&vars.slots);
  core::Options options;
  options.rebinds = true;
  options.rebind_rows = {{key_code("CUU"), key_code("W")}, {key_code("SPACE"), core::kMouseRightCode}};
  options.joy_bind_rows = {{1, 3, 0, key_code("ENTER")}};
  (void)port.detect_devices(options);
  ASSERT_EQ(port.state().rebinds().size(), 2u);
  ASSERT_EQ(port.state().joy_binds().size(), 1u);
  EXPECT_EQ(port.state().joy_binds()[0].source, JoySource::button);
  EXPECT_EQ(port.state().joy_binds()[0].source_index, 3);
  EXPECT_EQ(port.state().joy_binds()[0].target, key_code("ENTER"));
  port.state().input_key_down(kHidW, false);
  (void)port.input_tick();
  EXPECT_EQ(port.state().key_value(key_code("CUU")), 1024);
  EXPECT_TRUE(port.live_input()->pressed[72]);
}

}  // namespace
}  // namespace orbek::platform
