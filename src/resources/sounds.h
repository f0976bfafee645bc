// Sound files as the audio layer plays them: WAV (and WEX, which is a WAV under another name) decoded
// whole when the sound is loaded, and the playable form of a SOUND or MUSIC object. No device is
// touched here; the mixer takes what these readers produce.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "resources/midi.h"

namespace orbek::resources {

// Every sampled sound is converted once to the mixer's format: interleaved stereo floats at this rate.
inline constexpr int kMixRate = 44100;

// The longest sound held in memory, in frames after conversion: 64 MiB of samples, 3 minutes 10
// seconds. Effects are seconds long and music is MIDI or a CD track, so only a file made to exhaust
// memory (a few megabytes of 8-bit mono at 1 kHz grow 350 times) comes near it.
inline constexpr std::uint64_t kMaxSoundFrames = (std::uint64_t{64} << 20) / (2 * sizeof(float));

// Decoded samples in the mixer's format.
struct SampledSound {
  std::vector<float> samples;  // left, right, left, right ...
  std::size_t frames() const { return samples.size() / 2; }
};

// The playable audio of a SOUND or MUSIC object. Immutable once loaded: the mixer's slots share it,
// so a sound released by the script while it plays keeps sounding until its slot lets it go.
struct SoundData {
  enum class Type : std::uint8_t { sampled = 2, midi = 4 };  // the object's type field
  Type type = Type::sampled;
  SampledSound sampled;     // sampled
  MidiEventList midi;       // midi
  std::size_t file_length = 0;
};

// What decoding a file gives: the sound, or a reason a user can act on.
struct SoundDecode {
  std::shared_ptr<const SoundData> sound;
  std::string error;  // empty when `sound` is set
};

// A RIFF WAVE file: PCM of 8, 16, 24 or 32 bits or 32-bit floats, one or more channels (mono plays on
// both sides; of more than two, the first two are kept), any rate (converted to kMixRate), at most
// kMaxSoundFrames once converted. A file that ends inside its sample data is refused, so a damaged
// sound is named at load instead of clicking.
SoundDecode decode_wav(std::span<const std::uint8_t> bytes);

// How many frames `frames` at `rate` become at kMixRate.
std::uint64_t converted_frames(std::uint64_t frames, int rate);

// Interleaved stereo at `rate` to kMixRate by linear interpolation (the family's sounds are 11 or
// 22 kHz effects, for which this is transparent).
std::vector<float> resample_stereo(std::span<const float> stereo, int rate);

// The kind a file name asks for, from the text after its first point (".WAV", ".WEX", ".MID"); with
// `anywhere` (engine version 3.68) the extension may stand anywhere in the name.
enum class SoundFileKind : std::uint8_t { unknown, sampled, midi };
SoundFileKind sound_file_kind(std::string_view name, bool anywhere);

}  // namespace orbek::resources
