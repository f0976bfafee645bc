// Picture files: PCX (also .WEX), Deluxe Paint PBM (.LBM, .BBM) and the raw TX format, each read into
// one 8-bit indexed image with, when the file has one, its palette.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace orbek::resources {

// A loaded picture: palette indices row by row, top row first, left to right. Pixels that a short
// file does not supply are 0.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;

  std::uint8_t at(int column, int row) const {
    return pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + static_cast<std::size_t>(column)];
  }
};

// The palette of the last picture that had one: 256 entries of red, green, blue as 6-bit values
// (each 8-bit file component shifted right by 2). Every load clears `present`; a loader that finds a
// palette fills `colours` (a short Deluxe Paint colour map only its start) and sets it.
struct SharedPalette {
  std::array<std::uint8_t, 768> colours{};
  bool present = false;
};

enum class ImageKind : std::uint8_t { none, pcx, deluxe_paint, text_raw };

struct ImageKindRow {
  const char* extension;
  ImageKind kind;
};

// Picture kinds by extension, compared without regard to case.
inline constexpr ImageKindRow kImageKinds[] = {
    {".PCX", ImageKind::pcx},          {".WEX", ImageKind::pcx},          {".LBM", ImageKind::deluxe_paint},
    {".BBM", ImageKind::deluxe_paint}, {".TX", ImageKind::text_raw},
};

// The extension runs from the first `.` of the file name (of the last path component), so A.B.PCX
// has the extension .B.PCX and is no picture.
ImageKind image_kind(std::string_view name);

// Why a picture gave no image. Everything but `not_pbm` is a script error of the declaring line;
// a file that is not a PBM at all is left for the caller to report.
enum class ImageFault : std::uint8_t {
  none,
  unknown_kind,       // extension outside the table
  bad_header,         // PCX: short header, version not 5 or planes not 1; any: width or height below 1
  too_large,          // more pixels than a picture may have: treated as running out of memory
  short_data,         // PCX without run-length coding: fewer bytes than width x height
  truncated_palette,  // PCX: the 0x0C marker with fewer than 768 bytes after it
  not_pbm,            // no FORM ... PBM header (planar ILBM pictures are not read)
  body_before_header, // PBM: BODY before BMHD
  truncated,          // PBM: a chunk past the end of the file, a short BODY, or no BODY
};

// The largest picture read: a guard against headers that claim gigabytes.
inline constexpr std::size_t kImagePixelMax = std::size_t{64} * 1024 * 1024;

struct ImageDecode {
  ImageFault fault = ImageFault::none;
  Image image;  // empty unless fault is none
};

// The decoders leave `palette` alone unless the file holds one. None of them reads or writes outside
// the bytes given, whatever those hold.
ImageDecode decode_pcx(std::span<const std::uint8_t> file, SharedPalette& palette);
ImageDecode decode_pbm(std::span<const std::uint8_t> file, SharedPalette& palette);
ImageDecode decode_tx(std::span<const std::uint8_t> file);
// By kind; `unknown_kind` for ImageKind::none.
ImageDecode decode_image(ImageKind kind, std::span<const std::uint8_t> file, SharedPalette& palette);

}  // namespace orbek::resources
