// The full-screen player over a screen of memory and a clock of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "flic/flic_writer.h"
#include "resources/flic_player.h"

namespace {

using namespace orbek;
using namespace orbek::resources;
using orbek::tools::FlicBytes;
using orbek::tools::FlicColours;
using orbek::tools::FlicFormat;
using orbek::tools::FlicPixels;
using orbek::tools::FlicWriter;

// A FlicScreen kept in memory, whose sleep_ms only moves its own clock, so waits cost no real time
// and can be measured exactly.
class MemoryScreen final : public FlicScreen {
 public:
  MemoryScreen(int w, int h) { set_plane_size(w, h); }
  FlicCanvas canvas() override { return FlicCanvas{pixels.data(), width, height, width, 0, 0, {}}; }
  bool set_plane_size(int w, int h) override {
    width = w;
    height = h;
    // Every pixel is set to 7 on each size change, so a pixel the player never drew reads 7.
    pixels.assign(static_cast<std::size_t>(w) * h, 7);
    ++mode_changes;
    return true;
  }
  void set_palette(const std::array<std::uint8_t, 768>& c) override { colours = c; }
  std::array<std::uint8_t, 768> palette() override { return colours; }
  void present() override { ++presents; }
  std::uint64_t now_ms() override { return clock_ms; }
  void sleep_ms(std::uint32_t ms) override {
    clock_ms += ms;
    slept += ms;
  }
  bool fixed_rate() override { return fixed; }
  void set_flic_frame(Fixed value) override { flic_frame = value; }
  void clear_layer_slots() override { ++layer_clears; }

  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }

  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, 768> colours{};
  int presents = 0, mode_changes = 0, layer_clears = 0;
  // The clock starts at 1000 rather than 0, so a start time of zero is not confused with one that
  // was never set.
  std::uint64_t clock_ms = 1000, slept = 0;
  bool fixed = true;
  // -1 marks that the player has not yet set a FLIC frame.
  Fixed flic_frame = -1;
};

// Frames of one colour each: frame f is filled with colour 10 + f.
FlicBytes solid_frames(FlicFormat format, int w, int h, int frames, std::uint32_t speed, std::uint32_t prefix = 0) {
  FlicWriter writer(format, w, h, speed);
  if (prefix) writer.add_prefix(prefix);
  FlicColours colours{};
  colours[3] = 63;
  for (int f = 0; f < frames; ++f)
    writer.add_frame(FlicPixels(static_cast<std::size_t>(w) * h, static_cast<std::uint8_t>(10 + f)), colours);
  return writer.finish();
}

struct PlayerFixture : ::testing::Test {
  core::ErrorLog errors;
  ResourceState resources{errors};
  MemoryScreen screen{320, 200};
  // The player holds the resource state and the screen, both of which outlive it as fixture
  // members.
  FlicPlayer player{resources, screen};
  FlicAnimation animation;

