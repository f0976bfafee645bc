// One minute of the demo game's MIDI tune through FluidSynth, alone and with the other 31 channels
// playing effects, mixed as --audio-out mixes (into /dev/null). The counter `core_pct` is the share of
// one core that playing it in real time takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "core/engine_variables.h"
#include "platform/audio.h"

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

void BM_MusicMinute(benchmark::State& state) { play_minute(state, 0); }
void BM_MusicAnd31EffectsMinute(benchmark::State& state) { play_minute(state, orbek::platform::kChannelCount - 1); }

BENCHMARK(BM_MusicMinute)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MusicAnd31EffectsMinute)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
