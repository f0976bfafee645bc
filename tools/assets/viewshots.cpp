// orbek-viewshots OUTDIR: the demo level rendered from a few camera spots at the three frame sizes.
#include <cstdio>
#include <string>

#include "worlds.h"

int main(int argc, char** argv) {
  using namespace orbek;
  const std::string out = argc > 1 ? argv[1] : ".";
  auto demo = assets::make_demo_world();
  struct Spot {
    const char* name;
    const script::Region* region;
    double x, y, degrees, eye, tilt;
  };
  const Spot spots[] = {
      {"start", demo->hall, 16, 6, 90, 3.5, 0},        {"stage", demo->hall, 6, 16, 0, 3.5, 0},
      {"grille", demo->hall, 8, 26, 80, 3.5, 0},       {"court", demo->court, 28, 60, 225, 3.5, 0},
      {"platform", demo->platform, 16, 48, 270, 3.5, 0}, {"under", demo->under_platform, 12, 46, 20, 1.5, 0},
      {"up", demo->court, 4, 40, 30, 3.5, -300},
  };
  const int sizes[][2] = {{320, 200}, {640, 480}, {800, 600}};
  for (const auto& size : sizes) {
    assets::ViewHarness h(size[0], size[1]);
    for (const Spot& s : spots) {
      render::Camera cam = assets::ViewHarness::camera(s.region, s.x, s.y, s.degrees, s.eye);
      cam.tilt = static_cast<Fixed>(s.tilt);
      h.render(&demo->kit.world, cam);
      const std::string path = out + "/" + s.name + "-" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + ".png";
      if (h.write_png(path) != 1) return 1;
      std::printf("%s\n", path.c_str());
    }
  }
  return 0;
}
