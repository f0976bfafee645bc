// Running actions: a counting loop through the real compiler and interpreter (nanoseconds per loop
// iteration), and one scheduler tick with the queue full of actions that resume from WAIT 1.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <string>

#include "actions/actions.h"
#include "core/errors.h"
#include "core/result.h"
#include "script/script.h"

namespace {

using namespace orbek;

constexpr int kLoopCount = 1000;

struct Runtime {
  core::ErrorLog log;
  script::ObjectModel state{log};
  script::ReadSetup setup;
  actions::MathState math;
  actions::ActionPrograms programs;
  actions::ActionHost host;
  actions::TriggerInput input;
  std::unique_ptr<actions::Interpreter> interpreter;
  std::unique_ptr<actions::Scheduler> scheduler;
  bool ok = false;

  explicit Runtime(const std::string& script) {
    static_cast<void>(script::create_predefined_synonyms(state));
    static_cast<void>(script::create_engine_variables(state, setup.options));
    script::ScriptReader reader(state, setup);
    ok = script::parse_text(reader, script, "bench.wdl") == Result::done && log.count() == 0 &&
         actions::compile_actions(state, programs) == Result::done;
    interpreter = std::make_unique<actions::Interpreter>(actions::action_world(state), programs, log, math, host);
    scheduler = std::make_unique<actions::Scheduler>(*interpreter, input);
  }
  script::Action* action(const char* name) { return state.lookup_as<script::Action>(name, script::Kind::action); }
};

void per_loop_iteration(benchmark::State& st) {
  st.counters["ns_per_iteration"] =
      benchmark::Counter(static_cast<double>(st.iterations()) * kLoopCount,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs an ACTION `count` whose body counts the SKILL i up to n, and reports the time per iteration.
void run_counting_loop(benchmark::State& st, const std::string& body) {
  Runtime r("SKILL i { } SKILL n { VAL " + std::to_string(kLoopCount) + "; } ACTION count { " + body + " }");
  if (!r.ok) return st.SkipWithError("the script did not compile");
  script::Action* count = r.action("count");
  for (auto _ : st) (void)r.interpreter->run(count);
  if (r.state.lookup_as<script::Skill>("i", script::Kind::skill)->value != kLoopCount * kFixedOne)
    st.SkipWithError("the loop did not count");
  per_loop_iteration(st);
}

// A SKILL counted up with ADD, compared, and a jump back: two records per iteration.
void BM_LoopAddCompareJump(benchmark::State& st) {
  run_counting_loop(st, "SET i, 0; again: ADD i, 1; IF_BELOW i, n, again;");
}
BENCHMARK(BM_LoopAddCompareJump);

// The same with a WHILE block and a RULE: the condition, the rule and the jump back.
void BM_LoopWhileRule(benchmark::State& st) { run_counting_loop(st, "SET i, 0; WHILE (i < n) { RULE i = i + 1; }"); }
BENCHMARK(BM_LoopWhileRule);

// One tick in which every queued action resumes from WAIT 1, adds to a SKILL and waits again. The
// queue holds 499 entries; the counter reports the cost per resumed action.
void BM_TickOfWaitingActions(benchmark::State& st) {
  Runtime r("SKILL c { } ACTION w { again: WAIT 1; ADD c, 1; GOTO again; }");
  if (!r.ok) return st.SkipWithError("the script did not compile");
  const int n = static_cast<int>(st.range(0));
  for (int i = 0; i < n; ++i) (void)r.interpreter->run(r.action("w"));
  if (r.scheduler->occupied() != n) return st.SkipWithError("the queue did not fill");
  for (auto _ : st) r.scheduler->tick();
  st.counters["ns_per_action"] = benchmark::Counter(static_cast<double>(st.iterations()) * n,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickOfWaitingActions)->Arg(499);

}  // namespace
