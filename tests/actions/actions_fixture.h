// A small runtime for action tests: a script read after a few skills, its actions compiled, and an
// interpreter and scheduler over it with a recording host and a fake input.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actions.h"
#include "script/defs_fixture.h"

namespace orbek::actions::testing {

using script::Kind;
using script::Skill;

constexpr Fixed U = kFixedOne;
constexpr int kKeyEscapeForTests = 1;

// Reports the JOY4 press once and then clears it, and hands out typed keys first in, first out,
// giving 0 when none are queued.
class FakeInput : public TriggerInput {
 public:
  core::LatchedInput* tick_input() override { return &marks; }
  bool take_joy4() override { return std::exchange(joy4, false); }
  int typed_key() override {
    if (typed.empty()) return 0;
    const int k = typed.front();
    typed.erase(typed.begin());
    return k;
  }
  // Queues each character's code in order.
  void type(const std::string& text) {
    for (char c : text) typed.push_back(c);
  }
  core::LatchedInput marks;
  bool joy4 = false;
  std::vector<int> typed;
};

// Keeps only the last texture setter and texture, the names of requests carried out at once, the
// text input switch, and every palette fade in order.
class RecordingHost : public ActionHost {
 public:
  void set_texture(int setter, script::Object&, script::Texture* t) override {
    last_setter = setter;
    last_texture = t;
  }
  void carry_out_now(const PendingRequest& r) override { saved.push_back(r.name); }
  void text_input_mode(bool on) override { typing = on; }
  void fade_palette(script::Palette& p, Fixed level) override { fades.emplace_back(&p, level); }
  int last_setter = 0;
  script::Texture* last_texture = nullptr;
  std::vector<std::string> saved;
  bool typing = false;
  std::vector<std::pair<script::Palette*, Fixed>> fades;
};

// Prepended to every test script: a starts at 1, b at 2 and c at 0, lim has MIN 0 and MAX 10, and
// other sets b to 9.
constexpr const char* kSkills =
    "SKILL a { VAL 1; } SKILL b { VAL 2; } SKILL c { VAL 0; } SKILL lim { MIN 0; MAX 10; }"
    "ACTION other { SET b, 9; }";

class Actions : public script::testing::DefsFixture {
 protected:
  // Reads the script (after the usual skills), compiles every ACTION and makes a fresh runtime.
  void load(const std::string& script, InterpreterOptions options = {}) {
    make();
    ASSERT_TRUE(parse(std::string(kSkills) + script)) << script;
    extra_world();
    // The key array and the file name go into the compile options, and a compile that is not done
    // fails the test.
    ASSERT_EQ(compile_actions(*model, programs, CompileOptions{"test.wdl", keys.data()}), Result::done) << script;
    // The interpreter is built after compiling because it runs over `programs`. The scheduler then
    // runs over the interpreter and the fake input.
    interpreter = std::make_unique<Interpreter>(action_world(*model), programs, log, math, host, options);
    scheduler = std::make_unique<Scheduler>(*interpreter, input);
  }
  // Override this to add to the world after the script is read and before the actions are
  // compiled.
  virtual void extra_world() {}

  // Runs the action named T unless another name is given.
  RunEnd run(const char* name = "T") { return interpreter->run(get<script::Action>(name, Kind::action)); }
  Fixed value(const char* name) { return get<Skill>(name, Kind::skill)->value; }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) scheduler->tick();
  }

  ActionPrograms programs;
  MathState math;
  RecordingHost host;
  FakeInput input;
  std::array<Fixed, kKeyStateCount> keys{};
  std::unique_ptr<Interpreter> interpreter;
  std::unique_ptr<Scheduler> scheduler;
};

}  // namespace orbek::actions::testing
