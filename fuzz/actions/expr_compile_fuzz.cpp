// Any text as a condition and as a rule: compiled against a small script, stored and evaluated in both
// math modes. The cells the rule may store into are SKILLs, MY's members and the global flags.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "actions/actions.h"
#include "script/script.h"

using namespace orbek;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static core::ErrorLog log;
  static script::ObjectModel* model = [] {
    auto* m = new script::ObjectModel(log);
    const script::ReadSetup setup;
    static_cast<void>(script::create_predefined_synonyms(*m));
    static_cast<void>(script::create_engine_variables(*m, setup.options));
    script::ScriptReader reader(*m, setup);
    static_cast<void>(script::parse_text(reader, "SKILL a { VAL 1; } SKILL b { VAL -2.5; }", "fuzz.wdl"));
    return m;
  }();
  static std::array<Fixed, actions::kKeyStateCount> keys{};
  alignas(8) static std::array<std::byte, 1 << 20> area;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const actions::ExprSources sources{*model, keys.data()};
  for (int rule = 0; rule < 2; ++rule) {
    actions::CompiledExpr e;
    const Result r = rule ? actions::compile_rule(sources, text, e) : actions::compile_condition(sources, text, e);
    if (r != Result::done) continue;
    actions::ExprBlock* block = actions::store_block(e, area);
    if (!block) continue;
    for (auto mode : {actions::MathMode::precise, actions::MathMode::deterministic}) {
      actions::MathState math;
      math.mode = mode;
      math.show_message = [](std::string_view) {};
      actions::evaluate(block, {math, log, model->variables.cell(script::var::TIME_CORR)});
    }
  }
  return 0;
}
