// One minute of the demo game's MIDI tune through FluidSynth, alone and with the other 31 channels
// playing effects, mixed as --audio-out mixes (into /dev/null); and one minute of 32 looping sounds
// heard from where they stand while the player walks round among them, each placed again every tick.
// The counter `core_pct` is the share of one core that playing it in real time takes.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

#include "core/engine_variables.h"
#include "platform/audio.h"
#include "platform/audio_position.h"

namespace {

using orbek::Fixed;
using orbek::kFixedOne;
using orbek::platform::Audio;

std::vector<std::uint8_t> read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void play_minute(benchmark::State& state, int effects) {
  Audio audio;
  orbek::platform::AudioSetup setup;
  setup.wav_out = "/dev/null";
  audio.start(setup);
  if (!audio.music_active()) {
    state.SkipWithError("no SoundFont");
    return;
  }
  const auto tune = audio.load_sound("TUNE.MID", read(ORBEK_BINARY_DIR "/games/demo/TUNE.MID"));
  const auto step = audio.load_sound("STEP.WAV", read(ORBEK_BINARY_DIR "/games/demo/STEP.WAV"));
  const auto door = audio.load_sound("DOOR.WAV", read(ORBEK_BINARY_DIR "/games/demo/DOOR.WAV"));
  if (!tune.sound || !step.sound || !door.sound) {
    state.SkipWithError("the demo game's sounds are not built");
    return;
  }
  Fixed music_vol = kFixedOne;
  orbek::core::VariableSlots vars;
  vars.bind(orbek::var::MUSIC_VOL, &music_vol);
  int owners[orbek::platform::kChannelCount];
  double seconds = 0;
  for (auto _ : state) {
    audio.stop_music_and_sounds();
    audio.play_song(&tune, tune.sound, kFixedOne, 0);
    audio.music_tick(vars);
    for (int i = 0; i < effects; ++i)
      (void)audio.play_sound(i % 2 ? step.sound : door.sound, kFixedOne / 4, &owners[i], (i - 16) * 64, 1, kFixedOne);
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < 60 * 32; ++tick) audio.tick_elapsed(512);  // one minute at 32 ticks a second
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["core_pct"] = seconds / (60.0 * static_cast<double>(state.iterations())) * 100.0;
}

// 32 lamps humming in a ring of 20 units round the middle of the room; the player walks a circle of
// 10 units through them, turning as he goes, and every tick each lamp's volume and balance are worked
// out again from his place and view and its looping channel is updated in place.
void BM_PositionalLoops32Minute(benchmark::State& state) {
  namespace pf = orbek::platform;
  Audio audio;
  pf::AudioSetup setup;
  setup.wav_out = "/dev/null";
  audio.start(setup);
  const auto hum = audio.load_sound("HUM.WAV", read(ORBEK_BINARY_DIR "/games/demo/HUM.WAV"));
  if (!hum.sound) {
    state.SkipWithError("the demo game's sounds are not built");
    return;
  }
  constexpr int kLamps = pf::kChannelCount;
  constexpr double kTwoPi = 6.283185307179586;
  std::array<Fixed, kLamps> lamp_x{}, lamp_y{};
  for (int i = 0; i < kLamps; ++i) {
    lamp_x[static_cast<std::size_t>(i)] = static_cast<Fixed>(20 * kFixedOne * std::cos(kTwoPi * i / kLamps));
    lamp_y[static_cast<std::size_t>(i)] = static_cast<Fixed>(20 * kFixedOne * std::sin(kTwoPi * i / kLamps));
  }
  const pf::HearingRange range{40 * kFixedOne, 0};
  double seconds = 0;
  int heard = 0;
  for (auto _ : state) {
    audio.stop_music_and_sounds();
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < 60 * 32; ++tick) {
      const double walk = kTwoPi * tick / (20 * 32);  // a round every 20 seconds
      const auto px = static_cast<Fixed>(10 * kFixedOne * std::cos(walk));
      const auto py = static_cast<Fixed>(10 * kFixedOne * std::sin(walk));
      const auto angle = static_cast<Fixed>(std::fmod(walk + kTwoPi / 4, kTwoPi) * kFixedOne);
      for (int i = 0; i < kLamps; ++i) {
        const Fixed x = lamp_x[static_cast<std::size_t>(i)], y = lamp_y[static_cast<std::size_t>(i)];
        const pf::SourceDistance d{std::abs(std::int64_t{x} - px) + std::abs(std::int64_t{y} - py), 0};
        const pf::ViewPoint p = pf::view_point(px, py, angle, x, y);
        const auto v = pf::positional_volume(kFixedOne / 2, range, d, p.depth > 0);
        const Fixed balance = pf::view_balance(std::span(&p, 1), 1024);
        const auto volume = static_cast<Fixed>(std::max<std::int64_t>(v, 0));
        heard += audio.play_sound(hum.sound, volume, &lamp_x[static_cast<std::size_t>(i)], balance, 1, kFixedOne) >= 0;
      }
      audio.tick_elapsed(512);
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["core_pct"] = seconds / (60.0 * static_cast<double>(state.iterations())) * 100.0;
  state.counters["heard_pct"] = 100.0 * heard / (60.0 * 32 * kLamps * static_cast<double>(state.iterations()));
}

void BM_MusicMinute(benchmark::State& state) { play_minute(state, 0); }
void BM_MusicAnd31EffectsMinute(benchmark::State& state) { play_minute(state, orbek::platform::kChannelCount - 1); }

BENCHMARK(BM_MusicMinute)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MusicAnd31EffectsMinute)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PositionalLoops32Minute)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