  void open(const FlicBytes& file) { ASSERT_EQ(open_flic_animation(file, animation), FlicFault::none); }
  // Steps with `ms` simulated milliseconds each until the player lets go of the screen; the steps taken.
  int run_to_end(std::uint32_t ms, int limit = 1000) {
    int steps = 0;
    while (player.step(ms) && steps < limit) ++steps;
    return steps;
  }
  std::string write_temp(const FlicBytes& bytes, const char* name) {
    // The process id in the name keeps temporary files from test runs that happen at the same time
    // apart.
    const auto path = std::filesystem::temp_directory_path() / (std::to_string(getpid()) + name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    files.push_back(path);
    return path.string();
  }
  ~PlayerFixture() override {
    for (const auto& f : files) std::filesystem::remove(f);
  }
  std::vector<std::filesystem::path> files;
};

// The animation is centred: (320 - 160) / 2 = 80 and (200 - 100) / 2 = 50. It covers x 80 to 239
// and y 50 to 149, so the pixels just past each edge keep the screen's 7.
TEST_F(PlayerFixture, A160By100AnimationIsDrawnAt80_50) {
  open(solid_frames(FlicFormat::flc, 160, 100, 1, 10));
  player.play(animation);
  EXPECT_EQ(screen.flic_frame, kFixedOne);
  EXPECT_TRUE(player.about_to_start());
  EXPECT_TRUE(player.step(0));  // the start
  EXPECT_TRUE(player.step(10));  // the frame
  EXPECT_EQ(player.origin_x(), 80);
  EXPECT_EQ(player.origin_y(), 50);
  EXPECT_EQ(screen.at(80, 50), 10);
  EXPECT_EQ(screen.at(239, 149), 10);
  EXPECT_EQ(screen.at(79, 50), 7);
  EXPECT_EQ(screen.at(240, 149), 7);
  EXPECT_EQ(screen.at(80, 150), 7);
  EXPECT_EQ(screen.flic_frame, kFixedOne);
}

TEST_F(PlayerFixture, AFliOfSpeed5PlaysAFrameEvery71Ms) {
  open(solid_frames(FlicFormat::fli, 320, 200, 3, 5));
  // An FLI speed counts 1/70-second ticks: 5 × 1000 / 70 = 71.4, which truncates to 71 ms.
  EXPECT_EQ(animation.header.speed_ms, 71u);
  player.play(animation);
  ASSERT_TRUE(player.step(0));
  // Fixed rate: 10 simulated ms a frame; the first frame comes at 71 ms, the second at 142.
  int frames_at[2] = {0, 0};
  for (int ms = 10; ms <= 150; ms += 10) {
    const int before = player.frames_shown();
    player.step(10);
    // Records the simulated time at which the first and second frames appeared.
    if (player.frames_shown() > before && before < 2) frames_at[before] = ms;
  }
  // At a fixed rate, time builds up in 10 ms steps. The first frame appears once 71 ms is reached,
  // at 80; the second needs 142, which is reached at 150.
  EXPECT_EQ(frames_at[0], 80);
  EXPECT_EQ(frames_at[1], 150);
  // Free-running: each frame waits out the rest of its 71 ms on the engine clock.
  screen.fixed = false;
  player.play(animation);
  ASSERT_TRUE(player.step(0));
  const std::uint64_t started = screen.clock_ms;
  // 30 ms have already passed, so the step sleeps the other 41 ms and the total comes to 71.
  screen.clock_ms += 30;
  player.step(0);
  EXPECT_EQ(player.frames_shown(), 1);
  EXPECT_EQ(screen.clock_ms - started, 71u);
}

// A header's speed may say 49 days; a frame is shown for a second at most, whichever clock times it.
TEST_F(PlayerFixture, AFrameWaitsASecondAtMostWhateverTheSpeedSays) {
  open(solid_frames(FlicFormat::flc, 64, 40, 3, 0xFFFFFFFFu));
  EXPECT_EQ(animation.header.speed_ms, 0xFFFFFFFFu);
  struct Case {
    bool fixed;
    std::uint32_t step_ms;
  };
  for (const Case c : {Case{true, 100}, Case{false, 0}}) {
    screen.fixed = c.fixed;
    player.play(animation);
    ASSERT_TRUE(player.step(0));
    const std::uint64_t started = screen.clock_ms;
    std::uint64_t simulated = 0;
    for (int i = 0; i < 100 && player.frames_shown() < 2; ++i) {
      player.step(c.step_ms);
      simulated += c.step_ms;
    }
    EXPECT_EQ(player.frames_shown(), 2) << (c.fixed ? "fixed rate" : "free-running");
    // At a fixed rate, the time is counted in simulated step milliseconds, and when free-running,
    // in clock milliseconds slept. Only one of the two grows in each case.
    EXPECT_EQ(simulated + (screen.clock_ms - started), 2 * kFlicMaxFrameDelayMs)
        << (c.fixed ? "fixed rate" : "free-running");
    // Stops and lets go before the next case plays the animation again.
    player.stop();
    player.step(0);
  }
}

TEST_F(PlayerFixture, AGameIn640x480ReturnsTo640x480WithItsPalette) {
  screen.set_plane_size(640, 480);
  screen.colours.fill(33);
  open(solid_frames(FlicFormat::flc, 64, 64, 4, 10));
  player.play(animation);
  // After the animation, the player restores the game's 640 × 480 plane and its palette. It also
  // resets the FLIC frame to 0 and clears the layer slots once.
  EXPECT_EQ(run_to_end(20), 6);  // the start, four frames, the end
  EXPECT_EQ(player.frames_shown(), 4);
  EXPECT_EQ(screen.width, 640);
  EXPECT_EQ(screen.height, 480);
  EXPECT_EQ(screen.colours[100], 33);
  EXPECT_EQ(screen.flic_frame, 0);
  EXPECT_EQ(screen.layer_clears, 1);
  EXPECT_FALSE(player.step(20));
}

// A level change carried out while a declared FLIC plays releases the FLIC: the player plays on.
TEST_F(PlayerFixture, ADeclaredAnimationPlaysOnAfterItsObjectIsGone) {
  open(solid_frames(FlicFormat::flc, 64, 64, 3, 10));
  player.play(animation);
  // Replaces the fixture's animation with an empty one after play. The player still shows all
  // three frames.
  animation = FlicAnimation{};
  run_to_end(10);
  EXPECT_EQ(player.frames_shown(), 3);
}

TEST_F(PlayerFixture, StopEndsAPlayingAnimationAtTheNextStep) {
  open(solid_frames(FlicFormat::flc, 64, 64, 50, 10));
  player.play(animation);
  player.step(0);
  player.step(10);
  player.step(10);
  // Stopping after two frames moves the player to the ending phase. The next step draws no third
  // frame and goes idle, and the step after that returns false.
  player.stop();
  EXPECT_EQ(player.phase(), FlicPhase::ending);
  EXPECT_TRUE(player.step(10));
  EXPECT_EQ(player.frames_shown(), 2);
  EXPECT_EQ(player.phase(), FlicPhase::idle);
  EXPECT_FALSE(player.step(10));
}

TEST_F(PlayerFixture, AStreamedFlcPlaysFromItsFirstFrameOffset) {
  // The prefix of 1000 - 128 = 872 bytes puts the first frame at offset 1000, just past the
  // 128-byte header plus the prefix.
  const std::string path = write_temp(solid_frames(FlicFormat::flc, 64, 32, 3, 10, 1000 - 128), "prefix.flc");
  ASSERT_TRUE(player.play_file(path));
  EXPECT_EQ(run_to_end(10), 5);  // the start, three frames, the end
  EXPECT_EQ(player.frames_shown(), 3);
  // (160, 100) lies inside the centred 64 × 32 area (x 128 to 191, y 84 to 115), yet it reads 0
  // after the end rather than the last frame's colour.
  EXPECT_EQ(screen.at(160, 100), 0);  // cleared: the plane was already 320 x 200
}

TEST_F(PlayerFixture, AStreamedFrameOneByteLargerThan100015BytesEndsTheAnimation) {
  FlicWriter writer(FlicFormat::flc, 320, 200, 10);
  writer.add_frame(FlicPixels(320 * 200, 3), FlicColours{});
  // A copy chunk of 64000 bytes, then a postage stamp padding the frame to 100016 bytes.
  writer.add_raw_frame({{orbek::tools::kChunkCopy, FlicBytes(64000, 4)}, {18, FlicBytes(100016 - 16 - 64006 - 6, 0)}});
  writer.add_frame(FlicPixels(320 * 200, 5), FlicColours{});
  FlicBytes file = writer.finish();
  // Byte 6 is the low byte of the header's frame count, set so that all three frames are listed.
  file[6] = 3;
  const std::string path = write_temp(file, "large.flc");
  ASSERT_TRUE(player.play_file(path));
  run_to_end(10);
  // Only the first frame is shown: the oversized second frame ends the animation, so the third is
  // never reached.
  EXPECT_EQ(player.frames_shown(), 1);
  EXPECT_EQ(player.phase(), FlicPhase::idle);
}

TEST_F(PlayerFixture, AFileThatCannotBeReadOrHasABadHeaderIsRefused) {
  EXPECT_FALSE(player.play_file("/nonexistent/x.flc"));
  FlicBytes bad = solid_frames(FlicFormat::flc, 64, 32, 1, 10);
  // This turns the magic into 0xAF13, which the reader's header checks refuse as bad magic.
  bad[4] = 0x13;
  EXPECT_FALSE(player.play_file(write_temp(bad, "bad.flc")));
  // 60 bytes are fewer than the 128-byte header needs.
  EXPECT_FALSE(player.play_file(write_temp(FlicBytes(60, 0), "short.flc")));
  EXPECT_EQ(player.phase(), FlicPhase::idle);
}

}  // namespace
