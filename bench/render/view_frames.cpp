// view_frames WIDTH HEIGHT FRAMES: renders FRAMES frames of the benchmark's camera path through the
// demo level and converts each to 32-bit colour, then exits. Made to be run under callgrind (see
// README.md) to count the instructions of one frame.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "demo_level.h"
#include "view_path.h"
#include "worlds.h"

int main(int argc, char** argv) {
  using namespace orbek;
  const int width = argc > 1 ? std::atoi(argv[1]) : 800;
  const int height = argc > 2 ? std::atoi(argv[2]) : 600;
  const int frames = argc > 3 ? std::atoi(argv[3]) : 100;
  auto level = assets::load_level(assets::demo_folder(ORBEK_BINARY_DIR), "DEMO.WDL");
  if (level->result != 2) {
    std::fprintf(stderr, "view_frames: the demo level did not load (%d)\n", level->result);
    return 1;
  }
  assets::ViewHarness h(width, height, level->palette);
  h.use_variables(level->script);
  const std::vector<bench::PathSpot> path = bench::view_path();
  const render::ColourTable colours = render::build_colour_table(h.palette.output);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  unsigned sum = 0;
  for (int f = 0; f < frames; ++f) {
    const bench::PathSpot& p = path[static_cast<std::size_t>(f) % path.size()];
    h.render(&level->world, level->camera_at(p.x, p.y, p.degrees));
    render::convert_plane(h.plane.data(), h.plane.pitch, width, height, colours, out.data(), width);
    sum += out[static_cast<std::size_t>(f) % out.size()];
  }
  std::printf("%d frames of %dx%d (%08x)\n", frames, width, height, sum);
  return 0;
}
