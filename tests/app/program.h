// Running the real program from tests: in a folder, with the SDL dummy drivers, keeping what it printed
// on standard error and its exit code; and private copies of the demo game to change its script in.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace orbek::testing {

struct ProgramRun {
  int exit_code = -1;
  std::string err;  // standard error
};

// A run that has not ended after a minute is killed (exit code -1), so a hang fails its test instead of
// stopping the suite. `environment` goes before the program's name ("NAME=value ..."), `launcher` in
// front of the program itself (`prlimit --fsize=N`).
inline ProgramRun run_orbek(const std::filesystem::path& folder, const std::string& words,
                            const std::string& environment = "", const std::string& launcher = "") {
  const std::string command = "cd '" + folder.string() + "' && " + environment +
                              " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL 60 " + launcher +
                              " '" ORBEK_BINARY_DIR "/src/app/orbek' " + words + " 2>&1 >/dev/null";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.err.append(buffer, n);
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The built demo game copied into a folder of its own, removed again at the end of the test. `from`
// names another laid-out game instead (the packed demo is in games/demo-packed).
class DemoCopy {
 public:
  explicit DemoCopy(const std::string& name, const std::filesystem::path& from = ORBEK_BINARY_DIR "/games/demo")
      : folder_(std::filesystem::temp_directory_path() / ("orbek-" + name + "-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(folder_);
    std::filesystem::copy(from, folder_, std::filesystem::copy_options::recursive);
  }
  ~DemoCopy() { std::filesystem::remove_all(folder_); }
  DemoCopy(const DemoCopy&) = delete;
  DemoCopy& operator=(const DemoCopy&) = delete;

  const std::filesystem::path& folder() const { return folder_; }
  std::string read(const std::string& file) const {
    std::ifstream in(folder_ / file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void write(const std::string& file, const std::string& text) const {
    std::ofstream(folder_ / file, std::ios::binary) << text;
  }
  void append(const std::string& file, const std::string& text) const {
    std::ofstream(folder_ / file, std::ios::binary | std::ios::app) << text;
  }
  ProgramRun run(const std::string& words, const std::string& launcher = "") const {
    return run_orbek(folder_, words, "", launcher);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace orbek::testing
