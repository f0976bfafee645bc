/*
 * Formats printf-style text: console_print cuts one message to its buffer and writes it to
 * standard error, while format_into fills a caller's buffer and returns the bytes kept.
 */
#include "core/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace orbek::core {

void console_print(const char* format, ...) {
  char text[kConsoleMessageMax + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fputs(text, stderr);
}

std::size_t format_into(char* buffer, std::size_t size, const char* format, ...) {
  // With no room even for the terminator, the buffer is left untouched.
  if (size == 0) return 0;
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(buffer, size, format, args);
  va_end(args);
  if (wanted < 0) {
    buffer[0] = '\0';
    return 0;
  }
  // vsnprintf returns the length wanted, so a cut result reports size-1, e.g. size 8 and 12 wanted
  // give 7.
  return static_cast<std::size_t>(wanted) < size ? static_cast<std::size_t>(wanted) : size - 1;
}

}  // namespace orbek::core
