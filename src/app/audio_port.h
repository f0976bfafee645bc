// The engine core's audio port over the audio layer: device start and its messages, the music's
// tick, the sounds that SOUND and MUSIC statements load and the ones actions play.
#pragma once

#include <set>
#include <string>

#include "core/core.h"
#include "platform/audio.h"
#include "resources/resources.h"
#include "script/script.h"

namespace orbek::app {

class AudioDevicePort final : public core::AudioPort, public script::SoundLoader {
 public:
  AudioDevicePort(core::CoreState& core, resources::ResourceState& resources) : core_(core), resources_(resources) {}

  platform::Audio& audio() { return audio_; }

  core::AudioStart start(int request) override;
  void stop_all() override;
  void follow_volume() override { audio_.music_tick(core_.vars()); }
  void stop_cd_and_music() override;
  void restart_music() override { audio_.restart_music(); }
  void tick_elapsed(Fixed length) override { audio_.tick_elapsed(length); }

  bool active() override { return audio_.devices().bits != 0; }
  resources::SoundDecode load(std::string_view file, std::span<const std::uint8_t> bytes) override {
    return audio_.load_sound(file, bytes);
  }

  // What actions play.
  void play_sound(script::Sound* sound, Fixed volume, Fixed balance);
  void play_sound_file(std::string_view file, Fixed volume, Fixed balance);
  void play_song(script::Sound* music, Fixed volume, Fixed once);

 private:
  core::CoreState& core_;
  resources::ResourceState& resources_;
  platform::Audio audio_;
  std::set<std::string> refused_files_;  // PLAY_SOUNDFILE names already reported
};

}  // namespace orbek::app
