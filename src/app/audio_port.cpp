#include "app/audio_port.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "core/console.h"
#include "platform/audio_position.h"
#include "script/object_model.h"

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
  setup.sound_percent = o.sound_percent;
  setup.music_percent = o.music_percent;
  audio_.start(setup);

  core::AudioStart out;
  if (audio_.sound_active()) out.sound_device = audio_.device_name().c_str();
  if (audio_.music_active()) out.music_device = audio_.music_name().c_str();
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
  (void)audio_.play_sound(std::move(decoded.sound), volume, platform::kPlainSoundOwner, balance, 0, sound_vol());
}

void AudioDevicePort::play_song(script::Sound* music, Fixed volume, Fixed once) {
  audio_.play_song(music, music ? music->audio : nullptr, volume, once);
}

namespace {

using script::MapObject;
using script::Region;
using script::Texture;

// A vertex the renderer does not transform lies this far away.
constexpr std::int64_t kFarDistance = 67108863;

std::int64_t manhattan(const script::Vertex& v, Fixed x, Fixed y) {
  return std::abs(std::int64_t{v.x} - x) + std::abs(std::int64_t{v.y} - y);
}

// The object's ends: the position of a thing or actor, both ends of a wall.
int object_points(const MapObject& o, std::array<const script::Vertex*, 2>& out) {
  out = {o.vertex1, o.vertex2};
  if (!o.vertex1) return 0;
  return (o.flags & script::kObjThing) || !o.vertex2 || o.vertex2 == o.vertex1 ? 1 : 2;
}

Fixed fixed_volume(std::int64_t v) { return static_cast<Fixed>(std::clamp<std::int64_t>(v, 0, 0x7FFFFFFF)); }

}  // namespace

void AudioDevicePort::play_object_sound(MapObject& o, script::Sound* sound, Fixed volume) {
  const Texture* t = o.texture;
  if (!model_ || !t || t->sdist <= 0) return;
  const bool visible = (o.flags & script::kObjVisible) != 0;
  if ((t->flags & script::kTexSvis) && !visible) return;
  std::array<const script::Vertex*, 2> ends;
  const int n = object_points(o, ends);
  if (n == 0) return;

  const core::VariableSlots& vars = core_.vars();
  const Fixed px = vars.get(var::PLAYER_X), py = vars.get(var::PLAYER_Y);
  platform::SourceDistance d;
  d.distance = manhattan(*ends[0], px, py);
  if (n == 2) d.distance = std::min(d.distance, manhattan(*ends[1], px, py));
  if ((o.flags & script::kObjThing) && t->svdist > 0) {
    const std::int64_t middle = std::int64_t{o.vertex1->z} + o.height + o.size_y / 2;
    d.vertical = std::abs(std::int64_t{vars.get(var::PLAYER_Z)} - middle);
  }
  // Heard while the renderer takes it into its range: within the clip distance of the player's
  // region (half as far again while clipping is on), or anywhere for a FAR object.
  const Region* here = model_->world.player_region;
  std::int64_t clip = here ? here->clip_dist : kFarDistance;
  if (vars.get(var::CLIPPING, 0) > 0) clip += clip / 2;
  const bool drawn = (o.flags & script::kObjFar) || d.distance <= clip;
  const platform::HearingRange range{t->sdist, t->svdist};
  const bool in_range = vars.get(var::RENDER_MODE) > 0 && drawn && platform::in_hearing_range(range, d);

  const bool own = sound == nullptr;
  const bool loop = own && (t->flags & script::kTexSloop);
  if (own) {
    if (in_range && !loop && !script::cycle_has_sound(*t, fixed_int(o.cycle))) return;
    sound = t->sound;
    volume = t->svol;
  }
  const std::int64_t v = in_range ? platform::positional_volume(volume, range, d, visible) : 0;
  if (v <= 0 || !sound || !sound->audio) {
    // Out of range, or faded to nothing: a loop stops and starts again when the player comes back.
    if (o.looping_sound) audio_.play_sound(nullptr, 0, &o, 0, 1, sound_vol());
    o.looping_sound = false;
    return;
  }
  std::array<platform::ViewPoint, 2> points;
  const Fixed angle = vars.get(var::PLAYER_ANGLE);
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
    points[i] = platform::view_point(px, py, angle, ends[i]->x, ends[i]->y);
  const Fixed balance = platform::view_balance(std::span(points.data(), static_cast<std::size_t>(n)),
                                               vars.get(var::PLAYER_ARC));
  if (loop) {
    (void)audio_.play_sound(sound->audio, fixed_volume(v), &o, balance, 1, sound_vol());
    o.looping_sound = true;
  } else {
    (void)audio_.play_sound(sound->audio, fixed_volume(v), platform::kPlainSoundOwner, balance, -1, sound_vol());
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
  if (!(t->flags & script::kTexSloop)) {
    (void)audio_.play_sound(t->sound->audio, t->svol, platform::kPlainSoundOwner, 0, 0, sound_vol());
    return;
  }
  if (retrigger) audio_.stop_owner(&plane);
  (void)audio_.play_sound(t->sound->audio, t->svol, &plane, 0, 1, sound_vol());
  plane.looping_sound = true;
}

void AudioDevicePort::stop_plane_sound(Region& r, bool ceiling) {
  script::PlaneState& plane = ceiling ? r.ceil : r.floor;
  audio_.stop_owner(&plane);
  plane.looping_sound = false;
}

void AudioDevicePort::step_sound(Region& r, int foot) {
  const Texture* t = r.floor_tex;
  if (!t || !t->sound || !t->sound->audio) return;
  // The foot's side is the balance as it comes (+1 or -1, a thousandth of the way to one side), so a
  // walk sounds from the middle.
  (void)audio_.play_sound(t->sound->audio, t->svol, platform::kPlainSoundOwner, foot, 0, sound_vol());
}

}  // namespace orbek::app
