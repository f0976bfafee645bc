// The full-screen FLIC player: one animation at a time takes over the screen while the frame loop
// keeps running the script's actions; the world is neither simulated nor drawn meanwhile. A declared
// FLIC plays from its file in memory; a FLIC named by a string is streamed from its file frame by
// frame through one frame buffer.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/fixed.h"
#include "resources/flic.h"
#include "resources/resources.h"

namespace orbek::resources {

// What the player draws on and times itself by: the platform's plane and palette, the engine's clock.
class FlicScreen {
 public:
  virtual ~FlicScreen() = default;
  // The plane as it is now (its pixels, size and pitch; the origin is the player's).
  virtual FlicCanvas canvas() = 0;
  // Gives the plane a new size (the video mode); false when it cannot be had.
  virtual bool set_plane_size(int width, int height) = 0;
  virtual void set_palette(const std::array<std::uint8_t, 768>& colours) = 0;
  virtual std::array<std::uint8_t, 768> palette() = 0;
  virtual void present() = 0;
  // The engine clock in milliseconds (in a demo replay, the recorded one) and a wait on it, during
  // which the window stays serviced.
  virtual std::uint64_t now_ms() = 0;
  virtual void sleep_ms(std::uint32_t ms) = 0;
  // The deterministic clock runs: frames are timed by the simulated milliseconds of each frame.
  virtual bool fixed_rate() = 0;
  virtual void set_flic_frame(Fixed value) = 0;  // the FLIC_FRAME engine variable
  // The screen-layer slots that an animation leaves cleared when it ends.
  virtual void clear_layer_slots() {}
};

// The 320 x 200 mode the player draws in.
inline constexpr int kFlicModeWidth = 320;
inline constexpr int kFlicModeHeight = 200;

// The longest a frame is shown: a header's speed may say up to 49 days, which no animation means.
inline constexpr std::uint32_t kFlicMaxFrameDelayMs = 1000;
inline std::uint32_t frame_delay_ms(const FlicHeader& header) {
  return header.speed_ms < kFlicMaxFrameDelayMs ? header.speed_ms : kFlicMaxFrameDelayMs;
}

enum class FlicPhase : std::uint8_t { idle, requested, playing, ending };

class FlicPlayer {
 public:
  FlicPlayer(ResourceState& resources, FlicScreen& screen) : resources_(resources), screen_(screen) {}

  // PLAY_FLIC: a declared animation held in memory. The player keeps a copy of the file, since a level
  // change carried out while it plays releases the FLIC object.
  void play(const FlicAnimation& animation);
  // PLAY_FLICFILE: opens the file as a stream and reads its header; false (an error counted by the
  // caller) when the file cannot be read or its header is bad.
  bool play_file(std::string_view name);
  // STOP_FLIC: a playing animation ends at the next step.
  void stop();

  // Once per frame, before anything is drawn: true while an animation owns the screen.
  bool step(std::uint32_t simulated_ms);
  bool about_to_start() const { return phase_ == FlicPhase::requested; }
  FlicPhase phase() const { return phase_; }
  int frames_shown() const { return shown_; }
  int origin_x() const { return origin_x_; }
  int origin_y() const { return origin_y_; }

 private:
  void request();
  void start();
  // One frame when its time has come; false at the end.
  bool play_frame(std::uint32_t simulated_ms);
  bool frame_due(std::uint32_t simulated_ms);
  FlicFrameBytes next_frame();
  void end();

  ResourceState& resources_;
  FlicScreen& screen_;
  FlicPhase phase_ = FlicPhase::idle;
  FlicHeader header_;
  // A declared animation: its file in memory and the player's own cursor over it.
  std::vector<std::uint8_t> memory_;
  FlicMemoryCursor cursor_;
  // A streamed file: the one frame buffer.
  bool streamed_ = false;
  std::vector<std::uint8_t> frame_buffer_;
  FlicPalette palette_;
  int shown_ = 0;
  std::uint32_t accumulated_ms_ = 0;
  std::uint64_t last_ms_ = 0;
  int origin_x_ = 0, origin_y_ = 0;
  bool restore_mode_ = false;
  int restore_width_ = 0, restore_height_ = 0;
  std::array<std::uint8_t, 768> game_palette_{};
};

}  // namespace orbek::resources
