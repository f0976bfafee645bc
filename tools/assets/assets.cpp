/*
 * Builds the test palette and the generated bitmaps used by tests and the test card.
 * make_test_palette fills a few fixed entries, six shaded ramps through set_ramp, and a colour
 * cube above the ramps. Each texture starts from a zero-filled blank bitmap and then writes
 * palette indices taken from those ramps. noise makes small per-pixel offsets that come out the
 * same on every run, so the same call always produces the same picture. Pixels are written through
 * Bitmap::at, where y counts up from the bottom row.
 */
#include "assets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace orbek::assets {

namespace {

// Fills 16 entries from `first`, scaling each component by f, then records the range and bumps
// range_count. Example: brick red 56 gives lround(56) = 56 at k = 0 and lround(56 * 0.15) = 8 at k
// = 15.
void set_ramp(render::PaletteDef& p, int first, int r, int g, int b) {
  for (int k = 0; k < 16; ++k) {
    // From full colour down to about a seventh of it: shaded rows walk toward the range end.
    const double f = 1.0 - 0.85 * k / 15.0;
    p.colours[(first + k) * 3] = static_cast<std::uint8_t>(std::lround(r * f));
    p.colours[(first + k) * 3 + 1] = static_cast<std::uint8_t>(std::lround(g * f));
    p.colours[(first + k) * 3 + 2] = static_cast<std::uint8_t>(std::lround(b * f));
  }
  p.ranges[p.range_count++] = render::ColourRange{static_cast<std::uint8_t>(first), 16};
}

// A small repeatable noise for texture variation.
int noise(int x, int y, int seed) {
  // The arithmetic is unsigned, so the products wrap modulo 2^32 and the same (x, y, seed) always
  // hashes to the same value.
  unsigned h = static_cast<unsigned>(x) * 374761393u + static_cast<unsigned>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  // Keeping the low 8 bits gives 0..255, and callers take % 2, % 3 or % 5 of it to pick a small
  // step within a ramp.
  return static_cast<int>((h ^ (h >> 16)) & 0xFF);
}

// The size is widened to size_t before the multiply, and every pixel starts as index 0.
Bitmap blank(int w, int h) {
  Bitmap b;
  b.width = w;
  b.height = h;
  b.pixels.assign(static_cast<std::size_t>(w) * h, 0);
  return b;
}

}  // namespace

render::PaletteDef make_test_palette() {
  render::PaletteDef p;
  p.colours[1 * 3] = p.colours[1 * 3 + 1] = p.colours[1 * 3 + 2] = 0;
  p.colours[2 * 3] = p.colours[2 * 3 + 1] = p.colours[2 * 3 + 2] = 63;
  // Entries 3..15 get greys from 12 up to 60.
  for (int i = 3; i < 16; ++i)  // a grey scale for everything else
    p.colours[i * 3] = p.colours[i * 3 + 1] = p.colours[i * 3 + 2] = static_cast<std::uint8_t>(i * 4);
  set_ramp(p, kBrick, 56, 22, 14);
  set_ramp(p, kMortar, 46, 44, 40);
  set_ramp(p, kMoss, 22, 46, 18);
  set_ramp(p, kSlate, 20, 28, 50);
  set_ramp(p, kSand, 60, 52, 30);
  set_ramp(p, kGlass, 30, 58, 62);
  // The rest: a colour cube, so that blends find near colours.
  for (int i = 112; i < 256; ++i) {
    const int n = i - 112;
    p.colours[i * 3] = static_cast<std::uint8_t>((n % 6) * 12);
    p.colours[i * 3 + 1] = static_cast<std::uint8_t>((n / 6 % 6) * 12);
    p.colours[i * 3 + 2] = static_cast<std::uint8_t>((n / 36) * 15);
  }
  p.flags = render::kPaletteBlur;
  return p;
}

Bitmap make_solid(std::uint8_t colour, int width, int height) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.pixels.assign(static_cast<std::size_t>(width) * height, colour);
  return b;
}

