/*
 * Implements the platform clock on CLOCK_MONOTONIC: now_ns reads nanoseconds, now_ms divides them
 * down, and sleep_ms blocks in nanosleep.
 */
#include "core/clock.h"

#include <time.h>

#include <cerrno>

namespace orbek::core {

std::uint64_t SystemClock::now_ns() {
  timespec ts{};
  // A failed read returns 0, which the Clock interface reserves for an unavailable clock.
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t SystemClock::now_ms() { return now_ns() / 1'000'000; }

void SystemClock::sleep_ms(std::uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
  // nanosleep stores the unslept rest in left, so a signal resumes only what is still due.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

}  // namespace orbek::core
