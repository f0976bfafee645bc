// orbek-flic demo OUTDIR: writes the demo game's animations, made here from nothing but arithmetic:
// INTRO.FLI, the title animation played at start, and SCREEN.FLC, the picture of the animated wall.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "flic/flic_writer.h"
#include "resources/file_io.h"

namespace orbek::tools {
namespace {

bool write_file(const std::string& path, const FlicBytes& bytes) {
  const resources::WriteResult written = resources::replace_file(path, bytes);
  if (!written.written()) std::fprintf(stderr, "orbek-flic: %s %s\n", path.c_str(), written.message().c_str());
  return written.written();
}

constexpr int kIntroFrames = 24;

// The intro: a sun rising over striped hills under a sky that brightens, 24 frames at 5/70 s each. Its
// own 64-level palette: a sky ramp (1..63), a hill ramp (64..127) and a sun ramp (128..191), scaled
// by the frame's brightness so the picture fades in.
FlicColours intro_colours(int frame) {
  FlicColours c{};
  const double light = std::min(1.0, 0.25 + frame / 12.0);
  auto set = [&](int i, double r, double g, double b) {
    c[static_cast<std::size_t>(i) * 3] = static_cast<std::uint8_t>(r * light);
    c[static_cast<std::size_t>(i) * 3 + 1] = static_cast<std::uint8_t>(g * light);
    c[static_cast<std::size_t>(i) * 3 + 2] = static_cast<std::uint8_t>(b * light);
  };
  for (int i = 1; i < 64; ++i) set(i, 10 + i * 0.5, 14 + i * 0.6, 30 + i * 0.5);
  for (int i = 0; i < 64; ++i) set(64 + i, 8 + i * 0.3, 20 + i * 0.6, 6 + i * 0.2);
  for (int i = 0; i < 64; ++i) set(128 + i, 63, 40 + i * 0.35, 8 + i * 0.4);
  return c;
}

FlicPixels intro_picture(int frame) {
  constexpr int w = 320, h = 200;
  FlicPixels p(static_cast<std::size_t>(w) * h);
  const double sun_x = 100 + frame * 5.0, sun_y = 150 - frame * 3.5;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double hill = 140 + 18 * std::sin(x * 0.03 + 1.0) + 8 * std::sin(x * 0.11);
      std::uint8_t v;
      if (y > hill)
        v = static_cast<std::uint8_t>(64 + ((y + x / 8) / 6 % 2) * 20 + std::min(40, (y - static_cast<int>(hill)) / 2));
      else if (std::hypot(x - sun_x, (y - sun_y) * 1.2) < 22)
        v = static_cast<std::uint8_t>(128 + std::min(63, static_cast<int>(std::hypot(x - sun_x, y - sun_y) * 2.5)));
      else
        v = static_cast<std::uint8_t>(1 + std::min(62, y * 62 / 150));
      p[static_cast<std::size_t>(y) * w + x] = v;
    }
  return p;
}

FlicBytes intro() {
  FlicWriter writer(FlicFormat::fli, 320, 200, 5);
  for (int f = 0; f < kIntroFrames; ++f) writer.add_frame(intro_picture(f), intro_colours(f));
  return writer.finish();
}

// The wall's animation, 64 x 64, 16 frames: a ring pattern that runs outward, drawn in the demo
// palette's brightest teal and gold entries so the wall's distance shading walks down their ramps. The
// palette it carries is a grey scale that the wall never uses: textures show the game's own colours.
FlicBytes screen() {
  constexpr int size = 64, frames = 16;
  constexpr int kGold = 176, kTeal = 208;
  FlicWriter writer(FlicFormat::flc, size, size, 100);
  FlicColours grey{};
  for (int i = 0; i < 768; ++i) grey[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i / 3 / 4);
  for (int f = 0; f < frames; ++f) {
    FlicPixels p(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const double r = std::hypot(x - 31.5, y - 31.5);
        const int band = static_cast<int>(r / 4 - f * 0.5 + 64) % 4;
        const bool frame_edge = x < 2 || y < 2 || x > size - 3 || y > size - 3;
        p[static_cast<std::size_t>(y) * size + x] =
            static_cast<std::uint8_t>(frame_edge ? kGold + 8 : band == 0 ? kGold : kTeal + band * 3);
      }
    writer.add_frame(p, grey);
  }
  return writer.finish();
}

}  // namespace
}  // namespace orbek::tools

int main(int argc, char** argv) {
  using namespace orbek::tools;
  if (argc != 3 || std::string(argv[1]) != "demo") {
    std::fprintf(stderr, "usage: orbek-flic demo OUTDIR\n");
    return 2;
  }
  const std::string dir = argv[2];
  const bool ok = write_file(dir + "/INTRO.FLI", intro()) && write_file(dir + "/SCREEN.FLC", screen());
  return ok ? 0 : 1;
}
