// The mixer behind every audio output: 32 playback channels of decoded sounds or MIDI players, and
// the CD track. Plain code without a device: the SDL2_mixer device pulls blocks from it on its audio
// thread, and the WAV writer of --audio-out pulls exactly one tick of samples per simulated tick, so
// a test hears what a player would.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "resources/sounds.h"

namespace orbek::platform {

inline constexpr int kChannelCount = 32;
// The largest block rendered at once; also the device's buffer size.
inline constexpr int kMixBlock = 1024;

// The SoundFont synthesizer as the MIDI player drives it. One for the whole program.
class Synth {
 public:
  virtual ~Synth() = default;
  virtual void note_on(int channel, int key, int velocity) = 0;
  virtual void note_off(int channel, int key) = 0;
  virtual void control_change(int channel, int control, int value) = 0;
  // Selects the program's preset; channel 10 (index 9) takes it from the drum bank.
  virtual void program_change(int channel, int program) = 0;
  virtual void pitch_bend(int channel, int value) = 0;  // 0 to 16383, 8192 centred
  virtual void release_all() = 0;  // every voice not yet releasing begins its release
  virtual void reset() = 0;        // every voice ends at once; the channels' state is reset
  // Writes `frames` interleaved stereo frames of every active voice.
  virtual void render(float* stereo, int frames) = 0;
  // A song was loaded: what its programs need is made ready now, so its first notes are not late.
  virtual void prepare_song(const resources::MidiEventList& song) {}
};

// Plays one MIDI event list through the synthesizer: events are applied on their sample, the
// synthesizer renders between them.
class MidiPlayer {
 public:
  MidiPlayer(std::shared_ptr<const resources::SoundData> song, bool loop) : song_(std::move(song)), loop_(loop) {}
  // Writes up to `frames` stereo frames into `out` and returns how many were written; fewer only when a
  // song without looping reached its end time.
  int render(Synth& synth, float* out, int frames);
  bool finished() const { return finished_; }
  const resources::SoundData* song() const { return song_.get(); }

 private:
  void apply(Synth& synth, const resources::MidiEvent& e);

  std::shared_ptr<const resources::SoundData> song_;
  std::size_t next_ = 0;
  std::int64_t time_ = 0;
  bool loop_ = false;
  bool restart_ = true;
  bool finished_ = false;
  std::array<int, 16> bend_{};  // the last pitch bend per channel, applied only when it changes
};

// The CD track's decoder: interleaved stereo at the mix rate, fewer frames than asked at its end.
class TrackStream {
 public:
  virtual ~TrackStream() = default;
  virtual int read(float* stereo, int frames) = 0;
};

// Gains of a channel from a volume (fixed, 1024 full) and a balance (-1024 left .. 1024 right).
struct ChannelGains {
  float left = 1.0f;
  float right = 1.0f;
};
ChannelGains channel_gains(int volume, int balance);

struct Channel {
  bool taken = false;    // the slot belongs to a sound (playing or kept for its owner)
  bool playing = false;  // still sounding; a sound played once stops at its end
  bool music = false;    // the slot plays the current song
  const void* owner = nullptr;
  std::shared_ptr<const resources::SoundData> sound;
  std::size_t position = 0;  // frames into a sampled sound
  bool loop = false;
  std::unique_ptr<MidiPlayer> player;  // a synthesized MIDI sound
  ChannelGains gains;
};

struct CdChannel {
  std::unique_ptr<TrackStream> stream;
  bool playing = false;
  bool paused = false;
  float gain = 1.0f;
};

class Mixer {
 public:
  explicit Mixer(Synth* synth) : synth_(synth) {}

  std::array<Channel, kChannelCount>& channels() { return channels_; }
  const std::array<Channel, kChannelCount>& channels() const { return channels_; }
  CdChannel& cd() { return cd_; }
  Synth* synth() const { return synth_; }

  // Starts a slot on a sound: sampled from its first frame, MIDI through a fresh player.
  void start(int slot, std::shared_ptr<const resources::SoundData> sound, bool loop, ChannelGains gains);
  void stop(int slot);  // stops and frees it

  // Writes `frames` interleaved stereo frames of everything that plays, limited to -1..1. Runs on the
  // audio thread: only the CD track's decoder allocates, a packet at a time.
  void mix(float* out, int frames);

 private:
  void mix_block(float* out, int frames);

  Synth* synth_ = nullptr;  // none: MIDI sounds are silent
  std::array<Channel, kChannelCount> channels_;
  CdChannel cd_;
  std::array<float, 2 * kMixBlock> scratch_{};
};

}  // namespace orbek::platform
