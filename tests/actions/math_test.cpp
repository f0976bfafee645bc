// The fixed-point math: the generator, the functions in both modes, and the integer CORDIC that
// demo tapes and network play rely on.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "actions/math.h"

namespace orbek::actions {
namespace {

// Short name for one unit of Fixed, used to scale every expected value.
constexpr Fixed U = kFixedOne;

// A MathState switched to deterministic mode; a default-built state is used as the other mode
// throughout.
MathState deterministic() {
  MathState m;
  m.mode = MathMode::deterministic;
  return m;
}

TEST(Random, SequenceSeedAndRange) {
  MathState m;
  // seed 1: 1103515245 + 12345 = 1103527590; (that >> 16) & 0x7FFF = 16838.
  EXPECT_EQ(random_draw(m), 16838);
  EXPECT_EQ(random_draw(m), 5758);
  // Reseeding with 1 repeats the sequence from its first draw.
  set_random_seed(m, 1);
  EXPECT_EQ(random_draw(m), 16838);
  set_random_seed(m, 1);
  // The draw is scaled into the range: 16838 × 1024 / 32768 = 526.
  EXPECT_EQ(math_random(m, 1024), 16838 * 1024 / 32768);
  int low = 1024, high = -1;
  // Twenty thousand draws must reach both ends, 0 and 1023, but never 1024.
  for (int i = 0; i < 20000; ++i) {
    const Fixed r = math_random(m, 1024);
    low = std::min(low, r);
    high = std::max(high, r);
  }
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 1023);
  EXPECT_EQ(math_random(m, 0), 0);
}

TEST(Functions, SimpleForms) {
  MathState m;
  struct Case {
    Fixed (*f)(MathState&, Fixed);
    Fixed in, out;
  };
  // math_int floors: -1 gives -U and -2048 gives -2 * U. math_sqrt of 2 * U is 1448, 1.414 × 1024
  // truncated. INT_MIN is returned for a negative square root and an overflowing exp, and math_abs
  // leaves INT_MIN as it is.
  const Case cases[] = {
      {math_sign, -5, -U},       {math_sign, 0, 0},          {math_sign, 1, U},
      {math_abs, -3 * U, 3 * U}, {math_abs, INT_MIN, INT_MIN},
      {math_int, -1, -U},        {math_int, 2047, U},        {math_int, -2048, -2 * U},
      {math_sqrt, 4 * U, 2 * U}, {math_sqrt, 2 * U, 1448},   {math_sqrt, -1, INT_MIN},
      {math_exp, 0, U},          {math_exp, 100 * U, INT_MIN},
      {math_log, 0, INT_MIN},    {math_log, U, 0},           {math_log2, 8 * U, 3 * U},
      {math_log10, 100 * U, 2 * U},
      {math_sin, 1608, 1023},    {math_cos, 0, U},           {math_tan, 804, 1023},
      {math_asin, 5000, 1608},   {math_asin, -5000, -1608},  {math_acos, -U, 3216},
      {math_atan, U, 804},
  };
  for (const Case& c : cases) EXPECT_EQ(c.f(m, c.in), c.out) << c.in;
}

TEST(Functions, NegativeLogsShowTheirNotice) {
  MathState m;
  std::vector<std::string> shown;
  // The show_message hook collects each notice; every negative logarithm still returns 0.
  m.show_message = [&](std::string_view t) { shown.emplace_back(t); };
  EXPECT_EQ(math_log(m, -1), 0);
  EXPECT_EQ(math_log10(m, -U), 0);
  EXPECT_EQ(math_log2(m, -5), 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"log argument < 0", "log10 argument < 0", "log2 argument < 0"}));
}

TEST(Functions, TableByNameWithoutCase) {
  // Names match without regard to case; atan2 is not in the table and log1 matches no entry.
  EXPECT_EQ(find_math_function("random")->function, math_random);
  EXPECT_EQ(find_math_function("Log10")->function, math_log10);
  EXPECT_EQ(find_math_function("INT")->function, math_int);
  EXPECT_EQ(find_math_function("atan2"), nullptr);
  EXPECT_EQ(find_math_function("log1"), nullptr);
}

TEST(Functions, WorldArctangent) {
  MathState p;
  MathState d = deterministic();
  for (MathState* m : {&p, &d}) {
    // The angle runs from the first argument's axis toward the second's, so (0, 5) is a quarter
    // turn, 1608; the third argument comes back only when both are zero.
    EXPECT_EQ(math_atan2(*m, 0, 5, 77), 1608);
    EXPECT_EQ(math_atan2(*m, 0, -5, 77), 4824);
    EXPECT_EQ(math_atan2(*m, 0, 0, 77), 77);
    EXPECT_EQ(math_atan2(*m, U, 0, 77), 0);
    EXPECT_EQ(math_atan2(*m, U, U, 77), 804);
    EXPECT_EQ(math_atan2(*m, -U, U, 77), 2413);  // 2412.74
    EXPECT_EQ(math_atan2(*m, -U, -U, 77), -2413);
  }
  // Only the default mode is held to this value.
  EXPECT_EQ(math_atan2(p, -U, 0, 77), 3217);  // pi × 1024 = 3216.99, rounded
}

