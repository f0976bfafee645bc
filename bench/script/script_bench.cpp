// Reading a large generated script: thousands of declarations and action bodies.
#include <benchmark/benchmark.h>

#include <string>

#include "script/script.h"

namespace {

using namespace orbek::script;

std::string generate_script(int objects) {
  std::string s;
  // About 700 bytes per object, a rough size of the text each loop pass appends.
  s.reserve(static_cast<std::size_t>(objects) * 700);
  s += "# generated\nPATH data; VIDEO S640x480; MAPFILE big.wmp; NEXUS 4;\nDEFINE START_SPEED 2.5;\n";
  // Every name carries the index, so each object's symbols are distinct and references such as
  // BMAPS bm7 point at the ones declared just above.
  for (int i = 0; i < objects; ++i) {
    const std::string n = std::to_string(i);
    s += "SKILL sk" + n + " { VAL START_SPEED; MIN -10; MAX 100.25; TYPE LOCAL; }\n";
    // The string holds escaped quotes and a newline escape, so the reader's escape handling is
    // exercised.
    s += "STRING str" + n + ", \"Text number " + n + " with an \\\"escape\\\"\\n\";\n";
    s += "BMAP bm" + n + ", <WALL" + n + ".PCX>, 0, 0, 64, 64;\n";
    s += "SOUND snd" + n + ", <SND" + n + ".WAV>;\n";
    s += "TEXTURE tex" + n + " { SCALE 16; BMAPS bm" + n + "; FLAGS SKY, GHOST; AMBIENT 0.5; }\n";
    s += "REGION reg" + n + " { FLOOR_HGT 0; CEIL_HGT 12.5; FLOOR_TEX tex" + n + "; CEIL_TEX tex" + n + "; }\n";
    s += "ACTOR act" + n + " { TEXTURE tex" + n + "; SPEED 1.5; FLAGS CAREFULLY, GROUND; IF_NEAR action" + n + "; }\n";
    s += "/* an action body */\nACTION action" + n +
         " {\n"
         "  SET sk" +
         n +
         ", 1;\n"
         "  IF (sk" +
         n + " > 3) { ADD sk" + n + ", 2; } ELSE { SUB sk" + n +
         ", 1; }\n"
         "  loop: WAITT 1; // wait a tick\n"
         "  PLAY_SOUND snd" +
         n +
         ", 0.5;\n"
         "  RULE sk" +
         n + " = sk" + n +
         " * 2 + PLAYER_X / 3;\n"
         "  IF_BELOW sk" +
         n +
         ", 100, loop;\n"
         "  END;\n}\n";
    // Function-key triggers cycle through IF_F1 to IF_F10: i = 23 gives IF_F4.
    s += "IF_F" + std::to_string(1 + i % 10) + " action" + n + ";\n";
  }
  s += "EACH_TICK action0, NULL, action1;\n";
  return s;
}

void BM_ParseScript(benchmark::State& st) {
  // The text is generated outside the timed loop; its object count comes from Arg, 1000 or 5000.
  const std::string text = generate_script(static_cast<int>(st.range(0)));
  for (auto _ : st) {
    // A fresh log and model each iteration, so each pass starts from empty tables and an empty
    // log.
    orbek::core::ErrorLog log;
    ObjectModel model(log);
    const ReadSetup setup;
    ScriptReader reader(model, setup);
    const orbek::Result r = parse_text(reader, text, "big.wdl");
    // Any logged error or a result other than done marks the run as failed, so a broken parse is
    // not timed as if it worked.
    if (r != orbek::Result::done || log.count() != 0) st.SkipWithError("the generated script did not parse");
    benchmark::DoNotOptimize(model.symbols.size());
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(text.size()));
  st.counters["script_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseScript)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

void BM_FirstPass(benchmark::State& st) {
  const std::string text = generate_script(5000);
  // The script is served from memory, so first_pass reads nothing from disk.
  MemoryFileSource files;
  files.add("big.wdl", text);
  for (auto _ : st) {
    orbek::core::ErrorLog log;
    ObjectModel model(log);
    ReadSetup setup;
    setup.files = &files;
    ScriptReader reader(model, setup);
    // The result is ignored; only the pass's time is measured.
    static_cast<void>(first_pass(reader, "big.wdl"));
    benchmark::DoNotOptimize(model.settings.map_name);
  }
  st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FirstPass)->Unit(benchmark::kMillisecond);

}  // namespace
