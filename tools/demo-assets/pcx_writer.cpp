/*
 * Encodes an 8-bit Picture as PCX bytes and writes them to a file. encode_pcx fills a zeroed
 * 128-byte header, run-length encodes each row padded to an even length, and appends the palette.
 * write_pcx passes the bytes to replace_file and reports any failure on stderr.
 */
#include "pcx_writer.h"

#include <cstdio>

#include "resources/file_io.h"

namespace orbek::tools {
namespace {

// Stores the value little-endian at offset at, which must already lie inside out.
void put16(std::vector<std::uint8_t>& out, std::size_t at, int value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

}  // namespace

std::vector<std::uint8_t> encode_pcx(const Picture& picture, const Palette256& palette) {
  std::vector<std::uint8_t> out(128, 0);
  const int bytes_per_line = (picture.width + 1) & ~1;  // lines are padded to an even length
  out[0] = 0x0A;  // manufacturer
  out[1] = 5;     // version with a 256-colour palette
  out[2] = 1;     // run-length encoding
  out[3] = 8;     // bits per pixel
  put16(out, 8, picture.width - 1);
  put16(out, 10, picture.height - 1);
  put16(out, 12, 72);
  put16(out, 14, 72);
  out[65] = 1;  // planes
  put16(out, 66, bytes_per_line);
  put16(out, 68, 1);  // colour palette
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = &picture.pixels[static_cast<std::size_t>(y) * picture.width];
    int x = 0;
    while (x < bytes_per_line) {
      // Pad bytes past the picture's width are encoded as 0; a width of 5 gives 6 bytes per line.
      const std::uint8_t value = x < picture.width ? row[x] : 0;
      int run = 1;
      while (x + run < bytes_per_line && run < 63 && (x + run < picture.width ? row[x + run] : 0) == value) ++run;
      // A count byte is 0xC0 plus a run of at most 63, so a single value of 0xC0 or more also
      // needs one: 200 alone becomes C1 C8.
      if (run > 1 || value >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
      out.push_back(value);
      x += run;
    }
  }
  // 0x0C marks the palette, and 256 colours of 3 bytes each follow it.
  out.push_back(0x0C);
  for (const Rgb& c : palette) {
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
  return out;
}

bool write_pcx(const std::string& path, const Picture& picture, const Palette256& palette) {
  const std::vector<std::uint8_t> bytes = encode_pcx(picture, palette);
  const resources::WriteResult written = resources::replace_file(path, bytes);
  if (!written.written()) std::fprintf(stderr, "%s %s\n", path.c_str(), written.message().c_str());
  return written.written();
}

}  // namespace orbek::tools
