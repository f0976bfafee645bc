// A fixed camera path through the demo level for the view benchmarks: round the hall, through the
// arch to the stage, back and out into the courtyard past the platform, turning as it goes.
#pragma once

#include <vector>

namespace orbek::bench {

struct PathSpot {
  double x, y, degrees;
};

inline std::vector<PathSpot> view_path() {
  // Key spots (x, y, view direction in degrees), walked in 16 steps each.
  const PathSpot keys[] = {{16, 6, 90},  {16, 16, 20},  {26, 16, 0},   {30, 16, 0},  {20, 20, 120}, {10, 26, 80},
                           {20, 30, 60}, {28, 40, 150}, {28, 60, 225}, {4, 58, 300}, {4, 40, 20},   {16, 6, 90}};
  std::vector<PathSpot> path;
  constexpr int kSteps = 16;
  for (std::size_t k = 0; k + 1 < std::size(keys); ++k)
    for (int i = 0; i < kSteps; ++i) {
      const double t = static_cast<double>(i) / kSteps;
      const PathSpot& a = keys[k];
      const PathSpot& b = keys[k + 1];
      path.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.degrees + (b.degrees - a.degrees) * t});
    }
  return path;
}

}  // namespace orbek::bench
