// PNG output of presented frames (headless screenshots, test pictures), written whole or not at all.
#include <png.h>

#include <cstdint>
#include <vector>

#include "core/console.h"
#include "core/result.h"
#include "platform/video.h"
#include "resources/file_io.h"

namespace orbek::platform {

namespace {

// libpng writes into memory; the whole picture then replaces the file at once.
void append_bytes(png_structp png, png_bytep data, png_size_t length) {
  // libpng hands back the vector given to png_set_write_fn, and each encoded chunk is appended to
  // it, so the vector holds the whole PNG stream before the disk is touched.
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Output goes to memory, so a flush has nothing to do, but libpng still takes a flush callback.
void flush_nothing(png_structp) {}

}  // namespace

// The source is 32-bit ARGB with pitch counted in pixels, not bytes; alpha is dropped and the file
// is 8-bit RGB. Each failure prints a console line and returns Result::failed.
Result write_png(const char* path, int width, int height, const std::uint32_t* argb, int pitch) {
  if (width <= 0 || height <= 0 || !argb) {
    core::console_print("orbek: cannot write %s: empty picture\n", path);
    return Result::failed;
  }
  // A failed write struct leaves info null too, so the one check below covers both allocations.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    core::console_print("orbek: cannot write %s: out of memory\n", path);
    return Result::failed;
  }
  // Rows are converted before libpng may jump out, so nothing with a destructor lives across setjmp.
  std::vector<png_byte> rgb(static_cast<std::size_t>(width) * height * 3);
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    // Row y starts y * pitch pixels after argb, so a plane padded wider than width, say pitch 1024
    // for width 640, skips its padding.
    const std::uint32_t* src = argb + static_cast<std::ptrdiff_t>(y) * pitch;
    png_byte* dst = rgb.data() + static_cast<std::size_t>(y) * width * 3;
    for (int x = 0; x < width; ++x) {
      // The casts keep the low byte of each shift: 0xFF112233 becomes 0x11, 0x22, 0x33, and the
      // alpha byte never reaches the file.
      dst[x * 3] = static_cast<png_byte>(src[x] >> 16);
      dst[x * 3 + 1] = static_cast<png_byte>(src[x] >> 8);
      dst[x * 3 + 2] = static_cast<png_byte>(src[x]);
    }
    // The row pointers point into rgb, which stays alive until png_write_image has run.
    rows[static_cast<std::size_t>(y)] = dst;
  }
  std::vector<std::uint8_t> encoded;
  // A libpng error in any later call comes back here with a non-zero value; the structs are freed
  // and nothing is written.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    core::console_print("orbek: cannot write %s\n", path);
    return Result::failed;
  }
  png_set_write_fn(png, &encoded, append_bytes, flush_nothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  // The structs are freed before the file is written: by now encoded holds the complete stream.
  png_destroy_write_struct(&png, &info);
  if (!resources::replace_file(path, encoded).written()) {
    core::console_print("orbek: cannot write %s\n", path);
    return Result::failed;
  }
  return Result::done;
}

}  // namespace orbek::platform
