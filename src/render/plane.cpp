#include "render/plane.h"
#include "render/conversion_loops.h"

#include <cstring>
#include <new>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace orbek::render {

ColourTable build_colour_table(const Palette& palette) {
  ColourTable table{};
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t r = widen_component(palette[i * 3]);
    const std::uint32_t g = widen_component(palette[i * 3 + 1]);
    const std::uint32_t b = widen_component(palette[i * 3 + 2]);
    table[i] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
  return table;
}

PaletteExtremes find_extremes(const Palette& palette) {
  PaletteExtremes result;
  int best_luma = -1;
  int worst_luma = 1 << 30;
  for (int i = 1; i < 256; ++i) {
    const int luma = 30 * palette[i * 3] + 59 * palette[i * 3 + 1] + 11 * palette[i * 3 + 2];
    if (luma > best_luma) {
      best_luma = luma;
      result.brightest = i;
    }
    if (luma < worst_luma) {
      worst_luma = luma;
      result.darkest = i;
    }
  }
  return result;
}

namespace {

void convert_row(const std::uint8_t* src, int width, const std::uint32_t* table, std::uint32_t* dst) {
  int x = 0;
  // Eight pixels per step: a byte load, a table load and a store each.
  for (; x + 8 <= width; x += 8) {
    dst[x] = table[src[x]];
    dst[x + 1] = table[src[x + 1]];
    dst[x + 2] = table[src[x + 2]];
    dst[x + 3] = table[src[x + 3]];
    dst[x + 4] = table[src[x + 4]];
    dst[x + 5] = table[src[x + 5]];
    dst[x + 6] = table[src[x + 6]];
    dst[x + 7] = table[src[x + 7]];
  }
  for (; x < width; ++x) dst[x] = table[src[x]];
}

#if defined(__x86_64__) && defined(__GNUC__)
// Processors with AVX2 look up eight table entries with one gather: the indices are bytes, so every
// load stays inside the 256-entry table.
__attribute__((target("avx2"))) void convert_row_avx2(const std::uint8_t* src, int width, const std::uint32_t* table,
                                                      std::uint32_t* dst) {
  int x = 0;
  auto eight = [src, table, dst](int at) __attribute__((target("avx2"))) {
    const __m256i index = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + at)));
    const __m256i colours = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), index, 4);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + at), colours);
  };
  // Thirty-two pixels per step (every frame width is a multiple of 32), so the loop costs little
  // beside the gathers.
  for (; x + 32 <= width; x += 32) {
    eight(x);
    eight(x + 8);
    eight(x + 16);
    eight(x + 24);
  }
  for (; x + 8 <= width; x += 8) eight(x);
  for (; x < width; ++x) dst[x] = table[src[x]];
}

bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#endif

}  // namespace

namespace {

using RowLoop = void (*)(const std::uint8_t*, int, const std::uint32_t*, std::uint32_t*);

void convert_rows(RowLoop row, const std::uint8_t* plane, int plane_pitch, int width, int height,
                  const ColourTable& colours, std::uint32_t* out, int out_pitch) {
  const std::uint32_t* table = colours.data();
  for (int y = 0; y < height; ++y)
    row(plane + static_cast<std::ptrdiff_t>(y) * plane_pitch, width, table,
        out + static_cast<std::ptrdiff_t>(y) * out_pitch);
}

}  // namespace

void convert_plane_table(const std::uint8_t* plane, int plane_pitch, int width, int height, const ColourTable& colours,
                         std::uint32_t* out, int out_pitch) {
  convert_rows(&convert_row, plane, plane_pitch, width, height, colours, out, out_pitch);
}

void convert_plane_gather(const std::uint8_t* plane, int plane_pitch, int width, int height,
                          const ColourTable& colours, std::uint32_t* out, int out_pitch) {
  RowLoop row = &convert_row;
#if defined(__x86_64__) && defined(__GNUC__)
  if (has_avx2()) row = &convert_row_avx2;
#endif
  convert_rows(row, plane, plane_pitch, width, height, colours, out, out_pitch);
}

// The plain table loop: on this machine (an AMD EPYC) it converts an 800x600 plane in 118 us of CPU
// time against 208 us for the AVX2 gather (medians of seven, pinned to one core, measured side by side
// by render_bench's BM_ConversionLoops), although the gather executes far fewer instructions.
void convert_plane(const std::uint8_t* plane, int plane_pitch, int width, int height, const ColourTable& colours,
                   std::uint32_t* out, int out_pitch) {
  convert_plane_table(plane, plane_pitch, width, height, colours, out, out_pitch);
}

Result allocate_plane(Plane& plane, int width, int height) {
  if (width <= 0 || height <= 0) return Result::failed;
  const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 2;
  if (needed > plane.capacity || !plane.pixels) {
    std::unique_ptr<std::uint8_t[]> pixels(new (std::nothrow) std::uint8_t[needed]());
    std::unique_ptr<std::uint8_t[]> overlay(new (std::nothrow) std::uint8_t[needed]());
    std::unique_ptr<std::uint8_t[]> stereo(new (std::nothrow) std::uint8_t[needed]());
    if (!pixels || !overlay || !stereo) return Result::failed;
    plane.pixels = std::move(pixels);
    plane.overlay = std::move(overlay);
    plane.stereo = std::move(stereo);
    plane.capacity = needed;
  } else {
    std::memset(plane.pixels.get(), 0, plane.capacity);
    std::memset(plane.overlay.get(), 0, plane.capacity);
    std::memset(plane.stereo.get(), 0, plane.capacity);
  }
  plane.width = width;
  plane.height = height;
  plane.pitch = width;
  return Result::nothing;
}

}  // namespace orbek::render
