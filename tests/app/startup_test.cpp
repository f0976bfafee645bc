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

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
  int status = -1;  // the exit status; -1 when killed (by the timeout) or not started
  std::string err;
};

// Runs orbek in `folder` with `words`; a start that has not ended after a minute is killed.
ProgramRun run_orbek(const fs::path& folder, const std::string& words) {
  const std::string command = "cd '" + folder.string() +
                              "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 60 '" ORBEK_BINARY_DIR
                              "/src/app/orbek' " + words + " 2>&1 >/dev/null";
  ProgramRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.err.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// A fresh copy of the built demo game in a folder of its own.
class DemoCopy {
 public:
  DemoCopy() {
    std::string pattern = (fs::temp_directory_path() / "orbek-startup-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
    fs::copy(ORBEK_BINARY_DIR "/games/demo", path_, fs::copy_options::recursive);
  }
  ~DemoCopy() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  DemoCopy(const DemoCopy&) = delete;
  DemoCopy& operator=(const DemoCopy&) = delete;
  const fs::path& path() const { return path_; }

  void write(const char* name, const std::string& text) const { std::ofstream(path_ / name, std::ios::binary) << text; }
  void append(const char* name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary | std::ios::app) << text;
  }
  void replace_with_pipe(const char* name) const {
    fs::remove(path_ / name);
    ASSERT_EQ(::mkfifo((path_ / name).c_str(), 0644), 0);
  }

 private:
  fs::path path_;
};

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
      {"map missing", [](const DemoCopy& d) { fs::remove(d.path() / "DEMO.WMP"); }, run3,
       {"World definition DEMO.WDL opened", std::string("\n") + kMapWarning}, {"Rodiroz failed"}},
      {"map empty", [](const DemoCopy& d) { d.write("DEMO.WMP", ""); }, run3, {kMapWarning}, {"Rodiroz failed"}},
      {"map a folder",
       [](const DemoCopy& d) {
         fs::remove(d.path() / "DEMO.WMP");
         fs::create_directory(d.path() / "DEMO.WMP");
       },
       run3, {kMapWarning}, {"Rodiroz failed"}},
      // Opening a named pipe for reading waits for a writer that never comes.
      {"map a named pipe", [](const DemoCopy& d) { d.replace_with_pipe("DEMO.WMP"); }, run3, {kMapWarning}, {}},
      {"script a named pipe", [](const DemoCopy& d) { d.replace_with_pipe("DEMO.WDL"); }, run3, {}, {}},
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
    DemoCopy game;
    c.damage(game);
    const ProgramRun run = run_orbek(game.path(), c.words);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& text : c.says) EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    for (const std::string& text : c.never_says)
      EXPECT_EQ(run.err.find(text), std::string::npos) << text << "\n" << run.err;
  }
}

}  // namespace
