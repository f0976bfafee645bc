// Palettes as the renderer uses them: fades, light tables (16 darker and 16 brighter rows), the blend
// table of BLUR palettes and palette animation. Everything here works in palette indices.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "core/fixed.h"
#include "render/plane.h"

namespace orbek::script {
struct Palette;
}

namespace orbek::render {

// PALETTE flags.
inline constexpr std::uint32_t kPaletteHard = 1;       // ranges shade in equal steps of the range length
inline constexpr std::uint32_t kPaletteBlur = 2;       // build the blend table (DIAPHANOUS, smoothing)
inline constexpr std::uint32_t kPaletteAutorange = 4;  // shade by nearest colour toward entry 1

inline constexpr int kMaxColourRanges = 23;

struct ColourRange {
  std::uint8_t first = 0;
  std::uint8_t count = 0;
};

// What the renderer needs of a PALETTE: its colours, ranges, flags and animation step. The script's
// PALETTE record carries one of these; its address identifies the palette (blend table reuse).
struct PaletteDef {
  Palette colours{};
  std::array<ColourRange, kMaxColourRanges> ranges{};
  int range_count = 0;
  std::uint32_t flags = 0;
  Fixed cycle = 0;  // place in the palette animation; 0 takes no part

  bool has_ranges() const { return range_count > 0; }
};

// The renderer's form of a script PALETTE (colours, at most 23 ranges, flags, animation step).
PaletteDef palette_def(const script::Palette& palette);

// Light rows -16..15 of 256 entries, followed by identity rows 16..255. Row 0 is the unchanged
// colours, 15 the darkest, -16 the brightest. Because the identity rows follow, row 0 doubles as a
// 256 x 256 colour map: table[f * 256 + d] shades d by light row f and leaves it unchanged for f
// beyond 15 (the LIGHTMAP pass and the colour-map column drawer rely on this). Row 0 starts on a
// 256-byte boundary.
class LightTable {
 public:
  static constexpr int kBrighterRows = 16;
  static constexpr int kDarkerRows = 16;
  static constexpr int kTotalRows = kBrighterRows + 256;

  LightTable();
  // Row r for r in -16..255 (rows 16..255 are the identity).
  std::uint8_t* row(int r) { return storage_->bytes + (kBrighterRows + r) * 256; }
  const std::uint8_t* row(int r) const { return storage_->bytes + (kBrighterRows + r) * 256; }
  // Row 0 as a 256 x 256 table indexed [row * 256 + colour].
  const std::uint8_t* colour_map() const { return row(0); }
  void reset_identity();

 private:
  struct alignas(256) Storage {
    std::uint8_t bytes[kTotalRows * 256];
  };
  std::unique_ptr<Storage> storage_;
};

// entry [a * 256 + b]: the palette colour nearest to the average of colours a and b; symmetric.
using BlendTable = std::array<std::uint8_t, 65536>;

// The renderer's palette state: one per engine, created fresh by tests.
struct PaletteState {
  const PaletteDef* current = nullptr;  // the palette made current by the last full activation
  Palette current_colours{};            // its colours (the start of a fade)
  Palette output{};                     // what was last sent to the platform
  LightTable light;
  bool light_enabled = false;         // the current palette has ranges: walls use their light rows
  std::unique_ptr<BlendTable> blend;  // built for BLUR palettes at level 3072 or more
  const PaletteDef* blend_palette = nullptr;

  // For the map's wall shading: colours from COLOR_WALLS / COLOR_BORDER to the end of their range.
  int wall_shades = 1;
  int border_shades = 1;

  // Palette animation.
  Fixed animation_clock = 0;
  Fixed animation_cycle = 0;  // CYCLE of the palette now on screen
};

// Where the output palette goes (the video device). Called with 768 bytes of 6-bit components.
class PaletteSink {
 public:
  virtual ~PaletteSink() = default;
  virtual void set_palette(const Palette& colours) = 0;
};

// Engine variables read while building light tables (integer parts of COLOR_WALLS, COLOR_BORDER).
struct LightTableInputs {
  int color_walls = 0;
  int color_border = 0;
};

// Level below 1024: fades from the current palette toward `palette` by level/1024 and sends the
// result, keeping the current palette. 1024 or more: makes it current and sends it; 2048 or more also
// rebuilds the light table; 3072 or more also builds the blend table for a BLUR palette (only when a
// different palette had it built). `sink` may be null.
void activate_palette(PaletteState& state, const PaletteDef& palette, int level, PaletteSink* sink,
                      const LightTableInputs& inputs = {});

// Fills the light table (all rows) from a palette, and the shade counts for the map.
void build_light_table(LightTable& light, const PaletteDef& palette, const LightTableInputs& inputs, int& wall_shades,
                       int& border_shades);
void build_blend_table(BlendTable& blend, const Palette& colours);

// The fade formula on one set of 768 components.
Palette fade_palette(const Palette& from, const Palette& to, int level);

// Palette animation: with a positive delay, `elapsed` accumulates; each time the sum reaches the delay
// the delay is taken off and the palette with the next larger CYCLE (wrapping to the smallest) becomes
// the output palette. Palettes with CYCLE 0 take no part. Returns the number of switches made.
int palette_animation(PaletteState& state, std::span<const PaletteDef* const> palettes, Fixed delay, Fixed elapsed,
                      PaletteSink* sink);

}  // namespace orbek::render
