// Reading and building a large level: a grid of 100 by 200 rooms (20,000 regions) whose vertical
// walls are split in two (60,500 walls), in both map forms, and the point query over it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>

#include "core/errors.h"
#include "script/script.h"
#include "world/world.h"

namespace {

using namespace orbek;

// 100 columns by 200 rows, 20,000 rooms.
constexpr int kColumns = 100;
constexpr int kRows = 200;

std::string grid_map() {
  std::string map;
  map.reserve(4 << 20);
  char line[128];
  for (int i = 0; i < kColumns * kRows; ++i) {
    // Names repeat every 500 rooms, floors cycle 0 to 2 and ceilings 10 to 14: room 1234 is
    // room234 with floor 1 and ceiling 14.
    std::snprintf(line, sizeof line, "REGION room%d, %d, %d;\n", i % 500, i % 3, 10 + i % 5);
    map += line;
  }
  // Corner vertices, then the midpoints of the vertical edges.
  auto corner = [](int x, int y) { return y * (kColumns + 1) + x; };
  // 101 by 201 = 20,301 corners; midpoint vertices are numbered after them, so middle(0, 0) is
  // 20,301.
  constexpr int kCorners = (kColumns + 1) * (kRows + 1);
  auto middle = [](int x, int y) { return kCorners + y * (kColumns + 1) + x; };
  // Written in the same row-major order that corner() numbers them, so vertex index y * 101 + x is
  // the corner at (x, y).
  for (int y = 0; y <= kRows; ++y)
    for (int x = 0; x <= kColumns; ++x) {
      std::snprintf(line, sizeof line, "VERTEX %d, %d;\n", x * 16, y * 16);
      map += line;
    }
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x <= kColumns; ++x) {
      // One midpoint per vertical edge, half a room (8 units) up: 101 by 200 = 20,200 of them.
      std::snprintf(line, sizeof line, "VERTEX %d, %d;\n", x * 16, y * 16 + 8);
      map += line;
    }
  // The outer walls have their own room on both sides (20,000 regions is the most a map may have).
  auto room = [](int x, int y) { return std::clamp(y, 0, kRows - 1) * kColumns + std::clamp(x, 0, kColumns - 1); };
  // Horizontal walls run east: the room below is on the right.
  for (int y = 0; y <= kRows; ++y)
    for (int x = 0; x < kColumns; ++x) {
      // 201 rows of 100 horizontal walls, 20,100 in all; wall names cycle through 50.
      std::snprintf(line, sizeof line, "WALL wall%d, %d, %d, %d, %d;\n", (x + y) % 50, corner(x, y), corner(x + 1, y),
                    room(x, y - 1), room(x, y));
      map += line;
    }
  // Vertical walls run north in two pieces: the room to the east is on the right.
  for (int y = 0; y < kRows; ++y)
    for (int x = 0; x <= kColumns; ++x) {
      // Each of the 101 by 200 vertical edges becomes two walls through its midpoint, 40,400
      // walls, which with the horizontal ones make 60,500.
      std::snprintf(line, sizeof line, "WALL wall%d, %d, %d, %d, %d;\nWALL wall%d, %d, %d, %d, %d;\n", (x + y) % 50,
                    corner(x, y), middle(x, y), room(x, y), room(x - 1, y), (x + y + 1) % 50, middle(x, y),
                    corner(x, y + 1), room(x, y), room(x - 1, y));
      map += line;
    }
  map += "PLAYER_START 8, 8, 0, 0;\n";
  return map;
}

const std::string& text_map() {
  static const std::string map = grid_map();
  return map;
}

// Built once: the text map is read with on_record collecting each record, and the records are then
// written in the compact form.
const std::vector<std::uint8_t>& compact_map() {
  static const std::vector<std::uint8_t> bytes = [] {
    core::ErrorLog log;
    script::ObjectModel s(log);
    script::ReadSetup setup;
    world::WorldState w(s, setup);
    std::vector<world::MapRecord> records;
    // The callback captures the local vector by reference, so it is used only while this lambda
    // runs.
    w.on_record = [&records](const world::MapRecord& r) { records.push_back(r); };
    const auto& t = text_map();
    (void)world::read_map_bytes(w, {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()}, "GRID.WMP");
    return world::write_compact_map(records);
  }();
  return bytes;
}

struct Level {
  core::ErrorLog log;
  script::ObjectModel s{log};
  script::ReadSetup setup;
  world::WorldState w{s, setup};
};

void read(Level& l, bool compact) {
  if (compact) {
    (void)world::read_map_bytes(l.w, compact_map(), "GRID.BIN");
  } else {
    const auto& t = text_map();
    (void)world::read_map_bytes(l.w, {reinterpret_cast<const std::uint8_t*>(t.data()), t.size()}, "GRID.WMP");
  }
}

// The generated map must read without errors, or the figures mean nothing.
bool map_reads(benchmark::State& state, bool compact) {
  Level level;
  read(level, compact);
  // Checks both an empty log and the full region count of 20,000.
  if (level.log.count() == 0 && level.s.world.region_count == kColumns * kRows) return true;
  state.SkipWithError("the generated map does not read");
  return false;
}

void BM_ReadMap(benchmark::State& state) {
  // Arg 0 reads the text form, Arg 1 the compact one.
  const bool compact = state.range(0) != 0;
  if (!map_reads(state, compact)) return;
  for (auto _ : state) {
    // Making and destroying the level are paused out, so only reading is timed.
    state.PauseTiming();
    auto level = std::make_unique<Level>();
    state.ResumeTiming();
    read(*level, compact);
    state.PauseTiming();
    level.reset();
    state.ResumeTiming();
  }
  state.SetLabel(compact ? "compact" : "text");
}
BENCHMARK(BM_ReadMap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BuildWorld(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto level = std::make_unique<Level>();
    // Reading is paused out too; only build_world is timed.
    read(*level, true);
    state.ResumeTiming();
    (void)world::build_world(level->w);
    state.PauseTiming();
    level.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildWorld)->Unit(benchmark::kMillisecond);

void BM_ReadAndBuild(benchmark::State& state) {
  const bool compact = state.range(0) != 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto level = std::make_unique<Level>();
    state.ResumeTiming();
    read(*level, compact);
    (void)world::build_world(level->w);
    state.PauseTiming();
    level.reset();
    state.ResumeTiming();
  }
  state.SetLabel(compact ? "compact" : "text");
}
BENCHMARK(BM_ReadAndBuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RegionAt(benchmark::State& state) {
  Level level;
  read(level, true);
  (void)world::build_world(level.w);
  // A fixed seed, so every run queries the same points.
  std::mt19937 rng(1);
  // Coordinates are in fixed units of 1024 per map unit, from 1 to 1,638,399 across and 1 to
  // 3,276,799 down, strictly inside the grid's outer edges.
  std::uniform_int_distribution<Fixed> x(1, kColumns * 16 * 1024 - 1), y(1, kRows * 16 * 1024 - 1);
  int found = 0;
  for (auto _ : state) {
    const script::Region* r = world::region_at(level.w, x(rng), y(rng));
    found += r != nullptr;
    benchmark::DoNotOptimize(r);
  }
  // Divided by the iteration count, found reads as the share of queries that found a region, 1 if
  // every point did.
  state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RegionAt)->Unit(benchmark::kMicrosecond);

}  // namespace
