// orbek-status-art OUTDIR: draws the demo's status panel pictures (the panel, the bar's strip, the
// button in its two states), the emblem overlay and the mouse pointer as 8-bit PCX files. The colour
// numbers are those of the demo palette (tools/demo-assets/main.cpp): 1 black, 2 white, 3 to 15 greys,
// the gold ramp from 176 and the grass ramp from 80, each from bright to dark.
#include <cstdio>
#include <string>

#include "pcx_writer.h"

namespace orbek::tools {
namespace {

constexpr std::uint8_t kBlack = 1, kWhite = 2, kGold = 176, kGrass = 80, kBrick = 16;
constexpr std::uint8_t grey(int level) { return static_cast<std::uint8_t>(3 + level); }  // 0 .. 12

Picture blank(int w, int h, std::uint8_t colour = 0) {
  return Picture{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), colour)};
}

void frame(Picture& p, int x0, int y0, int x1, int y1, std::uint8_t light, std::uint8_t dark) {
  for (int x = x0; x <= x1; ++x) {
    p.at(x, y0) = light;
    p.at(x, y1) = dark;
  }
  for (int y = y0; y <= y1; ++y) {
    p.at(x0, y) = light;
    p.at(x1, y) = dark;
  }
}

// The panel: a bevelled grey plate with a sunken well for the digits and one for the bar. Its corners
// are colour 0, so the rounded plate shows the view behind it only where the panel is TRANSPARENT.
Picture panel() {
  Picture p = blank(200, 36, grey(4));
  frame(p, 0, 0, 199, 35, grey(10), grey(1));
  frame(p, 1, 1, 198, 34, grey(8), grey(2));
  frame(p, 7, 7, 60, 28, grey(1), grey(9));   // digit well
  for (int y = 8; y < 28; ++y)
    for (int x = 8; x < 60; ++x) p.at(x, y) = kBlack;
  frame(p, 67, 13, 134, 22, grey(1), grey(9));  // bar well
  for (const auto& [cx, cy] : {std::pair{0, 0}, {199, 0}, {0, 35}, {199, 35}}) p.at(cx, cy) = 0;
  return p;
}

// The bar's strip: 64 full columns (gold, bright at the top) then 64 empty ones; the HBAR window of
// 64 columns scrolled by the value shows 64 - value full columns.
Picture bar_strip() {
  Picture p = blank(128, 8);
  for (int x = 0; x < 128; ++x)
    for (int y = 0; y < 8; ++y) p.at(x, y) = x < 64 ? static_cast<std::uint8_t>(kGold + y * 2) : grey(2);
  return p;
}

Picture button(bool pressed) {
  Picture p = blank(48, 20, pressed ? grey(3) : grey(6));
  frame(p, 0, 0, 47, 19, pressed ? grey(0) : grey(11), pressed ? grey(11) : grey(0));
  // A green lamp that lights when pressed.
  for (int y = 7; y < 13; ++y)
    for (int x = 20; x < 28; ++x) p.at(x, y) = pressed ? kGrass : static_cast<std::uint8_t>(kGrass + 24);
  return p;
}

// The emblem: a gold ring with a red core on colour 0, which an OVERLAY draws as black.
Picture emblem() {
  Picture p = blank(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      const int dx = 2 * x - 23, dy = 2 * y - 23, d2 = dx * dx + dy * dy;
      if (d2 <= 22 * 22 && d2 >= 16 * 16) p.at(x, y) = static_cast<std::uint8_t>(kGold + (x + y) / 6);
      if (d2 < 8 * 8) p.at(x, y) = kBrick;
    }
  return p;
}

// An arrow, its tip at the top left.
Picture pointer() {
  Picture p = blank(12, 16);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x <= y && x < 12; ++x) p.at(x, y) = (x == 0 || x == y) ? kBlack : kWhite;
  for (int y = 12; y < 16; ++y) {
    p.at(4 + (y - 12), y) = kBlack;
    p.at(5 + (y - 12), y) = kBlack;
  }
  return p;
}

Palette256 grey_palette() {
  Palette256 p{};
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i);
    p[static_cast<std::size_t>(i)] = {v, v, v};
  }
  return p;
}

}  // namespace
}  // namespace orbek::tools

int main(int argc, char** argv) {
  using namespace orbek::tools;
  if (argc != 2) {
    std::fprintf(stderr, "usage: orbek-status-art OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Palette256 palette = grey_palette();
  const struct {
    const char* file;
    Picture picture;
  } files[] = {
      {"PANEL.PCX", panel()},          {"BAR.PCX", bar_strip()},       {"BUTTON.PCX", button(false)},
      {"BUTTON2.PCX", button(true)},   {"EMBLEM.PCX", emblem()},       {"POINTER.PCX", pointer()},
  };
  for (const auto& f : files) {
    if (!write_pcx(dir + "/" + f.file, f.picture, palette)) {
      std::fprintf(stderr, "orbek-status-art: cannot write %s/%s\n", dir.c_str(), f.file);
      return 1;
    }
  }
  return 0;
}
