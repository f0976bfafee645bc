/*
 * Connects the action interpreter and scheduler to the program's input, audio, flic, saves,
 * palette and world layers, and passes each instruction's pending request on to the frame loop.
 * InputTriggers turns queued keystrokes into the codes that text input reads. ActionHostPort
 * forwards each host call to whichever port or world is set, and does nothing while that one is
 * null. ActionRunner::start builds the interpreter and then the scheduler over it; until then,
 * every run and dispatch call returns at once. Each of those calls ends by handing over the
 * request the instructions left, then clearing it.
 */
#include "app/action_runner.h"

#include "actions/world_builtins.h"

#include <algorithm>
#include <cstring>

#include "render/map_mode.h"
#include "script/world_defs.h"
#include "render/touch.h"
#include "app/flic_port.h"
#include "app/saves_port.h"

namespace orbek::app {

namespace {

// Keys that text input reads by code; the queue holds their characters.
constexpr int kEnterCode = 28;
constexpr int kEscapeCode = 1;
constexpr int kBackspaceCode = 14;

}  // namespace

// Returns 0 unless the keyboard is in queue mode and a key is waiting. Enter, Escape and Backspace
// come back as their key codes shifted into the high byte (Enter: 28 << 8 = 7168); any other
// character comes back as itself.
int InputTriggers::typed_key() {
  platform::InputState& in = input_.state();
  if (in.keyboard_mode() != platform::KeyboardMode::queue) return 0;
  const std::uint32_t entry = in.queue_peek();
  if (entry == 0) return 0;
  // An entry of 256 or more takes two reads. The first is dropped, and the low byte of the second
  // becomes the high byte of the result.
  if (entry >= 256) {
    (void)in.queue_read();  // an extended key reads as 0, then its code
    return (in.queue_read() & 0xFF) << 8;
  }
  (void)in.queue_read();
  switch (entry) {
    case 13:
      return kEnterCode << 8;
    case 27:
      return kEscapeCode << 8;
    case 8:
      return kBackspaceCode << 8;
    default:
      return static_cast<int>(entry);
  }
}

void ActionHostPort::text_input_mode(bool on) {
  input_.state().set_keyboard_mode(on ? platform::KeyboardMode::queue : platform::KeyboardMode::key_state);
}

void ActionHostPort::to_map(Fixed& x, Fixed& y) {
  if (variables) render::to_map(*variables, x, y);
}


void ActionHostPort::carry_out_now(const actions::PendingRequest& request) {
  if (saves_) saves_->carry_out_now(request);
}

void ActionHostPort::play_flic(script::Flic* flic) {
  if (flic_) app::play_flic(*flic_, flic, errors_);
}

void ActionHostPort::play_flic_file(std::string_view file) {
  if (flic_) app::play_flic_file(*flic_, file, errors_);
}

void ActionHostPort::stop_flic() {
  if (flic_) flic_->stop();
}

bool ActionHostPort::view_hit(int x, int y, Fixed range, script::MapObject*& object, Fixed& distance) {
  if (!view) return false;
  const render::TouchResult hit = render::touch_at(*view, x, y, range);
  if (!hit.object && !hit.texture) return false;
  // The hit's depth is scaled to fixed point and then compared with range, so a touch beyond the
  // reach reports no hit and leaves object and distance as they were.
  const double depth = hit.depth * kFixedOne;
  if (depth > range) return false;
  object = hit.object;
  distance = static_cast<Fixed>(depth);
  return true;
}

void ActionHostPort::shift_region(script::Region* region, Fixed dx, Fixed dy) {
  actions::shift_region(world, region, dx, dy);
}

void ActionHostPort::target_behaviour(script::TargetWord word, script::MapObject& object) {
  actions::target_behaviour(world, word, object);
}

void ActionHostPort::place_object(script::MapObject& object) { actions::place_again(world, object); }

// SET of FLOOR_TEX, CEIL_TEX or an object's TEXTURE: the setters start the new texture's animation and
// image, which the pointer alone would leave on the old one.
void ActionHostPort::set_texture(int setter, script::Object& object, script::Texture* texture) {
  // Setter 1 sets a region's floor texture, 2 its ceiling texture, and 3 a wall's or thing's
  // texture. Any other pairing of setter and kind changes nothing.
  if (!world) return;
  script::ObjectModel& model = world->script;
  if (object.kind == script::Kind::region) {
    auto& region = static_cast<script::Region&>(object);
    if (setter == 1) script::set_floor_texture(model, region, texture);
    if (setter == 2) script::set_ceiling_texture(model, region, texture);
  } else if (setter == 3 && (object.kind == script::Kind::wall || object.kind == script::Kind::thing)) {
    script::set_object_texture(model, static_cast<script::MapObject&>(object), texture);
  }
}

ActionRunner::ActionRunner(core::CoreState& core, platform::PlatformInput& input, AudioDevicePort& audio)
    : core_(core), triggers_(input), host_(input, audio, core.errors) {}

void ActionRunner::start(script::ObjectModel& script, actions::ActionPrograms& programs) {
  // The old scheduler and interpreter go first. stop resets the scheduler before the interpreter,
  // since the scheduler is built over the interpreter.
  stop();
  math_.mode = core::angle_math(core_.options);
  interpreter_ = std::make_unique<actions::Interpreter>(actions::action_world(script), programs, core_.errors, math_,
                                                        host_, actions::interpreter_options(core_.options));
  // Built after the interpreter, which it is handed by reference, so the interpreter must outlive
  // it.
  scheduler_ = std::make_unique<actions::Scheduler>(*interpreter_, triggers_);
  // The game's folder is the current one: the engine enters it at start-up.
  interpreter_->files().rules.save_dir = script.settings.save_dir;
  interpreter_->files().rules.chosen_dir = std::string(core_.options.save_dir.view());
  // Lets to_map reach the running script's variables; before this it does nothing.
  host_.variables = &script.variables;
}

void ActionRunner::start_action(script::Action* action, script::MapObject* my) {
  // A null action is ignored. With no object, MY and the region passed are both null.
  if (scheduler_ && action) scheduler_->start_action(action, my, my ? my->region1 : nullptr);
}

void ActionRunner::stop() {
  scheduler_.reset();
  interpreter_.reset();
}

void ActionRunner::run_if_start() {
  if (!scheduler_) return;
  scheduler_->run_start();
  hand_over_request();
}

void ActionRunner::run_scheduler() {
  if (!scheduler_) return;
  // The mode follows the options from tick to tick, as the clock does.
  math_.mode = core::angle_math(core_.options);
  scheduler_->tick();
  hand_over_request();
}

void ActionRunner::dispatch_event(script::MapObject* object, script::Region* region, script::Action* action) {
  if (!scheduler_) return;
  scheduler_->dispatch_event(object, region, action);
  hand_over_request();
}

void ActionRunner::run_if_load() {
  if (!scheduler_) return;
  scheduler_->run_load();
  hand_over_request();
}

void ActionRunner::end_text_input() {
  if (!interpreter_) return;
  interpreter_->set_text_input_active(false);
  host_.text_input_mode(false);
}

// An exit replaces whatever request is pending, and keeps the exit text only when the instruction
// gave one. Any other kind fills the frame loop's request only while it is empty; otherwise it is
// dropped, because the pending request is cleared either way.
void ActionRunner::hand_over_request() {
  actions::PendingRequest& r = interpreter_->request();
  if (r.flags == 0) return;
  core::Request& out = core_.request;
  if (r.flags & actions::kRequestExit) {
    out = core::Request{};
    out.kind = core::RequestKind::exit;
    if (r.has_exit_text) exit_text_ = r.exit_text;
  } else if (core_.request.kind == core::RequestKind::none) {
    struct Kind {
      std::uint32_t flag;
      core::RequestKind kind;
    };
    static constexpr Kind kKinds[] = {
        {actions::kRequestLoad, core::RequestKind::load_game},     {actions::kRequestLevel, core::RequestKind::load_level},
        {actions::kRequestMap, core::RequestKind::load_map},       {actions::kRequestScan, core::RequestKind::reload_world},
        {actions::kRequestSaveDemo, core::RequestKind::save_demo}, {actions::kRequestPlayDemo, core::RequestKind::play_demo},
    };
    // Every flag is checked in table order, so the last one set wins: kRequestLoad together with
    // kRequestLevel gives load_level.
    for (const Kind& k : kKinds)
      if (r.flags & k.flag) out.kind = k.kind;
    // Names longer than the buffer are cut to its size minus one, so the terminator always fits.
    const std::size_t n = std::min(r.name.size(), sizeof out.name - 1);
    std::memcpy(out.name, r.name.data(), n);
    out.name[n] = '\0';
    const std::size_t m = std::min(r.second.size(), sizeof out.second - 1);
    std::memcpy(out.second, r.second.data(), m);
    out.second[m] = '\0';
    // The fixed-point number becomes a whole one by integer division, which truncates toward zero.
    out.number = r.number / kFixedOne;
  }
  // Cleared so the next hand-over does not send the same request twice.
  r = actions::PendingRequest{};
}

}  // namespace orbek::app
