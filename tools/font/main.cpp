// orbek-font OUT.PCX [--digits] [--scale N] [--colour C] [--shadow S]: draws a bitmap font picture for
// the script's FONT statement, from the program's own 8 x 8 letter shapes. A full font is 16 cells
// by 8 rows (codes 0 to 127; code 127 is the text cursor); a digit font (--digits) is one row of 11
// cells, "0" to "9" and the blank. The cells are (8 x scale + shadow) pixels square; colour 0 is the
// transparent background.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pcx_writer.h"
#include "platform/debug_font.h"

namespace orbek::tools {
namespace {

struct FontStyle {
  bool digits = false;
  int scale = 1;
  int colour = 2;  // the letters
  int shadow = 0;  // 0: no shadow; else the shadow's colour, one pixel down and right
};

// The 8 x 8 rows of a code: the letter shapes for printable codes, a solid bar for the cursor.
void glyph_rows(int code, std::uint8_t rows[8]) {
  std::memset(rows, 0, 8);
  if (code == 127) {
    rows[6] = rows[7] = 0xFF;
    return;
  }
  if (code < 32 || code > 126) return;
  std::memcpy(rows, platform::debug_glyph(static_cast<char>(code)), 8);
}

void draw_cell(Picture& pic, int cell_x, int cell_y, int code, const FontStyle& style) {
  std::uint8_t rows[8];
  glyph_rows(code, rows);
  const auto plot = [&](int gx, int gy, int colour) {
    for (int sy = 0; sy < style.scale; ++sy)
      for (int sx = 0; sx < style.scale; ++sx)
        pic.at(cell_x + gx * style.scale + sx, cell_y + gy * style.scale + sy) = static_cast<std::uint8_t>(colour);
  };
  if (style.shadow) {
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        if (rows[y] & (1u << x)) {
          for (int s = 0; s < style.scale; ++s)
            for (int t = 0; t < style.scale; ++t)
              pic.at(cell_x + x * style.scale + s + 1, cell_y + y * style.scale + t + 1) =
                  static_cast<std::uint8_t>(style.shadow);
        }
  }
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (rows[y] & (1u << x)) plot(x, y, style.colour);
}

Picture draw_font(const FontStyle& style) {
  const int cell = 8 * style.scale + (style.shadow ? 1 : 0);
  const int columns = style.digits ? 11 : 16;
  const int rows = style.digits ? 1 : 8;
  Picture pic{
      cell * columns, cell * rows,
      std::vector<std::uint8_t>(static_cast<std::size_t>(cell * columns) * static_cast<std::size_t>(cell * rows), 0)};
  for (int i = 0; i < columns * rows; ++i) {
    const int code = style.digits ? (i == 10 ? ' ' : '0' + i) : i;
    draw_cell(pic, (i % columns) * cell, (i / columns) * cell, code, style);
  }
  return pic;
}

// A grey ramp: the FONT statement uses only the indices, the game's palette gives the colours.
Palette256 grey_palette() {
  Palette256 p{};
  for (int i = 0; i < 256; ++i)
    p[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i),
                                      static_cast<std::uint8_t>(i)};
  return p;
}

int number_arg(int& i, int argc, char** argv) {
  if (i + 1 >= argc) {
    std::fprintf(stderr, "orbek-font: %s needs a number\n", argv[i]);
    std::exit(2);
  }
  return std::atoi(argv[++i]);
}

}  // namespace
}  // namespace orbek::tools

int main(int argc, char** argv) {
  using namespace orbek::tools;
  if (argc < 2) {
    std::fprintf(stderr, "usage: orbek-font OUT.PCX [--digits] [--scale N] [--colour C] [--shadow S]\n");
    return 2;
  }
  FontStyle style;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--digits")
      style.digits = true;
    else if (a == "--scale")
      style.scale = number_arg(i, argc, argv);
    else if (a == "--colour")
      style.colour = number_arg(i, argc, argv);
    else if (a == "--shadow")
      style.shadow = number_arg(i, argc, argv);
    else {
      std::fprintf(stderr, "orbek-font: unknown option %s\n", argv[i]);
      return 2;
    }
  }
  if (style.scale < 1 || style.scale > 4 || style.colour < 1 || style.colour > 255 || style.shadow < 0 ||
      style.shadow > 255) {
    std::fprintf(stderr, "orbek-font: scale 1 to 4, colours 1 to 255\n");
    return 2;
  }
  if (!write_pcx(argv[1], draw_font(style), grey_palette())) {
    std::fprintf(stderr, "orbek-font: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
