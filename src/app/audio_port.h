// The engine core's audio port over the audio layer: device start and its messages, the music's
// tick, the sounds that SOUND and MUSIC statements load and the ones actions play, and the sounds of
// the world: objects heard from where they stand, floors and ceilings, the player's steps.
#pragma once

#include <set>
#include <string>

#include "core/core.h"
#include "platform/audio.h"
#include "resources/resources.h"
#include "script/script.h"
#include "world/player.h"
#include "world/world.h"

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

  void start_for_check(int request, bool v368) override;

  bool active() override { return checking_ || audio_.devices().bits != 0; }
  resources::SoundDecode load(std::string_view file, std::span<const std::uint8_t> bytes) override {
    return audio_.load_sound(file, bytes);
  }

  // What actions play.
  void play_sound(script::Sound* sound, Fixed volume, Fixed balance);
  void play_sound_file(std::string_view file, Fixed volume, Fixed balance);
  void play_song(script::Sound* music, Fixed volume, Fixed once);

  // The world whose objects sound (its player's region and clip distance); none before the first.
  void attach_world(const script::ObjectModel* model) { model_ = model; }
  // `play_object_sound`: the object's sound heard from where it stands. Without `sound` it is the
  // texture's own, on its trigger cycle or looping; with one, `sound` plays once at `volume`.
  void play_object_sound(script::MapObject& object, script::Sound* sound, Fixed volume);
  void stop_object_sound(script::MapObject& object);
  // A floor's or ceiling's sound: a SLOOP one loops until the player leaves (`retrigger` starts it
  // again from its beginning), any other plays once.
  void plane_sound(script::Region& region, bool ceiling, bool retrigger);
  void stop_plane_sound(script::Region& region, bool ceiling);
  // The floor's sound under a step, with the foot's side as its balance.
  void step_sound(script::Region& region, int foot);

 private:
  Fixed sound_vol() const { return core_.vars().get(var::SOUND_VOL); }

  core::CoreState& core_;
  resources::ResourceState& resources_;
  platform::Audio audio_;
  std::string music_reason_;
  bool checking_ = false;  // the script check: sounds are read without a device
  std::set<std::string> refused_files_;  // PLAY_SOUNDFILE names already reported
  const script::ObjectModel* model_ = nullptr;
};

// The world's definitions and behaviours reach the audio through these: the texture setters stop a
// replaced texture's loop, the behaviours start the texture sounds.
class WorldSoundHooks final : public world::WorldScriptHooks {
 public:
  WorldSoundHooks(world::WorldState& w, AudioDevicePort& audio) : world::WorldScriptHooks(w), audio_(audio) {}
  void stop_object_sound(script::MapObject& o) override { audio_.stop_object_sound(o); }
  void stop_plane_sound(script::Region& r, bool ceiling) override { audio_.stop_plane_sound(r, ceiling); }
  bool sound_active() override { return audio_.audio().sound_active(); }
  void object_sound(script::MapObject& o) override { audio_.play_object_sound(o, nullptr, 0); }
  void plane_sound(script::Region& r, bool ceiling) override { audio_.plane_sound(r, ceiling, false); }

 private:
  AudioDevicePort& audio_;
};

// What the player's motion sounds: steps on the floor, and the floor's own loop.
class PlayerSounds final : public world::PlayerHooks {
 public:
  explicit PlayerSounds(AudioDevicePort& audio) : audio_(audio) {}
  void step_sound(script::Region& r, int foot) override { audio_.step_sound(r, foot); }
  void floor_loop(script::Region& r, bool retrigger) override { audio_.plane_sound(r, false, retrigger); }

 private:
  AudioDevicePort& audio_;
};

}  // namespace orbek::app
