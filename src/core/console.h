// The engine's console: every message goes to standard error, never to standard output.
#pragma once

#include <cstddef>

namespace orbek::core {

// The engine's formatted print: one message of at most 1024 bytes (longer output is cut).
inline constexpr std::size_t kConsoleMessageMax = 1024;
void console_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// snprintf that never overruns and returns the length actually written (not the length wanted).
std::size_t format_into(char* buffer, std::size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

}  // namespace orbek::core
