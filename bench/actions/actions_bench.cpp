// Evaluating a typical movement rule, and the trigonometry in both modes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

#include "actions/actions.h"
#include "core/errors.h"
#include "script/script.h"

namespace {

using namespace orbek;

// Builds a model with the SKILLs pos, speed and limit plus the engine variables, then compiles the
// given rule and stores it in the aligned 4096-byte area; block is set only when compile_rule
// returns done and otherwise stays null.
struct RuleSetup {
  core::ErrorLog log;
  script::ObjectModel state{log};
  actions::MathState math;
  alignas(8) std::array<std::byte, 4096> area{};
  actions::ExprBlock* block = nullptr;

  explicit RuleSetup(const char* rule) {
    const script::ReadSetup setup;
    static_cast<void>(script::create_engine_variables(state, setup.options));
    script::ScriptReader reader(state, setup);
    // The results of creating the engine variables and of parsing are discarded; only the rule's
    // compilation is checked.
    static_cast<void>(script::parse_text(reader, "SKILL pos { VAL 1; } SKILL speed { VAL 0.25; } SKILL limit { VAL 100; }", "bench.wdl"));
    actions::CompiledExpr e;
    if (actions::compile_rule({state}, rule, e) == Result::done) block = actions::store_block(e, area);
  }
};

void BM_EvaluateRule(benchmark::State& st) {
  RuleSetup s("pos += speed*TIME_CORR - (pos > limit)*sin(speed*2)");
  if (!s.block) {
    st.SkipWithError("the rule did not compile");
    return;
  }
  // The evaluation reads TIME_CORR from the model's own variable cell.
  const actions::Evaluation ev{s.math, s.log, s.state.variables.cell(script::var::TIME_CORR)};
  for (auto _ : st) benchmark::DoNotOptimize(actions::evaluate(s.block, ev));
}
BENCHMARK(BM_EvaluateRule);

void BM_CompileRule(benchmark::State& st) {
  // The setup's rule only provides the model; each iteration compiles into a fresh CompiledExpr,
  // so its construction is timed too, and the result is never checked.
  RuleSetup s("pos = 0");
  for (auto _ : st) {
    actions::CompiledExpr e;
    benchmark::DoNotOptimize(actions::compile_rule({s.state}, "pos += speed*TIME_CORR - (pos > limit)*2", e));
  }
}
BENCHMARK(BM_CompileRule);

void BM_Sin(benchmark::State& st) {
  actions::MathState m;
  // Arg(0) selects the precise mode and Arg(1) the deterministic one.
  m.mode = st.range(0) ? actions::MathMode::deterministic : actions::MathMode::precise;
  orbek::Fixed a = 0;
  for (auto _ : st) {
    benchmark::DoNotOptimize(actions::math_sin(m, a));
    // Stepping by 97 and wrapping below 20000 varies the argument each call, e.g. 19950 becomes
    // 47.
    a = (a + 97) % 20000;
  }
}
BENCHMARK(BM_Sin)->Arg(0)->Arg(1);

}  // namespace
