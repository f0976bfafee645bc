// Internal to the definition blocks: the value forms their properties read, each reporting one error
// for a missing or bad value.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/result.h"
#include "script/handlers.h"

namespace orbek::script {

// One word of a flag list and the bits it sets; `kinds` restricts it (0: any kind).
struct FlagWord {
  std::string_view word;
  std::uint32_t bits;
  std::uint8_t kinds = 0;
};

// fixed
bool read_fixed_value(ScriptReader& s, Fixed& out);
// integer stored as a fixed value (times 1024)
bool read_int_as_fixed(ScriptReader& s, Fixed& out);
// height: a number kept in double precision
bool read_height(ScriptReader& s, double& out);
// name of kind K (NULL is refused unless `allow_null`, then gives none)
template <class T>
bool read_named(ScriptReader& s, Kind kind, T*& out, bool allow_null = false) {
  auto t = s.lexer.demand();
  if (!t) return false;
  if (allow_null && is_null_word(*t)) {
    out = nullptr;
    return true;
  }
  Object* o = s.model.find(t->text, kind);
  if (!o) return false;
  out = static_cast<T*>(o);
  return true;
}
// action: forward references create an empty ACTION; NULL gives none
bool read_action(ScriptReader& s, Action*& out);
// variable: resolved as an action operand; the reference to its value
bool read_variable(ScriptReader& s, Fixed*& out);
// flag list: every word must be in `words` and allowed for `kind_bit`; the first bad one is an error
// and ends the list.
bool read_flag_list(ScriptReader& s, std::span<const FlagWord> words, std::uint8_t kind_bit, std::uint32_t& flags);
// Whole numbers for a list of values until the statement ends.
std::optional<std::vector<Fixed>> read_fixed_list(ScriptReader& s, bool integers);

// SKILLn / FEATUREn: n from the keyword's last character when the keyword is prefix + digit 1 to 8.
int numbered(std::string_view keyword, std::string_view prefix);

// A property's result from whether its value was read: done, or failed (the error is counted).
inline Result read_result(bool ok) { return ok ? Result::done : Result::failed; }

// The readers of a property that fills one field of the block's record: a fixed value, an ACTION.
template <class Record, Fixed Record::*Field>
Result read_fixed_member(ScriptReader& s, Record& r) {
  return read_result(read_fixed_value(s, r.*Field));
}
template <class Record, Action* Record::*Field>
Result read_action_member(ScriptReader& s, Record& r) {
  return read_result(read_action(s, r.*Field));
}

}  // namespace orbek::script
