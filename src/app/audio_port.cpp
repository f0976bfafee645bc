#include "app/audio_port.h"

#include "core/console.h"

namespace orbek::app {

core::AudioStart AudioDevicePort::start(int request) {
  const core::Options& o = core_.options;
  platform::AudioSetup setup;
  setup.request = request;
  setup.cd = !o.no_cd;
  setup.ogg_cd = o.ogg_cd;
  setup.v368 = o.v368;
  setup.base_path = core::HostPort{}.base_path();
  setup.wav_out = o.audio_out;
  audio_.start(setup);

  core::AudioStart out;
  if (audio_.sound_active()) out.sound_device = audio_.device_name().c_str();
  if (audio_.music_active()) out.music_device = audio_.music_name().c_str();
  if (audio_.has_mixer() && audio_.music_name().empty())
    out.music_reason =
        "orbek: MIDI needs a SoundFont, and none was found.\n"
        "       Keep `FluidR3_GM.sf2`, which ships with the program, beside the executable, or set ORBEK_SOUNDFONT to another one.\n"
        "       Sound effects are unaffected.";
  return out;
}

void AudioDevicePort::stop_all() {
  audio_.stop_music_and_sounds();
  audio_.cd_stop();
}

void AudioDevicePort::stop_cd_and_music() {
  audio_.cd_stop();
  audio_.stop_music();
}

void AudioDevicePort::play_sound(script::Sound* sound, Fixed volume, Fixed balance) {
  if (!sound || !sound->audio) return;
  (void)audio_.play_sound(sound->audio, volume, platform::kPlainSoundOwner, balance, 0,
                          core_.vars().get(var::SOUND_VOL, kFixedOne));
}

void AudioDevicePort::play_sound_file(std::string_view file, Fixed volume, Fixed balance) {
  if (!audio_.sound_active() || file.empty()) return;
  const resources::FileBuffer bytes = resources::load_file(resources_, file);
  resources::SoundDecode decoded = audio_.load_sound(file, bytes ? bytes.bytes() : std::span<const std::uint8_t>{});
  if (!decoded.sound) {
    // Skipped at run time; named once, so a game that retries every tick does not flood the console.
    if (refused_files_.emplace(file).second)
      core::console_print("\norbek: sound file %.*s cannot be played: %s", static_cast<int>(file.size()), file.data(),
                          decoded.error.c_str());
    return;
  }
  (void)audio_.play_sound(std::move(decoded.sound), volume, platform::kPlainSoundOwner, balance, 0,
                          core_.vars().get(var::SOUND_VOL, kFixedOne));
}

void AudioDevicePort::play_song(script::Sound* music, Fixed volume, Fixed once) {
  audio_.play_song(music, music ? music->audio : nullptr, volume, once);
}

}  // namespace orbek::app
