#include "platform/object_hearing.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/audio_position.h"

namespace orbek::platform {
namespace {

using script::MapObject;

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

HeardSound hear_object_sound(const MapObject& o, const script::Region* here, const core::VariableSlots& vars,
                             script::Sound* sound, Fixed volume) {
  const script::Texture* t = o.texture;
  if (!t || t->sdist <= 0) return {};
  const bool visible = (o.flags & script::kObjVisible) != 0;
  if ((t->flags & script::kTexSvis) && !visible) return {};
  std::array<const script::Vertex*, 2> ends;
  const int n = object_points(o, ends);
  if (n == 0) return {};

  const Fixed px = vars.get(var::PLAYER_X, 0), py = vars.get(var::PLAYER_Y, 0);
  SourceDistance d;
  d.distance = manhattan(*ends[0], px, py);
  if (n == 2) d.distance = std::min(d.distance, manhattan(*ends[1], px, py));
  if ((o.flags & script::kObjThing) && t->svdist > 0) {
    const std::int64_t middle = std::int64_t{o.vertex1->z} + o.height + o.size_y / 2;
    d.vertical = std::abs(std::int64_t{vars.get(var::PLAYER_Z, 0)} - middle);
  }
  // Heard while the renderer takes it into its range: within the clip distance of the player's
  // region (half as far again while clipping is on), or anywhere for a FAR object.
  std::int64_t clip = here ? here->clip_dist : kFarDistance;
  if (vars.get(var::CLIPPING, 0) > 0) clip += clip / 2;
  const bool drawn = (o.flags & script::kObjFar) || d.distance <= clip;
  const HearingRange range{t->sdist, t->svdist};
  const bool in_range = vars.get(var::RENDER_MODE, 512) > 0 && drawn && in_hearing_range(range, d);

  const bool own = sound == nullptr;
  const bool loop = own && (t->flags & script::kTexSloop);
  if (own) {
    if (in_range && !loop && !script::cycle_has_sound(*t, fixed_int(o.cycle))) return {};
    sound = t->sound;
    volume = t->svol;
  }
  const std::int64_t v = in_range ? positional_volume(volume, range, d, visible) : 0;
  if (v <= 0 || !sound || !sound->audio) return {HeardAs::out_of_hearing, sound, 0, 0};

  std::array<ViewPoint, 2> points;
  const Fixed angle = vars.get(var::PLAYER_ANGLE, 0);
  for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i)
    points[i] = view_point(px, py, angle, ends[i]->x, ends[i]->y);
  const Fixed balance =
      view_balance(std::span(points.data(), static_cast<std::size_t>(n)), vars.get(var::PLAYER_ARC, kFixedOne));
  return {loop ? HeardAs::loop : HeardAs::once, sound, fixed_volume(v), balance};
}

}  // namespace orbek::platform
