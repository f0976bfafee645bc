// The engine's trigonometry on fixed values (angles in radians times 1024, a full turn 6433), in the
// two forms the engine knows: the precise one in double precision, as the games were written against,
// and the deterministic one in integer arithmetic only, so that every machine computes the same bits
// (demo tapes and network play replay the game from its inputs alone). The script's math functions
// and the world simulation both take their deterministic values from here.
#pragma once

#include <array>
#include <cstdint>

#include "core/fixed.h"

namespace orbek::core {

struct Options;

enum class AngleMath : std::uint8_t {
  precise,        // double precision
  deterministic,  // integer CORDIC: the same angles on every machine
};

// The form the options ask for: deterministic whenever the fixed-rate clock is (-DETERMINISTIC,
// -TICK16 or -SIMHZ).
[[nodiscard]] AngleMath angle_math(const Options& options);

// The integer trigonometry, in 16.16 fixed point (65536 = 1.0).
namespace cordic {
inline constexpr std::int32_t kPi = 205887;
inline constexpr std::int32_t kHalfPi = 102944;
inline constexpr std::int32_t kTwoPi = 411775;
inline constexpr std::int32_t kGain = 39797;  // 0.60725 × 65536: cancels the rotations' growth
inline constexpr std::array<std::int32_t, 16> kAngles = {51472, 30386, 16055, 8150, 4091, 2047, 1024, 512,
                                                         256,   128,   64,    32,   16,   8,    4,    2};
struct Rotated {
  std::int32_t cos;
  std::int32_t sin;
};
// Rotation of angle z (16.16, within -3π/2 .. 3π/2).
Rotated rotate(std::int32_t z);
// Vectoring: the angle of (x, y), in -π .. π (16.16).
std::int32_t vector(std::int64_t x, std::int64_t y);
// A 16.16 value back in 1024 units, to nearest, halves away from zero.
constexpr Fixed round_back(std::int32_t v) { return v >= 0 ? (v + 32) >> 6 : -((32 - v) >> 6); }
// The angle brought into -π .. π (16.16 from 1024 units).
std::int32_t reduce_angle(std::int64_t v);
// floor(sqrt(v)) in 16 rounds.
std::uint32_t isqrt(std::uint32_t v);
}  // namespace cordic

// The deterministic sine and cosine of a fixed angle (any value; whole turns are taken off), rounded
// back to 1024 units.
Fixed deterministic_sin(Fixed angle);
Fixed deterministic_cos(Fixed angle);
// The world code's arctangent of b over a, deterministic; a = 0 gives 1608 (b > 0), 4824 (b < 0) or
// `fallback` (b = 0).
Fixed deterministic_atan2(Fixed a, Fixed b, Fixed fallback);

}  // namespace orbek::core
