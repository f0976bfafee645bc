// The engine's key names (PC scan codes), looked up without case, first match wins. The script binds
// IF_<name> triggers with them; the input layer keeps the same table.
#pragma once

#include <array>
#include <string_view>

namespace orbek::script {

struct KeyName {
  std::string_view name;
  int code;
};

inline constexpr std::array<KeyName, 81> kKeyNames{{
    {"BKSP", 14},   {"ENTER", 28}, {"ESC", 1},     {"ALT", 56},    {"CTRL", 29},  {"SPACE", 57}, {"TAB", 15},
    {"F1", 59},     {"F2", 60},    {"F3", 61},     {"F4", 62},     {"F5", 63},    {"F6", 64},    {"F7", 65},
    {"F8", 66},     {"F9", 67},    {"F10", 68},    {"F11", 87},    {"F12", 88},   {"A", 30},     {"B", 48},
    {"C", 46},      {"D", 32},     {"E", 18},      {"F", 33},      {"G", 34},     {"H", 35},     {"I", 23},
    {"J", 36},      {"K", 37},     {"L", 38},      {"M", 50},      {"N", 49},     {"O", 24},     {"P", 25},
    {"Q", 16},      {"R", 19},     {"S", 31},      {"T", 20},      {"U", 22},     {"V", 47},     {"W", 17},
    {"X", 45},      {"Y", 21},     {"Z", 44},      {"CUU", 72},    {"CUD", 80},   {"CUR", 77},   {"CUL", 75},
    {"PGUP", 73},   {"PGDN", 81},  {"HOME", 71},   {"END", 79},    {"INS", 82},   {"DEL", 83},   {"CAR", 52},
    {"CAL", 51},    {"SZ", 12},    {"APO", 13},    {"UE", 26},     {"PLUS", 27},  {"MINUS", 53}, {"EQUALS", 13},
    {"PERIOD", 52}, {"COMMA", 51}, {"BRACKL", 26}, {"BRACKR", 27}, {"SEMIC", 39}, {"BKSL", 43},  {"SLASH", 53},
    {"1", 2},       {"2", 3},      {"3", 4},       {"4", 5},       {"5", 6},      {"6", 7},      {"7", 8},
    {"8", 9},       {"9", 10},     {"0", 11},      {"PAUSE", 69},
}};

// The code of a key name, or -1.
constexpr int key_code(std::string_view name) {
  for (const KeyName& k : kKeyNames) {
    if (k.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < name.size() && same; ++i) {
      char c = name[i];
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
      same = c == k.name[i];
    }
    if (same) return k.code;
  }
  return -1;
}

}  // namespace orbek::script
