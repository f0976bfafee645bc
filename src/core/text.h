// ASCII text helpers: the family compares names, keywords and file names without regard to letter
// case, for ASCII letters only (bytes above 127 are compared as they are).
#pragma once

#include <cstddef>
#include <string_view>

namespace orbek::core {

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

constexpr bool equal_no_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  return true;
}

}  // namespace orbek::core
