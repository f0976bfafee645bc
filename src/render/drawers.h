// The inner loops of the software renderer: column drawers for walls and sprites, row drawers for
// floors and ceilings, the fill drawer. Each is specialised for the frame pitch (320, 640, 800) or the
// flat size (64, 128, 256), so the row step is a constant and the texel index a mask and a shift.
// They touch nothing but the frame buffer and the tables they are given; none allocates.
#pragma once

#include <cstdint>

namespace orbek::render {

// One screen column run, drawn from its bottom pixel upward.
struct ColumnSpan {
  std::uint8_t* dest = nullptr;          // the bottom pixel of the run
  int count = 0;                         // rows to draw
  const std::uint8_t* texels = nullptr;  // the texture column, bottom texel first
  std::uint32_t v = 0;                   // texture row at the bottom pixel, 16.16
  std::uint32_t step = 0;                // change of v per row upward, 16.16
  std::uint32_t mask = 0;                // texture row mask (column_mask)
  const std::uint8_t* table = nullptr;   // lit: the light row; colour map: a 256 x 256 table
  const std::uint8_t* blend = nullptr;   // DIAPHANOUS: the palette's blend table
  int row = 0;                           // screen row of the bottom pixel (GHOST, and the view's cuts)
  int column = 0;                        // GHOST: screen column
  std::uint8_t colour = 1;               // fill: the colour
};
using ColumnDrawer = void (*)(const ColumnSpan&);

// Texture row mask: min(image height - 1, 1023); 1023 for FENCE walls and sprites, which must not repeat.
constexpr std::uint32_t column_mask(int image_height, bool fence_or_sprite) {
  if (fence_or_sprite) return 1023;
  const int m = image_height - 1 < 1023 ? image_height - 1 : 1023;
  return m < 0 ? 0u : static_cast<std::uint32_t>(m);
}

// The column drawers of one frame width.
//  opaque_lit      pixel = table[texel]
//  opaque          pixel = texel
//  transparent*    as above, texel 0 skipped
//  ghost*          as transparent, only pixels whose row parity differs from the column's parity
//  diaphanous*     as transparent, pixel = blend[pixel * 256 + (lit ? table[texel] : texel)]
//  colour_map      texel 0 skipped, pixel = table[texel * 256 + pixel]
//  fill            every pixel = colour
struct ColumnDrawers {
  int pitch;
  ColumnDrawer opaque_lit;
  ColumnDrawer opaque;
  ColumnDrawer transparent_lit;
  ColumnDrawer transparent;
  ColumnDrawer ghost_lit;
  ColumnDrawer ghost;
  ColumnDrawer diaphanous_lit;
  ColumnDrawer diaphanous;
  ColumnDrawer colour_map;
  ColumnDrawer fill;
};

// The drawers for frame widths 320, 640 and 800; nullptr for any other width (walls are then not drawn).
const ColumnDrawers* select_drawers(int frame_width);

// One floor or ceiling run, drawn left to right.
struct RowSpan {
  std::uint8_t* dest = nullptr;          // the leftmost pixel
  int count = 0;                         // pixels to draw
  const std::uint8_t* texels = nullptr;  // the flat's bitmap (column by column)
  // Texture coordinates with the family's fraction bits (16, 17, 18 for 64, 128, 256). The integer
  // part of u picks the bitmap column, that of v the texel in it: index = (u_int << bits) | v_int.
  std::uint32_t u = 0;
  std::uint32_t v = 0;
  std::uint32_t du = 0;
  std::uint32_t dv = 0;
  const std::uint8_t* table = nullptr;  // lit: the light row; LIGHTMAP: the 256 x 256 colour map
  std::uint32_t pixel_count = 0;        // texels in the image (used only when it is short)
};
using RowDrawer = void (*)(const RowSpan&);

//  lit       pixel = table[texel]
//  unlit     pixel = texel
//  lightmap  pixel = table[texel * 256 + pixel] (the LIGHTMAP second pass)
struct FlatDrawers {
  int size;           // 64, 128 or 256
  int fraction_bits;  // 16, 17 or 18
  RowDrawer lit;
  RowDrawer unlit;
  RowDrawer lightmap;
  // The lit loop with AVX2 gathers (the plain loop where the processor has none) and the plain lit
  // loop, measured beside `lit` by the benchmarks. `lit` and `unlit` are the fastest measured: the
  // plain loops, or where the processor has AVX-512 VBMI gathers of sixteen texels with the light row
  // in registers.
  RowDrawer lit_gather;
  RowDrawer lit_plain;
};

// The row drawers for a flat image of width x height: the family of its size (the width: 64, 128 or
// 256), in the variant that wraps indices modulo the pixel count when the image is shorter than its
// square. nullptr for any other size: such a flat draws nothing.
const FlatDrawers* select_flat_drawers(int width, int height);

// Fills a run of one row with one colour (colour 1 for surfaces at full darkness).
void fill_row(std::uint8_t* dest, int count, std::uint8_t colour);

}  // namespace orbek::render
