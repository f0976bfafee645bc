// Generated pictures for tests and the test card: a palette with colour ramps and light ranges, a brick
// wall texture and floor and ceiling flats. Bitmaps use the engine's layout: column by column from the
// left, each column from its bottom pixel upward.
#pragma once

#include <cstdint>
#include <vector>

#include "render/palette.h"

namespace orbek::assets {

// Ramps of 16 colours, brightest first, each a RANGE: 16 brick red, 32 mortar grey, 48 moss green,
// 64 slate blue, 80 sand, 96 glass cyan. Entry 1 is black, entry 2 white. Flags: BLUR.
inline constexpr int kBrick = 16;
inline constexpr int kMortar = 32;
inline constexpr int kMoss = 48;
inline constexpr int kSlate = 64;
inline constexpr int kSand = 80;
inline constexpr int kGlass = 96;
render::PaletteDef make_test_palette();

struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // column-major, bottom row first
  const std::uint8_t* column(int x) const { return pixels.data() + static_cast<std::size_t>(x) * height; }
  std::uint8_t& at(int x, int y_from_bottom) { return pixels[static_cast<std::size_t>(x) * height + y_from_bottom]; }
};

// One colour all over: for scenes where only coverage and order matter.
Bitmap make_solid(std::uint8_t colour, int width = 64, int height = 64);
Bitmap make_brick_texture();        // 64 x 64: staggered bricks 16 x 8 with mortar
Bitmap make_tile_flat(int size);    // size x size: tiles of moss and slate with grout
Bitmap make_ripple_flat(int size);  // size x size: sand with concentric rings
Bitmap make_bars_texture();         // 32 x 64: vertical bars on transparent colour 0
Bitmap make_glass_texture();        // 16 x 16: glass colours, no transparency
Bitmap make_grass_flat(int size);   // size x size: moss green noise
Bitmap make_stone_texture();        // 64 x 64: large grey blocks
Bitmap make_sky_texture();          // 128 x 64: a sky panorama image, pale at its bottom row

}  // namespace orbek::assets
