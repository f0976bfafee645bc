/*
 * Converts a script palette into the renderer's PaletteDef and builds the tables derived from it:
 * light rows that push ranged colours toward their range end or mix them toward entries 1 and 2,
 * and a symmetric blend table of nearest averaged colours. activate_palette chains these by level:
 * a fade below 1024, then making the palette current, then the light table, then the blend table.
 * palette_animation then steps the output palette by CYCLE, continuing from the animation_cycle
 * that activation stored in the shared PaletteState.
 */
#include "render/palette.h"

#include "script/world_records.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace orbek::render {

PaletteDef palette_def(const script::Palette& palette) {
  PaletteDef def;
  def.colours = palette.colors;
  for (const script::ColorRange& r : palette.ranges) {
    // Ranges past kMaxColourRanges are dropped. The check comes before the increment, so
    // range_count never exceeds the array.
    if (def.range_count == kMaxColourRanges) break;
    def.ranges[static_cast<std::size_t>(def.range_count++)] = ColourRange{r.start, r.length};
  }
  def.flags = palette.flags;
  def.cycle = palette.cycle;
  return def;
}


namespace {

// The range that holds colour j, or nullptr. Ranges are taken in declaration order.
const ColourRange* range_of(const PaletteDef& palette, int j) {
  for (int r = 0; r < palette.range_count; ++r) {
    const ColourRange& range = palette.ranges[r];
    // The end is computed in int, so a range with first 250 and count 10 covers 250..259 without
    // wrapping.
    if (j >= range.first && j < range.first + range.count) return &range;
  }
  return nullptr;
}

// First index with the smallest squared distance to (r, g, b); an exact match ends the search.
int nearest_squared(const Palette& colours, int r, int g, int b) {
  int best = 0;
  int best_distance = std::numeric_limits<int>::max();
  for (int i = 0; i < 256; ++i) {
    const int dr = colours[i * 3] - r;
    const int dg = colours[i * 3 + 1] - g;
    const int db = colours[i * 3 + 2] - b;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
      if (distance == 0) break;
    }
  }
  return best;
}

// Row of colours in ranges mixed toward `target` by weight/16 and matched back into the palette.
void build_mixed_row(std::uint8_t* row, const PaletteDef& palette, int target, int weight) {
  const Palette& c = palette.colours;
  for (int j = 0; j < 256; ++j) {
    // Colours outside every range keep their own index, so only ranged colours are mixed.
    if (!range_of(palette, j)) {
      row[j] = static_cast<std::uint8_t>(j);
      continue;
    }
    // Example with weight 4, a target component of 60 and an own component of 20: (4*60 +
    // 12*20)/16 = 30. Weight 0 gives the colour itself, which matches back to its first exact
    // duplicate.
    const int r = (weight * c[target * 3] + (16 - weight) * c[j * 3]) / 16;
    const int g = (weight * c[target * 3 + 1] + (16 - weight) * c[j * 3 + 1]) / 16;
    const int b = (weight * c[target * 3 + 2] + (16 - weight) * c[j * 3 + 2]) / 16;
    row[j] = static_cast<std::uint8_t>(nearest_squared(c, r, g, b));
  }
}

int shades_to_range_end(const PaletteDef& palette, int colour) {
  if (colour < 0 || colour > 255) return 1;
  const ColourRange* range = range_of(palette, colour);
  if (!range) return 1;
  // Counts the colour itself. Example: a range with first 32 and count 16, and colour 40, gives 48
  // - 40 = 8. Colours outside any range, or outside 0..255, give 1.
  return range->first + range->count - colour;
}

}  // namespace

LightTable::LightTable() : storage_(std::make_unique<Storage>()) { reset_identity(); }

void LightTable::reset_identity() {
  for (int r = 0; r < kTotalRows; ++r)
    for (int j = 0; j < 256; ++j) storage_->bytes[r * 256 + j] = static_cast<std::uint8_t>(j);
}

void build_light_table(LightTable& light, const PaletteDef& palette, const LightTableInputs& inputs, int& wall_shades,
                       int& border_shades) {
  // Starting from identity leaves unranged colours in the darker rows, and all rows 16..255,
  // unchanged.
  light.reset_identity();
  const bool hard = (palette.flags & kPaletteHard) != 0;
  if (palette.flags & kPaletteAutorange) {
    for (int i = 0; i < LightTable::kDarkerRows; ++i) build_mixed_row(light.row(i), palette, 1, i);
  } else {
    for (int i = 0; i < LightTable::kDarkerRows; ++i) {
      std::uint8_t* row = light.row(i);
      for (int j = 0; j < 256; ++j) {
        const ColourRange* range = range_of(palette, j);
        if (!range) continue;
        const int end = range->first + range->count;
        // Hard shading moves every colour by the same step: count 16 at i = 5 gives 5. Otherwise
        // the step scales with the distance to the end: first 32, count 16 (end 48), j = 40 and i
        // = 8 give 8*9/16 = 4, so 44. Any result reaching the end becomes colour 1.
        const int offset = hard ? i * range->count / 16 : i * (end - j + 1) / 16;
        row[j] = static_cast<std::uint8_t>(j + offset < end ? j + offset : 1);
      }
    }
  }
  wall_shades = shades_to_range_end(palette, inputs.color_walls);
  border_shades = shades_to_range_end(palette, inputs.color_border);
  // Brighter rows mix toward palette entry 2, the games' brightest colour: row -1 - i by i/16.
  for (int i = 0; i < LightTable::kBrighterRows; ++i) build_mixed_row(light.row(-1 - i), palette, 2, i);
}

