// The screen layers of a demo frame (its status panel, message text and emblem, a text of 200
// characters and the map mode) drawn over the view, at 320x200, 640x480 and 800x600; beside the view
// itself (BM_View in view_bench), for the layers' share of a frame.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "demo_level.h"
#include "layers_scene.h"

namespace {

using namespace orbek;

struct Sizes {
  int width, height;
};
constexpr Sizes kSizes[] = {{320, 200}, {640, 480}, {800, 600}};

void BM_Layers(benchmark::State& state) {
  const Sizes s = kSizes[state.range(0)];
  auto level = assets::load_level(assets::demo_folder(ORBEK_BINARY_DIR), "DEMO.WDL");
  if (level->result != 2) {
    state.SkipWithError("no demo level: build the demo_game target");
    return;
  }
  assets::ViewHarness h(s.width, s.height, level->palette);
  h.use_variables(level->script);
  h.render(&level->world, level->start_camera());
  bench::LayersScene scene(level->script, h);
  for (auto _ : state) {
    core::store_mouse_report(*scene.in.vars, render::draw_layers(scene.state, scene.in));
    benchmark::DoNotOptimize(h.plane.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height) + " layers");
}
BENCHMARK(BM_Layers)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
