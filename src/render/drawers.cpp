#include "render/drawers.h"

#include <cstring>
#include <utility>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace orbek::render {

namespace {

enum class Mode { opaque, transparent, ghost, diaphanous, colour_map };

// The span's fields in locals: the drawers store bytes, which the compiler must assume may alias the
// span, so fields read through the reference would be loaded again for every pixel.
struct ColumnState {
  const std::uint8_t* texels;
  const std::uint8_t* table;
  const std::uint8_t* blend;
  int row;
  int column;
};

// One column pixel `k` rows above the bottom of the run, for the texel at `index`.
template <Mode M, bool Lit>
inline __attribute__((always_inline)) void column_pixel(const ColumnState& s, std::uint8_t* p, std::uint32_t index, int k) {
  const std::uint8_t texel = s.texels[index];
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

// `Index` turns the running texture position into a texel index. Opaque runs (most of a wall
// column) take eight rows per step, the masked ones four: their per-pixel branches dominate anyway.
template <int Pitch, Mode M, bool Lit, class Index>
inline __attribute__((always_inline)) void column_run(const ColumnState& st, std::uint8_t* p, int count,
                                                      std::uint32_t v, std::uint32_t step, Index index) {
  constexpr int kUnroll = M == Mode::opaque ? 8 : 4;
  int k = 0;
  // The pitch is a constant, so the row offsets are immediates.
  for (; k + kUnroll <= count; k += kUnroll) {
    [&]<int... J>(std::integer_sequence<int, J...>) {
      (column_pixel<M, Lit>(st, p - J * Pitch, index(v + static_cast<std::uint32_t>(J) * step), k + J), ...);
    }(std::make_integer_sequence<int, kUnroll>{});
    p -= kUnroll * Pitch;
    v += kUnroll * step;
  }
  for (; k < count; ++k) {
    column_pixel<M, Lit>(st, p, index(v), k);
    p -= Pitch;
    v += step;
  }
}

// A power-of-two image of 2^Bits rows: the position is kept shifted so that the texel index is its top
// bits and the wrap comes from the 32-bit overflow, one shift by a constant per pixel. With BMI2 the
// shift count sits in a register (hidden from the optimiser) so the shift is one non-destructive SHRX
// instead of a copy and a shift: a sixth of the instructions of a lit opaque pixel.
template <int Pitch, Mode M, bool Lit, int Bits, bool Bmi2>
inline __attribute__((always_inline)) void column_pow2(const ColumnState& st, const ColumnSpan& s) {
  unsigned shift = 32 - Bits;
  if constexpr (Bmi2) asm("" : "+r"(shift));
  column_run<Pitch, M, Lit>(st, s.dest, s.count, s.v << (16 - Bits), s.step << (16 - Bits),
                            [shift](std::uint32_t v) { return v >> shift; });
}

template <int Pitch, Mode M, bool Lit, bool Bmi2>
inline __attribute__((always_inline)) void column_body(const ColumnSpan& s) {
  const ColumnState st{s.texels, s.table, s.blend, s.row, s.column};
  const std::uint32_t mask = s.mask;
  switch (mask) {
    case 31:
      return column_pow2<Pitch, M, Lit, 5, Bmi2>(st, s);
    case 63:
      return column_pow2<Pitch, M, Lit, 6, Bmi2>(st, s);
    case 127:
      return column_pow2<Pitch, M, Lit, 7, Bmi2>(st, s);
    case 255:
      return column_pow2<Pitch, M, Lit, 8, Bmi2>(st, s);
    case 511:
      return column_pow2<Pitch, M, Lit, 9, Bmi2>(st, s);
    case 1023:
      return column_pow2<Pitch, M, Lit, 10, Bmi2>(st, s);
    default:
      column_run<Pitch, M, Lit>(st, s.dest, s.count, s.v, s.step, [mask](std::uint32_t v) { return (v >> 16) & mask; });
  }
}

template <int Pitch, Mode M, bool Lit>
void draw_column(const ColumnSpan& s) {
  column_body<Pitch, M, Lit, false>(s);
}

#if defined(__x86_64__) && defined(__GNUC__)
template <int Pitch, Mode M, bool Lit>
__attribute__((target("bmi2"))) void draw_column_bmi2(const ColumnSpan& s) {
  column_body<Pitch, M, Lit, true>(s);
}
#endif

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

template <int Pitch, bool Bmi2>
constexpr ColumnDrawers column_family() {
#if defined(__x86_64__) && defined(__GNUC__)
  if constexpr (Bmi2)
    return ColumnDrawers{
        Pitch,
        &draw_column_bmi2<Pitch, Mode::opaque, true>,
        &draw_column_bmi2<Pitch, Mode::opaque, false>,
        &draw_column_bmi2<Pitch, Mode::transparent, true>,
        &draw_column_bmi2<Pitch, Mode::transparent, false>,
        &draw_column_bmi2<Pitch, Mode::ghost, true>,
        &draw_column_bmi2<Pitch, Mode::ghost, false>,
        &draw_column_bmi2<Pitch, Mode::diaphanous, true>,
        &draw_column_bmi2<Pitch, Mode::diaphanous, false>,
        &draw_column_bmi2<Pitch, Mode::colour_map, false>,
        &fill_column<Pitch>,
    };
#endif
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

// [0]: plain x86-64; [1]: with BMI2 (chosen at run time).
constexpr ColumnDrawers kColumns320[2] = {column_family<320, false>(), column_family<320, true>()};
constexpr ColumnDrawers kColumns640[2] = {column_family<640, false>(), column_family<640, true>()};
constexpr ColumnDrawers kColumns800[2] = {column_family<800, false>(), column_family<800, true>()};

#if defined(__x86_64__) && defined(__GNUC__)
bool has_bmi2() {
  static const bool yes = __builtin_cpu_supports("bmi2");
  return yes;
}
#else
bool has_bmi2() { return false; }
#endif

enum class RowMode { lit, unlit, lightmap };

template <RowMode M>
inline void row_pixel(const std::uint8_t* texels, const std::uint8_t* table, std::uint8_t* p, std::uint32_t index) {
  const std::uint8_t texel = texels[index];
  if constexpr (M == RowMode::lit) {
    *p = table[texel];
  } else if constexpr (M == RowMode::unlit) {
    *p = texel;
  } else {
    *p = table[texel * 256 + *p];
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// Eight bytes at base[index] (index per lane): dwords gathered from the index rounded down to a
// multiple of four, so no load passes the end of a table or image whose size is a multiple of four
// (every square flat, every 256-entry light row), then the wanted byte shifted down.
__attribute__((target("avx2"))) inline __m256i gather_bytes(const std::uint8_t* base, __m256i index) {
  const __m256i words =
      _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), _mm256_and_si256(index, _mm256_set1_epi32(~3)), 1);
  const __m256i shift = _mm256_slli_epi32(_mm256_and_si256(index, _mm256_set1_epi32(3)), 3);
  return _mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(0xFF));
}

// Floors and ceilings eight pixels at a time on processors with AVX2: returns the pixels drawn (a
// multiple of eight); the caller draws the rest. As in the scalar loop, u and v are kept shifted so
// that their integer parts are their top bits (exact: the shift is a multiplication modulo 2^32), which
// makes the texel index two shifts, a mask and an or.
template <int Bits, bool Lit>
__attribute__((target("avx2"))) int draw_row_avx2(const RowSpan& s) {
  constexpr int kFraction = Bits + 10;
  constexpr int kUp = 32 - kFraction - Bits;
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const std::uint32_t su = s.u << kUp, sv = s.v << kUp, sdu = s.du << kUp, sdv = s.dv << kUp;
  __m256i u = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(su)),
                               _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(sdu))));
  __m256i v = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(sv)),
                               _mm256_mullo_epi32(lane, _mm256_set1_epi32(static_cast<int>(sdv))));
  const __m256i du8 = _mm256_set1_epi32(static_cast<int>(sdu * 8));
  const __m256i dv8 = _mm256_set1_epi32(static_cast<int>(sdv * 8));
  const __m256i column_bits = _mm256_set1_epi32(((1 << Bits) - 1) << Bits);
  // The low byte of each dword to the front of its 128-bit half, then both halves together.
  const __m256i low_bytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8, 12,
                                             -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i halves = _mm256_setr_epi32(0, 4, 0, 0, 0, 0, 0, 0);
  const std::uint8_t* texels = s.texels;
  const std::uint8_t* table = s.table;
  std::uint8_t* p = s.dest;
  const int count = s.count;
  auto eight = [&](int at) __attribute__((target("avx2"))) {
    const __m256i col = _mm256_and_si256(_mm256_srli_epi32(u, 32 - 2 * Bits), column_bits);
    const __m256i row = _mm256_srli_epi32(v, 32 - Bits);
    __m256i texel = gather_bytes(texels, _mm256_or_si256(col, row));
    if constexpr (Lit) texel = gather_bytes(table, texel);
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(texel, low_bytes), halves);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + at), _mm256_castsi256_si128(packed));
    u = _mm256_add_epi32(u, du8);
    v = _mm256_add_epi32(v, dv8);
  };
  int k = 0;
  for (; k + 16 <= count; k += 16) {
    eight(k);
    eight(k + 8);
  }
  if (k + 8 <= count) {
    eight(k);
    k += 8;
  }
  return k;
}
#endif

