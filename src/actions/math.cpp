/*
 * Implements the script math over fixed values (1024 = 1.0). SIN, COS, TAN, ASIN, ACOS, ATAN and
 * atan2 switch between double-precision library calls and the integer CORDIC routines by
 * MathState's mode; exp, the logarithms and sqrt always use doubles. The random generator keeps
 * its seed in MathState, so every draw depends on the calls made before it. Scripts reach these
 * functions through a case-blind scan of kMathFunctions.
 */
#include "actions/math.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/console.h"

namespace orbek::actions {

namespace {

constexpr Fixed kNoValue = std::numeric_limits<Fixed>::min();

// x86 conversion semantics: a value that does not fit (or is not a number) gives the integer
// -2147483648, which is what the games saw for log(0), exp(100) or sqrt(-1).
Fixed truncated(double v) {
  // The negated test also catches NaN, because every comparison with NaN is false. So sqrt(-1)
  // lands here and gives kNoValue.
  if (!(v > -2147483649.0 && v < 2147483648.0)) return kNoValue;
  return static_cast<Fixed>(v);
}

// Example: SQRT(2048) computes sqrt(2.0) × 1024 = 1448.15, which truncates toward zero to 1448.
Fixed precise(double (*f)(double), Fixed x) { return truncated(f(x / 1024.0) * 1024.0); }

// sin, cos and tan take their angle in 0 .. 6433 (6433 itself is kept).
Fixed turn_angle(Fixed x) {
  std::uint32_t u = static_cast<std::uint32_t>(x);
  // A negative angle is folded into 0 .. 6587391 (6433 × 1024 − 1), so the modulo below gives a
  // positive equivalent. For example, -1 becomes 6587391 and then 6432.
  if (x < 0) u = 6587391u - ((6587391u - u) % 6587392u);
  if (u > 6433u) u %= 6433u;
  return static_cast<Fixed>(u);
}

bool deterministic(const MathState& m) { return m.mode == MathMode::deterministic; }

void message(MathState& m, std::string_view text) {
  if (m.show_message)
    m.show_message(text);
  else
    core::console_print("\n%.*s", static_cast<int>(text.size()), text.data());
}

Fixed logarithm(MathState& m, double (*f)(double), std::string_view negative_notice, Fixed x) {
  if (x < 0) {
    message(m, negative_notice);
    return 0;
  }
  return precise(f, x);
}

Fixed clamp_unit(Fixed x) { return x < -1024 ? -1024 : (x > 1024 ? 1024 : x); }

// asin of a clamped argument in the deterministic mode, before rounding is applied to the caller.
Fixed cordic_asin(Fixed x) {
  if (x == 1024) return 1608;
  if (x == -1024) return -1608;
  // Since 1048576 is 1024², the integer square root gives the other leg √(1 − x²) at scale 1024.
  // Vectoring that leg against x yields the angle; the ±1024 endpoints above return the quarter
  // turn directly.
  const auto leg = static_cast<std::int32_t>(cordic::isqrt(static_cast<std::uint32_t>(1048576 - x * x)));
  return cordic::round_back(cordic::vector(leg, x));
}

}  // namespace

void set_random_seed(MathState& m, std::uint32_t seed) { m.seed = seed; }

int random_draw(MathState& m) {
  // The unsigned arithmetic wraps, which gives the mod 2^32 step.
  m.seed = m.seed * 1103515245u + 12345u;
  return static_cast<int>((m.seed >> 16) & 0x7FFFu);
}

Fixed math_random(MathState& m, Fixed x) {
  const std::uint32_t r = static_cast<std::uint32_t>(random_draw(m));
  // Example: x = 10240 (10.0) with a draw of 16384 gives 10240 × 16384 >> 15 = 5120 (5.0).
  return static_cast<Fixed>((static_cast<std::uint32_t>(x) * r) >> 15);
}

Fixed math_sin(MathState& m, Fixed angle) {
  const Fixed a = turn_angle(angle);
  if (deterministic(m)) return core::deterministic_sin(a);
  return precise(std::sin, a);
}

Fixed math_cos(MathState& m, Fixed angle) {
  const Fixed a = turn_angle(angle);
  if (deterministic(m)) return core::deterministic_cos(a);
  return precise(std::cos, a);
}

Fixed math_tan(MathState& m, Fixed angle) {
  const Fixed a = turn_angle(angle);
  if (!deterministic(m)) return precise(std::tan, a);
  const cordic::Rotated r = cordic::rotate(cordic::reduce_angle(std::int64_t{a} * 64));
  const Fixed s = cordic::round_back(r.sin);
  const Fixed c = cordic::round_back(r.cos);
  // Near a quarter turn the cosine rounds to 0. Instead of dividing, the largest value is returned
  // with the sine's sign.
  if (c == 0) return s < 0 ? -2147483647 : 2147483647;
  return static_cast<Fixed>(std::int64_t{s} * 1024 / c);
}

Fixed math_asin(MathState& m, Fixed x) {
  x = clamp_unit(x);
  if (deterministic(m)) return cordic_asin(x);
  return precise(std::asin, x);
}

Fixed math_acos(MathState& m, Fixed x) {
  x = clamp_unit(x);
  if (deterministic(m)) {
    if (x == 1024) return 0;
    if (x == -1024) return 3216;
    // acos is the quarter turn minus asin.
    return 1608 - cordic_asin(x);
  }
  return precise(std::acos, x);
}

Fixed math_atan(MathState& m, Fixed x) {
  if (!deterministic(m)) return precise(std::atan, x);
  std::int32_t a = 1024;
  std::int32_t b = x;
  // Both terms are halved together until b fits in 26 bits. This keeps the ratio b/a while
  // bounding the CORDIC inputs.
  while (b > 0x3FFFFFF || b < -0x3FFFFFF) {
    a >>= 1;
    b >>= 1;
  }
  return cordic::round_back(cordic::vector(a, b));
}

Fixed math_atan2(const MathState& m, Fixed a, Fixed b, Fixed fallback) {
  if (deterministic(m)) return core::deterministic_atan2(a, b, fallback);
  if (a == 0) return b > 0 ? 1608 : (b < 0 ? 4824 : fallback);
  // Unlike precise(), this rounds to the nearest value instead of truncating.
  return static_cast<Fixed>(std::lround(std::atan2(b / 1024.0, a / 1024.0) * 1024.0));
}

Fixed math_exp(MathState&, Fixed x) { return precise(std::exp, x); }
Fixed math_log(MathState& m, Fixed x) { return logarithm(m, std::log, "log argument < 0", x); }
Fixed math_log10(MathState& m, Fixed x) { return logarithm(m, std::log10, "log10 argument < 0", x); }
Fixed math_log2(MathState& m, Fixed x) { return logarithm(m, std::log2, "log2 argument < 0", x); }
Fixed math_sqrt(MathState&, Fixed x) { return precise(std::sqrt, x); }
Fixed math_sign(MathState&, Fixed x) { return x > 0 ? 1024 : (x < 0 ? -1024 : 0); }
Fixed math_abs(MathState&, Fixed x) {
  return x < 0 ? static_cast<Fixed>(0u - static_cast<std::uint32_t>(x)) : x;  // -2^31 stays
}
// Clearing the ten fraction bits floors on two's complement: -1536 (-1.5) becomes -2048.
Fixed math_int(MathState&, Fixed x) { return x & ~1023; }

const MathFunctionEntry* find_math_function(std::string_view name) {
  for (const MathFunctionEntry& e : kMathFunctions) {
    if (e.name.size() != name.size()) continue;
    bool same = true;
    // Because of the uppercasing, "sin" matches "SIN". The first entry in table order wins.
    for (std::size_t i = 0; i < name.size() && same; ++i)
      same = std::toupper(static_cast<unsigned char>(e.name[i])) == std::toupper(static_cast<unsigned char>(name[i]));
    if (same) return &e;
  }
  return nullptr;
}

}  // namespace orbek::actions