Bitmap make_brick_texture() {
  Bitmap b = blank(64, 64);
  for (int x = 0; x < 64; ++x) {
    for (int y = 0; y < 64; ++y) {
      // Courses are 8 rows high, and odd courses shift by 8 to stagger the bricks by half a brick.
      // Example: (7, 9) is in course 1, its shifted x is 15, so it is mortar.
      const int course = y / 8;
      const int shifted = x + (course % 2) * 8;
      const bool mortar = y % 8 == 7 || shifted % 16 == 15;
      // A per-pixel 0..2 plus a per-brick 0..2 gives a shade of 0..4, which stays in the bright
      // end of the brick ramp.
      const int shade = noise(x, y, 1) % 3 + (noise(shifted / 16, course, 2) % 3);
      b.at(x, y) = static_cast<std::uint8_t>(mortar ? kMortar + 2 + noise(x, y, 3) % 2 : kBrick + shade);
    }
  }
  return b;
}

Bitmap make_tile_flat(int size) {
  Bitmap b = blank(size, size);
  // tile is used as a divisor, so size must be at least 4. This gives a 4 x 4 checkerboard.
  const int tile = size / 4;
  for (int x = 0; x < size; ++x) {
    for (int y = 0; y < size; ++y) {
      const bool grout = x % tile == 0 || y % tile == 0;
      const bool dark = ((x / tile) + (y / tile)) % 2 != 0;
      const int shade = noise(x, y, 4) % 2;
      // Grout covers the first row and column of each tile and is never shaded. Example at size
      // 64: (20, 5) lies in tile (1, 0), which is odd, so it is slate.
      b.at(x, y) = static_cast<std::uint8_t>(grout ? kMortar + 6 : (dark ? kSlate : kMoss) + shade);
    }
  }
  return b;
}

Bitmap make_ripple_flat(int size) {
  Bitmap b = blank(size, size);
  for (int x = 0; x < size; ++x) {
    for (int y = 0; y < size; ++y) {
      const double dx = x - size / 2.0;
      const double dy = y - size / 2.0;
      // Rings are size / 16 wide. At size 128, a pixel 20 away from the centre falls in ring 2,
      // which is even, so it gets no offset of 3.
      const int ring = static_cast<int>(std::sqrt(dx * dx + dy * dy) / (size / 16.0));
      b.at(x, y) = static_cast<std::uint8_t>(kSand + (ring % 2) * 3 + noise(x, y, 5) % 2);
    }
  }
  return b;
}

Bitmap make_bars_texture() {
  Bitmap b = blank(32, 64);
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 64; ++y)
      if (x % 8 < 3 || y < 3 || y > 60) b.at(x, y) = static_cast<std::uint8_t>(kMortar + (x % 8 == 1 ? 0 : 4));
  return b;
}

Bitmap make_glass_texture() {
  Bitmap b = blank(16, 16);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 16; ++y) b.at(x, y) = static_cast<std::uint8_t>(kGlass + ((x + y) % 5 == 0 ? 0 : 3));
  return b;
}

}  // namespace orbek::assets

namespace orbek::assets {

Bitmap make_sky_texture() {
  Bitmap b = blank(128, 64);
  for (int x = 0; x < 128; ++x)
    for (int y = 0; y < 64; ++y) {
      // Pale at the horizon (bottom rows), deeper blue upward, with a few soft clouds.
      const int band = std::min(15, (63 - y) / 5);
      // Clouds come from 6 x 3 noise cells and only appear above the bottom 21 rows.
      const bool cloud = noise(x / 6, y / 3, 9) % 7 == 0 && y > 20;
      b.at(x, y) = static_cast<std::uint8_t>(cloud ? kMortar : kSlate + 15 - band);
    }
  return b;
}

}  // namespace orbek::assets

namespace orbek::assets {

Bitmap make_grass_flat(int size) {
  Bitmap b = blank(size, size);
  for (int x = 0; x < size; ++x)
    for (int y = 0; y < size; ++y) b.at(x, y) = static_cast<std::uint8_t>(kMoss + noise(x, y, 11) % 5);
  return b;
}

Bitmap make_stone_texture() {
  Bitmap b = blank(64, 64);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y) {
      const int course = y / 16;
      const int shifted = x + (course % 2) * 16;
      // Blocks are 32 x 16, with odd courses shifted by 16 and joints in the last row and column
      // of each block.
      const bool joint = y % 16 == 15 || shifted % 32 == 31;
      b.at(x, y) = static_cast<std::uint8_t>(
          joint ? kMortar + 9 : kMortar + 1 + noise(shifted / 32, course, 12) % 3 + noise(x, y, 13) % 2);
    }
  return b;
}

}  // namespace orbek::assets
