// Writes 8-bit PCX pictures (version 5, one plane, run-length encoded, 256-colour palette at the end).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orbek::tools {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;  // 8-bit components as stored in the file
};
using Palette256 = std::array<Rgb, 256>;

// An 8-bit picture in rows from the top, as PCX stores it.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width × height palette indices
  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::vector<std::uint8_t> encode_pcx(const Picture& picture, const Palette256& palette);
bool write_pcx(const std::string& path, const Picture& picture, const Palette256& palette);

}  // namespace orbek::tools
