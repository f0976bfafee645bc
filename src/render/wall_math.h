// What the wall projection, the column sweep and the flats share: the near plane, the far distance,
// and the integer conversions every wall column and floor row makes.
#pragma once

#include <cstdint>

namespace orbek::render {

inline constexpr double kMinDepth = 0.5;  // the near plane: half a unit
inline constexpr std::int64_t kFarDistance = 67108863;

// The integer floor and round-half-away-from-zero of a value in the integer's range: the same results
// as std::floor and std::llround converted, without their library calls (plain x86-64 has no
// rounding instruction), for every wall column and floor row.
template <class Int>
inline Int floor_to(double x) {
  const Int i = static_cast<Int>(x);  // toward zero
  return i - (x < static_cast<double>(i));
}
inline std::int64_t round_half_away(double x) {
  std::int64_t i = static_cast<std::int64_t>(x);
  const double f = x - static_cast<double>(i);  // exact: i and x share their integer part
  if (f >= 0.5) ++i;
  else if (f <= -0.5) --i;
  return i;
}

}  // namespace orbek::render
