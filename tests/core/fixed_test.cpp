#include "core/fixed.h"

#include <gtest/gtest.h>

namespace orbek {
namespace {

struct MulCase {
  Fixed a, b, rounded, script;
};

TEST(Fixed, ProductsRoundByTheirRule) {
  const MulCase cases[] = {
      {1024, 1024, 1024, 1024},
      {1536, 1536, 2304, 2304},        // 1.5 × 1.5
      {1, 512, 1, 0},                  // 0.5/1024: rounded half up, script product truncates
      {-1, 512, 0, 0},                 // small negative product rounds toward zero in scripts
      {-1, 1024, -1, -1},              // -1/1024 times 1.0 stays exact
      {-1, 1023, -1, 0},               // just under: the script product rounds toward zero
      {-3 * 1024, 1024, -3072, -3072}, // whole numbers stay whole
      {-2048, 3 << 20, -6 << 20, -6 << 20},  // large negative: shifted as it is
  };
  for (const MulCase& c : cases) {
    EXPECT_EQ(fixed_mul_round(c.a, c.b), c.rounded) << c.a << " x " << c.b;
    EXPECT_EQ(fixed_mul(c.a, c.b), c.script) << c.a << " x " << c.b;
  }
}

TEST(Fixed, DivisionTruncatesTowardZeroAndZeroDivisorGivesZero) {
  EXPECT_EQ(fixed_div(1024, 2048), 512);
  EXPECT_EQ(fixed_div(-1, 3072), 0);
  EXPECT_EQ(fixed_div(-3072, 2048), -1536);
  EXPECT_EQ(fixed_div(5, 0), 0);
}

TEST(Angle, NormalisesIntoOneTurn) {
  EXPECT_EQ(normalize_angle(0), 0);
  EXPECT_EQ(normalize_angle(kFullTurn), 0);
  EXPECT_EQ(normalize_angle(-1), kFullTurn - 1);
  EXPECT_EQ(normalize_angle(-kPi), kFullTurn - kPi);
  EXPECT_EQ(normalize_angle(3 * kFullTurn + 5), 5);
  EXPECT_EQ(kAngleBias, 823424);
}

}  // namespace
}  // namespace orbek
