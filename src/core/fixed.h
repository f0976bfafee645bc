// Fixed values and angles: the number type of scripts, coordinates and most engine state.
#pragma once

#include <cstdint>

namespace orbek {

// A signed 32-bit value with 10 fraction bits: 1024 stands for 1.0.
using Fixed = std::int32_t;

inline constexpr Fixed kFixedOne = 1024;
inline constexpr int kFixedShift = 10;

constexpr Fixed to_fixed(int whole) { return static_cast<Fixed>(static_cast<std::uint32_t>(whole) << kFixedShift); }
constexpr int fixed_int(Fixed v) { return v >> kFixedShift; }  // toward minus infinity

// A rounded product: the 64-bit product plus its bit 9, shifted right by 10 (round half up).
constexpr Fixed fixed_mul_round(Fixed a, Fixed b) {
  const std::int64_t p = static_cast<std::int64_t>(a) * b;
  return static_cast<Fixed>((p >> kFixedShift) + ((p >> 9) & 1));
}

// The script multiply: a small negative product (upper 32 bits all ones) gets 1023 added before the
// shift, so it rounds toward zero; any other product is shifted as it is (toward minus infinity).
constexpr Fixed fixed_mul(Fixed a, Fixed b) {
  std::int64_t p = static_cast<std::int64_t>(a) * b;
  if (p < 0 && p >= -(std::int64_t{1} << 32)) p += 1023;
  return static_cast<Fixed>(static_cast<std::uint64_t>(p >> kFixedShift));
}

// (a × 1024) / b in 64 bits, truncated toward zero, low 32 bits kept. The caller reports b = 0.
constexpr Fixed fixed_div(Fixed a, Fixed b) {
  if (b == 0) return 0;
  return static_cast<Fixed>(static_cast<std::uint64_t>((static_cast<std::int64_t>(a) << kFixedShift) / b));
}

// Angles are radians as fixed values; a full turn is 6433.
inline constexpr Fixed kPi = 3216;
inline constexpr Fixed kHalfPi = 1608;
inline constexpr Fixed kFullTurn = 6433;
// 128 full turns: added before the remainder so that any angle the engine produces comes out positive.
inline constexpr Fixed kAngleBias = 128 * kFullTurn;  // 823424

constexpr Fixed normalize_angle(Fixed a) { return static_cast<Fixed>((static_cast<std::int64_t>(a) + kAngleBias) % kFullTurn); }

}  // namespace orbek
