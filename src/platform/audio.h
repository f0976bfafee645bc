// Audio: sound effects on 32 channels, MIDI music through a SoundFont synthesizer, CD tracks from
// "track%d.ogg". One `Audio` per program: it owns the mixer, the synthesizer and the output (an
// SDL2_mixer device, or a WAV file for --audio-out) and keeps the music and CD state.
//
// Threads: with a device, the mixer runs on the device's audio thread; every call here takes the
// mixer's lock for the short time it changes a channel. With a WAV file everything runs on the main
// thread and `tick_elapsed` renders the file's samples.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "core/engine_variables.h"
#include "core/fixed.h"
#include "platform/audio_mixer.h"
#include "resources/sounds.h"

namespace orbek::platform {

// The device request bits (sound 32, off 64; music 4, off 128) and what a start makes of them.
struct DeviceSet {
  int bits = 0;
  bool sound() const { return (bits & 0x29) != 0; }
  bool music() const { return (bits & 0x14) != 0; }
};
// The answer to a request when a mixer exists (`mixer`) and MIDI can be played (`midi`).
DeviceSet answer_request(int request, bool mixer, bool midi);

struct AudioSetup {
  int request = 32 | 4;       // the sound request OR the music request
  bool cd = true;             // -OCD clears it
  bool ogg_cd = false;        // -OGGCD: CD tracks from track files
  int sound_percent = 100;    // -SVOL
  int music_percent = 100;    // -MVOL
  bool v368 = false;          // sound extensions anywhere in the name
  std::string base_path;      // the program's own folder, for the SoundFont search
  std::string wav_out;        // --audio-out: mix into this WAV file instead of a device
};

// The SoundFont search: ORBEK_SOUNDFONT, then the program's folder, then the system's SoundFonts.
std::vector<std::string> soundfont_candidates(const std::string& base_path);

class Output;

class Audio {
 public:
  Audio();
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // `audio_init` with the device request: starts the output and the synthesizer. Quiet on failure.
  void start(const AudioSetup& setup);
  void shutdown();
  DeviceSet devices() const { return devices_; }
  bool sound_active() const { return devices_.sound(); }
  bool music_active() const { return devices_.music(); }
  // "SDL2_mixer (driver)" or the WAV file; empty without a mixer.
  const std::string& device_name() const { return device_name_; }
  // "FluidSynth" with a SoundFont, empty without.
  const std::string& music_name() const { return music_name_; }
  bool has_mixer() const { return output_ != nullptr; }
  const std::string& soundfont() const { return soundfont_; }
  // The SoundFont that ORBEK_SOUNDFONT named when it could not be loaded; empty otherwise.
  const std::string& refused_soundfont() const { return refused_soundfont_; }
  // Sounds are read without a device as a start would read them (the script check).
  void prepare_decoding(bool v368) { setup_.v368 = v368; }

  // Decodes a sound or music file's bytes by its name's extension. A refusal carries the reason. A
  // song's SoundFont presets are made ready as it loads.
  resources::SoundDecode load_sound(std::string_view name, std::span<const std::uint8_t> bytes);

  // Starts or updates a sound; the slot, or -1. `sound_vol` is the SOUND_VOL variable.
  int play_sound(std::shared_ptr<const resources::SoundData> sound, Fixed volume, const void* owner, Fixed balance,
                 int mode, Fixed sound_vol);
  void stop_owner(const void* owner);
  void stop_sound_object(const resources::SoundData* sound);
  void stop_all_sounds();

  // The current song (identity `song`, audio `data`; none stops it) and its volume; `once` is kept
  // for saved games only.
  void play_song(const void* song, std::shared_ptr<const resources::SoundData> data, Fixed volume, Fixed once);
  const void* current_song() const { return song_; }
  Fixed song_once() const { return song_once_; }
  Fixed song_volume() const { return song_volume_; }
  // Once per tick: the volume variables' limits, then MUSIC_VOL and the song volume.
  void music_tick(const core::VariableSlots& vars);
  void stop_music();
  void stop_music_and_sounds();
  // After a load: the current song starts again at the next tick.
  void restart_music();

  // CD tracks from "track%d.ogg" in the current folder (with -OGGCD).
  void cd_play(int track);
  void cd_pause();
  void cd_resume();
  void cd_stop();
  int cd_status();

  // --audio-out: one simulated tick of `length` (1/16384 s) has passed; renders its samples.
  void tick_elapsed(Fixed length);
  // The device's pull (audio thread) and the WAV writer's: mixes `frames` stereo frames.
  void render(float* out, int frames);

  // For tests: the mixer's channels (read under no lock; call only without a device thread).
  const Mixer& mixer() const { return *mixer_; }

 private:
  int volume_with_percent(int v, int percent) const;
  void stop_music_locked();

  mutable std::mutex lock_;
  AudioSetup setup_;
  DeviceSet devices_;
  std::string device_name_;
  std::string music_name_;
  std::string soundfont_;
  std::string refused_soundfont_;
  std::unique_ptr<Synth> synth_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<Output> output_;

  // Music.
  const void* song_ = nullptr;
  std::shared_ptr<const resources::SoundData> song_data_;
  Fixed song_volume_ = 0;
  Fixed song_once_ = 0;
  const void* playing_ = nullptr;  // the song on the music slot
  int last_music_volume_ = -1;
  int music_slot_ = -1;

  // CD.
  int cd_track_ = 0;

  // --audio-out: the samples owed so far, in 1/16384 s units times the rate.
  std::uint64_t tick_remainder_ = 0;
};

// Marks the sound-effect owner of plain (not positional) plays.
inline const void* const kPlainSoundOwner = nullptr;

}  // namespace orbek::platform
