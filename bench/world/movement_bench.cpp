// One movement step of the player: sliding along a wall, and crossing an open wall into the next
// region, on the demo level and on a grid of 100 by 200 rooms (20,000 regions). A step tests only
// the walls of the regions it passes through, so its cost follows the walls near the mover, not the
// size of the map.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/errors.h"
#include "script/script.h"
#include "world/movement.h"
#include "world/world.h"

namespace {

using namespace orbek;

constexpr Fixed U = 1024;
constexpr int kColumns = 100;
constexpr int kRows = 200;
constexpr int kRoom = 16;

// Rooms of 16 units; neighbours differ by half a unit in floor height and every wall between two
// rooms is open. The outer walls have their own room on both sides (20,000 regions is the most a map
// may have), which closes them.
std::string grid_map() {
  std::string map;
  map.reserve(4 << 20);
  char line[160];
  for (int i = 0; i < kColumns * kRows; ++i) {
    const int x = i % kColumns, y = i / kColumns;
    std::snprintf(line, sizeof line, "REGION room%d, %.1f, 12;\n", i, ((x + y) % 2) * 0.5);
    map += line;
  }
  auto corner = [](int x, int y) { return y * (kColumns + 1) + x; };
  for (int y = 0; y <= kRows; ++y)
    for (int x = 0; x <= kColumns; ++x) {
      std::snprintf(line, sizeof line, "VERTEX %d, %d;\n", x * kRoom, y * kRoom);
      map += line;
    }
  auto room = [](int x, int y) { return std::clamp(y, 0, kRows - 1) * kColumns + std::clamp(x, 0, kColumns - 1); };
  // East-running walls: the room below is on the right. North-running walls: the room to the east.
  for (int y = 0; y <= kRows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      std::snprintf(line, sizeof line, "WALL w, %d, %d, %d, %d;\n", corner(x, y), corner(x + 1, y), room(x, y - 1),
                    room(x, y));
      map += line;
    }
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x <= kColumns; ++x) {
      std::snprintf(line, sizeof line, "WALL w, %d, %d, %d, %d;\n", corner(x, y), corner(x, y + 1), room(x, y),
                    room(x - 1, y));
      map += line;
    }
  return map;
}

std::string demo_map() {
  std::ifstream in(ORBEK_SOURCE_DIR "/games/demo/DEMO.WMP");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Level {
  core::ErrorLog log;
  script::ObjectModel s{log};
  script::ReadSetup setup;
  script::MemoryFileSource files;
  world::WorldState w{s, setup};

  explicit Level(const std::string& map) {
    setup.files = &files;
    (void)script::create_engine_variables(s, setup.options);
    const std::vector<std::uint8_t> bytes(map.begin(), map.end());
    if (world::read_map_bytes(w, bytes, "BENCH.WMP") != Result::done || world::build_world(w) != Result::done)
      std::fprintf(stderr, "the level was not built\n");
  }
  world::Mover player(double x, double y) {
    world::Mover m;
    m.x = static_cast<Fixed>(x * U);
    m.y = static_cast<Fixed>(y * U);
    m.region = world::region_at(w, m.x, m.y);
    m.z = static_cast<Fixed>((m.region ? m.region->floor_hgt : 0) + 3584);
    m.width = 1228;
    m.size = 3584;
    m.climb = 2560;  // the demo's PLAYER_CLIMB: the stage's step is 2 units
    return m;
  }
};

Level& demo() {
  static Level level(demo_map());
  return level;
}

Level& grid() {
  static Level level(grid_map());
  return level;
}

void step(benchmark::State& state, Level& level, double x, double y, double dx, double dy, bool crosses) {
  const world::Mover m = level.player(x, y);
  const Fixed fdx = static_cast<Fixed>(dx * U), fdy = static_cast<Fixed>(dy * U);
  world::MoveOutcome out;
  for (auto _ : state) {
    out = world::move_step(level.w, m, fdx, fdy);
    benchmark::DoNotOptimize(out);
  }
  if ((out.region != m.region) != crosses) state.SkipWithError("the step did not do what it should");
}

// The hall's west wall, at an angle: the step slides along it.
void BM_DemoSlide(benchmark::State& state) { step(state, demo(), 2, 10, -1.0, 0.3, false); }
// From the hall through the arch onto the stage.
void BM_DemoCrossing(benchmark::State& state) { step(state, demo(), 31, 16, 1.5, 0.3, true); }
// A room in the middle of the grid: its west wall, and into the room to the east.
void BM_GridSlide(benchmark::State& state) { step(state, grid(), 50 * kRoom + 2, 100 * kRoom + 8, -1.0, 0.3, false); }
void BM_GridCrossing(benchmark::State& state) {
  step(state, grid(), 50 * kRoom + 15.5, 100 * kRoom + 8, 1.0, 0.3, true);
}
// An axis-aligned crossing: the point query that confirms it looks only at the two rooms.
void BM_GridStraightCrossing(benchmark::State& state) {
  step(state, grid(), 50 * kRoom + 15.5, 100 * kRoom + 8, 1.0, 0, true);
}

BENCHMARK(BM_DemoSlide);
BENCHMARK(BM_DemoCrossing);
BENCHMARK(BM_GridSlide);
BENCHMARK(BM_GridCrossing);
BENCHMARK(BM_GridStraightCrossing);

}  // namespace
