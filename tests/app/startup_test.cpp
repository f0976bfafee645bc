// The real program started on damaged and unusual copies of the demo game: each start ends by itself
// (a hung open is cut off by `timeout` and fails the case) and says on standard error what an author
// needs to know.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"

namespace {

namespace fs = std::filesystem;

using orbek::testing::DemoCopy;
using orbek::testing::ProgramRun;

// The file becomes a named pipe: an open for reading would wait for a writer that never comes.
void replace_with_pipe(const DemoCopy& d, const char* name) {
  fs::remove(d.folder() / name);
  ASSERT_EQ(::mkfifo((d.folder() / name).c_str(), 0644), 0);
}

constexpr const char* kMapWarning = "orbek: warning: map DEMO.WMP cannot be read (missing, empty or not a file)";

struct StartCase {
  const char* what;
  std::function<void(const DemoCopy&)> damage;
  std::string words;
  std::vector<std::string> says;
  std::vector<std::string> never_says;
};

TEST(Startup, DamagedAndUnusualGamesEndAndSayWhy) {
  const std::string run3 = "DEMO.WDL --headless --frames=3";
  const StartCase cases[] = {
      {"map missing", [](const DemoCopy& d) { fs::remove(d.folder() / "DEMO.WMP"); }, run3,
       {"World definition DEMO.WDL opened", std::string("\n") + kMapWarning}, {"Rodiroz failed"}},
      {"map empty", [](const DemoCopy& d) { d.write("DEMO.WMP", ""); }, run3, {kMapWarning}, {"Rodiroz failed"}},
      {"map a folder",
       [](const DemoCopy& d) {
         fs::remove(d.folder() / "DEMO.WMP");
         fs::create_directory(d.folder() / "DEMO.WMP");
       },
       run3, {kMapWarning}, {"Rodiroz failed"}},
      // Opening a named pipe for reading waits for a writer that never comes.
      {"map a named pipe", [](const DemoCopy& d) { replace_with_pipe(d, "DEMO.WMP"); }, run3, {kMapWarning}, {}},
      {"script a named pipe", [](const DemoCopy& d) { replace_with_pipe(d, "DEMO.WDL"); }, run3, {}, {}},
      // A map with errors in it stops the start-up on its own terms, without the warning.
      {"map with errors", [](const DemoCopy& d) { d.write("DEMO.WMP", "VERTEX 0;\n"); }, run3,
       {"Rodiroz failed - invalid WMP file"}, {"warning: map"}},
      {"the demo as it is", [](const DemoCopy&) {}, run3, {"World definition DEMO.WDL opened"}, {"warning"}},
      // A vertex near the west edge of the map's range and the camera east of the origin lie further
      // apart than 32 bits can say (the sanitizer run catches a 32-bit difference).
      {"vertex at the edge of the map",
       [](const DemoCopy& d) { d.append("DEMO.WMP", "VERTEX -2097150, 0;\nWALL stone, 17, 0, 3, 3;\n"); }, run3,
       {"World definition DEMO.WDL opened"}, {"Rodiroz failed", "warning"}},
      // No frame before a script error stops the start-up: the note starts a line of its own.
      {"no frame presented", [](const DemoCopy& d) { d.append("DEMO.WDL", "SKIL b {\n"); },
       run3 + " --screenshot=shot.png", {"engine shutdown\norbek: no frame was presented; shot.png not written\n"}, {}},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.what);
    DemoCopy game("startup");
    c.damage(game);
    const ProgramRun run = game.run(c.words);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const std::string& text : c.says) EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    for (const std::string& text : c.never_says)
      EXPECT_EQ(run.err.find(text), std::string::npos) << text << "\n" << run.err;
  }
}

}  // namespace
