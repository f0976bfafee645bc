// The view of the demo level along a fixed camera path: walls, floors and ceilings (render_frame), and
// the conversion of the finished plane to 32-bit colour, each at 320x200, 640x480 and 800x600.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "demo_level.h"
#include "view_path.h"
#include "worlds.h"

namespace {

using namespace orbek;

struct Sizes {
  int width, height;
};
constexpr Sizes kSizes[] = {{320, 200}, {640, 480}, {800, 600}};

assets::Level& demo_level() {
  static std::unique_ptr<assets::Level> level = [] {
    auto l = assets::load_level(assets::demo_folder(ORBEK_BINARY_DIR), "DEMO.WDL");
    if (l->result != 2) std::fprintf(stderr, "view_bench: the demo level did not load (%d)\n", l->result);
    return l;
  }();
  return *level;
}

void BM_View(benchmark::State& state) {
  const Sizes s = kSizes[state.range(0)];
  assets::Level& level = demo_level();
  if (level.result != 2) {
    state.SkipWithError("no demo level: build the demo_game target");
    return;
  }
  assets::ViewHarness h(s.width, s.height, level.palette);
  h.use_variables(level.script);
  std::vector<render::Camera> cams;
  for (const bench::PathSpot& p : bench::view_path()) cams.push_back(level.camera_at(p.x, p.y, p.degrees));
  std::size_t i = 0;
  for (auto _ : state) {
    h.render(&level.world, cams[i]);
    benchmark::DoNotOptimize(h.plane.data());
    benchmark::ClobberMemory();
    if (++i == cams.size()) i = 0;
  }
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height) + " view");
}
BENCHMARK(BM_View)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_ViewConversion(benchmark::State& state) {
  const Sizes s = kSizes[state.range(0)];
  assets::Level& level = demo_level();
  if (level.result != 2) {
    state.SkipWithError("no demo level: build the demo_game target");
    return;
  }
  assets::ViewHarness h(s.width, s.height, level.palette);
  h.use_variables(level.script);
  h.render(&level.world, level.start_camera());
  const render::ColourTable colours = render::build_colour_table(h.palette.output);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(s.width) * s.height);
  for (auto _ : state) {
    render::convert_plane(h.plane.data(), h.plane.pitch, s.width, s.height, colours, out.data(), s.width);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height) + " conversion");
}
BENCHMARK(BM_ViewConversion)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
