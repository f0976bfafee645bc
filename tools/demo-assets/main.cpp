// orbek-demo-assets OUTDIR: draws every picture of the demo game. All art is generated here, so the demo
// carries nothing made by anyone else.
//
// The palette is laid out for the engine's light tables: colour 0 is transparent black, colour 1 the
// darkest target and colour 2 the brightest; then ramps of 32 colours, each running from bright to dark,
// which the script declares as RANGEs so that distance shading walks down a ramp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "game_art.h"
#include "pcx_writer.h"
#include "things.h"

namespace orbek::tools {
namespace {

constexpr int kRampLength = 32;
enum Ramp { kBrick = 16, kStone = 48, kGrass = 80, kSky = 112, kWood = 144, kGold = 176, kTeal = 208 };

struct RampColour {
  Ramp first;
  Rgb bright;
};
constexpr RampColour kRamps[] = {
    {kBrick, {200, 92, 64}}, {kStone, {188, 184, 176}}, {kGrass, {112, 168, 84}},  {kSky, {140, 188, 252}},
    {kWood, {176, 124, 72}}, {kGold, {252, 216, 96}},   {kTeal, {88, 196, 188}},
};

Palette256 make_palette() {
  Palette256 p{};
  p[1] = {0, 0, 0};
  p[2] = {252, 252, 252};
  for (int i = 3; i < 16; ++i) {  // a grey scale for panels and the map
    const auto v = static_cast<std::uint8_t>(i * 16);
    p[i] = {v, v, v};
  }
  for (const RampColour& ramp : kRamps) {
    for (int i = 0; i < kRampLength; ++i) {
      // 100 % down to about 8 %: the far end of a ramp is nearly black, as fog needs.
      const double f = 1.0 - i * 0.92 / (kRampLength - 1);
      p[ramp.first + i] = {static_cast<std::uint8_t>(ramp.bright.r * f), static_cast<std::uint8_t>(ramp.bright.g * f),
                           static_cast<std::uint8_t>(ramp.bright.b * f)};
    }
  }
  const Rgb extras[] = {{252, 0, 0}, {0, 252, 0}, {0, 0, 252}, {252, 252, 0}, {252, 0, 252}, {0, 252, 252}};
  for (int i = 0; i < 6; ++i) p[240 + i] = extras[i];
  return p;
}

// A small xorshift generator: the pictures come out the same on every machine.
struct Noise {
  std::uint32_t state = 2463534242u;
  int next(int range) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<int>(state % static_cast<std::uint32_t>(range));
  }
};

Picture blank(int w, int h) { return Picture{w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, 0)}; }

std::uint8_t shade(Ramp ramp, int step) {
  return static_cast<std::uint8_t>(ramp + std::clamp(step, 0, kRampLength - 1));
}

Picture brick_wall() {
  Picture pic = blank(64, 64);
  Noise noise;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const int course = y / 16;
      const int bx = (x + (course % 2) * 16) % 32;
      const bool mortar = y % 16 == 15 || bx == 31;
      pic.at(x, y) = mortar ? shade(kStone, 10 + noise.next(3)) : shade(kBrick, 2 + noise.next(4) + (y % 16 == 0));
    }
  return pic;
}

Picture stone_wall() {
  Picture pic = blank(64, 64);
  Noise noise;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool joint = y % 32 == 31 || (x + (y / 32) * 21) % 42 == 41;
      pic.at(x, y) = joint ? shade(kStone, 14) : shade(kStone, 1 + noise.next(5));
    }
  return pic;
}

Picture floor_tiles() {
  Picture pic = blank(64, 64);
  Noise noise;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool dark = ((x / 16) + (y / 16)) % 2 == 1;
      pic.at(x, y) = dark ? shade(kTeal, 8 + noise.next(2)) : shade(kGold, 3 + noise.next(2));
    }
  return pic;
}

Picture grass() {
  Picture pic = blank(64, 64);
  Noise noise;
  for (auto& px : pic.pixels) px = shade(kGrass, 2 + noise.next(7));
  return pic;
}

Picture wood_ceiling() {
  Picture pic = blank(64, 64);
  Noise noise;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool gap = x % 16 == 15;
      const int grain = static_cast<int>(2 * std::sin((y + (x / 16) * 11) * 0.4));
      pic.at(x, y) = gap ? shade(kWood, 20) : shade(kWood, 4 + grain + noise.next(2));
    }
  return pic;
}

// A panorama strip for the sky: a gradient with a band of hills at the bottom.
Picture sky_panorama() {
  Picture pic = blank(256, 100);
  for (int x = 0; x < 256; ++x) {
    const int hill = 80 + static_cast<int>(8 * std::sin(x * 2 * M_PI / 256 * 3) + 5 * std::sin(x * 2 * M_PI / 256 * 7));
    for (int y = 0; y < 100; ++y)
      pic.at(x, y) = y >= hill ? shade(kGrass, 10 + (y - hill) / 3) : shade(kSky, y / 8);
  }
  return pic;
}

// A grille for the transparent wall: bars with see-through holes (colour 0).
Picture grille() {
  Picture pic = blank(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool bar = x % 16 < 3 || y % 32 < 3;
      pic.at(x, y) = bar ? shade(kStone, 16 + (x % 16)) : 0;
    }
  return pic;
}

// Every colour once, so the PALETTE can take its colours from this file.
Picture palette_chart() {
  Picture pic = blank(16, 16);
  for (int i = 0; i < 256; ++i) pic.pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return pic;
}

}  // namespace
}  // namespace orbek::tools

int main(int argc, char** argv) {
  using namespace orbek::tools;
  if (argc != 2) {
    std::fprintf(stderr, "usage: orbek-demo-assets OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const Palette256 palette = make_palette();
  const struct {
    const char* name;
    Picture picture;
  } files[] = {
      {"PALETTE.PCX", palette_chart()}, {"BRICK.PCX", brick_wall()}, {"STONE.PCX", stone_wall()},
      {"TILES.PCX", floor_tiles()},     {"GRASS.PCX", grass()},      {"WOOD.PCX", wood_ceiling()},
      {"SKY.PCX", sky_panorama()},      {"GRILLE.PCX", grille()},
  };
  for (const auto& f : files) {
    if (!write_pcx(dir + "/" + f.name, f.picture, palette)) {
      std::fprintf(stderr, "orbek-demo-assets: cannot write %s/%s\n", dir.c_str(), f.name);
      return 1;
    }
  }
  std::vector<NamedPicture> pictures = thing_pictures();
  for (NamedPicture& g : game_pictures()) pictures.push_back(std::move(g));
  for (const NamedPicture& f : pictures) {
    if (!write_pcx(dir + "/" + f.name, f.picture, palette)) {
      std::fprintf(stderr, "orbek-demo-assets: cannot write %s/%s\n", dir.c_str(), f.name.c_str());
      return 1;
    }
  }
  return 0;
}
