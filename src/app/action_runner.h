// The program's running actions: the interpreter and the scheduler over the script's compiled programs,
// and their wiring to the input layer and to the frame loop's request.
#pragma once

#include <array>
#include <memory>

#include "actions/actions.h"
#include "core/core.h"
#include "platform/input_port.h"
#include "script/script.h"

namespace orbek::app {

// The input layer as the scheduler reads it: the tick's marks and the typed keys of text input.
class InputTriggers final : public actions::TriggerInput {
 public:
  explicit InputTriggers(platform::PlatformInput& input) : input_(input) {}
  core::LatchedInput* tick_input() override { return input_.state().live_input(); }
  int typed_key() override;

 private:
  platform::PlatformInput& input_;
};

class ActionHostPort final : public actions::ActionHost {
 public:
  explicit ActionHostPort(platform::PlatformInput& input) : input_(input) {}
  void text_input_mode(bool on) override;

 private:
  platform::PlatformInput& input_;
};

class ActionRunner {
 public:
  ActionRunner(core::CoreState& core, platform::PlatformInput& input);
  // Makes the interpreter and the scheduler over the model and its compiled programs (which the
  // engine owns and keeps while they run).
  void start(script::ObjectModel& model, actions::ActionPrograms& programs);
  void stop();

  void seed_random(std::uint32_t seed) { actions::set_random_seed(math_, seed); }
  void run_if_start();
  void run_scheduler();
  void run_if_load();
  // An object's or a region's event (IF_NEAR, IF_ENTER, EACH_CYCLE ...), run at once.
  void dispatch_event(script::MapObject* object, script::Region* region, script::Action* action);
  int random_draw() { return actions::random_draw(math_); }
  bool text_input_active() const { return interpreter_ && interpreter_->text_input_active(); }
  void end_text_input();
  // The EXIT text, printed at shut-down after the objects are released.
  const char* exit_text() const { return exit_text_.empty() ? nullptr : exit_text_.c_str(); }

 private:
  // The request an instruction left becomes the frame loop's.
  void hand_over_request();

  core::CoreState& core_;
  InputTriggers triggers_;
  ActionHostPort host_;
  actions::MathState math_;
  std::unique_ptr<actions::Interpreter> interpreter_;
  std::unique_ptr<actions::Scheduler> scheduler_;
  std::string exit_text_;
};

}  // namespace orbek::app
