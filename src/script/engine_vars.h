// The engine variables: 237 predefined SKILLs that the engine and the scripts share. The engine reads
// and writes each one through its value slot, which is empty until the variables are created; code that
// finds an empty slot skips the variable.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/engine_variables.h"
#include "core/fixed.h"
#include "script/objects.h"

namespace orbek::script {

class ObjectModel;
struct ParseOptions;

// The variable identifiers and their value slots are the core's (core/engine_variables.h): every
// subsystem reaches an engine variable the same way, `variables.get(var::X)`.
namespace var = ::orbek::var;
using core::VariableSlots;


using EngineVariable = var::Definition;

inline constexpr int kEngineVariableCount = var::kCount;

// Every variable in its order, with its default (fixed value) and flags; the flags are the SKILLs'.
inline constexpr const auto& kEngineVariables = var::kTable;
static_assert(var::kReadOnly == kSkillReadOnly && var::kPlayer == kSkillPlayer);

// The variable of that name (without case), or -1.
int engine_variable_index(std::string_view name);

// Declares every engine variable as a SKILL (marked referenced) and fills its slot: the default value
// and the table's flags, unless a level change keeps the variables, or keeps LOCAL skills and the SKILL
// is LOCAL. NODE then takes the "-NODE" value. 0, or the failure of a declaration.
Result create_engine_variables(ObjectModel& model, const ParseOptions& options);

// Every engine variable at its default with its slot bound, outside any object model: for code that
// draws or steps without a script (tests, benchmarks, tools). The slots point into this object, so it
// is neither copied nor moved.
class DefaultVariables {
 public:
  DefaultVariables() {
    for (std::size_t i = 0; i < values_.size(); ++i) {
      values_[i] = kEngineVariables[i].value;
      slots_.bind(static_cast<var::Id>(i), &values_[i]);
    }
  }
  DefaultVariables(const DefaultVariables&) = delete;
  DefaultVariables& operator=(const DefaultVariables&) = delete;

  Fixed& operator[](var::Id id) { return values_[static_cast<std::size_t>(id)]; }
  Fixed operator[](var::Id id) const { return values_[static_cast<std::size_t>(id)]; }
  const VariableSlots& slots() const { return slots_; }

 private:
  std::array<Fixed, kEngineVariableCount> values_{};
  VariableSlots slots_;
};

}  // namespace orbek::script
