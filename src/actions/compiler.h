// The action compiler: turns the statements of every ACTION and RULES body into a linked list of
// instruction records that the interpreter runs. Operands are resolved here to cells (a SKILL's value,
// a member reached through a SYNONYM such as MY, an inline constant), so the interpreter never looks up
// a name; jumps and labels are resolved when the body is complete.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "actions/expr.h"
#include "actions/instructions.h"
#include "core/fixed.h"
#include "script/members.h"
#include "script/script.h"

namespace orbek::actions {

struct CompileOptions {
  const char* file = "script";  // reported with the error's line
  Fixed* key_states = nullptr;  // KEY_ names; none: they are errors
  bool sound_off = false;       // a bad PLAY_SOUND sound is reported but not counted
};

// The compiled actions of one script, by ACTION record. Created afresh with each script.
struct ActionPrograms {
  std::unordered_map<const script::Action*, Program> programs;
  const Program* find(const script::Action* a) const {
    auto it = programs.find(a);
    return it == programs.end() ? nullptr : &it->second;
  }
};

// Compiles one body into `out` (its old records are dropped). Every bad statement reports one error at
// its line and is dropped. Failed when errors were reported.
Result compile_action(script::ObjectModel& s, const script::Action& action, Program& out,
                      const CompileOptions& options = {});
// Every defined ACTION of the script, after `read_script`. Failed when errors were reported.
Result compile_actions(script::ObjectModel& s, ActionPrograms& out, const CompileOptions& options = {});

}  // namespace orbek::actions