void build_blend_table(BlendTable& blend, const Palette& c) {
  for (int i = 0; i < 256; ++i) {
    // Only j >= i is searched, and both mirrored entries are written. Matching uses the sum of
    // absolute differences, unlike the squared distance of the light rows.
    for (int j = i; j < 256; ++j) {
      const int r = (c[i * 3] + c[j * 3]) >> 1;
      const int g = (c[i * 3 + 1] + c[j * 3 + 1]) >> 1;
      const int b = (c[i * 3 + 2] + c[j * 3 + 2]) >> 1;
      int best = 0;
      int best_distance = std::numeric_limits<int>::max();
      for (int k = 0; k < 256; ++k) {
        const int distance = std::abs(c[k * 3] - r) + std::abs(c[k * 3 + 1] - g) + std::abs(c[k * 3 + 2] - b);
        if (distance < best_distance) {
          best_distance = distance;
          best = k;
          if (distance == 0) break;
        }
      }
      blend[i * 256 + j] = static_cast<std::uint8_t>(best);
      blend[j * 256 + i] = static_cast<std::uint8_t>(best);
    }
  }
}

Palette fade_palette(const Palette& from, const Palette& to, int level) {
  Palette out{};
  for (int k = 0; k < kPaletteBytes; ++k) {
    const int old_c = from[k] & 63;
    const int new_c = to[k] & 63;
    // Masking keeps the 6-bit component. Example at level 512, from 10 to 50: (10240 + 40*512) >>
    // 10 = 30.
    const int c = (old_c * 1024 + (new_c - old_c) * level) >> 10;
    // A negative fade level would leave the 6-bit range; such a fade shows the old colours.
    out[k] = static_cast<std::uint8_t>(std::clamp(c, 0, 63));
  }
  return out;
}

void activate_palette(PaletteState& state, const PaletteDef& palette, int level, PaletteSink* sink,
                      const LightTableInputs& inputs) {
  // A fade leaves current, current_colours and the light table untouched, so successive fades all
  // start from current_colours, not from the last output.
  if (level < 1024) {
    state.output = fade_palette(state.current_colours, palette.colours, level);
    if (sink) sink->set_palette(state.output);
    return;
  }
  state.current = &palette;
  state.current_colours = palette.colours;
  state.output = palette.colours;
  state.animation_cycle = palette.cycle;
  if (sink) sink->set_palette(state.output);
  if (level < 2048) return;
  build_light_table(state.light, palette, inputs, state.wall_shades, state.border_shades);
  state.light_enabled = palette.has_ranges();
  if (level < 3072 || !(palette.flags & kPaletteBlur)) return;
  // Reuse goes by address: the same PaletteDef object skips the rebuild, while another object with
  // equal colours rebuilds into the already allocated table.
  if (state.blend && state.blend_palette == &palette) return;
  if (!state.blend) state.blend = std::make_unique<BlendTable>();
  build_blend_table(*state.blend, palette.colours);
  state.blend_palette = &palette;
}

int palette_animation(PaletteState& state, std::span<const PaletteDef* const> palettes, Fixed delay, Fixed elapsed,
                      PaletteSink* sink) {
  // A non-positive delay returns at once without advancing the clock.
  if (delay <= 0) return 0;
  state.animation_clock += elapsed;
  int switches = 0;
  // A large elapsed value can make several switches in one call, each taking off one delay.
  while (state.animation_clock >= delay) {
    state.animation_clock -= delay;
    const PaletteDef* next = nullptr;
    const PaletteDef* smallest = nullptr;
    for (const PaletteDef* p : palettes) {
      if (!p || p->cycle == 0) continue;
      if (!smallest || p->cycle < smallest->cycle) smallest = p;
      // The next CYCLE is the smallest one above the current one, else the smallest overall. With
      // cycles 2, 5 and 9: from 5 the next is 9, and from 9 it wraps to 2.
      if (p->cycle > state.animation_cycle && (!next || p->cycle < next->cycle)) next = p;
    }
    if (!next) next = smallest;
    if (!next) {
      // With no animated palette, the clock is cleared so that time does not build up.
      state.animation_clock = 0;
      break;
    }
    state.animation_cycle = next->cycle;
    state.output = next->colours;
    if (sink) sink->set_palette(state.output);
    ++switches;
  }
  return switches;
}

}  // namespace orbek::render
