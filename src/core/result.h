// The small result codes that engine functions return.
#pragma once

namespace orbek {

// What a reader, a handler or a start-up step says about its work. A count or a size is never a
// Result: functions that return how many members or bytes they handled keep an integer.
enum class [[nodiscard]] Result : int {
  done = 1,     // done
  nothing = 0,  // not mine, or nothing to do
  failed = -1,  // failed; the error has been counted
  fatal = -2,   // out of memory, or the parse cannot go on
  ignore = -3,  // ignore
};

// Done or nothing: the caller goes on.
constexpr bool succeeded(Result r) { return static_cast<int>(r) >= 0; }
// Failed, fatal: the caller stops.
constexpr bool failed(Result r) { return static_cast<int>(r) < 0 && r != Result::ignore; }
// The code as the family writes it, for the few places that store or print it.
constexpr int result_code(Result r) { return static_cast<int>(r); }

}  // namespace orbek

