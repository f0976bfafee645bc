// The small result codes that engine functions return.
#pragma once

namespace orbek::result {

inline constexpr int done = 1;     // done
inline constexpr int nothing = 0;  // not mine, or nothing to do
inline constexpr int failed = -1;  // failed; the error has been counted
inline constexpr int fatal = -2;   // out of memory
inline constexpr int ignore = -3;  // ignore

}  // namespace orbek::result
