// layers_frames WIDTH HEIGHT FRAMES: renders FRAMES frames of the benchmark's camera path through the
// demo level with the demo's screen layers, a text of 200 characters and the map mode over each, then
// exits. Made to be run under callgrind (see README.md) to count the instructions of the view and of
// the layers of one frame.
#include <cstdio>
#include <cstdlib>

#include "demo_level.h"
#include "layers_scene.h"
#include "view_path.h"

int main(int argc, char** argv) {
  using namespace orbek;
  const int width = argc > 1 ? std::atoi(argv[1]) : 800;
  const int height = argc > 2 ? std::atoi(argv[2]) : 600;
  const int frames = argc > 3 ? std::atoi(argv[3]) : 100;
  auto level = assets::load_level(assets::demo_folder(ORBEK_BINARY_DIR), "DEMO.WDL");
  if (level->result != 2) {
    std::fprintf(stderr, "layers_frames: the demo level did not load (%d)\n", level->result);
    return 1;
  }
  assets::ViewHarness h(width, height, level->palette);
  h.use_variables(level->script);
  bench::LayersScene scene(level->script, h);
  const std::vector<bench::PathSpot> path = bench::view_path();
  unsigned sum = 0;
  for (int f = 0; f < frames; ++f) {
    const bench::PathSpot& p = path[static_cast<std::size_t>(f) % path.size()];
    h.render(&level->world, level->camera_at(p.x, p.y, p.degrees));
    core::store_mouse_report(*scene.in.vars, render::draw_layers(scene.state, scene.in));
    sum += h.plane.data()[static_cast<std::size_t>(f) % (static_cast<std::size_t>(width) * height)];
  }
  std::printf("%d frames of %dx%d with layers (%08x)\n", frames, width, height, sum);
  return 0;
}
