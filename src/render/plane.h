// The 8-bit picture the renderers draw into, its palette, and the conversion of both to 32-bit colour.
// Plain data only: the platform layer owns one Plane and one Palette and hands them to the drawers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/result.h"

namespace orbek::render {

// 256 entries of red, green, blue, each 0 to 63, in that order (the games' 6-bit VGA palettes).
inline constexpr int kPaletteBytes = 768;
using Palette = std::array<std::uint8_t, kPaletteBytes>;

// 256 ARGB8888 values: what one palette index looks like on screen.
using ColourTable = std::array<std::uint32_t, 256>;

// A 6-bit component widened to 8 bits with its top bits repeated below: 63 -> 255, 32 -> 130.
constexpr std::uint8_t widen_component(std::uint8_t c6) {
  return static_cast<std::uint8_t>(((c6 & 63u) << 2) | ((c6 & 63u) >> 4));
}

ColourTable build_colour_table(const Palette& palette);

// The palette indices among 1 to 255 with the largest and the smallest luma 30 R + 59 G + 11 B; on ties
// the lowest index wins. Index 0 is never chosen: games keep it for transparency and borders.
struct PaletteExtremes {
  int brightest = 1;
  int darkest = 1;
};
PaletteExtremes find_extremes(const Palette& palette);

// Writes width x height plane pixels through the colour table into 32-bit pixels: a table load and a
// store per pixel, or 64 pixels per step where the processor has AVX-512 VBMI. Pitches count elements
// (bytes for the plane, 32-bit pixels for the output).
void convert_plane(const std::uint8_t* plane, int plane_pitch, int width, int height, const ColourTable& colours,
                   std::uint32_t* out, int out_pitch);

// The frame buffer: one byte per pixel, pitch = width. The buffers are allocated zero-filled with room
// for W x H x 2 bytes each; the overlay buffer is what the OpenGL presentation lays over its world, the
// stereo buffer receives the second eye. Owned by the video device for the whole run; the renderers
// keep only pointers into it between two set_video_mode calls.
struct Plane {
  int width = 0;
  int height = 0;
  int pitch = 0;
  std::size_t capacity = 0;  // bytes in each of the three buffers
  std::unique_ptr<std::uint8_t[]> pixels;
  std::unique_ptr<std::uint8_t[]> overlay;
  std::unique_ptr<std::uint8_t[]> stereo;

  std::uint8_t* data() { return pixels.get(); }
  const std::uint8_t* data() const { return pixels.get(); }
  std::uint8_t* row(int y) { return pixels.get() + static_cast<std::ptrdiff_t>(y) * pitch; }
  const std::uint8_t* row(int y) const { return pixels.get() + static_cast<std::ptrdiff_t>(y) * pitch; }
  bool empty() const { return width <= 0 || height <= 0 || !pixels; }
};

// (Re)sizes the plane for a W x H picture. A size that fits the current allocation only clears the
// buffers. Returns nothing (0) when the plane is had, or failed when the memory cannot be had (the old
// plane is then kept).
Result allocate_plane(Plane& plane, int width, int height);

}  // namespace orbek::render