// `Gather`: the AVX2 loop first, where the processor has it. On this machine (an AMD EPYC) the plain
// loop is faster (a 640x480 frame of lit 64, 128 and 256 flats: 162, 147 and 185 us of CPU time
// against 239, 235 and 254 us with the gathers; render_bench's BM_Rows, medians of seven, pinned to
// one core), so the renderer does not draw with it (draw_row_wide below does better with AVX-512).
template <int Bits, bool Wrap, RowMode M, bool Gather>
void draw_row(const RowSpan& s) {
  constexpr int kFraction = Bits + 10;  // 16, 17, 18 for 64, 128, 256
  constexpr std::uint32_t kMask = (1u << Bits) - 1;
  const std::uint8_t* texels = s.texels;
  const std::uint8_t* table = s.table;
  std::uint8_t* p = s.dest;
  const int count = s.count;
  int k = 0;
  if constexpr (!Wrap) {
#if defined(__x86_64__) && defined(__GNUC__)
    if constexpr (M != RowMode::lightmap) {
      if (Gather && has_avx2() && count >= 8) {
        k = draw_row_avx2<Bits, M == RowMode::lit>(s);
        p += k;
      }
    }
#endif
    // u and v shifted so that their integer parts are their top bits: v's index is one shift, u's a
    // shift and a mask.
    constexpr int kUp = 32 - kFraction - Bits;
    std::uint32_t u = (s.u + static_cast<std::uint32_t>(k) * s.du) << kUp;
    std::uint32_t v = (s.v + static_cast<std::uint32_t>(k) * s.dv) << kUp;
    const std::uint32_t du = s.du << kUp, dv = s.dv << kUp;
    auto index = [](std::uint32_t u, std::uint32_t v) {
      return ((u >> (32 - 2 * Bits)) & (kMask << Bits)) | (v >> (32 - Bits));
    };
    for (; k + 4 <= count; k += 4) {
      row_pixel<M>(texels, table, p, index(u, v));
      row_pixel<M>(texels, table, p + 1, index(u + du, v + dv));
      row_pixel<M>(texels, table, p + 2, index(u + 2 * du, v + 2 * dv));
      row_pixel<M>(texels, table, p + 3, index(u + 3 * du, v + 3 * dv));
      p += 4;
      u += 4 * du;
      v += 4 * dv;
    }
    for (; k < count; ++k) {
      row_pixel<M>(texels, table, p, index(u, v));
      ++p;
      u += du;
      v += dv;
    }
  } else {
    // An image shorter than its square: indices beyond its pixels wrap by the pixel count.
    const std::uint32_t pixels = s.pixel_count;
    std::uint32_t u = s.u, v = s.v;
    for (; k < count; ++k) {
      const std::uint32_t index = ((((u >> kFraction) & kMask) << Bits) | ((v >> kFraction) & kMask)) % pixels;
      row_pixel<M>(texels, table, p, index);
      ++p;
      u += s.du;
      v += s.dv;
    }
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ORBEK_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))
// The compiler's AVX-512 intrinsics start from an undefined vector, which it then warns of.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

