#include "things.h"

#include <algorithm>
#include <cmath>

#include "draw.h"

namespace orbek::tools {
namespace {

void fill_disc(Picture& p, double cx, double cy, double r, Ramp ramp, int dark) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double d = std::sqrt(dx * dx + dy * dy);
      if (d <= r) p.at(x, y) = shade(ramp, dark + static_cast<int>(d / r * 6));
    }
}

// A street lamp: a dark post and a golden globe, one unit wide and four high.
Picture lamp() {
  Picture p = blank(16, 64);
  fill_rect(p, 6, 14, 10, 64, shade(kStone, 16));
  fill_rect(p, 4, 60, 12, 64, shade(kStone, 18));
  fill_disc(p, 8, 8, 7, kGold, 0);
  return p;
}

// A wooden crate with a different mark on each of its four sides, so that walking round it shows the
// sides change: a golden ring, a teal bar, a brick cross, stone stripes.
Picture crate(int side) {
  Picture p = blank(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const bool frame = x < 3 || x > 28 || y < 3 || y > 28;
      p.at(x, y) = frame ? shade(kWood, 14) : shade(kWood, 5 + (y % 8 == 0 ? 4 : 0));
    }
  switch (side) {
    case 0:
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          const double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
          if (d > 6 && d < 10) p.at(x, y) = shade(kGold, 1);
        }
      break;
    case 1:
      fill_rect(p, 13, 5, 19, 27, shade(kTeal, 2));
      break;
    case 2:
      for (int i = 5; i < 27; ++i) {
        fill_rect(p, i - 1, i - 1, i + 2, i + 2, shade(kBrick, 1));
        fill_rect(p, 31 - i - 1, i - 1, 31 - i + 2, i + 2, shade(kBrick, 1));
      }
      break;
    default:
      for (int y = 6; y < 27; y += 6) fill_rect(p, 5, y, 27, y + 3, shade(kStone, 2));
      break;
  }
  return p;
}

// The pickup: a teal diamond whose sparkle walks round its rim, one position per cycle.
Picture gem(int cycle) {
  Picture p = blank(16, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const int d = std::abs(x - 8) + std::abs(y - 8);
      if (d <= 7) p.at(x, y) = shade(kTeal, d);
    }
  const int sx[] = {8, 13, 8, 3}, sy[] = {3, 8, 13, 8};
  fill_rect(p, sx[cycle] - 1, sy[cycle] - 1, sx[cycle] + 2, sy[cycle] + 2, 2);  // colour 2: the brightest
  return p;
}

// The walker, 24 x 48 (1.5 units wide, 3 high): side 0 faces the viewer (face and buttons), 1 and 3
// show its profile turned left or right, 2 its back; the two cycles swing its legs.
Picture walker(int side, int cycle) {
  Picture p = blank(24, 48);
  const bool profile = side == 1 || side == 3;
  const int body_l = profile ? 8 : 5, body_r = profile ? 16 : 19;
  fill_disc(p, 12, 7, 6, kGold, 2);                        // head
  fill_rect(p, body_l, 13, body_r, 32, shade(kBrick, 3));  // coat
  const int swing = cycle == 0 ? 2 : -2;
  fill_rect(p, 8 + (profile ? swing : 0), 32, 11 + (profile ? swing : 0), 48, shade(kStone, 14));
  fill_rect(p, 13 - (profile ? swing : 0), 32, 16 - (profile ? swing : 0), 48 - (cycle == 0 ? 0 : 2), shade(kStone, 12));
  if (side == 0) {
    p.at(9, 6) = p.at(14, 6) = shade(kStone, 24);  // eyes
    for (int y = 17; y < 30; y += 5) p.at(12, y) = shade(kGold, 0);
  } else if (side == 2) {
    fill_rect(p, 6, 2, 18, 8, shade(kWood, 10));  // hair
  } else {
    const int nose = side == 1 ? 5 : 18;          // the nose points the way it walks
    fill_rect(p, nose, 6, nose + 2, 8, shade(kGold, 4));
    p.at(side == 1 ? 8 : 15, 5) = shade(kStone, 24);
  }
  return p;
}

// The follower: a small teal ghost with eyes that bobs up and down.
Picture follower(int cycle) {
  Picture p = blank(24, 24);
  const int lift = cycle == 0 ? 0 : 2;
  fill_disc(p, 12, 9 + lift, 9, kTeal, 0);
  fill_rect(p, 3, 9 + lift, 21, 22 + lift - 2, shade(kTeal, 4));
  for (int x = 3; x < 21; x += 6) fill_rect(p, x + 3, 20 + lift - 2, x + 6, 24, 0);  // the hem's gaps
  fill_rect(p, 7, 7 + lift, 10, 11 + lift, 2);
  fill_rect(p, 14, 7 + lift, 17, 11 + lift, 2);
  return p;
}

}  // namespace

std::vector<NamedPicture> thing_pictures() {
  std::vector<NamedPicture> out;
  out.push_back({"LAMP.PCX", lamp()});
  for (int s = 0; s < 4; ++s) out.push_back({"CRATE" + std::to_string(s) + ".PCX", crate(s)});
  for (int c = 0; c < 4; ++c) out.push_back({"GEM" + std::to_string(c) + ".PCX", gem(c)});
  for (int s = 0; s < 4; ++s)
    for (int c = 0; c < 2; ++c) out.push_back({"WALK" + std::to_string(s) + std::to_string(c) + ".PCX", walker(s, c)});
  for (int c = 0; c < 2; ++c) out.push_back({"GHOST" + std::to_string(c) + ".PCX", follower(c)});
  return out;
}

}  // namespace orbek::tools
