// Value forms of the definition blocks' properties.
#include "script/def_values.h"

#include <cstdlib>
#include <string>

#include "script/members.h"

namespace orbek::script {

bool read_fixed_value(ScriptReader& s, Fixed& out) { return s.lexer.read_fixed(out); }

bool read_int_as_fixed(ScriptReader& s, Fixed& out) {
  int v = 0;
  if (!s.lexer.read_int(v)) return false;
  // For example, 3 is stored as to_fixed(3), not as 3.
  out = to_fixed(v);
  return true;
}

bool read_height(ScriptReader& s, double& out) {
  auto t = s.lexer.demand();
  if (!t) return false;
  Fixed check = 0;
  // The text is checked as a number, and the fixed value is thrown away. The value itself comes
  // from strtod, so the height keeps double precision.
  if (!parse_number(t->text, false, check)) {
    s.log.report();
    out = 0;
    return false;
  }
  const std::string text(t->text);
  out = std::strtod(text.c_str(), nullptr);
  return true;
}

bool read_action(ScriptReader& s, Action*& out) {
  auto t = s.lexer.demand();
  if (!t) return false;
  if (is_null_word(*t)) {
    out = nullptr;
    return true;
  }
  // Success depends only on whether a reference came back.
  out = s.model.action_reference(t->text);
  return out != nullptr;
}

bool read_variable(ScriptReader& s, Fixed*& out) {
  auto t = s.lexer.demand();
  if (!t) return false;
  out = resolve_variable(s.model, t->text);
  return out != nullptr;
}

bool read_flag_list(ScriptReader& s, std::span<const FlagWord> words, std::uint8_t kind_bit, std::uint32_t& flags) {
  // Words are ORed into the bits already in `flags`, which is never cleared. After a bad word, the
  // bits of the words before it stay set.
  while (auto t = s.lexer.next()) {
    const FlagWord* found = nullptr;
    for (const FlagWord& w : words)
      if (equal_no_case(w.word, t->text)) {
        found = &w;
        break;
      }
    // A word with kinds 0 is allowed for every kind. Otherwise it must share a bit with
    // `kind_bit`.
    if (!found || (found->kinds != 0 && !(found->kinds & kind_bit))) {
      s.log.report();
      return false;
    }
    flags |= found->bits;
  }
  return true;
}

std::optional<std::vector<Fixed>> read_fixed_list(ScriptReader& s, bool integers) {
  std::vector<Fixed> values;
  // An empty statement gives an empty list, not a failure. In integer mode each value is stored
  // unscaled, unlike read_int_as_fixed.
  while (s.lexer.tokens_left()) {
    Fixed v = 0;
    if (integers) {
      int i = 0;
      if (!s.lexer.read_int(i)) return std::nullopt;
      v = i;
    } else if (!s.lexer.read_fixed(v)) {
      return std::nullopt;
    }
    values.push_back(v);
  }
  return values;
}

// numbered("skill3", "SKILL") is 3, because the prefix is compared without case. "SKILL9",
// "SKILL12" and "SKILL" all give 0.
int numbered(std::string_view keyword, std::string_view prefix) {
  if (keyword.size() != prefix.size() + 1 || !equal_no_case(keyword.substr(0, prefix.size()), prefix)) return 0;
  const char c = keyword.back();
  return c >= '1' && c <= '8' ? c - '0' : 0;
}

}  // namespace orbek::script