bool has_avx512_vbmi() {
  static const bool yes = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return yes;
}

// Floor and ceiling runs 64 pixels per step with AVX-512: the texel indices of 16 pixels at a time in
// one register, their texels by one gather (of the aligned dword that holds each texel, so no load
// passes the image's end), and for a lit run the light row applied to all 64 by byte permutes (its 256
// entries held in four registers). As in the scalar loop, u and v are kept shifted so that their
// integer parts are their top bits. Returns the pixels drawn (a multiple of 64); the caller draws the
// rest.
template <int Bits, bool Lit>
ORBEK_AVX512 int draw_row_avx512(const RowSpan& s) {
  constexpr int kFraction = Bits + 10;
  constexpr int kUp = 32 - kFraction - Bits;
  const std::uint32_t su = s.u << kUp, sv = s.v << kUp, sdu = s.du << kUp, sdv = s.dv << kUp;
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i u = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(su)),
                               _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(sdu))));
  __m512i v = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(sv)),
                               _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(sdv))));
  const __m512i du16 = _mm512_set1_epi32(static_cast<int>(sdu * 16));
  const __m512i dv16 = _mm512_set1_epi32(static_cast<int>(sdv * 16));
  const __m512i column_bits = _mm512_set1_epi32(((1 << Bits) - 1) << Bits);
  const __m512i low_two = _mm512_set1_epi32(3);
  const std::uint8_t* texels = s.texels;
  __m512i t0 = _mm512_setzero_si512(), t1 = t0, t2 = t0, t3 = t0;
  if constexpr (Lit) {
    t0 = _mm512_loadu_si512(s.table);
    t1 = _mm512_loadu_si512(s.table + 64);
    t2 = _mm512_loadu_si512(s.table + 128);
    t3 = _mm512_loadu_si512(s.table + 192);
  }
  auto sixteen = [&]() ORBEK_AVX512 {
    const __m512i col = _mm512_and_si512(_mm512_srli_epi32(u, 32 - 2 * Bits), column_bits);
    const __m512i index = _mm512_or_si512(col, _mm512_srli_epi32(v, 32 - Bits));
    const __m512i words = _mm512_i32gather_epi32(_mm512_andnot_si512(low_two, index), texels, 1);
    const __m512i texel = _mm512_srlv_epi32(words, _mm512_slli_epi32(_mm512_and_si512(index, low_two), 3));
    u = _mm512_add_epi32(u, du16);
    v = _mm512_add_epi32(v, dv16);
    return _mm512_cvtepi32_epi8(texel);
  };
  std::uint8_t* p = s.dest;
  const int count = s.count;
  int k = 0;
  for (; k + 64 <= count; k += 64) {
    const __m128i a = sixteen(), b = sixteen(), c = sixteen(), d = sixteen();
    const __m512i x = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_set_m128i(b, a)), _mm256_set_m128i(d, c), 1);
    if constexpr (Lit) {
      const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
      const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
      _mm512_storeu_si512(p + k, _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high));
    } else {
      _mm512_storeu_si512(p + k, x);
    }
  }
  return k;
}
#pragma GCC diagnostic pop
#endif

