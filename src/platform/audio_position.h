// Where a world object's sound is heard from: how loud at its distance from the player, and how far to
// the left or right by its place in the view. Plain arithmetic on the numbers the world gives, so the
// rules can be checked without a map or a device.
#pragma once

#include <cstdint>
#include <span>

#include "core/fixed.h"

namespace orbek::platform {

// A point of the world seen from the camera: its depth along the view and its offset across it,
// positive to the left (the renderer's view transform), in world units.
struct ViewPoint {
  double depth = 0;
  double lateral = 0;
};
ViewPoint view_point(Fixed camera_x, Fixed camera_y, Fixed camera_angle, Fixed x, Fixed y);

// The distances that fade a source: Manhattan on the map, and for things and actors the height from
// the player's eye to the object's middle (0 for walls, or when the texture sets no SVDIST).
struct SourceDistance {
  std::int64_t distance = 0;
  std::int64_t vertical = 0;
};

// The texture's hearing range: SDIST across the map, SVDIST in height (0: height does not count).
struct HearingRange {
  Fixed sdist = 0;
  Fixed svdist = 0;
};

// Whether a source at that distance can be heard at all.
bool in_hearing_range(const HearingRange& range, const SourceDistance& d);

// The volume of a source in range: `volume` fades linearly to nothing at SDIST, and again by the
// height within SVDIST; a source the player does not see plays at three quarters. 0 or less is silence.
std::int64_t positional_volume(Fixed volume, const HearingRange& range, const SourceDistance& d, bool visible);

// The balance of a source from its points' places in the view (one for a thing, both ends of a wall):
// the mean of their lateral offset over depth, in units of the half field of view's tangent, so a point
// on the left edge of the view plays on the left (-1.0) and one on the right edge on the right (1.0).
// A point closer than half a unit in depth, also behind the camera, counts as half a unit away.
Fixed view_balance(std::span<const ViewPoint> points, Fixed player_arc);

}  // namespace orbek::platform
