/*
 * Tests palette activation and the tables it builds: the 32 light rows that shade colour ranges
 * darker or brighter, palette fades, the blend table of nearest averages, and palette animation by
 * cycle. game_palette and add_range give each test a known palette and its shading ranges.
 * RecordingSink keeps every palette passed to set_palette, so a test can count what was sent and
 * read it. The activation tests go by level: 1024 shows and sets the palette, 2048 also rebuilds
 * the light table, and 3072 also builds the blend table for BLUR palettes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "render/render.h"

namespace orbek::render {
namespace {

// Colours are packed RGB triples, so entry index starts at byte index * 3.
void set_colour(PaletteDef& p, int index, int r, int g, int b) {
  p.colours[index * 3] = static_cast<std::uint8_t>(r);
  p.colours[index * 3 + 1] = static_cast<std::uint8_t>(g);
  p.colours[index * 3 + 2] = static_cast<std::uint8_t>(b);
}

// Entry 0 an odd green (so it never wins a search by accident), 1 black, 2 white; 16..31 a red ramp
// from bright to dark, 48..63 a grey ramp from dark to bright; 100..107 blues.
PaletteDef game_palette() {
  PaletteDef p;
  set_colour(p, 0, 10, 50, 10);
  set_colour(p, 1, 0, 0, 0);
  set_colour(p, 2, 63, 63, 63);
  // Red runs 63 at entry 16 down to 3 at entry 31, in steps of 4.
  for (int k = 0; k < 16; ++k) set_colour(p, 16 + k, 63 - 4 * k, 0, 0);
  // Grey runs 3 at entry 48 up to 63 at entry 63, so entry 55 is grey 31 and entry 63 equals
  // white.
  for (int k = 0; k < 16; ++k) set_colour(p, 48 + k, 4 * k + 3, 4 * k + 3, 4 * k + 3);
  for (int k = 0; k < 8; ++k) set_colour(p, 100 + k, 0, 0, 60 - 7 * k);
  return p;
}

void add_range(PaletteDef& p, int first, int count) {
  // Ranges are stored in call order at range_count, which grows by one per call.
  p.ranges[p.range_count++] = ColourRange{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(count)};
}

struct RecordingSink : PaletteSink {
  std::vector<Palette> sent;
  void set_palette(const Palette& colours) override { sent.push_back(colours); }
};

// Rows are 256 bytes apart, with negative rows before row 0 and colour_map() as row 0; rows 16 and
// up stay the identity even after building with a range.
TEST(LightTable, RowZeroIsAlignedAndTheRowsPastFifteenAreTheIdentity) {
  LightTable light;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(light.row(0)) % 256, 0u);
  EXPECT_EQ(light.row(1), light.row(0) + 256);
  EXPECT_EQ(light.row(-1), light.row(0) - 256);
  EXPECT_EQ(light.colour_map(), light.row(0));
  PaletteDef p = game_palette();
  add_range(p, 16, 16);
  int walls = 0, border = 0;
  build_light_table(light, p, {}, walls, border);
  // f steps by 17, so rows 16, 33, ... 254 are sampled, each at every fifth column.
  for (int f = 16; f < 256; f += 17)
    for (int d = 0; d < 256; d += 5) ASSERT_EQ(light.colour_map()[f * 256 + d], d) << "row " << f;
}

TEST(LightTable, APaletteWithoutRangesLeavesEveryRowTheIdentity) {
  // Without ranges, every flag combination leaves lighting off and all 32 rows the identity.
  for (std::uint32_t flags : {0u, kPaletteHard, kPaletteAutorange}) {
    PaletteDef p = game_palette();
    p.flags = flags;
    PaletteState state;
    // Level 2048 rebuilds the light table; a null sink means nothing is sent.
    activate_palette(state, p, 2048, nullptr);
    EXPECT_FALSE(state.light_enabled);
    for (int r = -16; r < 16; ++r)
      for (int j = 0; j < 256; ++j) ASSERT_EQ(state.light.row(r)[j], j) << "flags " << flags << " row " << r;
  }
}

TEST(LightTable, HardRangeOfEightShiftsByHalfTheRowAndFallsToColourOnePastItsEnd) {
  PaletteDef p = game_palette();
  p.flags = kPaletteHard;
  add_range(p, 100, 8);
  PaletteState state;
  activate_palette(state, p, 2048, nullptr);
  EXPECT_TRUE(state.light_enabled);
  for (int i = 0; i < 16; ++i) {
    for (int j = 100; j < 108; ++j) {
      // The 8 entries spread over 16 rows, so row i moves i / 2 entries. Row 6 at colour 105 gives
      // 108, past the range, so the entry is black (1).
      const int want = j + i / 2 < 108 ? j + i / 2 : 1;
      ASSERT_EQ(state.light.row(i)[j], want) << "row " << i << " colour " << j;
    }
    EXPECT_EQ(state.light.row(i)[99], 99);
    EXPECT_EQ(state.light.row(i)[108], 108);
  }
}

TEST(LightTable, SoftRangesShadeByTheDistanceToTheRangeEnd) {
  PaletteDef p = game_palette();
  add_range(p, 16, 16);  // end 32
  PaletteState state;
  activate_palette(state, p, 2048, nullptr);
  struct Case {
    int row, colour, shaded;
  };
  // The shift is row * (end - colour + 1) / 16. At row 14, colour 24 gives 14 * 9 / 16 = 7, which
  // is 31, the last entry in the range. Colour 40 lies outside every range and is never shaded.
  for (const Case& c : {Case{0, 16, 16}, Case{15, 16, 31},  // 15 * 17 / 16 = 15
                        Case{8, 16, 24},                    // 8 * 17 / 16 = 8
                        Case{7, 31, 31},                    // 7 * 2 / 16 = 0
                        Case{8, 31, 1},                     // 8 * 2 / 16 = 1: past the end
                        Case{15, 24, 1},                    // 15 * 9 / 16 = 8: 32 is past the end
                        Case{14, 24, 31}, Case{15, 40, 40}})
    EXPECT_EQ(state.light.row(c.row)[c.colour], c.shaded) << "row " << c.row << " colour " << c.colour;
}

// Autorange mixes a colour toward black by row / 16 and takes the nearest entry in its range. Rows
// -1 to -16 mix toward white by (-row - 1) / 16.
TEST(LightTable, AutorangeMixesTowardEntryOneAndBrighterRowsTowardEntryTwo) {
  PaletteDef p = game_palette();
  p.flags = kPaletteAutorange;
  add_range(p, 16, 16);
  add_range(p, 48, 16);
  PaletteState state;
  activate_palette(state, p, 2048, nullptr);
  // Red 63 at row 4 mixes to 63 * 12 / 16 = 47: exactly ramp entry 20.
  EXPECT_EQ(state.light.row(4)[16], 20);
  // Row 15: 63 / 16 = 3, ramp entry 31 (3, 0, 0) is nearer than black.
  EXPECT_EQ(state.light.row(15)[16], 31);
  // Row 0 mixes by nothing, so an entry in a range maps to itself.
  EXPECT_EQ(state.light.row(0)[20], 20);
  // Brighter: grey 3 at row -9 mixes by 8/16 toward white: 33, between greys 31 and 35 -> the first (55).
  EXPECT_EQ(state.light.row(-9)[48], 55);
  // Row -1 mixes by 0: the first exact match, which for white is entry 2 itself.
  EXPECT_EQ(state.light.row(-1)[63], 2);
  // Grey 11 has no earlier exact match, so it keeps its own index.
  EXPECT_EQ(state.light.row(-1)[50], 50);
  // Colours outside the ranges stay themselves in every row.
  for (int r = -16; r < 16; ++r) {
    // White and the blues are in no range.
    EXPECT_EQ(state.light.row(r)[2], 2);
    EXPECT_EQ(state.light.row(r)[100], 100);
  }
}

// Brighter rows come out the same as with autorange. Row 1 still uses the soft rule: 1 * 17 / 16 =
// 1, giving 49.
TEST(LightTable, BrighterRowsAreBuiltWithoutAutorangeToo) {
  PaletteDef p = game_palette();
  add_range(p, 48, 16);
  PaletteState state;
  activate_palette(state, p, 2048, nullptr);
  EXPECT_EQ(state.light.row(-9)[48], 55);
  EXPECT_EQ(state.light.row(1)[48], 48 + 17 / 16);
}

TEST(LightTable, ShadeCountsForTheMapRunToTheRangeEnd) {
  PaletteDef p = game_palette();
  add_range(p, 16, 16);
  PaletteState state;
  // Colour 20 lies in range 16..31, which leaves 32 - 20 = 12 wall shades. Colour 5 lies in no
  // range, which gives 1 border shade.
  activate_palette(state, p, 2048, nullptr, LightTableInputs{20, 5});
  EXPECT_EQ(state.wall_shades, 12);
  EXPECT_EQ(state.border_shades, 1);
}

// Levels below 1024 send the mix without making the palette current. Here 62 * 512 >> 10 = 31, and
// the masked 63 * 512 >> 10 = 31.
TEST(Fade, HalfWayShowsTheMixButKeepsTheCurrentPalette) {
  PaletteDef dark;
  PaletteDef bright;
  for (auto& c : bright.colours) c = 62;
  bright.colours[5] = 0xFF;  // masked to 63
  RecordingSink sink;
  PaletteState state;
  activate_palette(state, dark, 1024, &sink);
  activate_palette(state, bright, 512, &sink);
  ASSERT_EQ(sink.sent.size(), 2u);
  EXPECT_EQ(sink.sent[1][0], 31);
  EXPECT_EQ(sink.sent[1][5], 31);
  EXPECT_EQ(state.current, &dark);
  EXPECT_EQ(state.current_colours[0], 0);
  // The next fade still starts from the current palette, not from what was shown.
  activate_palette(state, bright, 256, &sink);
  EXPECT_EQ(sink.sent[2][0], 15);  // 62 * 256 >> 10
  // Level 0 sends the current palette's own colours.
  activate_palette(state, bright, 0, &sink);
  EXPECT_EQ(sink.sent[3][0], 0);
}

// Each channel is (from * 1024 + (to - from) * level) >> 10.
TEST(Fade, FormulaRoundsDownAndANegativeLevelShowsTheOldColours) {
  Palette from{};
  Palette to{};
  from[0] = 40;
  to[0] = 10;
  from[1] = 10;
  to[1] = 40;
  // 40 - 30 * 512 / 1024 = 25, and 10 + 15 = 25.
  const Palette half = fade_palette(from, to, 512);
  EXPECT_EQ(half[0], 25);
  EXPECT_EQ(half[1], 25);
  const Palette quarter = fade_palette(from, to, 100);
  EXPECT_EQ(quarter[0], (40 * 1024 - 30 * 100) >> 10);  // 37
  EXPECT_EQ(quarter[1], (10 * 1024 + 30 * 100) >> 10);  // 12
  // At -4096 the raw values are 163 and -110; the results must stay inside 0..63.
  const Palette negative = fade_palette(from, to, -4096);
  EXPECT_LE(negative[0], 63);
  EXPECT_EQ(negative[1], 0);
}

// Each level adds work on top of the one below it.
TEST(Activation, LevelsSelectWhatIsRebuilt) {
  PaletteDef p = game_palette();
  p.flags = kPaletteHard | kPaletteBlur;
  add_range(p, 100, 8);
  RecordingSink sink;
  PaletteState state;
  activate_palette(state, p, 1024, &sink);
  EXPECT_EQ(state.current, &p);
  EXPECT_EQ(sink.sent.size(), 1u);
  EXPECT_EQ(state.light.row(4)[100], 100) << "1024 does not rebuild the light table";
  EXPECT_EQ(state.blend, nullptr);
  activate_palette(state, p, 2048, &sink);
  // Hard range of 8 at row 4: 100 + 4 / 2 = 102.
  EXPECT_EQ(state.light.row(4)[100], 102);
  EXPECT_EQ(state.blend, nullptr) << "2048 does not build the blend table";
  activate_palette(state, p, 3072, &sink);
  ASSERT_NE(state.blend, nullptr);
  EXPECT_EQ((*state.blend)[1 * 256 + 2], 55);  // black and white average to grey 31, entry 48 + 7
  // The same palette again keeps its blend table as it is.
  (*state.blend)[0] = 77;
  activate_palette(state, p, 3072, &sink);
  EXPECT_EQ((*state.blend)[0], 77);
  // Another BLUR palette rebuilds it; a palette without BLUR leaves it.
  PaletteDef q = p;
  // q is a separate PaletteDef, so it counts as a different palette even though its contents are
  // equal. Entry 0 averaged with itself rebuilds to 0.
  activate_palette(state, q, 3072, &sink);
  EXPECT_EQ((*state.blend)[0], 0);
  (*state.blend)[0] = 78;
  PaletteDef plain = game_palette();
  // plain has no BLUR flag, so the sentinel survives.
  activate_palette(state, plain, 3072, &sink);
  EXPECT_EQ((*state.blend)[0], 78);
}

// The test checks every pair for symmetry and 300 random pairs against a brute-force search.
TEST(BlendTable, NearestToTheAverageByAbsoluteDifferencesFirstIndexWinsSymmetric) {
  std::mt19937 rng(3);
  PaletteDef p;
  // The fixed seed makes the random colours repeatable; values stay within 0..63.
  for (auto& c : p.colours) c = static_cast<std::uint8_t>(rng() % 64);
  set_colour(p, 40, 10, 10, 10);
  set_colour(p, 41, 30, 30, 30);
  set_colour(p, 42, 20, 20, 20);
  // 10 and 30 average to 20, so entries 42 and 43 match exactly and the lower index must win.
  set_colour(p, 43, 20, 20, 20);
  BlendTable blend;
  build_blend_table(blend, p.colours);
  EXPECT_EQ(blend[40 * 256 + 41], 42);  // exact match, the first of two
  for (int i = 0; i < 256; ++i)
    for (int j = 0; j < 256; ++j) ASSERT_EQ(blend[i * 256 + j], blend[j * 256 + i]);
  for (int t = 0; t < 300; ++t) {
    const int i = static_cast<int>(rng() % 256);
    const int j = static_cast<int>(rng() % 256);
    int target[3];
    for (int c = 0; c < 3; ++c) target[c] = (p.colours[i * 3 + c] + p.colours[j * 3 + c]) >> 1;
    auto distance = [&](int k) {
      int d = 0;
      for (int c = 0; c < 3; ++c) d += std::abs(p.colours[k * 3 + c] - target[c]);
      return d;
    };
    const int got = blend[i * 256 + j];
    for (int k = 0; k < 256; ++k) {
      // No entry may be nearer than the chosen one, and no earlier entry may be just as near.
      ASSERT_GE(distance(k), distance(got));
      if (k < got) {
        ASSERT_GT(distance(k), distance(got)) << "an earlier index was as near";
      }
    }
  }
}

// The return value is the number of steps taken. Palettes step in order of increasing cycle,
// whatever order the list gives them in.
TEST(PaletteAnimation, StepsThroughIncreasingCyclesAndWraps) {
  PaletteDef a, b, c, still;
  a.cycle = 1024;
  b.cycle = 2048;
  c.cycle = 3072;
  a.colours[0] = 1;
  b.colours[0] = 2;
  c.colours[0] = 3;
  still.colours[0] = 9;
  // still sets no cycle and must never be shown.
  const PaletteDef* list[] = {&c, &still, &a, &b};  // newest first, as declared
  RecordingSink sink;
  PaletteState state;
  activate_palette(state, a, 1024, &sink);
  // 50 is under the step of 100, so nothing happens. The next 60 makes 110: one step to b, with 10
  // left over.
  EXPECT_EQ(palette_animation(state, list, 100, 50, &sink), 0);
  EXPECT_EQ(palette_animation(state, list, 100, 60, &sink), 1);
  EXPECT_EQ(sink.sent.back()[0], 2);
  EXPECT_EQ(palette_animation(state, list, 100, 190, &sink), 2);  // 10 + 190: c, then back to a
  EXPECT_EQ(sink.sent[sink.sent.size() - 2][0], 3);
  EXPECT_EQ(sink.sent.back()[0], 1);
  // Animation sends palettes but leaves state.current alone.
  EXPECT_EQ(state.current, &a) << "animation changes only what is shown";
  // A step length of 0 takes no steps.
  EXPECT_EQ(palette_animation(state, list, 0, 1000, &sink), 0);
  const PaletteDef* none[] = {&still};
  // A list with no cycling palette takes no steps.
  EXPECT_EQ(palette_animation(state, none, 100, 1000, &sink), 0);
}

}  // namespace
}  // namespace orbek::render