// Square flats, lit and unlit: the AVX-512 loop for whole blocks of 64 where the processor has it, the
// plain loop for the rest. On this machine (an AMD EPYC) a 640x480 frame of lit 64, 128 and 256 flats
// takes 102, 100 and 142 us against 248, 245 and 197 us for the plain loop and 306, 303 and 344 us for
// the AVX2 gathers in the same run (render_bench's BM_Rows, CPU time pinned to one core, medians of
// five, a loaded machine): unlike the AVX2 gathers of eight, one gather of sixteen with the light row
// in registers wins.
template <int Bits, RowMode M>
void draw_row_wide(const RowSpan& s) {
  static_assert(M != RowMode::lightmap);
#if defined(__x86_64__) && defined(__GNUC__)
  if (s.count >= 64 && has_avx512_vbmi()) {
    const int k = draw_row_avx512<Bits, M == RowMode::lit>(s);
    RowSpan rest = s;
    rest.dest += k;
    rest.count -= k;
    // Exact: the scalar loop's positions after k steps, modulo 2^32 like its own sums.
    rest.u += static_cast<std::uint32_t>(k) * s.du;
    rest.v += static_cast<std::uint32_t>(k) * s.dv;
    if (rest.count > 0) draw_row<Bits, false, M, false>(rest);
    return;
  }
#endif
  draw_row<Bits, false, M, false>(s);
}

template <int Bits, bool Wrap>
constexpr FlatDrawers flat_family() {
  if constexpr (Wrap)
    return FlatDrawers{1 << Bits,
                       Bits + 10,
                       &draw_row<Bits, true, RowMode::lit, false>,
                       &draw_row<Bits, true, RowMode::unlit, false>,
                       &draw_row<Bits, true, RowMode::lightmap, false>,
                       &draw_row<Bits, true, RowMode::lit, true>,
                       &draw_row<Bits, true, RowMode::lit, false>};
  return FlatDrawers{1 << Bits,
                     Bits + 10,
                     &draw_row_wide<Bits, RowMode::lit>,
                     &draw_row_wide<Bits, RowMode::unlit>,
                     &draw_row<Bits, false, RowMode::lightmap, false>,
                     &draw_row<Bits, false, RowMode::lit, true>,
                     &draw_row<Bits, false, RowMode::lit, false>};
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
      return &kColumns320[has_bmi2()];
    case 640:
      return &kColumns640[has_bmi2()];
    case 800:
      return &kColumns800[has_bmi2()];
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
