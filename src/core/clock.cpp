#include "core/clock.h"

#include <time.h>

#include <cerrno>

namespace orbek::core {

std::uint64_t SystemClock::now_ns() {
  timespec ts{};
  if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) return 0;
  return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint64_t SystemClock::now_ms() { return now_ns() / 1'000'000; }

void SystemClock::sleep_ms(std::uint32_t ms) {
  timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void VirtualClock::sleep_ms(std::uint32_t ms) {
  slept_ns_ += std::uint64_t{ms} * 1'000'000;
  elapsed_ns_ = slept_ns_ + (units_ * 1'000'000'000 + 16383) / 16384;
}

void VirtualClock::frame_begin(int tick_length) {
  units_ += static_cast<std::uint64_t>(tick_length > 0 ? tick_length : 1);
  elapsed_ns_ = slept_ns_ + (units_ * 1'000'000'000 + 16383) / 16384;
}

}  // namespace orbek::core
