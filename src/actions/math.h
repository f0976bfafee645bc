// The engine's fixed-point math: the functions that scripts call by name (SIN, SQRT, RANDOM ...), the
// two-argument arctangent of the world simulation, and the pseudo-random generator. Values are fixed
// values (1024 = 1.0); angles are radians times 1024 (a full turn is 6433).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/fixed.h"
#include "core/trig.h"

namespace orbek::actions {

// Precise (double precision, as the games were written against) or deterministic (integer CORDIC:
// the same angles on every machine, as the world simulation computes them in that mode too).
using MathMode = core::AngleMath;

// Everything the math keeps between calls. One per engine run; a test makes its own.
struct MathState {
  std::uint32_t seed = 1;  // the generator starts at 1
  MathMode mode = MathMode::precise;
  // The engine's message line (the negative-log notices). Empty: the console.
  std::function<void(std::string_view)> show_message;
};

// The generator: seed = seed × 1103515245 + 12345 (mod 2^32); a draw is bits 16 to 30 of the new seed.
void set_random_seed(MathState& m, std::uint32_t seed);
int random_draw(MathState& m);

// RANDOM(x): x × draw / 32768 (as an unsigned 32-bit product), so 0 <= result < x for small x.
Fixed math_random(MathState& m, Fixed x);
Fixed math_sin(MathState& m, Fixed angle);
Fixed math_cos(MathState& m, Fixed angle);
Fixed math_tan(MathState& m, Fixed angle);
Fixed math_asin(MathState& m, Fixed x);
Fixed math_acos(MathState& m, Fixed x);
Fixed math_atan(MathState& m, Fixed x);
// The world code's arctangent of b over a; a = 0 gives 1608 (b > 0), 4824 (b < 0) or `fallback` (b = 0).
Fixed math_atan2(const MathState& m, Fixed a, Fixed b, Fixed fallback);
Fixed math_exp(MathState& m, Fixed x);
Fixed math_log(MathState& m, Fixed x);
Fixed math_log10(MathState& m, Fixed x);
Fixed math_log2(MathState& m, Fixed x);
Fixed math_sqrt(MathState& m, Fixed x);
Fixed math_sign(MathState& m, Fixed x);
Fixed math_abs(MathState& m, Fixed x);
Fixed math_int(MathState& m, Fixed x);  // toward minus infinity

// The functions scripts call, by name (compared without case), in lookup order.
using MathFunction = Fixed (*)(MathState&, Fixed);
struct MathFunctionEntry {
  std::string_view name;
  MathFunction function;
};
inline constexpr std::array<MathFunctionEntry, 15> kMathFunctions = {{
    {"RANDOM", math_random},
    {"SIN", math_sin},
    {"ASIN", math_asin},
    {"SQRT", math_sqrt},
    {"SIGN", math_sign},
    {"ABS", math_abs},
    {"int", math_int},
    {"tan", math_tan},
    {"atan", math_atan},
    {"cos", math_cos},
    {"acos", math_acos},
    {"exp", math_exp},
    {"log", math_log},
    {"log10", math_log10},
    {"log2", math_log2},
}};
const MathFunctionEntry* find_math_function(std::string_view name);

// The integer trigonometry of the deterministic mode, shared with the world simulation.
namespace cordic = core::cordic;

}  // namespace orbek::actions