TEST(Deterministic, AngleReductionKeepsAFullTurn) {
  MathState m = deterministic();
  // 6433 is kept as it is (just short of a full turn in 16.16); 6434 becomes 1.
  EXPECT_EQ(math_sin(m, 6433), -1);
  EXPECT_EQ(math_sin(m, 6434), 1);
  // A negative angle is reduced into the same turn, so -1608 matches 4825.
  EXPECT_EQ(math_sin(m, 6434), math_sin(m, 1));
  EXPECT_EQ(math_sin(m, -1608), math_sin(m, 4825));
  EXPECT_EQ(math_cos(m, 6433 * 100 + 3216), math_cos(m, 3216));
}

TEST(Deterministic, ExactValues) {
  MathState m = deterministic();
  EXPECT_EQ(math_sin(m, 0), 0);
  EXPECT_EQ(math_cos(m, 0), U);
  EXPECT_EQ(math_sin(m, 1608), U);
  EXPECT_EQ(math_cos(m, 3216), -U);
  EXPECT_EQ(math_asin(m, U), 1608);
  EXPECT_EQ(math_asin(m, -U), -1608);
  EXPECT_EQ(math_acos(m, U), 0);
  EXPECT_EQ(math_acos(m, -U), 3216);
  EXPECT_EQ(math_asin(m, 0), 0);
  EXPECT_EQ(math_acos(m, 0), 1608);
  EXPECT_EQ(math_atan(m, 0), 0);
  EXPECT_EQ(math_tan(m, 0), 0);
  EXPECT_EQ(cordic::round_back(32), 1);  // halves away from zero
  EXPECT_EQ(cordic::round_back(31), 0);
  EXPECT_EQ(cordic::round_back(-32), -1);
  EXPECT_EQ(cordic::round_back(-31), 0);
  // round_back divides by 64 with rounding, so 65536 / 64 gives exactly U.
  EXPECT_EQ(cordic::round_back(65536), U);
  // isqrt floors: 1048576 is 1024 squared, one less gives 1023, and the largest 32-bit value gives
  // 65535.
  EXPECT_EQ(cordic::isqrt(1048576), 1024u);
  EXPECT_EQ(cordic::isqrt(1048575), 1023u);
  EXPECT_EQ(cordic::isqrt(0xFFFFFFFFu), 65535u);
}

// Every machine computes the same integers; they stay within a few units of the double-precision
// results.
TEST(Deterministic, CloseToDoublePrecision) {
  MathState d = deterministic();
  // Each result may be off from the double reference by at most 3 units.
  auto near = [](Fixed got, double want, const char* what, int x) {
    EXPECT_NEAR(static_cast<double>(got), want, 3.0) << what << "(" << x << ")";
  };
  for (int x = -20000; x <= 20000; x += 7) {
    // The reference takes the same reduction into 0 .. 6433.
    std::uint32_t u = static_cast<std::uint32_t>(x);
    if (x < 0) u = 6587391u - ((6587391u - u) % 6587392u);
    if (u > 6433u) u %= 6433u;
    const double a = u / 1024.0;
    near(math_sin(d, x), std::sin(a) * 1024, "sin", x);
    near(math_cos(d, x), std::cos(a) * 1024, "cos", x);
    const double t = std::tan(a) * 1024;
    // tan is only compared where the reference stays below 4000, with 1% of the value added to the
    // tolerance.
    if (std::fabs(t) < 4000) {
      EXPECT_NEAR(math_tan(d, x), t, std::fabs(t) * 0.01 + 3.0) << "tan(" << x << ")";
    }
  }
  // asin and acos are checked at every input from -U to U.
  for (int x = -1024; x <= 1024; ++x) {
    near(math_asin(d, x), std::asin(x / 1024.0) * 1024, "asin", x);
    near(math_acos(d, x), std::acos(x / 1024.0) * 1024, "acos", x);
  }
  // atan is also checked at inputs close to both ends of the int range.
  for (int x : {-2000000000, -3000000, -100000, -5000, -1024, -1, 1, 700, 1024, 9999, 1 << 26, 2147483647})
    near(math_atan(d, x), std::atan(x / 1024.0) * 1024, "atan", x);
  MathState p;
  for (int a = -50000; a <= 50000; a += 3313)
    for (int b = -50000; b <= 50000; b += 2897)
      if (a != 0) {
        // The two modes of math_atan2 may differ by at most 3 units.
        EXPECT_NEAR(math_atan2(d, a, b, 0), math_atan2(p, a, b, 0), 3) << a << "," << b;
      }
  EXPECT_NEAR(math_atan2(d, 2147483647, -2147483647 - 1, 0), math_atan2(p, 2147483647, -2147483647 - 1, 0), 3);
}

TEST(Deterministic, TanAtAQuarterTurn) {
  MathState d = deterministic();
  const Fixed s = math_sin(d, 1608), c = math_cos(d, 1608);
  // At a quarter turn a cos of exactly 0 gives the largest int (its negative at 4824); otherwise
  // tan is sin × 1024 / cos.
  EXPECT_EQ(math_tan(d, 1608), c == 0 ? 2147483647 : s * 1024 / c);
  EXPECT_EQ(math_tan(d, 4824), math_cos(d, 4824) == 0 ? -2147483647 : math_sin(d, 4824) * 1024 / math_cos(d, 4824));
}

}  // namespace
}  // namespace orbek::actions
