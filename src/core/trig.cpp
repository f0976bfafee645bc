/*
 * Implements the integer trigonometry: sine and cosine scale 1024-unit angles to 16.16, bring them
 * into -π .. π and run sixteen CORDIC rotation steps, arctangent runs sixteen vectoring steps, and
 * every result is rounded back to 1024 units.
 */
#include "core/trig.h"

#include <algorithm>

#include "core/options.h"

namespace orbek::core {

AngleMath angle_math(const Options& options) {
  return options.deterministic ? AngleMath::deterministic : AngleMath::precise;
}

namespace cordic {

Rotated rotate(std::int32_t z) {
  std::int32_t x = kGain;
  // The steps can only turn by the sum of kAngles, so an angle beyond ±π/2 is turned by π and the
  // start vector negated to match; starting at kGain leaves cos and sin at unit scale.
  if (z >= kHalfPi + 1) {
    z -= kPi;
    x = -kGain;
  } else if (z < -kHalfPi) {
    z += kPi;
    x = -kGain;
  }
  std::int32_t y = 0;
  for (int i = 0; i < 16; ++i) {
    const std::int32_t xs = x >> i;
    const std::int32_t ys = y >> i;
    // Each step turns by ±kAngles[i] toward z = 0, with the shifts standing in for multiplying by
    // 2^-i.
    if (z >= 0) {
      x -= ys;
      y += xs;
      z -= kAngles[static_cast<std::size_t>(i)];
    } else {
      x += ys;
      y -= xs;
      z += kAngles[static_cast<std::size_t>(i)];
    }
  }
  return {x, y};
}

std::int32_t vector(std::int64_t x, std::int64_t y) {
  // Scale both together until the larger magnitude lies in 0x4000 .. 0x7FFF.
  auto larger = [&] { return std::max(x < 0 ? -x : x, y < 0 ? -y : y); };
  if (larger() == 0) return 0;
  while (larger() >= 0x8000) {
    x >>= 1;
    y >>= 1;
  }
  while (larger() < 0x4000) {
    x *= 2;
    y *= 2;
  }
  std::int32_t z = 0;
  // A left-half vector is negated so the steps start within ±π/2, and z starts at ±π by the sign
  // of y.
  if (x < 0) {
    z = y >= 0 ? kPi : -kPi;
    x = -x;
    y = -y;
  }
  for (int i = 0; i < 16; ++i) {
    const std::int64_t xs = x >> i;
    const std::int64_t ys = y >> i;
    if (y > 0) {
      x += ys;
      y -= xs;
      z += kAngles[static_cast<std::size_t>(i)];
    } else {
      x -= ys;
      y += xs;
      z -= kAngles[static_cast<std::size_t>(i)];
    }
  }
  return z;
}

std::int32_t reduce_angle(std::int64_t v) {
  // Whole turns come off; adding kPi first rounds the turn count, so 411775 gives (411775 +
  // 205887) / 411775 = 1 turn and 0.
  if (v > 205824) v -= (v + kPi) / kTwoPi * kTwoPi;
  if (v < -205886) v = 205888 - (205888 - v) % kTwoPi;
  return static_cast<std::int32_t>(v);
}

// The bit walks down from 2^30 by powers of four; for example, v = 10 gives 3.
std::uint32_t isqrt(std::uint32_t v) {
  std::uint32_t result = 0;
  std::uint32_t bit = 1u << 30;
  for (int round = 0; round < 16; ++round) {
    if (v >= result + bit) {
      v -= result + bit;
      result = (result >> 1) + bit;
    } else {
      result >>= 1;
    }
    bit >>= 2;
  }
  return result;
}

}  // namespace cordic

Fixed deterministic_sin(Fixed angle) {
  // Times 64 turns 1024 units into 16.16: 1608 becomes 102912.
  return cordic::round_back(cordic::rotate(cordic::reduce_angle(std::int64_t{angle} * 64)).sin);
}

Fixed deterministic_cos(Fixed angle) {
  return cordic::round_back(cordic::rotate(cordic::reduce_angle(std::int64_t{angle} * 64)).cos);
}

Fixed deterministic_atan2(Fixed a, Fixed b, Fixed fallback) {
  if (a == 0) return b > 0 ? kHalfPi : (b < 0 ? 4824 : fallback);
  return cordic::round_back(cordic::vector(a, b));
}

}  // namespace orbek::core
