// Our own SoundFont writer: a SoundFont 2 file of generated tones, one looped mono sample per preset.
// It makes the SoundFonts that tests and benchmarks load, of any size, so that no one else's
// SoundFont is needed to see how the synthesizer behaves with a large one.
#pragma once

#include <cstdint>
#include <vector>

namespace orbek::tools {

struct SoundFontPlan {
  int programs = 128;            // bank 0, programs 0 .. programs - 1, each with a sample of its own
  bool drums = true;             // bank 128, program 0 (the drum kit of channel 10), a sample of its own
  double sample_seconds = 1.0;   // the length of every sample
  int rate = 44100;
};

// The whole file. Each sample is a tone of its own (its pitch and timbre follow its preset) whose
// loop covers whole periods, so a held note sounds steadily.
std::vector<std::uint8_t> write_soundfont(const SoundFontPlan& plan);

}  // namespace orbek::tools
