// The engine's clocks: a monotonic nanosecond clock and a millisecond clock. They are injected so that
// tests run on a fake and headless runs on a virtual clock that advances exactly one tick per frame.
#pragma once

#include <cstdint>

namespace orbek::core {

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic nanoseconds; 0 means the clock is unavailable (the frame then falls back to TIME_CORR).
  virtual std::uint64_t now_ns() = 0;
  virtual std::uint64_t now_ms() = 0;
  // Waits on this clock. The start-up pause goes through here, so a virtual clock skips it.
  virtual void sleep_ms(std::uint32_t ms) = 0;
  // Called by the outer loop before each frame with the deterministic tick length (in 1/16384 s).
  virtual void frame_begin(int tick_length) {}
};

// The platform's monotonic clock.
class SystemClock final : public Clock {
 public:
  std::uint64_t now_ns() override;
  std::uint64_t now_ms() override;
  void sleep_ms(std::uint32_t ms) override;
};

// Headless runs: time stands still within a frame and each frame advances it by exactly one tick of
// the deterministic rate, so runs repeat exactly. A tick's nanoseconds are rounded up, so the frame's
// integer division finds one whole tick every frame (the rounding adds one unit to the tick carry only
// every 61,000 frames or so).
class VirtualClock final : public Clock {
 public:
  std::uint64_t now_ns() override { return kBase + elapsed_ns_; }
  std::uint64_t now_ms() override { return now_ns() / 1'000'000; }
  void sleep_ms(std::uint32_t ms) override { elapsed_ns_ += std::uint64_t{ms} * 1'000'000; }
  void frame_begin(int tick_length) override {
    const std::uint64_t units = static_cast<std::uint64_t>(tick_length > 0 ? tick_length : 1);
    elapsed_ns_ += (units * 1'000'000'000 + 16383) / 16384;
  }

 private:
  static constexpr std::uint64_t kBase = 1'000'000'000;  // nonzero: 0 would read as "no clock"
  std::uint64_t elapsed_ns_ = 0;
};

}  // namespace orbek::core
