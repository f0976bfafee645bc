/*
 * Checks the renderer's column and row drawers against plain per-pixel formulas. Column drawers
 * come from select_drawers for a frame width and take a ColumnSpan: dest is the bottom pixel, and
 * count rows are drawn upward. On each row the texel index is (v >> 16) & mask, with v growing by
 * step, and table or blend shades the result. Row drawers come from select_flat_drawers for an
 * image size and fill a RowSpan left to right, indexing the image by the integer parts of u and v
 * above fraction_bits. Frames are prefilled with 200 and runs are guarded on both sides, so any
 * write outside a span shows.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <random>
#include <utility>
#include <vector>

#include "render/render.h"

namespace orbek::render {
namespace {

// A frame of the given width and 40 rows, filled with 200 so that untouched pixels show.
struct Frame {
  int width;
  std::vector<std::uint8_t> pixels;
  explicit Frame(int w) : width(w), pixels(static_cast<std::size_t>(w) * 40, 200) {}
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Light row: adds 100 (so lit pixels differ from texels).
std::array<std::uint8_t, 256> plus_hundred() {
  std::array<std::uint8_t, 256> row{};
  // Entries from 156 up wrap past 255, so 156 maps to 0.
  for (int i = 0; i < 256; ++i) row[i] = static_cast<std::uint8_t>(i + 100);
  return row;
}

TEST(ColumnDrawers, ExistOnlyForTheThreeFrameWidths) {
  for (int w : {320, 640, 800}) {
    const ColumnDrawers* d = select_drawers(w);
    ASSERT_NE(d, nullptr) << w;
    EXPECT_EQ(d->pitch, w);
  }
  for (int w : {0, 319, 400, 1024}) EXPECT_EQ(select_drawers(w), nullptr) << w;
  // column_mask caps the mask at 1023: 64 texels give 63 and 4096 give 1023, and with the second
  // argument true the mask is 1023 whatever the height.
  EXPECT_EQ(column_mask(64, false), 63u);
  EXPECT_EQ(column_mask(4096, false), 1023u);
  EXPECT_EQ(column_mask(64, true), 1023u);
}

// Power-of-two images take the fast paths (one shift per pixel, eight rows per step where the processor
// allows): the same texels as the plain mask.
TEST(ColumnDrawers, PowerOfTwoImagesMatchThePlainMask) {
  const auto light = plus_hundred();
  for (int width : {320, 640, 800})
    for (int height : {32, 64, 128, 256, 512, 1024}) {
      Frame f(width);
      std::vector<std::uint8_t> texels(static_cast<std::size_t>(height));
      for (int i = 0; i < height; ++i) texels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 13 + 7);
      const ColumnDrawers& d = *select_drawers(width);
      for (bool lit : {false, true}) {
        ColumnSpan s;
        // The span starts at row 38 and draws 37 rows up to row 2, so rows 39 and 1 must keep 200.
        s.dest = &f.at(3, 38);
        s.count = 37;
        s.texels = texels.data();
        s.v = static_cast<std::uint32_t>(height - 5) << 16;  // wraps past the top
        // One and a half texels plus 1234/65536 of a texel per row.
        s.step = (3u << 16) / 2 + 1234;
        s.mask = column_mask(height, false);
        s.table = light.data();
        (lit ? d.opaque_lit : d.opaque)(s);
        // The same pixels are drawn twice, unlit and then lit, and each pass is compared with the
        // plain-mask result.
        for (int k = 0; k < 37; ++k) {
          const std::uint8_t texel = texels[((s.v + k * s.step) >> 16) & s.mask];
          ASSERT_EQ(f.at(3, 38 - k), lit ? light[texel] : texel) << width << " " << height << " row " << k;
        }
        EXPECT_EQ(f.at(3, 39), 200);
        EXPECT_EQ(f.at(3, 1), 200);
      }
    }
}

TEST(ColumnDrawers, OpaqueDrawsUpwardStepsThroughTheTextureAndWraps) {
  for (int width : {320, 640, 800}) {
    Frame f(width);
    const ColumnDrawers& d = *select_drawers(width);
    std::array<std::uint8_t, 8> texels{};
    std::iota(texels.begin(), texels.end(), 10);  // 10..17, bottom texel first
    const auto light = plus_hundred();
    ColumnSpan s;
    s.dest = &f.at(5, 30);
    s.count = 11;  // not a multiple of four
    s.texels = texels.data();
    // v starts at texel 1 and grows by half a texel per row, so row k reads texel (2 + k) / 2 mod
    // 8: rows 0 and 1 get 11, rows 2 and 3 get 12, and row 10 gets 16.
    s.v = 1 << 16;
    s.step = 1 << 15;  // half a texel per row
    s.mask = column_mask(8, false);
    d.opaque(s);
    for (int k = 0; k < 11; ++k) ASSERT_EQ(f.at(5, 30 - k), 10 + ((2 + k) / 2) % 8) << width << " row " << k;
    // Eleven rows from row 30 end at row 20, so rows 31 and 19 and the column to the left keep
    // 200.
    EXPECT_EQ(f.at(5, 31), 200);
    EXPECT_EQ(f.at(5, 19), 200);
    EXPECT_EQ(f.at(4, 30), 200);
    s.dest = &f.at(6, 30);
    s.table = light.data();
    d.opaque_lit(s);
    for (int k = 0; k < 11; ++k) ASSERT_EQ(f.at(6, 30 - k), 110 + ((2 + k) / 2) % 8);
  }
}

TEST(ColumnDrawers, SeeThroughFamiliesSkipColourZero) {
  Frame f(320);
  const ColumnDrawers& d = *select_drawers(320);
  const std::array<std::uint8_t, 4> texels{0, 7, 0, 9};
  const auto light = plus_hundred();
  // blend[a * 256 + b] holds the average of a and b, so the expected value is the same whichever
  // pixel is looked up first.
  std::vector<std::uint8_t> blend(65536);
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) blend[a * 256 + b] = static_cast<std::uint8_t>((a + b) / 2);
  ColumnSpan s;
  s.count = 8;
  s.texels = texels.data();
  s.step = 1 << 16;
  s.mask = 3;
  s.table = light.data();
  s.blend = blend.data();

  s.dest = &f.at(0, 20);
  d.transparent(s);
  s.dest = &f.at(1, 20);
  d.transparent_lit(s);
  s.dest = &f.at(2, 20);
  d.diaphanous(s);
  s.dest = &f.at(3, 20);
  d.diaphanous_lit(s);
  // With a step of one texel and mask 3, the four texels repeat twice; colour 0 leaves the 200
  // behind in all four families, while diaphanous averages the texel, or the lit texel, with 200.
  for (int k = 0; k < 8; ++k) {
    const int t = texels[k % 4];
    const int y = 20 - k;
    ASSERT_EQ(f.at(0, y), t ? t : 200);
    ASSERT_EQ(f.at(1, y), t ? t + 100 : 200);
    ASSERT_EQ(f.at(2, y), t ? (200 + t) / 2 : 200);
    ASSERT_EQ(f.at(3, y), t ? (200 + t + 100) / 2 : 200);
  }
}

TEST(ColumnDrawers, GhostDrawsACheckerboardThatAlternatesWithTheColumn) {
  Frame f(640);
  const ColumnDrawers& d = *select_drawers(640);
  const std::array<std::uint8_t, 1> texels{5};
  ColumnSpan s;
  s.count = 9;
  s.texels = texels.data();
  // Mask 0 keeps every row on the single texel.
  s.mask = 0;
  for (int x = 10; x < 14; ++x) {
    s.dest = &f.at(x, 30);
    s.row = 30;
    s.column = x;
    d.ghost(s);
  }
  // Each drawer is told its row and column, and pixels where x XOR y is odd get the texel, so
  // neighbouring columns start on opposite phases.
  for (int x = 10; x < 14; ++x)
    for (int y = 22; y <= 30; ++y) ASSERT_EQ(f.at(x, y), ((x ^ y) & 1) ? 5 : 200) << x << "," << y;
}

TEST(ColumnDrawers, ColourMapShadesWhatLiesBehindAndFillCoversTheRun) {
  Frame f(800);
  const ColumnDrawers& d = *select_drawers(800);
  PaletteDef p;
  for (int i = 0; i < 256; ++i) p.colours[i * 3] = static_cast<std::uint8_t>(i / 4);
  p.flags = kPaletteHard;
  p.ranges[0] = ColourRange{192, 16};
  p.range_count = 1;
  PaletteState state;
  activate_palette(state, p, 2048, nullptr);
  const std::array<std::uint8_t, 4> texels{0, 4, 40, 15};  // transparent, row 4, beyond the rows, row 15
  // Column 3 holds 195, inside the range 192..207, so the colour map's effect on what lies behind
  // can be read.
  for (int y = 0; y < 40; ++y) f.at(3, y) = 195;
  ColumnSpan s;
  s.dest = &f.at(3, 10);
  s.count = 4;
  s.texels = texels.data();
  s.step = 1 << 16;
  s.mask = 3;
  s.table = state.light.colour_map();
  // Each texel picks a light row, and that row is indexed by the pixel already in the frame rather
  // than by the texel.
  d.colour_map(s);
  EXPECT_EQ(f.at(3, 10), 195);
  EXPECT_EQ(f.at(3, 9), 199);  // HARD range of 16: row 4 shifts by 4
  EXPECT_EQ(f.at(3, 8), 195);  // texel 40 selects an identity row past the light rows
  EXPECT_EQ(f.at(3, 7), 1);    // row 15 runs past the range end
  s.dest = &f.at(7, 39);
  s.count = 40;
  // fill ignores the texels and writes colour to all 40 rows from row 39 up.
  s.colour = 1;
  d.fill(s);
  for (int y = 0; y < 40; ++y) ASSERT_EQ(f.at(7, y), 1);
  EXPECT_EQ(f.at(6, 39), 200);
}

TEST(RowDrawers, FlatSizesOtherThan64To256DrawNothing) {
  // Only square images of 64, 128 and 256 get a drawer set; 32, 512 and 100 get none.
  EXPECT_EQ(select_flat_drawers(32, 32), nullptr);
  EXPECT_EQ(select_flat_drawers(512, 512), nullptr);
  EXPECT_EQ(select_flat_drawers(100, 100), nullptr);
  struct Case {
    int size, bits;
  };
  for (const Case& c : {Case{64, 16}, Case{128, 17}, Case{256, 18}}) {
    const FlatDrawers* d = select_flat_drawers(c.size, c.size);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->size, c.size);
    // Fraction bits grow by one each time the size doubles: 16 for 64, up to 18 for 256.
    EXPECT_EQ(d->fraction_bits, c.bits);
    EXPECT_NE(select_flat_drawers(c.size, c.size / 2), d) << "a short image wraps";
  }
}

TEST(RowDrawers, TexelIndexCombinesTheIntegerPartsOfUAndV) {
  for (int size : {64, 128, 256}) {
    const FlatDrawers& d = *select_flat_drawers(size, size);
    std::vector<std::uint8_t> flat(static_cast<std::size_t>(size) * size);
    for (std::size_t i = 0; i < flat.size(); ++i) flat[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    const auto light = plus_hundred();
    std::vector<std::uint8_t> row(64, 200);
    RowSpan s;
    s.dest = row.data() + 1;
    s.count = 61;
    s.texels = flat.data();
    const int fb = d.fraction_bits;
    // u starts 3 texels before the image's end and advances one texel per pixel, so pixel 3 wraps
    // to 0 through the size - 1 mask.
    s.u = static_cast<std::uint32_t>(size - 3) << fb;  // runs off the right edge and wraps
    s.v = (5u << fb) + (1u << (fb - 1));
    s.du = 1u << fb;
    s.dv = 1u << (fb - 2);  // a quarter texel per pixel
    d.unlit(s);
    for (int k = 0; k < 61; ++k) {
      const std::uint32_t u = s.u + k * s.du;
      const std::uint32_t v = s.v + k * s.dv;
      // u picks the image row, multiplied by size, and v the position within it, each masked to
      // the image side.
      const std::size_t index = (((u >> fb) & (size - 1)) * size) + ((v >> fb) & (size - 1));
      ASSERT_EQ(row[k + 1], flat[index]) << size << " pixel " << k;
    }
    EXPECT_EQ(row[0], 200);
    EXPECT_EQ(row[62], 200);
    s.table = light.data();
    d.lit(s);
    // Pixel 0 reads image row size - 3 at column 5, the integer part of v, lit by adding 100.
    EXPECT_EQ(row[1], static_cast<std::uint8_t>(flat[(size - 3) * size + 5] + 100));
    for (int k = 0; k < 61; ++k) {
      const std::uint32_t u = s.u + k * s.du;
      const std::uint32_t v = s.v + k * s.dv;
      const std::size_t index = (((u >> fb) & (size - 1)) * size) + ((v >> fb) & (size - 1));
      ASSERT_EQ(row[k + 1], light[flat[index]]) << size << " lit pixel " << k;
    }
    EXPECT_EQ(row[62], 200);
  }
}

// The drawers the renderer takes (whole blocks of 64 with AVX-512 where the processor has it, the rest
// by the plain loop) give the plain lit loop's pixels for long runs and short, steps both ways that
// wrap round the image, and a light row whose every entry differs; nothing is written past the run.
TEST(RowDrawers, LongRunsMatchThePlainLoop) {
  std::mt19937 rng(5);
  std::array<std::uint8_t, 256> light{};
  for (auto& l : light) l = static_cast<std::uint8_t>(rng());
  struct Case {
    int count;
    std::int32_t du, dv;  // in texels / 4096
  };
  // The counts run from exactly one block of 64 to 800, mostly with a remainder left over.
  const Case cases[] = {{64, 4096, 1024}, {65, -3000, 700}, {127, 123456, -98765}, {200, 1, 1},
                        {640, -65536, 333333}, {800, 5000, -4096}};
  for (int size : {64, 128, 256}) {
    const FlatDrawers& d = *select_flat_drawers(size, size);
    std::vector<std::uint8_t> flat(static_cast<std::size_t>(size) * size);
    for (auto& t : flat) t = static_cast<std::uint8_t>(rng());
    for (const Case& c : cases) {
      RowSpan s;
      s.texels = flat.data();
      s.table = light.data();
      s.count = c.count;
      s.u = static_cast<std::uint32_t>(rng());
      s.v = static_cast<std::uint32_t>(rng());
      // Steps given in 1/4096 texel are shifted up to the drawer's fraction bits: for 64 with 16
      // bits the shift is 4, so 4096 becomes 65536, one texel per pixel.
      const int shift = d.fraction_bits - 12;
      // Negative steps become large unsigned values whose sums wrap, which moves the index
      // backwards in the expected loop as well.
      s.du = static_cast<std::uint32_t>(c.du) << shift;
      s.dv = static_cast<std::uint32_t>(c.dv) << shift;
      const int fb = d.fraction_bits;
      // The expected texels are computed once with the plain formula, so every drawer is compared
      // against the same list.
      std::vector<std::uint8_t> texel(static_cast<std::size_t>(c.count));
      for (int k = 0; k < c.count; ++k) {
        const std::uint32_t u = s.u + static_cast<std::uint32_t>(k) * s.du;
        const std::uint32_t v = s.v + static_cast<std::uint32_t>(k) * s.dv;
        texel[static_cast<std::size_t>(k)] = flat[(((u >> fb) & (size - 1)) * size) + ((v >> fb) & (size - 1))];
      }
      for (const auto& [drawer, lit] : {std::pair{d.lit, true}, std::pair{d.unlit, false}, std::pair{d.lit_plain, true}}) {
        std::vector<std::uint8_t> got(static_cast<std::size_t>(c.count) + 2, 9);
        s.dest = got.data() + 1;
        drawer(s);
        for (int k = 0; k < c.count; ++k) {
          const std::uint8_t t = texel[static_cast<std::size_t>(k)];
          ASSERT_EQ(got[static_cast<std::size_t>(k) + 1], lit ? light[t] : t)
              << size << (lit ? " lit, " : " unlit, ") << c.count << " pixels, pixel " << k;
        }
        // Guard bytes of 9 on both sides show that the drawer wrote exactly count pixels.
        EXPECT_EQ(got.front(), 9);
        EXPECT_EQ(got.back(), 9);
      }
    }
  }
}

TEST(RowDrawers, AShortImageWrapsModuloItsPixelCount) {
  const FlatDrawers& d = *select_flat_drawers(64, 40);
  std::vector<std::uint8_t> flat(64 * 40);
  for (std::size_t i = 0; i < flat.size(); ++i) flat[i] = static_cast<std::uint8_t>(i % 251);
  std::uint8_t out[4] = {};
  RowSpan s;
  s.dest = out;
  s.count = 4;
  s.texels = flat.data();
  // pixel_count is the image's size in pixels, and indices are taken modulo it.
  s.pixel_count = 64 * 40;
  s.u = 63u << 16;  // column 63: index 63 * 64 + v lies past 2560
  s.v = 10u << 16;
  s.dv = 1u << 16;
  d.unlit(s);
  // Pixel 0 has index 63 * 64 + 10 = 4042, which wraps to 4042 - 2560 = 1482.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(out[k], flat[(63 * 64 + 10 + k) % 2560]);
}

TEST(RowDrawers, LightmapPassShadesTheDestinationAndLeavesItBeyondTheRows) {
  PaletteDef p;
  p.flags = kPaletteHard;
  p.ranges[0] = ColourRange{32, 16};
  p.range_count = 1;
  PaletteState state;
  activate_palette(state, p, 2048, nullptr);
  const FlatDrawers& d = *select_flat_drawers(64, 64);
  std::vector<std::uint8_t> lightmap(64 * 64);
  // Lightmap values act as light rows for the destination pixel: row 8 shades it, row 0 leaves it
  // as it is, and 200 lies past the light rows.
  lightmap[0] = 8;
  lightmap[1] = 0;
  lightmap[2] = 200;
  std::uint8_t out[3] = {33, 33, 33};
  RowSpan s;
  s.dest = out;
  s.count = 3;
  s.texels = lightmap.data();
  // u stays 0 and v steps one texel per pixel, so the three pixels read lightmap entries 0, 1 and
  // 2.
  s.dv = 1u << 16;
  s.table = state.light.colour_map();
  d.lightmap(s);
  EXPECT_EQ(out[0], 41);  // row 8 of a HARD range of 16: 8 further
  EXPECT_EQ(out[1], 33);
  EXPECT_EQ(out[2], 33);
}

TEST(FillRow, FillsExactlyTheRun) {
  std::uint8_t row[10];
  std::fill(std::begin(row), std::end(row), 9);
  fill_row(row + 2, 5, 1);
  EXPECT_EQ(row[1], 9);
  EXPECT_EQ(row[2], 1);
  EXPECT_EQ(row[6], 1);
  EXPECT_EQ(row[7], 9);
  // A count of 0 writes nothing.
  fill_row(row, 0, 3);
  EXPECT_EQ(row[0], 9);
}

}  // namespace
}  // namespace orbek::render
