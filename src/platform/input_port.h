// The engine core's input port over the platform's input state: the app creates one, binds the engine
// variables once they exist, hands it to the video device as its input sink and to the core as its
// input port.
#pragma once

#include <memory>

#include "core/services.h"
#include "platform/input.h"

namespace orbek::platform {

class PlatformInput final : public core::InputPort {
 public:
  InputState& state() { return state_; }
  // Whether the video device came up (the mouse needs it); set before detect_devices.
  void set_video_up(bool up) { video_up_ = up; }

  void clear_all() override { state_.input_clear_all(); }
  // Takes the input switches from the options, opens the first joystick and notes the devices.
  core::InputDevices detect_devices(const core::Options& options) override {
    state_.configure(input_settings(options));
    take_bind_tables(state_, options);
    if (!joystick_) joystick_ = open_joystick();
    return state_.detect_devices(options, video_up_, joystick_.get());
  }
  int input_tick() override { return state_.input_tick(); }
  core::LatchedInput* live_input() override { return state_.live_input(); }
  int read_gamepad_axes(std::int16_t* axes, int count) override { return state_.read_gamepad_axes(axes, count); }
  void set_game_keyboard() override { state_.set_keyboard_mode(KeyboardMode::key_state); }

 private:
  std::unique_ptr<JoystickDevice> joystick_;  // declared first: closed after the state is gone
  InputState state_;
  bool video_up_ = false;
};

}  // namespace orbek::platform
