// orbek-viewshots OUTDIR [GAMEDIR]: the demo level rendered from a few camera spots at the three frame
// sizes into PNG files. With GAMEDIR (the demo game laid out by the build, build/games/demo) the level
// is loaded from its script, map and pictures; without it, the hand-built copy of the level is drawn.
#include <cstdio>
#include <string>

#include "demo_level.h"
#include "worlds.h"

int main(int argc, char** argv) {
  using namespace orbek;
  const std::string out = argc > 1 ? argv[1] : ".";
  struct Spot {
    const char* name;
    double x, y, degrees, eye, tilt;
    double arc = 1.0;  // PLAYER_ARC
  };
  const Spot spots[] = {
      {"start", 16, 6, 90, 3.5, 0},       {"stage", 6, 16, 0, 3.5, 0},       {"grille", 8, 26, 80, 3.5, 0},
      {"court", 28, 60, 225, 3.5, 0},     {"platform", 16, 48, 270, 6.5, 0}, {"under", 12, 46, 20, 1.5, 0},
      {"sky", 2, 34, 45, 3.5, -500, 2.5}, {"corner", 30, 2, 135, 3.5, 0},
  };
  const int sizes[][2] = {{320, 200}, {640, 480}, {800, 600}};
  std::unique_ptr<assets::Level> level;
  std::unique_ptr<assets::DemoWorld> demo;
  if (argc > 2) {
    level = assets::load_level(argv[2], "DEMO.WDL");
    if (level->result != 2) {
      std::fprintf(stderr, "orbek-viewshots: the demo level did not load (%d)\n", level->result);
      return 1;
    }
  } else {
    demo = assets::make_demo_world();
  }
  for (const auto& size : sizes) {
    assets::ViewHarness h(size[0], size[1], level ? level->palette : assets::make_test_palette());
    if (level) h.use_variables(level->script);
    for (const Spot& s : spots) {
      render::Camera cam;
      if (level) {
        cam = level->camera_at(s.x, s.y, s.degrees, s.eye, s.name == std::string("under") ? 1 : 0);
      } else {
        // The hand-built copy: the region from the map's geometry.
        const Fixed x = static_cast<Fixed>(s.x * 1024), y = static_cast<Fixed>(s.y * 1024);
        script::Region* r = world::region_at(demo->kit.world, x, y);
        if (!r) continue;
        r = world::level_at(demo->kit.world, r, x, y, r->floor_hgt + static_cast<Fixed>(s.eye * 1024));
        cam = assets::ViewHarness::camera(r, s.x, s.y, s.degrees, s.eye);
      }
      cam.tilt = static_cast<Fixed>(s.tilt);
      h.vars->set(var::PLAYER_ARC, static_cast<Fixed>(s.arc * 1024));
      h.render(level ? &level->world : &demo->kit.world, cam);
      const std::string path =
          out + "/" + s.name + "-" + std::to_string(size[0]) + "x" + std::to_string(size[1]) + ".png";
      if (h.write_png(path) != Result::done) return 1;
      std::printf("%s\n", path.c_str());
    }
  }
  return 0;
}
