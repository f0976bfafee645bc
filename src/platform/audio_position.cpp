#include "platform/audio_position.h"

#include <algorithm>
#include <cmath>

namespace orbek::platform {

namespace {
// A source nearer than this in depth would swing hard to one side for the smallest step across.
constexpr double kLeastDepth = 0.5;
}  // namespace

ViewPoint view_point(Fixed camera_x, Fixed camera_y, Fixed camera_angle, Fixed x, Fixed y) {
  const double dx = (static_cast<double>(x) - camera_x) / kFixedOne;
  const double dy = (static_cast<double>(y) - camera_y) / kFixedOne;
  const double a = camera_angle / static_cast<double>(kFixedOne);
  const double c = std::cos(a), s = std::sin(a);
  return ViewPoint{dx * c + dy * s, -dx * s + dy * c};
}

bool in_hearing_range(const HearingRange& range, const SourceDistance& d) {
  if (d.distance > range.sdist) return false;
  return range.svdist <= 0 || d.vertical <= range.svdist;
}

std::int64_t positional_volume(Fixed volume, const HearingRange& range, const SourceDistance& d, bool visible) {
  if (range.sdist <= 0) return 0;
  std::int64_t v = std::int64_t{volume} * (range.sdist - d.distance) / range.sdist;
  if (d.vertical > 0 && range.svdist > 0) v = v * (range.svdist - d.vertical) / range.svdist;
  if (!visible) v = v * 3 / 4;
  return v;
}

Fixed view_balance(std::span<const ViewPoint> points, Fixed player_arc) {
  if (points.empty()) return 0;
  double ratio = 0;
  for (const ViewPoint& p : points) ratio += p.lateral / std::max(std::abs(p.depth), kLeastDepth);
  ratio /= static_cast<double>(points.size());
  // The view's own limits on PLAYER_ARC: a tangent of the half angle that is never 0.
  const double arc = std::clamp<Fixed>(player_arc, 409, 2560) / static_cast<double>(kFixedOne);
  const double edge = std::tan(arc / 2);
  const double balance = std::clamp(-ratio / edge, -1.0, 1.0);
  return static_cast<Fixed>(std::lround(balance * kFixedOne));
}

}  // namespace orbek::platform
