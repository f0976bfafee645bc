// What the demo's picture generators share: the palette's ramps and a few ways of filling a picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "pcx_writer.h"

namespace orbek::tools {

// The palette's ramps (see main.cpp): 32 colours each, from bright to dark; colour 0 is transparent.
enum Ramp { kBrick = 16, kStone = 48, kGrass = 80, kSky = 112, kWood = 144, kGold = 176, kTeal = 208 };

inline std::uint8_t shade(Ramp ramp, int step) { return static_cast<std::uint8_t>(ramp + std::clamp(step, 0, 31)); }

inline Picture blank(int w, int h) {
  return Picture{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 0)};
}

inline void fill_rect(Picture& p, int x0, int y0, int x1, int y1, std::uint8_t c) {
  for (int y = std::max(y0, 0); y < std::min(y1, p.height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, p.width); ++x) p.at(x, y) = c;
}

}  // namespace orbek::tools
