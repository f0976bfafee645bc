/*
 * Turns the engine's audio calls into mixer work. start picks the output, which is a WAV file or
 * the SDL2_mixer device, loads FluidSynth from the SoundFont search and installs a fresh Mixer
 * that points at it; shutdown takes them down again. A sound effect takes or updates a mixer slot
 * at once under lock_. play_song only records the song, and music_tick, once per tick, brings the
 * music slot in line with it. CD tracks are decoded into the mixer's CD channel, and with a WAV
 * output tick_elapsed renders each tick's samples itself. lock_ is not recursive, so a method
 * holding it calls only helpers such as stop_music_locked that expect it held.
 */
#include "platform/audio.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/console.h"
#include "platform/audio_backends.h"
#include "resources/resources.h"

namespace orbek::platform {

using resources::SoundData;
using resources::SoundDecode;

// available holds what a mixer can serve and, with MIDI as well, what music needs; the loop clears
// each of the four sound and music bits that is not available. For the default request 32 | 4 with
// both, the answer is 36, so sound() and music() are true. Without a SoundFont 0x04 is cleared and
// 32 remains, sound only. Without a mixer the answer is empty whatever was asked.
DeviceSet answer_request(int request, bool mixer, bool midi) {
  int available = 0;
  if (mixer) available |= 0x229;
  if (mixer && midi) available |= 0x116;
  if (available == 0) return {};
  // Only bits 0x01 to 0x20 can be asked for, so the "off" requests 64 and 128 ask for nothing.
  int answer = request & 0x3F;
  for (int bit : {0x20, 0x08, 0x10, 0x04})
    if (!(available & bit)) answer &= ~bit;
  return DeviceSet{answer};
}

// The order is the priority, since load_fluidsynth takes the first entry that loads. base_path is
// joined to each name as it stands, so it must end with a path separator. An unset or empty
// ORBEK_SOUNDFONT adds no entry.
std::vector<std::string> soundfont_candidates(const std::string& base_path) {
  std::vector<std::string> out;
  if (const char* env = std::getenv("ORBEK_SOUNDFONT"); env && *env) out.emplace_back(env);
  for (const char* name : {"FluidR3_GM.sf2", "soundfont.sf2", "orbek.sf2", "midi/soundfont.sf2"})
    out.push_back(base_path + name);
  for (const char* path : {"/usr/share/soundfonts/default.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                           "/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"})
    out.emplace_back(path);
  return out;
}

// The mixer starts without a synthesizer, so mixer_ is never null and calls made before start
// reach a silent mixer.
Audio::Audio() : mixer_(std::make_unique<Mixer>(nullptr)) {}

Audio::~Audio() { shutdown(); }

void Audio::start(const AudioSetup& setup) {
  // Starting again first takes down whatever a previous start set up.
  shutdown();
  setup_ = setup;
  if (!setup.wav_out.empty()) {
    output_ = open_wav_file(setup.wav_out);
    if (output_) device_name_ = "WAV file (" + setup.wav_out + ")";
    else core::console_print("\norbek: cannot write the audio file %s", setup.wav_out.c_str());
  } else {
    output_ = open_sdl_mixer(*this, device_name_);
  }
  // Without an output no SoundFont is searched, and devices_ below comes out empty.
  if (output_) {
    soundfont_.clear();
    refused_soundfont_.clear();
    std::unique_ptr<Synth> synth = load_fluidsynth(soundfont_candidates(setup.base_path), soundfont_);
    // A SoundFont the user named and that did not load is worth a word: the music otherwise comes from
    // another SoundFont, or none, without saying why.
    if (const char* named = std::getenv("ORBEK_SOUNDFONT"); named && *named && soundfont_ != named) {
      // When no SoundFont loaded at all, the name is still recorded but nothing is printed.
      refused_soundfont_ = named;
      if (synth)
        core::console_print("\norbek: ORBEK_SOUNDFONT names %s, which cannot be loaded as a SoundFont; using %s instead",
                            named, soundfont_.c_str());
    }
    // The device thread may already be pulling samples through render, so the synthesizer and the
    // new mixer that points at it are installed under the lock.
    std::lock_guard guard(lock_);
    synth_ = std::move(synth);
    mixer_ = std::make_unique<Mixer>(synth_.get());
    if (synth_) music_name_ = "FluidSynth";
  }
  devices_ = answer_request(setup.request, output_ != nullptr, synth_ != nullptr);
}

void Audio::shutdown() {
  // The device goes first: its thread must not pull from a mixer that is going away.
  if (output_ && !output_->is_file()) output_.reset();
  std::lock_guard guard(lock_);
  output_.reset();
  // Replaced before synth_ is freed on the next line, so the mixer never points at a freed
  // synthesizer; the fresh mixer also drops every channel and the CD stream.
  mixer_ = std::make_unique<Mixer>(nullptr);
  synth_.reset();
  devices_ = {};
  device_name_.clear();
  music_name_.clear();
  song_ = playing_ = nullptr;
  song_data_.reset();
  music_slot_ = -1;
  last_music_volume_ = -1;
  cd_track_ = 0;
}

// Only the MIDI branch locks, and only around prepare_song, because the synthesizer is shared with
// the audio thread.
SoundDecode Audio::load_sound(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return SoundDecode{nullptr, "the file is missing or empty"};
  switch (resources::sound_file_kind(name, setup_.v368)) {
    case resources::SoundFileKind::sampled:
      return resources::decode_wav(bytes);
    case resources::SoundFileKind::midi: {
      // Read whether a SoundFont was found or not: without one the song plays silently, so a game
      // with music starts all the same, and a damaged file is named either way.
      resources::MidiRead r = resources::read_midi(bytes, resources::kMixRate);
      if (!r.ok()) return SoundDecode{nullptr, resources::describe(r.error)};
      auto sound = std::make_shared<SoundData>();
      sound->type = SoundData::Type::midi;
      sound->midi = std::move(r.list);
      if (synth_) {
        std::lock_guard guard(lock_);
        synth_->prepare_song(sound->midi);
      }
      sound->file_length = bytes.size();
      return SoundDecode{std::move(sound), {}};
    }
    case resources::SoundFileKind::unknown:
      break;
  }
  return SoundDecode{nullptr, "only .WAV, .WEX and .MID files can be played"};
}

int Audio::volume_with_percent(int v, int percent) const {
  if (percent == 100 || v == 0) return v;
  const int p = std::clamp(percent, 0, 400);
  return std::min((v * p + 50) / 100, 1024);
}

int Audio::play_sound(std::shared_ptr<const SoundData> sound, Fixed volume, const void* owner, Fixed balance, int mode,
                      Fixed sound_vol) {
  if (!sound_active()) return -1;
  // The product is brought back with a rounded >> 10 and clamped to 0..1024: sound_vol 1024 and
  // volume 512 give (524288 + 512) >> 10 = 512.
  const std::int64_t product = static_cast<std::int64_t>(sound_vol) * volume;
  int v = static_cast<int>(std::clamp<std::int64_t>((product + 512) >> 10, 0, 1024));
  v = volume_with_percent(v, setup_.sound_percent);
  const int b = std::clamp(balance, -kFixedOne, kFixedOne);

  std::lock_guard guard(lock_);
  auto& channels = mixer_->channels();
  // A looping play (mode > 0) with an owner updates the owner's existing slot rather than taking
  // another. Only its gains change and the sound it plays is kept; a null sound or zero volume
  // stops it instead.
  if (mode > 0 && owner) {
    for (int i = 0; i < kChannelCount; ++i) {
      Channel& c = channels[static_cast<std::size_t>(i)];
      if (!c.taken || c.owner != owner) continue;
      if (!sound || v == 0) {
        mixer_->stop(i);
        return -1;
      }
      c.gains = channel_gains(v, b);
      return i;
    }
  }
  if (sound && v > 0) {
    // Slots whose sound has ended are freed first, so a finished sound never keeps a new one from
    // starting.
    for (int i = 0; i < kChannelCount; ++i)
      if (channels[static_cast<std::size_t>(i)].taken && !channels[static_cast<std::size_t>(i)].playing) mixer_->stop(i);
    for (int i = 0; i < kChannelCount; ++i) {
      if (channels[static_cast<std::size_t>(i)].taken) continue;
      mixer_->start(i, std::move(sound), mode > 0, channel_gains(v, b));
      // Mixer::start leaves owner untouched, so it is set here after the start.
      channels[static_cast<std::size_t>(i)].owner = owner;
      return i;
    }
    // Every slot is busy, so the sound is dropped.
    return -1;
  }
  // A null sound or zero volume stops the owner's slots; plain plays, whose owner is the null
  // kPlainSoundOwner, are left alone.
  if (owner)
    for (int i = 0; i < kChannelCount; ++i)
      if (channels[static_cast<std::size_t>(i)].taken && channels[static_cast<std::size_t>(i)].owner == owner) mixer_->stop(i);
  return -1;
}

// Owners are compared by pointer; every taken slot of the owner is freed, looping or not.
void Audio::stop_owner(const void* owner) {
  std::lock_guard guard(lock_);
  for (int i = 0; i < kChannelCount; ++i)
    if (mixer_->channels()[static_cast<std::size_t>(i)].taken && mixer_->channels()[static_cast<std::size_t>(i)].owner == owner) mixer_->stop(i);
}

// Slots are matched by the SoundData's address. If the music slot is among them, the music state
// is cleared too, so music_tick does not take the freed slot for the playing song.
void Audio::stop_sound_object(const SoundData* sound) {
  std::lock_guard guard(lock_);
  for (int i = 0; i < kChannelCount; ++i) {
    const Channel& c = mixer_->channels()[static_cast<std::size_t>(i)];
    if (c.taken && c.sound.get() == sound) {
      if (i == music_slot_) {
        music_slot_ = -1;
        playing_ = nullptr;
      }
      mixer_->stop(i);
    }
  }
}

// music_slot_ is -1 when no music plays, and then every slot is stopped.
void Audio::stop_all_sounds() {
  std::lock_guard guard(lock_);
  for (int i = 0; i < kChannelCount; ++i)
    if (i != music_slot_) mixer_->stop(i);
}

// Nothing in the mixer changes here; music_tick sees that playing_ differs from song_ and starts
// the new song. Null data clears song_ too, which makes the next music_tick stop the music.
void Audio::play_song(const void* song, std::shared_ptr<const SoundData> data, Fixed volume, Fixed once) {
  std::lock_guard guard(lock_);
  song_ = data ? song : nullptr;
  song_data_ = song_ ? std::move(data) : nullptr;
  song_volume_ = volume;
  song_once_ = once;
}

// Callers hold lock_.
void Audio::stop_music_locked() {
  if (music_slot_ >= 0) mixer_->stop(music_slot_);
  music_slot_ = -1;
  playing_ = nullptr;
}

void Audio::stop_music() {
  std::lock_guard guard(lock_);
  stop_music_locked();
}

// song_ is kept, so the next music_tick starts the song again from its beginning.
void Audio::stop_music_and_sounds() {
  std::lock_guard guard(lock_);
  for (int i = 0; i < kChannelCount; ++i) mixer_->stop(i);
  music_slot_ = -1;
  playing_ = nullptr;
}

// With playing_ cleared and last_music_volume_ at -1, the next music_tick treats the volume as
// changed from silence and starts the song from its first bar.
void Audio::restart_music() {
  std::lock_guard guard(lock_);
  stop_music_locked();
  last_music_volume_ = -1;
}

// The sound variables are limited even when music is off. MUSIC_VOL is then combined with the song
// volume as play_sound does: MUSIC_VOL 1024 with a song volume of 512 gives 512.
void Audio::music_tick(const core::VariableSlots& vars) {
  // The volume variables a script may have pushed out of range come back into it first.
  auto limit = [&](var::Id id, Fixed high) {
    // A variable without a cell is skipped.
    if (Fixed* cell = vars.cell(id)) *cell = std::clamp(*cell, 0, high);
  };
  limit(var::SOUND_VOL, kFixedOne);
  limit(var::PSOUND_VOL, kFixedOne);
  limit(var::PSOUND_TONE, 2 * kFixedOne);
  if (!music_active()) return;
  limit(var::MUSIC_VOL, kFixedOne);
  const Fixed m = vars.get(var::MUSIC_VOL);
  const std::int64_t product = static_cast<std::int64_t>(m) * song_volume_;
  int v = static_cast<int>(std::clamp<std::int64_t>((product + 512) >> 10, 0, 1024));
  v = volume_with_percent(v, setup_.music_percent);

  std::lock_guard guard(lock_);
  if (v != last_music_volume_) {
    // Silenced music keeps its song; turned up again, the song starts from its beginning.
    if (v == 0 || last_music_volume_ <= 0) stop_music_locked();
    last_music_volume_ = v;
  }
  // With no song, or at zero volume, the slot is freed.
  if (!song_ || v <= 0) {
    stop_music_locked();
    return;
  }
  const ChannelGains gains = channel_gains(v, 0);
  // The same song, still sounding on its slot, only gets its new gains, so a volume change does
  // not restart it.
  if (playing_ == song_ && music_slot_ >= 0 && mixer_->channels()[static_cast<std::size_t>(music_slot_)].playing) {
    mixer_->channels()[static_cast<std::size_t>(music_slot_)].gains = gains;
    return;
  }
  stop_music_locked();
  auto& channels = mixer_->channels();
  // As in play_sound, ended slots are freed before a free one is sought. The song always loops,
  // and if every slot is busy nothing starts and the next tick tries again.
  for (int i = 0; i < kChannelCount; ++i)
    if (channels[static_cast<std::size_t>(i)].taken && !channels[static_cast<std::size_t>(i)].playing) mixer_->stop(i);
  for (int i = 0; i < kChannelCount; ++i) {
    if (channels[static_cast<std::size_t>(i)].taken) continue;
    mixer_->start(i, song_data_, true, gains);
    channels[static_cast<std::size_t>(i)].music = true;
    music_slot_ = i;
    playing_ = song_;
    return;
  }
}

void Audio::cd_play(int track) {
  // Needs -OGGCD, CD on and an output; a track of zero or less is ignored.
  if (track <= 0 || !setup_.ogg_cd || !setup_.cd || !output_) return;
  // cd_stop takes lock_ itself, so it runs before the guard below. The file is read and its
  // decoder opened outside the lock, so the audio thread waits only for the channel swap.
  cd_stop();
  char name[32];
  std::snprintf(name, sizeof name, "track%d.ogg", track);
  // The track lies in the game folder itself: the archive and the search folders are not asked.
  const resources::FileBuffer bytes = resources::read_whole_file(name);
  if (!bytes || bytes.size() == 0) return;
  std::string why;
  const auto data = bytes.bytes();
  std::unique_ptr<TrackStream> stream = open_ogg_track(std::vector<std::uint8_t>(data.begin(), data.end()), why);
  if (!stream) {
    core::console_print("\norbek: CD track %s cannot be played: %s", name, why.c_str());
    return;
  }
  const int p = std::clamp(setup_.music_percent, 0, 400);
  std::lock_guard guard(lock_);
  CdChannel& cd = mixer_->cd();
  cd.stream = std::move(stream);
  // The gain is the music percent as a fraction, never above 1: 50 gives 0.5 and 150 gives 1.0.
  cd.gain = setup_.music_percent == 100 ? 1.0f : std::min(p / 100.0f, 1.0f);
  cd.paused = false;
  cd.playing = true;
  cd_track_ = track;
}

void Audio::cd_pause() {
  std::lock_guard guard(lock_);
  if (cd_track_) mixer_->cd().paused = true;
}

void Audio::cd_resume() {
  std::lock_guard guard(lock_);
  if (!cd_track_) return;
  const int p = std::clamp(setup_.music_percent, 0, 400);
  mixer_->cd().gain = setup_.music_percent == 100 ? 1.0f : std::min(p / 100.0f, 1.0f);
  mixer_->cd().paused = false;
}

void Audio::cd_stop() {
  std::lock_guard guard(lock_);
  CdChannel& cd = mixer_->cd();
  cd.playing = false;
  cd.paused = false;
  cd.stream.reset();
  cd_track_ = 0;
}

int Audio::cd_status() {
  {
    std::lock_guard guard(lock_);
    const CdChannel& cd = mixer_->cd();
    if (cd_track_ && cd.playing) return cd_track_;
  }
  // The mixer sets playing to false once the stream returns fewer frames than asked. The track is
  // then stopped and its stream freed here, after the scoped lock is released, because cd_stop
  // locks again.
  cd_stop();
  return 0;
}

void Audio::tick_elapsed(Fixed length) {
  // Only a file output renders here; a device pulls through render on its own thread.
  if (!output_ || !output_->is_file() || length <= 0) return;
  // Exactly the tick's share of samples: the remainder carries, so the file's length follows the
  // game's clock to the sample however the ticks divide the rate.
  tick_remainder_ += static_cast<std::uint64_t>(length) * resources::kMixRate;
  // A length of 8192 yields kMixRate / 2 frames, and the half frame that an odd rate leaves is
  // carried in tick_remainder_.
  const int frames = static_cast<int>(tick_remainder_ / 16384);
  tick_remainder_ %= 16384;
  // Kept between calls, so a tick's block is usually rendered without allocating.
  static thread_local std::vector<float> block;
  block.resize(static_cast<std::size_t>(frames) * 2);
  render(block.data(), frames);
  output_->write(block.data(), frames);
}

// The one entry point for both the device thread and tick_elapsed; the lock keeps it apart from
// every channel change above.
void Audio::render(float* out, int frames) {
  std::lock_guard guard(lock_);
  mixer_->mix(out, frames);
}

}  // namespace orbek::platform
