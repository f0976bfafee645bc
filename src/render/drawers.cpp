#include "render/drawers.h"

#include <cstring>

namespace orbek::render {

namespace {

enum class Mode { opaque, transparent, ghost, diaphanous, colour_map };

// One column pixel: `k` rows above the bottom of the run. Returns nothing; writes or skips.
template <Mode M, bool Lit>
inline void column_pixel(const ColumnSpan& s, std::uint8_t* p, std::uint32_t v, int k) {
  const std::uint8_t texel = s.texels[(v >> 16) & s.mask];
  if constexpr (M == Mode::opaque) {
    *p = Lit ? s.table[texel] : texel;
  } else {
    if (texel == 0) return;
    if constexpr (M == Mode::ghost) {
      if ((((s.row - k) ^ s.column) & 1) == 0) return;
    }
    if constexpr (M == Mode::colour_map) {
      *p = s.table[texel * 256 + *p];
    } else if constexpr (M == Mode::diaphanous) {
      const std::uint8_t shaded = Lit ? s.table[texel] : texel;
      *p = s.blend[*p * 256 + shaded];
    } else {
      *p = Lit ? s.table[texel] : texel;
    }
  }
}

template <int Pitch, Mode M, bool Lit>
void draw_column(const ColumnSpan& s) {
  std::uint8_t* p = s.dest;
  std::uint32_t v = s.v;
  const std::uint32_t step = s.step;
  int k = 0;
  // Four rows per step; the pitch is a constant, so the row offsets are immediates.
  for (; k + 4 <= s.count; k += 4) {
    column_pixel<M, Lit>(s, p, v, k);
    column_pixel<M, Lit>(s, p - Pitch, v + step, k + 1);
    column_pixel<M, Lit>(s, p - 2 * Pitch, v + 2 * step, k + 2);
    column_pixel<M, Lit>(s, p - 3 * Pitch, v + 3 * step, k + 3);
    p -= 4 * Pitch;
    v += 4 * step;
  }
  for (; k < s.count; ++k) {
    column_pixel<M, Lit>(s, p, v, k);
    p -= Pitch;
    v += step;
  }
}

template <int Pitch>
void fill_column(const ColumnSpan& s) {
  std::uint8_t* p = s.dest;
  const std::uint8_t c = s.colour;
  int k = 0;
  for (; k + 4 <= s.count; k += 4) {
    p[0] = c;
    p[-Pitch] = c;
    p[-2 * Pitch] = c;
    p[-3 * Pitch] = c;
    p -= 4 * Pitch;
  }
  for (; k < s.count; ++k, p -= Pitch) *p = c;
}

template <int Pitch>
constexpr ColumnDrawers column_family() {
  return ColumnDrawers{
      Pitch,
      &draw_column<Pitch, Mode::opaque, true>,
      &draw_column<Pitch, Mode::opaque, false>,
      &draw_column<Pitch, Mode::transparent, true>,
      &draw_column<Pitch, Mode::transparent, false>,
      &draw_column<Pitch, Mode::ghost, true>,
      &draw_column<Pitch, Mode::ghost, false>,
      &draw_column<Pitch, Mode::diaphanous, true>,
      &draw_column<Pitch, Mode::diaphanous, false>,
      &draw_column<Pitch, Mode::colour_map, false>,
      &fill_column<Pitch>,
  };
}

constexpr ColumnDrawers kColumns320 = column_family<320>();
constexpr ColumnDrawers kColumns640 = column_family<640>();
constexpr ColumnDrawers kColumns800 = column_family<800>();

enum class RowMode { lit, unlit, lightmap };

template <int Bits, bool Wrap>
inline std::uint32_t flat_index(const RowSpan& s, std::uint32_t u, std::uint32_t v) {
  constexpr int kFraction = Bits + 10;  // 16, 17, 18 for 64, 128, 256
  constexpr std::uint32_t kMask = (1u << Bits) - 1;
  const std::uint32_t index = (((u >> kFraction) & kMask) << Bits) | ((v >> kFraction) & kMask);
  if constexpr (Wrap) return index % s.pixel_count;
  return index;
}

template <int Bits, bool Wrap, RowMode M>
inline void row_pixel(const RowSpan& s, std::uint8_t* p, std::uint32_t u, std::uint32_t v) {
  const std::uint8_t texel = s.texels[flat_index<Bits, Wrap>(s, u, v)];
  if constexpr (M == RowMode::lit) {
    *p = s.table[texel];
  } else if constexpr (M == RowMode::unlit) {
    *p = texel;
  } else {
    *p = s.table[texel * 256 + *p];
  }
}

template <int Bits, bool Wrap, RowMode M>
void draw_row(const RowSpan& s) {
  std::uint8_t* p = s.dest;
  std::uint32_t u = s.u;
  std::uint32_t v = s.v;
  const std::uint32_t du = s.du;
  const std::uint32_t dv = s.dv;
  int k = 0;
  for (; k + 4 <= s.count; k += 4) {
    row_pixel<Bits, Wrap, M>(s, p, u, v);
    row_pixel<Bits, Wrap, M>(s, p + 1, u + du, v + dv);
    row_pixel<Bits, Wrap, M>(s, p + 2, u + 2 * du, v + 2 * dv);
    row_pixel<Bits, Wrap, M>(s, p + 3, u + 3 * du, v + 3 * dv);
    p += 4;
    u += 4 * du;
    v += 4 * dv;
  }
  for (; k < s.count; ++k) {
    row_pixel<Bits, Wrap, M>(s, p, u, v);
    ++p;
    u += du;
    v += dv;
  }
}

template <int Bits, bool Wrap>
constexpr FlatDrawers flat_family() {
  return FlatDrawers{1 << Bits, Bits + 10, &draw_row<Bits, Wrap, RowMode::lit>, &draw_row<Bits, Wrap, RowMode::unlit>,
                     &draw_row<Bits, Wrap, RowMode::lightmap>};
}

constexpr FlatDrawers kFlats[3][2] = {
    {flat_family<6, false>(), flat_family<6, true>()},
    {flat_family<7, false>(), flat_family<7, true>()},
    {flat_family<8, false>(), flat_family<8, true>()},
};

}  // namespace

const ColumnDrawers* select_drawers(int frame_width) {
  switch (frame_width) {
    case 320:
      return &kColumns320;
    case 640:
      return &kColumns640;
    case 800:
      return &kColumns800;
    default:
      return nullptr;
  }
}

const FlatDrawers* select_flat_drawers(int width, int height) {
  int family;
  switch (width) {
    case 64:
      family = 0;
      break;
    case 128:
      family = 1;
      break;
    case 256:
      family = 2;
      break;
    default:
      return nullptr;
  }
  if (height <= 0) return nullptr;
  const bool short_image = height < width;
  return &kFlats[family][short_image ? 1 : 0];
}

void fill_row(std::uint8_t* dest, int count, std::uint8_t colour) {
  if (count > 0) std::memset(dest, colour, static_cast<std::size_t>(count));
}

}  // namespace orbek::render
