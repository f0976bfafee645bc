// The engine's key names and key codes. Key codes are PC keyboard scan codes (set 1, without the
// extended-key prefix), 1 to 127; 128 to 130 stand for the left, right and middle mouse buttons where a
// rebind names a key. The names are the ones scripts use after KEY_ and IF_, and the ones options and
// the settings file accept (-KPANEL=F11).
#pragma once

#include <array>
#include <string_view>

#include "core/text.h"

namespace orbek::core {

struct KeyName {
  std::string_view name;
  int code;
};

// In the family's order: a lookup by name takes the first match, and a code's name is the first name
// listed for it (so 13 is APO, not EQUALS). SZ, APO, UE, PLUS and MINUS are the keys of a German layout
// at those positions; CAL (51) and CAR (52) are the comma and period keys that the key forces use to
// sidestep.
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

inline constexpr int kKeyCodeCount = 128;   // codes 0 to 127; 0 is "no key"
inline constexpr int kMouseLeftCode = 128;  // mouse buttons in rebinds
inline constexpr int kMouseRightCode = 129;
inline constexpr int kMouseMiddleCode = 130;

// The code of a key name (compared without regard to case), or -1.
constexpr int key_code(std::string_view name) {
  for (const KeyName& k : kKeyNames)
    if (equal_no_case(k.name, name)) return k.code;
  return -1;
}

// The name of a code: "None" for 0, the first name listed for it, or nullptr.
constexpr const char* key_name(int code) {
  if (code == 0) return "None";
  for (const KeyName& k : kKeyNames)
    if (k.code == code) return k.name.data();
  return nullptr;
}

}  // namespace orbek::core
