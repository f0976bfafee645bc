// One pass of the outer loop: a whole number of simulation ticks, then one render.
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "core/services.h"
#include "core/state.h"

namespace orbek::core {

// Time units: engine time counts sixteenths of a second as fixed values, so one second is 16384.
inline constexpr int kUnitsPerSecond = 16384;
inline constexpr int kMaxTicksPerFrame = 5;
inline constexpr Fixed kTimeCorrMin = 51;           // 0.05
inline constexpr Fixed kTimeCorrMax = 8192;         // 8.0
inline constexpr Fixed kTiltLimit = 1434;           // about 1.4 radians
inline constexpr Fixed kInterpJumpLimit = 0x40000;  // 256.0: a teleport, not a motion

// 16384 / rate, at least 1: 512 (TIME_CORR 0.5) at the default 32 ticks per second.
constexpr int tick_length(int rate) {
  const int length = rate > 0 ? kUnitsPerSecond / rate : 0;
  return length > 0 ? length : 1;
}

// old + (new - old) × f / 1024, f from 0 to 1024.
constexpr Fixed interpolate(Fixed old_value, Fixed new_value, int f) {
  return static_cast<Fixed>(old_value + (static_cast<std::int64_t>(new_value) - old_value) * f / 1024);
}

// Turns the shorter way from a to b.
constexpr Fixed interpolate_angle(Fixed a, Fixed b, int f) {
  const std::int64_t a1 = (static_cast<std::int64_t>(a) + kAngleBias) % kFullTurn;
  const std::int64_t b1 = (static_cast<std::int64_t>(b) + kAngleBias) % kFullTurn;
  std::int64_t d = b1 - a1;
  if (d > kPi) d -= kFullTurn;
  if (d < -kPi) d += kFullTurn;
  std::int64_t step = f * d;
  step = step >= 0 ? step / 1024 : -((-step + 1023) / 1024);  // floor
  return static_cast<Fixed>((a1 + step + kAngleBias) % kFullTurn);
}

// A gamepad reading shaped by the dead zone (percent) with a squared response: -1024 to 1024.
constexpr int gamepad_axis_value(int reading, int dead_zone_percent) {
  const std::int64_t d = static_cast<std::int64_t>(dead_zone_percent) * 32767 / 100;
  const std::int64_t magnitude = reading < 0 ? -static_cast<std::int64_t>(reading) : reading;
  if (magnitude <= d) return 0;
  std::int64_t c = (magnitude - d) * 1024 / (32767 - d);
  if (c > 1024) c = 1024;
  const int value = static_cast<int>(c * c / 1024);
  return reading < 0 ? -value : value;
}

// The fuzz walk's generator.
constexpr std::uint32_t xorshift(std::uint32_t& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return x;
}

// While mouse look or gamepad look is on, the player's view belongs to the pointer: the interpreter
// skips script assignments to PLAYER_ANGLE and PLAYER_TILT.
inline bool look_owns_view(const Options& options) { return options.mouse_look || options.joy_look; }

// The frame routine: 0 on an ordinary frame, or the input layer's CTRL+ALT+DEL report (the running
// flag is then cleared).
int run_frame(CoreState& state, EngineServices& services);

// The request step of one tick: 0 nothing done, 2 the level or script was replaced (the frame ends),
// 3 handled, 4 exit, other values the saved-game layer's outcome (-5 and -6 end the game).
int request_step(CoreState& state, EngineServices& services);

// The look steps of one tick, run after the actions and before the player moves.
void mouse_look(CoreState& state);
void gamepad_look(CoreState& state, InputPort& input);
void pointer_lock(CoreState& state, VideoPort& video);
// The fuzz walk: the random moves, steered so that the walker explores: stopped, it turns away; most
// moves head through an opening out of its region; now and then it jumps.
void fuzz_walk(CoreState& state, WorldPort& world);
void here_check(CoreState& state, WorldPort& world);
// At exit: the here-check's summary when it ran and never reported, and with the fuzz walk the
// number of regions it visited.
void here_check_summary(const CoreState& state);

}  // namespace orbek::core
