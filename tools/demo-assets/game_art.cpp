#include "game_art.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "draw.h"

namespace orbek::tools {
namespace {

// The key, 16 x 32, turning slowly: its bow is a ring seen from ever narrower angles over the four
// cycles, its blade and bit stay upright, and a sparkle sits on the bow.
Picture key(int cycle) {
  Picture p = blank(16, 32);
  const double squeeze = std::cos(cycle * 3.14159265 / 4);  // 1, 0.71, 0, -0.71: the ring turning
  const double rx = std::max(1.5, 6 * std::abs(squeeze));
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 16; ++x) {
      const double dx = (x + 0.5 - 8) / rx, dy = (y + 0.5 - 7) / 6;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d <= 1 && d >= 0.5) p.at(x, y) = shade(kGold, static_cast<int>(d * 6));
    }
  fill_rect(p, 7, 13, 9, 31, shade(kGold, 4));  // the blade
  fill_rect(p, 9, 24, 12, 26, shade(kGold, 6));  // the bit's teeth
  fill_rect(p, 9, 28, 13, 30, shade(kGold, 6));
  const int sx = cycle % 2 == 0 ? 4 : 11;
  fill_rect(p, sx, 2, sx + 2, 4, 2);  // colour 2: the brightest
  return p;
}

// The door: heavy planks between two iron bands, with a golden keyhole plate in the middle.
Picture door() {
  Picture p = blank(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int plank = x / 8;
      const bool seam = x % 8 == 0;
      p.at(x, y) = seam ? shade(kWood, 20) : shade(kWood, 6 + plank % 3 + ((x * 7 + y * 3) % 11 == 0 ? 3 : 0));
    }
  for (int band : {10, 50}) fill_rect(p, 0, band, 64, band + 5, shade(kStone, 18));
  for (int x = 4; x < 64; x += 12)
    for (int band : {12, 52}) fill_rect(p, x, band, x + 2, band + 2, shade(kStone, 6));  // rivets
  fill_rect(p, 26, 24, 38, 40, shade(kGold, 3));
  fill_rect(p, 31, 28, 33, 36, shade(kStone, 26));  // the keyhole
  return p;
}

// The lift's plate: teal and dark stripes, so that its edge shows as it rises.
Picture lift_plate() {
  Picture p = blank(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) p.at(x, y) = ((x + y) / 8) % 2 == 0 ? shade(kTeal, 6) : shade(kStone, 20);
  return p;
}

// The beacon at the way out: a teal flame on a stone post, flickering over two cycles.
Picture beacon(int cycle) {
  Picture p = blank(16, 48);
  fill_rect(p, 5, 20, 11, 48, shade(kStone, 12));
  fill_rect(p, 3, 18, 13, 21, shade(kStone, 8));
  for (int y = 0; y < 18; ++y) {
    const double half = (18 - y) / 18.0 * 6 * (cycle == 0 ? 1.0 : 0.8) * (y < 4 ? y / 4.0 : 1.0);
    for (int x = 0; x < 16; ++x)
      if (std::abs(x + 0.5 - 8) <= half) p.at(x, y) = shade(kTeal, static_cast<int>(std::abs(x + 0.5 - 8) * 2) + y / 6);
  }
  return p;
}

}  // namespace

std::vector<NamedPicture> game_pictures() {
  std::vector<NamedPicture> out;
  for (int c = 0; c < 4; ++c) out.push_back({"KEY" + std::to_string(c) + ".PCX", key(c)});
  out.push_back({"DOOR.PCX", door()});
  out.push_back({"LIFT.PCX", lift_plate()});
  for (int c = 0; c < 2; ++c) out.push_back({"BEACON" + std::to_string(c) + ".PCX", beacon(c)});
  return out;
}

}  // namespace orbek::tools
