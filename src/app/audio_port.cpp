/*
 * Carries the script's sound instructions and world sound events to the audio device. It starts
 * the device from the options and plays plain, file, song and CD audio, as well as sounds tied to
 * objects and to a region's floor or ceiling. A looping sound is keyed by an owner pointer, either
 * the object or the plane state, so stop_owner can end it later. That owner's looping_sound flag
 * records whether a loop was started. One-shot sounds use the plain owner.
 */
#include "app/audio_port.h"

#include <algorithm>

#include "core/console.h"
#include "platform/object_hearing.h"
#include "script/object_model.h"

namespace orbek::app {

// The device names it returns point into strings held by the audio device.
core::AudioStart AudioDevicePort::start(int request) {
  const core::Options& o = core_.options;
  platform::AudioSetup setup;
  setup.request = request;
  setup.cd = !o.no_cd;
  setup.ogg_cd = o.ogg_cd;
  setup.v368 = o.v368;
  setup.base_path = core::HostPort{}.base_path();
  setup.wav_out = o.audio_out;
  setup.sound_percent = o.sound_percent;
  setup.music_percent = o.music_percent;
  audio_.start(setup);

  core::AudioStart out;
  if (audio_.sound_active()) out.sound_device = audio_.device_name().c_str();
  if (audio_.music_active()) out.music_device = audio_.music_name().c_str();
  // A mixer without a music device gets a reason text. The text names the refused SoundFont when
  // one was given. It is held in a member so the returned pointer stays valid after this returns.
  if (audio_.has_mixer() && audio_.music_name().empty()) {
    music_reason_ = audio_.refused_soundfont().empty()
                        ? "orbek: MIDI needs a SoundFont, and none was found.\n"
                        : "orbek: MIDI needs a SoundFont; ORBEK_SOUNDFONT names " + audio_.refused_soundfont() +
                              ", which cannot be loaded as one, and no other was found.\n";
    music_reason_ +=
        "       Keep `FluidR3_GM.sf2`, which ships with the program, beside the executable, or set ORBEK_SOUNDFONT to another one.\n"
        "       Music plays silently; sound effects are unaffected.";
    out.music_reason = music_reason_.c_str();
  }
  return out;
}

// checking_ is set only when the request's answer has some bits set.
void AudioDevicePort::start_for_check(int request, bool v368) {
  // As with a device: a start whose request leaves neither sound nor music reads no sound files.
  checking_ = platform::answer_request(request, true, true).bits != 0;
  audio_.prepare_decoding(v368);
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
  (void)audio_.play_sound(sound->audio, volume, platform::kPlainSoundOwner, balance, 0, sound_vol());
}

void AudioDevicePort::play_sound_file(std::string_view file, Fixed volume, Fixed balance) {
  // Returns silently when there is no sound device or the name is empty.
  if (!audio_.sound_active() || file.empty()) return;
  const resources::FileBuffer bytes = resources::load_file(resources_, file);
  // A file that fails to load gives an empty span, so load_sound is left to report the error.
  resources::SoundDecode decoded = audio_.load_sound(file, bytes ? bytes.bytes() : std::span<const std::uint8_t>{});
  if (!decoded.sound) {
    // Skipped at run time; named once, so a game that retries every tick does not flood the console.
    if (refused_files_.emplace(file).second)
      core::console_print("\norbek: sound file %.*s cannot be played: %s", static_cast<int>(file.size()), file.data(),
                          decoded.error.c_str());
    return;
  }
  (void)audio_.play_sound(std::move(decoded.sound), volume, platform::kPlainSoundOwner, balance, 0, sound_vol());
}

void AudioDevicePort::play_song(script::Sound* music, Fixed volume, Fixed once) {
  audio_.play_song(music, music ? music->audio : nullptr, volume, once);
}

using script::MapObject;
using script::Region;
using script::Texture;

void AudioDevicePort::play_object_sound(MapObject& o, script::Sound* sound, Fixed volume) {
  // Without a model there is no player region to hear from, so nothing plays.
  if (!model_) return;
  const platform::HeardSound heard =
      platform::hear_object_sound(o, model_->world.player_region, core_.vars(), sound, volume);
  switch (heard.as) {
    case platform::HeardAs::nothing:
      return;
    case platform::HeardAs::out_of_hearing:
      // Called only when a loop was flagged for this object; the flag is cleared in every case.
      if (o.looping_sound) audio_.play_sound(nullptr, 0, &o, 0, 1, sound_vol());
      o.looping_sound = false;
      return;
    case platform::HeardAs::loop:
      (void)audio_.play_sound(heard.sound->audio, heard.volume, &o, heard.balance, 1, sound_vol());
      o.looping_sound = true;
      return;
    case platform::HeardAs::once:
      (void)audio_.play_sound(heard.sound->audio, heard.volume, platform::kPlainSoundOwner, heard.balance, -1,
                              sound_vol());
      return;
  }
}

void AudioDevicePort::stop_object_sound(MapObject& o) {
  audio_.stop_owner(&o);
  o.looping_sound = false;
}

void AudioDevicePort::plane_sound(Region& r, bool ceiling, bool retrigger) {
  const Texture* t = ceiling ? r.ceil_tex : r.floor_tex;
  if (!t || !t->sound || !t->sound->audio) return;
  script::PlaneState& plane = ceiling ? r.ceil : r.floor;
  // A texture without kTexSloop plays once under the plain owner and leaves the plane's flag
  // untouched.
  if (!(t->flags & script::kTexSloop)) {
    (void)audio_.play_sound(t->sound->audio, t->svol, platform::kPlainSoundOwner, 0, 0, sound_vol());
    return;
  }
  // With retrigger, the plane's earlier loop is stopped before the new one starts under the same
  // owner.
  if (retrigger) audio_.stop_owner(&plane);
  (void)audio_.play_sound(t->sound->audio, t->svol, &plane, 0, 1, sound_vol());
  plane.looping_sound = true;
}

void AudioDevicePort::stop_plane_sound(Region& r, bool ceiling) {
  script::PlaneState& plane = ceiling ? r.ceil : r.floor;
  audio_.stop_owner(&plane);
  plane.looping_sound = false;
}

// Uses the floor texture's sound and volume, and returns when the floor has no playable sound.
void AudioDevicePort::step_sound(Region& r, int foot) {
  const Texture* t = r.floor_tex;
  if (!t || !t->sound || !t->sound->audio) return;
  // The foot's side is the balance as it comes (+1 or -1, a thousandth of the way to one side), so a
  // walk sounds from the middle.
  (void)audio_.play_sound(t->sound->audio, t->svol, platform::kPlainSoundOwner, foot, 0, sound_vol());
}

}  // namespace orbek::app
