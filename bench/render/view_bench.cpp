// The view of the demo level along a fixed camera path: walls, floors and ceilings (render_frame), and
// the conversion of the finished plane to 32-bit colour, each at 320x200, 640x480 and 800x600.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "demo_level.h"
#include "view_path.h"
#include "render/view_impl.h"
#include "script/world_defs.h"
#include "worlds.h"

namespace {

using namespace orbek;

struct Sizes {
  int width, height;
};
// Indexed by the benchmark argument from DenseRange(0, 2).
constexpr Sizes kSizes[] = {{320, 200}, {640, 480}, {800, 600}};

// The level is loaded once per process and shared by every benchmark here; a failed load is
// reported once, and each benchmark then skips on its own when result is not 2.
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
  // Cameras are built before the timed loop; the path's 12 key spots give 11 segments of 16 steps,
  // so 176 cameras.
  for (const bench::PathSpot& p : bench::view_path()) cams.push_back(level.camera_at(p.x, p.y, p.degrees));
  std::size_t i = 0;
  for (auto _ : state) {
    h.render(&level.world, cams[i]);
    benchmark::DoNotOptimize(h.plane.data());
    benchmark::ClobberMemory();
    // Wraps the index so the iterations cycle through the whole path.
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
  // One render from the start camera gives the conversion a real frame; the plane's pitch is
  // passed apart from its width.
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

// A town of 10,000 rooms and 60,200 walls, each region with a clip distance of 24 units (a few rooms
// either way), walked along a path through its middle at 640x480. Argument 0: the walls found by the
// grid; 1: every wall visited, as before the grid.
const assets::RoomsWorld& town() {
  // Built once per process on first call and kept for every later run.
  static std::unique_ptr<assets::RoomsWorld> t = assets::make_rooms_world(100, 100, 24);
  return *t;
}

void BM_TownView(benchmark::State& state) {
  const assets::RoomsWorld& t = town();
  assets::ViewHarness h(640, 480);
  // Argument 0 turns the grid on and 1 turns it off.
  h.view.impl().use_grid = state.range(0) == 0;
  std::vector<render::Camera> cams;
  for (int i = 0; i < 64; ++i) {
    // The cameras step diagonally from (401, 401) to (495.5, 448.25), turning 11 degrees each; the
    // room is found by dividing each coordinate by 8, so the first camera stands in room (50, 50).
    const double x = 400 + i * 1.5 + 1.0, y = 400 + i * 0.75 + 1.0;
    const int rx = static_cast<int>(x / 8), ry = static_cast<int>(y / 8);
    cams.push_back(assets::ViewHarness::camera(t.room(rx, ry), x, y, i * 11.0));
  }
  std::size_t i = 0;
  for (auto _ : state) {
    h.render(&t.kit.world, cams[i]);
    benchmark::DoNotOptimize(h.plane.data());
    benchmark::ClobberMemory();
    if (++i == cams.size()) i = 0;
  }
  state.SetLabel(state.range(0) == 0 ? "10,000 rooms, grid" : "10,000 rooms, every wall");
}
BENCHMARK(BM_TownView)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

// The demo level at 800x600 from the start, looking into the hall with 50 crates and lamps in view
// (argument 1) or the same things hidden (argument 0).
void BM_FiftySprites(benchmark::State& state) {
  assets::Level& level = demo_level();
  if (level.result != 2) {
    state.SkipWithError("no demo level: build the demo_game target");
    return;
  }
  // The 50 objects are created once per process, so both arguments reuse them and only their
  // invisible flag is changed.
  static std::vector<script::MapObject*> placed = [&] {
    std::vector<script::MapObject*> out;
    auto* crate = level.script.lookup_as<script::Texture>("crate_tex", script::Kind::texture);
    auto* lamp = level.script.lookup_as<script::Texture>("lamp_tex", script::Kind::texture);
    script::Region* hall = level.start_camera().region;
    for (int i = 0; i < 50; ++i) {
      script::MapObject* o = script::new_map_object(level.script, script::Kind::thing, "", script::kObjThing);
      script::Vertex* v = script::new_vertex(level.script);
      // Ten per row one unit apart from x 11.5, rows 3 units apart from y 14, scaled by 1024; e.g.
      // i = 23 gives x 14848 and y 20480.
      v->x = static_cast<Fixed>((11.5 + (i % 10) * 1.0) * 1024);
      v->y = static_cast<Fixed>((14 + (i / 10) * 3.0) * 1024);
      // Both vertices point to one vertex, so each object stands at a single point.
      o->vertex1 = o->vertex2 = v;
      o->region1 = hall;
      o->placed = true;
      o->length_or_angle = i * 500;
      // Every third object (i = 0, 3, ..., 48) is a lamp, 17 in all, and the other 33 are crates.
      script::set_object_texture(level.script, *o, i % 3 == 0 ? lamp : crate);
      out.push_back(o);
    }
    return out;
  }();
  for (script::MapObject* o : placed) {
    if (state.range(0) == 0) o->flags |= script::kObjInvisible;
    else o->flags &= ~script::kObjInvisible;
  }
  assets::ViewHarness h(800, 600, level.palette);
  h.use_variables(level.script);
  const render::Camera cam = level.start_camera();
  int drawn = 0;
  for (auto _ : state) {
    h.render(&level.world, cam);
    benchmark::DoNotOptimize(h.plane.data());
    benchmark::ClobberMemory();
  }
  // Counted after the timed renders from each object's kObjVisible flag.
  for (script::MapObject* o : placed) drawn += (o->flags & script::kObjVisible) != 0;
  state.SetLabel(std::to_string(drawn) + " of 50 sprites drawn");
}
BENCHMARK(BM_FiftySprites)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace
