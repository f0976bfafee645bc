// The orbek-wrs program on bad input: a clear message and a non-zero exit status.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "resources/archive.h"
#include "resources/test_support.h"

namespace orbek::resources {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::write_file;

struct ToolRun {
  int status = -1;
  std::string output;  // standard output and standard error together
};

ToolRun run_tool(const std::string& arguments) {
  const std::string command = std::string(ORBEK_BINARY_DIR) + "/tools/wrs/orbek-wrs " + arguments + " 2>&1";
  ToolRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

Bytes file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WrsTool : public ::testing::Test {
 protected:
  testing::GameFolder folder;
};

TEST_F(WrsTool, PacksListsAndExtracts) {
  write_file("WALL.PCX", testing::picture_bytes(5000));
  write_file("GAME.WDL", testing::script_text(3000));
  ASSERT_EQ(run_tool("pack GAME.WRS WALL.PCX GAME.WDL").status, 0);
  const ToolRun list = run_tool("list GAME.WRS");
  EXPECT_EQ(list.status, 0);
  EXPECT_NE(list.output.find("WALL.PCX"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("5000"), std::string::npos) << list.output;
  EXPECT_NE(list.output.find("2 member(s)"), std::string::npos) << list.output;
  // The archive reads back through the engine's reader.
  Archive archive;
  ASSERT_EQ(archive.open("GAME.WRS"), 2);
  EXPECT_EQ(archive.read_member(archive.find("WALL.PCX")).size(), 5000u);
}

TEST_F(WrsTool, RefusesBadInput) {
  write_file("A.TXT", "a");
  write_file("a.txt2/A.TXT", "again");
  write_file("THIRTEEN.TEXT", "13");
  Bytes cut;
  append_archive_member(cut, "CUT.TXT", testing::script_text(2000));
  cut.resize(cut.size() / 2);
  write_file("CUT.WRS", cut);
  struct Case {
    const char* arguments;
    int status;
    const char* says;
  };
  for (const Case c : {Case{"pack OUT.WRS THIRTEEN.TEXT", 1, "1 to 12 characters"},
                       Case{"pack OUT.WRS A.TXT a.txt2/A.TXT", 1, "already in the archive"},
                       Case{"pack OUT.WRS NONE.TXT", 1, "no such file"},
                       Case{"list NONE.WRS", 1, "no such archive"},
                       Case{"list CUT.WRS", 1, "runs past the end"},
                       Case{"extract CUT.WRS out", 1, "damaged"},
                       Case{"unpack CUT.WRS", 2, "usage"},
                       Case{"pack OUT.WRS", 2, "usage"}}) {
    const ToolRun run = run_tool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.says), std::string::npos) << c.arguments << "\n" << run.output;
  }
  EXPECT_FALSE(std::filesystem::exists("OUT.WRS"));
  EXPECT_FALSE(std::filesystem::exists("out/CUT.TXT"));
}

// Names in the target folder that already exist as symbolic links, or that an archive's temporary
// file might take, never redirect a write elsewhere: the links are replaced, the files they point to
// stay as they were.
TEST_F(WrsTool, WritesNeverFollowLinksLaidInAdvance) {
  namespace fs = std::filesystem;
  write_file("WALL.PCX", testing::picture_bytes(3000));
  write_file("GAME.WDL", testing::script_text(1000));
  ASSERT_EQ(run_tool("pack GAME.WRS WALL.PCX GAME.WDL").status, 0);
  write_file("elsewhere/victim", "keep me");
  fs::create_directory("out");
  fs::create_symlink("../elsewhere/victim", "out/WALL.PCX");
  // The name an archive's temporary file had before (NAME.tmp), prepared as a link.
  fs::create_symlink("elsewhere/victim", "NEW.WRS.tmp");

  const ToolRun extract = run_tool("extract GAME.WRS out");
  EXPECT_EQ(extract.status, 0) << extract.output;
  const ToolRun pack = run_tool("pack NEW.WRS WALL.PCX");
  EXPECT_EQ(pack.status, 0) << pack.output;

  EXPECT_EQ(file_bytes("elsewhere/victim"), bytes_of("keep me"));
  EXPECT_FALSE(fs::is_symlink("out/WALL.PCX"));
  EXPECT_EQ(file_bytes("out/WALL.PCX"), testing::picture_bytes(3000));
  EXPECT_FALSE(fs::is_symlink("NEW.WRS"));
  Archive archive;
  EXPECT_EQ(archive.open("NEW.WRS"), 1);
  // Only the files named above, the link laid in advance and the new archive: no temporary is left.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"GAME.WDL", "GAME.WRS", "NEW.WRS", "NEW.WRS.tmp", "WALL.PCX",
                                             "elsewhere", "out"}));
}

// Packing a folder into an archive inside that folder, again and again: the old archive is not packed
// into the new one.
TEST_F(WrsTool, PackingTheArchivesOwnFolderLeavesTheArchiveOut) {
  write_file("game/WALL.PCX", testing::picture_bytes(2000));
  write_file("game/GAME.WDL", testing::script_text(500));
  for (int round = 0; round < 2; ++round) {
    const ToolRun pack = run_tool("pack game/GAME.WRS game");
    EXPECT_EQ(pack.status, 0) << pack.output;
    const ToolRun list = run_tool("list game/GAME.WRS");
    EXPECT_NE(list.output.find("2 member(s)"), std::string::npos) << "round " << round << "\n" << list.output;
    EXPECT_EQ(list.output.find("GAME.WRS"), std::string::npos) << "round " << round << "\n" << list.output;
  }
}

// What pack and extract write reaches the disk before it takes its name, so that a crash or a power
// cut right after leaves either the old file or the whole new one. Watched with strace, when it can
// trace here (LeakSanitizer cannot work in a traced process: the sanitizer build's leak check is off
// for these runs).
TEST_F(WrsTool, FilesReachTheDiskBeforeTheyTakeTheirName) {
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) GTEST_SKIP() << "strace cannot trace here";
  write_file("WALL.PCX", testing::picture_bytes(1000));
  for (const char* arguments : {"pack GAME.WRS WALL.PCX", "extract GAME.WRS out"}) {
    const std::string traced = std::string("ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 "
                                           "strace -f -e trace=fsync,rename,renameat,renameat2 -o trace.log ") +
                               ORBEK_BINARY_DIR "/tools/wrs/orbek-wrs " + arguments + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(traced.c_str()), 0) << arguments;
    const Bytes log = file_bytes("trace.log");
    const std::string trace(log.begin(), log.end());
    const std::size_t sync = trace.find("fsync(");
    const std::size_t rename = trace.find("rename");
    EXPECT_NE(sync, std::string::npos) << arguments << "\n" << trace;
    EXPECT_NE(rename, std::string::npos) << arguments << "\n" << trace;
    EXPECT_LT(sync, rename) << arguments << "\n" << trace;
  }
}

}  // namespace
}  // namespace orbek::resources
