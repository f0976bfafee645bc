// Saving and loading the demo level: the game image written and packed, the whole save written to a
// file (temporary file, flush to disk, rename), and the whole load (read, unpack, check every chunk,
// apply). The labels give the image's and the file's bytes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "actions/actions.h"
#include "demo_level.h"
#include "saves/game_save.h"

namespace {

using namespace orbek;

// Owns everything the save context points at. ctx is declared after interpreter and scheduler, so
// it is destroyed first and never outlives the objects its raw pointers name; programs, math, host
// and input likewise outlive the interpreter and scheduler built over them.
struct Running {
  std::unique_ptr<assets::Level> level;
  std::array<Fixed, actions::kKeyStateCount> keys{};
  actions::ActionPrograms programs;
  actions::MathState math;
  actions::ActionHost host;
  actions::TriggerInput input;
  std::unique_ptr<actions::Interpreter> interpreter;
  std::unique_ptr<actions::Scheduler> scheduler;
  std::unique_ptr<saves::SaveContext> ctx;
  actions::FileRules rules;
};

Running* demo() {
  // Built once on first use and shared by every benchmark; a null result makes each of them skip.
  static std::unique_ptr<Running> r = [] {
    auto run = std::make_unique<Running>();
    run->level = assets::load_level(assets::demo_folder(ORBEK_BINARY_DIR), "DEMO.WDL");
    // Any level result other than 2 leaves the pointer empty.
    if (run->level->result != 2) return std::unique_ptr<Running>();
    script::ObjectModel& m = run->level->script;
    (void)actions::compile_actions(m, run->programs, actions::CompileOptions{"DEMO.WDL", run->keys.data()});
    run->interpreter = std::make_unique<actions::Interpreter>(actions::action_world(m), run->programs, run->level->log,
                                                              run->math, run->host);
    run->scheduler = std::make_unique<actions::Scheduler>(*run->interpreter, run->input);
    // Fifty scheduler ticks before saving, so the image holds a game in progress rather than a
    // fresh start.
    for (int tick = 0; tick < 50; ++tick) run->scheduler->tick();  // a game under way
    run->ctx = std::make_unique<saves::SaveContext>(m);
    run->ctx->programs = &run->programs;
    run->ctx->scheduler = run->scheduler.get();
    run->ctx->interpreter = run->interpreter.get();
    run->ctx->math = &run->math;
    run->ctx->level = {"DEMO.WDL", "DEMO.WMP", ""};
    // A per-process folder under the temporary directory, named with the process id.
    run->rules.game_folder = std::filesystem::temp_directory_path() / ("orbek-saves-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(run->rules.game_folder);
    return run;
  }();
  return r.get();
}

void BM_GameImage(benchmark::State& state) {
  Running* r = demo();
  if (!r) return state.SkipWithError("no demo level: build the demo_game target");
  for (auto _ : state) benchmark::DoNotOptimize(saves::write_game_image(*r->ctx).data());
  state.SetLabel("the chunks alone, unpacked");
}
BENCHMARK(BM_GameImage)->Unit(benchmark::kMillisecond);

void BM_SaveImage(benchmark::State& state) {
  Running* r = demo();
  if (!r) return state.SkipWithError("no demo level: build the demo_game target");
  std::size_t image = 0, file = 0;
  for (auto _ : state) {
    // Both writing the image and packing it are timed; file keeps the last packed size for the
    // label.
    const auto bytes = saves::pack_save_file(saves::write_game_image(*r->ctx));
    file = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  // The unpacked size is taken once after the loop, outside the timing.
  image = saves::write_game_image(*r->ctx).size();
  state.SetLabel("image " + std::to_string(image) + " bytes, file " + std::to_string(file) + " bytes");
}
BENCHMARK(BM_SaveImage)->Unit(benchmark::kMillisecond);

void BM_SaveFile(benchmark::State& state) {
  Running* r = demo();
  if (!r) return state.SkipWithError("no demo level: build the demo_game target");
  for (auto _ : state) {
    // Each iteration writes the same name and slot 0 again; any result but 1 ends the benchmark as
    // failed.
    if (saves::save_game(*r->ctx, r->rules, "bench", 0) != 1) return state.SkipWithError("the save failed");
  }
  state.SetLabel("temporary file, flushed, renamed");
}
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);

void BM_LoadFile(benchmark::State& state) {
  Running* r = demo();
  if (!r) return state.SkipWithError("no demo level: build the demo_game target");
  // One save before the loop gives the load a file to read; the loads then repeat on it, each
  // expected to return 3.
  if (saves::save_game(*r->ctx, r->rules, "bench", 0) != 1) return state.SkipWithError("the save failed");
  for (auto _ : state) {
    if (saves::load_game(*r->ctx, r->rules, "bench", 0) != 3) return state.SkipWithError("the load failed");
  }
  state.SetLabel("read, unpack, check, apply");
}
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);

}  // namespace
