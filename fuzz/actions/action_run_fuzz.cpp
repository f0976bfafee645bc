// Any text as an ACTION body: read, compiled and run against a small world (a region, two things,
// MY set to one of them) for a few ticks, as an EACH_TICK slot, a queued start and an event. Runs are
// bounded by the runaway budget, so a looping body ends too.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "actions/actions.h"
#include "script/script.h"
#include "script/world_defs.h"

using namespace orbek;

namespace {

class TypingInput : public actions::TriggerInput {
 public:
  core::LatchedInput* tick_input() override { return &marks; }
  int typed_key() override { return ++calls % 3 == 0 ? (28 << 8) : 'a'; }  // Enter now and then
  core::LatchedInput marks;
  int calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4000) return 0;
  core::ErrorLog log;
  script::ObjectModel state(log);
  script::ReadSetup setup;
  script::ScriptReader reader(state, setup);
  static_cast<void>(script::create_predefined_synonyms(state));
  static_cast<void>(script::create_engine_variables(state, setup.options));
  const std::string body(reinterpret_cast<const char*>(data), size);
  static_cast<void>(script::parse_text(reader,
                     "SKILL a { VAL 1; } SKILL b { MIN 0; MAX 10; } STRING s \"text   \";"
                     "ACTION helper { ADD a, 1; }",
                     "fuzz.wdl"));
  log.reset();
  static_cast<void>(script::parse_text(reader, "ACTION T {\n" + body + "\n}", "fuzz.wdl"));
  script::Region* room = script::new_region(state, "room");
  script::MapObject* things[2] = {};
  for (auto*& t : things) {
    t = script::new_map_object(state, script::Kind::thing, "thing", script::kObjThing);
    t->vertex1 = t->vertex2 = script::new_vertex(state);
    t->region1 = room;
  }
  static std::array<Fixed, actions::kKeyStateCount> keys{};
  actions::ActionPrograms programs;
  (void)actions::compile_actions(state, programs, actions::CompileOptions{"fuzz.wdl", keys.data()});
  auto* action = state.lookup_as<script::Action>("T", script::Kind::action);
  if (!action) return 0;
  actions::MathState math;
  math.show_message = [](std::string_view) {};
  actions::ActionHost host;
  TypingInput input;
  actions::InterpreterOptions options;
  options.instruction_budget = 20000;
  actions::Interpreter interpreter(actions::action_world(state), programs, log, math, host, options);
  actions::Scheduler scheduler(interpreter, input);
  state.slots.each_tick[0] = action;
  state.triggers.keys[30] = action;
  scheduler.start_action(action);
  scheduler.dispatch_event(things[0], nullptr, action);
  for (int tick = 0; tick < 6; ++tick) {
    input.marks.pressed[30] = static_cast<std::uint8_t>(tick & 1);
    scheduler.tick();
  }
  return 0;
}
