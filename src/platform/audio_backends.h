// The audio layer's back ends, private to it: the outputs (SDL2_mixer device, WAV file), the
// FluidSynth synthesizer and the Ogg Vorbis track decoder.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"

namespace orbek::platform {

class Audio;

class Output {
 public:
  virtual ~Output() = default;
  // A file output takes the samples the main thread renders; a device pulls them itself.
  virtual void write(const float* stereo, int frames) {}
  virtual bool is_file() const { return false; }
};

// SDL2_mixer on the default playback device, fed from `audio`'s mixer through the music hook.
// Null when the device cannot open; `name` then stays empty.
std::unique_ptr<Output> open_sdl_mixer(Audio& audio, std::string& name);

// A 16-bit stereo WAV file at the mix rate; its sizes are brought up to date every second of sound and
// when it closes, and a failed write is reported once on the console. Null when the file cannot be
// created.
std::unique_ptr<Output> open_wav_file(const std::string& path);

// FluidSynth with the first SoundFont of `candidates` that loads; null when none does.
std::unique_ptr<Synth> load_fluidsynth(const std::vector<std::string>& candidates, std::string& loaded);

// An Ogg Vorbis file held in memory, decoded as it plays. Null with a reason when it is not one.
std::unique_ptr<TrackStream> open_ogg_track(std::vector<std::uint8_t> bytes, std::string& why);

}  // namespace orbek::platform
