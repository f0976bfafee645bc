// Creating the engine variables as SKILLs and filling their value slots.
#include "script/engine_vars.h"

#include "core/result.h"
#include "script/handlers.h"
#include "script/script.h"

namespace orbek::script {

int engine_variable_index(std::string_view name) {
  for (std::size_t i = 0; i < kEngineVariables.size(); ++i)
    if (equal_no_case(kEngineVariables[i].name, name)) return static_cast<int>(i);
  return -1;
}

Result create_engine_variables(ObjectModel& model, const ParseOptions& options) {
  // A level change that keeps the engine variables keeps their SKILLs and slots as they are.
  if (options.keep_engine_variables) return Result::nothing;
  for (std::size_t i = 0; i < kEngineVariables.size(); ++i) {
    const EngineVariable& v = kEngineVariables[i];
    DeclareResult r = model.declare(v.name, Kind::skill);
    if (!r.ok()) return Result::failed;
    r.symbol->flags |= kSymbolReferenced;
    auto& skill = static_cast<Skill&>(*r.object);
    if (options.keep_local_skills && (skill.flags & kSkillLocal)) continue;
    skill.value = v.value;
    skill.flags |= v.flags;
    model.variables.bind(static_cast<var::Id>(i), &skill.value);
  }
  // NODE is -1 on a machine without "-NODE".
  if (options.node_given) model.variables.set(var::NODE, to_fixed(options.node));
  return Result::done;
}

}  // namespace orbek::script
