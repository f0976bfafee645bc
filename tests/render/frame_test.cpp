/*
 * Tests for the 8-bit-to-32-bit colour path and the plane buffer. A palette is widened into a
 * colour table, every conversion loop is checked against a plain table lookup, and the plane's
 * reuse rules are checked. Rows use pitches wider than their width, and the output is prefilled
 * with 0x12345678, so any write past a row's end shows up.
 */
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "render/conversion_loops.h"
#include "render/render.h"

namespace orbek::render {
namespace {

// Widening repeats the top bits in the low bits, i.e. (c6 << 2) | (c6 >> 4): 16 gives 64 | 1 = 65,
// 62 gives 248 | 3 = 251, and 63 gives 255.
TEST(ColourTable, WidensSixBitComponentsByRepeatingTheTopBits) {
  struct Case {
    int c6, c8;
  };
  for (const Case& c :
       {Case{0, 0}, Case{1, 4}, Case{15, 60}, Case{16, 65}, Case{32, 130}, Case{62, 251}, Case{63, 255}})
    EXPECT_EQ(widen_component(static_cast<std::uint8_t>(c.c6)), c.c8) << c.c6;

  Palette p{};
  p[3 * 7] = 63;      // red
  p[3 * 7 + 1] = 32;  // green
  p[3 * 7 + 2] = 1;   // blue
  const ColourTable table = build_colour_table(p);
  // The entry packs opaque alpha, then red, green and blue bytes: 63, 32 and 1 widen to FF, 82 and
  // 04.
  EXPECT_EQ(table[7], 0xFFFF8204u);
  EXPECT_EQ(table[0], 0xFF000000u);
}

TEST(ColourTable, ExtremesSkipIndexZeroAndPreferTheLowestIndexOnTies) {
  Palette p{};
  p[0] = p[1] = p[2] = 63;  // index 0 is the brightest colour but never chosen
  // Every other index gets the same green, so the extremes are decided by the few entries set
  // below, and the ties are real.
  for (int i = 1; i < 256; ++i) p[i * 3 + 1] = 20;
  p[5 * 3 + 1] = 40;  // brightest
  p[9 * 3 + 1] = 40;  // same luma, later index
  p[3 * 3 + 1] = 2;   // darkest
  p[4 * 3 + 1] = 2;
  const PaletteExtremes e = find_extremes(p);
  EXPECT_EQ(e.brightest, 5);
  EXPECT_EQ(e.darkest, 3);
  // Luma weights: 30 R beats 11 B.
  Palette q{};
  q[10 * 3] = 10;      // luma 300
  q[11 * 3 + 2] = 27;  // luma 297
  EXPECT_EQ(find_extremes(q).brightest, 10);
}

TEST(ColourTable, ConvertPlaneMatchesAPlainLookupWithPitches) {
  std::mt19937 rng(7);
  Palette p{};
  for (auto& c : p) c = static_cast<std::uint8_t>(rng() % 64);
  const ColourTable table = build_colour_table(p);
  // The input pitch is 3 wider than the row and the output pitch 5 wider, so a loop must skip
  // padding on read and leave it alone on write.
  for (int width : {1, 7, 8, 13, 320}) {
    const int height = 5;
    const int plane_pitch = width + 3;
    const int out_pitch = width + 5;
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(plane_pitch) * height);
    for (auto& b : plane) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint32_t> out(static_cast<std::size_t>(out_pitch) * height, 0x12345678u);
    convert_plane(plane.data(), plane_pitch, width, height, table, out.data(), out_pitch);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) ASSERT_EQ(out[y * out_pitch + x], table[plane[y * plane_pitch + x]]) << width;
      for (int x = width; x < out_pitch; ++x) ASSERT_EQ(out[y * out_pitch + x], 0x12345678u) << "wrote past the row";
    }
  }
}

// Every loop the conversion may run (the vector ones only where the processor has them) gives the
// table's pixel everywhere, whole blocks and tails alike, and writes nothing past a row's end.
TEST(ColourTable, EveryConversionLoopMatchesTheTable) {
  using Loop = void (*)(const std::uint8_t*, int, int, int, const ColourTable&, std::uint32_t*, int);
  const std::pair<const char*, Loop> loops[] = {
      {"table", &convert_plane_table}, {"gather", &convert_plane_gather}, {"wide", &convert_plane_wide}};
  std::mt19937 rng(11);
  Palette p{};
  for (auto& c : p) c = static_cast<std::uint8_t>(rng() % 64);
  const ColourTable table = build_colour_table(p);
  for (const auto& [name, loop] : loops) {
    // The widths sit on and one either side of 16 and 64, so each loop runs whole groups, short
    // tails and rows shorter than any group.
    for (int width : {1, 15, 16, 17, 63, 64, 65, 127, 200, 800}) {
      const int height = 3;
      const int plane_pitch = width + 1;
      const int out_pitch = width + 17;
      std::vector<std::uint8_t> plane(static_cast<std::size_t>(plane_pitch) * height);
      // The first 256 bytes count 0 to 255, so every table index is looked up whenever the plane
      // is at least that large.
      for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = static_cast<std::uint8_t>(i < 256 ? i : rng());
      std::vector<std::uint32_t> out(static_cast<std::size_t>(out_pitch) * height, 0x12345678u);
      loop(plane.data(), plane_pitch, width, height, table, out.data(), out_pitch);
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
          ASSERT_EQ(out[y * out_pitch + x], table[plane[y * plane_pitch + x]]) << name << " " << width << " " << x;
        for (int x = width; x < out_pitch; ++x)
          ASSERT_EQ(out[y * out_pitch + x], 0x12345678u) << name << " wrote past the row";
      }
    }
  }
}

// The capacity is width times height times 2. Each allocation zeroes the buffer.
TEST(Plane, AllocatesTwiceThePictureAndOnlyClearsWhenItFits) {
  Plane plane;
  ASSERT_EQ(allocate_plane(plane, 640, 480), Result::nothing);
  EXPECT_EQ(plane.pitch, 640);
  EXPECT_EQ(plane.capacity, 640u * 480u * 2u);
  ASSERT_NE(plane.overlay, nullptr);
  ASSERT_NE(plane.stereo, nullptr);
  // Every 997th byte is sampled rather than the whole buffer.
  for (std::size_t i = 0; i < plane.capacity; i += 997) ASSERT_EQ(plane.pixels[i], 0);
  plane.pixels[100] = 9;
  const std::uint8_t* before = plane.data();
  // A smaller picture reuses the same buffer, which the test shows by the unchanged pointer, and
  // clears it. Capacity stays at its old size.
  ASSERT_EQ(allocate_plane(plane, 320, 200), Result::nothing);
  EXPECT_EQ(plane.data(), before);
  EXPECT_EQ(plane.pixels[100], 0);
  EXPECT_EQ(plane.width, 320);
  EXPECT_EQ(plane.pitch, 320);
  EXPECT_EQ(plane.capacity, 640u * 480u * 2u);
  ASSERT_EQ(allocate_plane(plane, 800, 600), Result::nothing);
  EXPECT_EQ(plane.capacity, 800u * 600u * 2u);
  // A zero width fails and leaves the plane's earlier size in place.
  EXPECT_EQ(allocate_plane(plane, 0, 10), Result::failed);
  EXPECT_EQ(plane.width, 800);
}

}  // namespace
}  // namespace orbek::render
