// The map converter: text to compact and back gives a world that builds the same, in process and
// through the orbek-map tool.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "world_fixture.h"

namespace orbek::world {
namespace {

namespace fs = std::filesystem;
using testing::WorldFixture;

// Reads the whole file as raw bytes; a file that cannot be opened yields an empty vector, so its
// failure shows later, when it is loaded.
std::vector<std::uint8_t> file_bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads and builds a map; the records as applied and the built world's signature.
struct Loaded {
  Result result = Result::nothing;
  std::vector<MapRecord> records;
  std::string signature;
};

// Each call builds a fresh WorldFixture, so two loads share no state. World variables are created
// before reading so that PLAYER_START has somewhere to write, and on_record collects the records
// in the order the reader applied them, which is the input the writers take. The signature adds
// the player's position and angle and every way's points to testing::world_signature, so a
// conversion that dropped them would show up as a difference.
Loaded load(const std::vector<std::uint8_t>& bytes, std::string_view name) {
  WorldFixture f;
  testing::create_world_variables(f.s);
  Loaded out;
  // The lambda holds out by reference; it is only called during read_map_bytes, inside this call.
  f.w.on_record = [&](const MapRecord& r) { out.records.push_back(r); };
  out.result = read_map_bytes(f.w, bytes, name);
  // The world is built only when the read succeeded, and the build's result is discarded; callers
  // check result before they compare signatures.
  if (out.result == Result::done) (void)build_world(f.w);
  out.signature = testing::world_signature(f.w);
  out.signature += "player " + std::to_string(f.s.variables.get(script::var::PLAYER_X)) + "," +
                   std::to_string(f.s.variables.get(script::var::PLAYER_Y)) + "," +
                   std::to_string(f.s.variables.get(script::var::PLAYER_ANGLE)) + "\n";
  for (const auto& o : f.s.list(script::Kind::way)) {
    out.signature += "way " + o->name;
    // Each object listed under Kind::way is taken to be a script::Way.
    for (const auto& p : static_cast<script::Way&>(*o).points)
      out.signature += " " + std::to_string(p[0]) + "," + std::to_string(p[1]);
    out.signature += "\n";
  }
  return out;
}

const fs::path kFixture = fs::path(ORBEK_TEST_DATA) / "world" / "level.wmp";

TEST(ConvertMap, TextToCompactAndBackBuildsTheSameWorld) {
  const Loaded text = load(file_bytes(kFixture), "LEVEL.WMP");
  ASSERT_EQ(text.result, Result::done);
  // Checks that a known region is present, so that the equality checks below cannot pass on two
  // empty signatures.
  EXPECT_NE(text.signature.find("region 3 shed"), std::string::npos);
  std::vector<std::string> warnings;
  const std::vector<std::uint8_t> compact = write_compact_map(text.records, &warnings);
  // gtest only builds the message after << when the check fails, so front() is read only when
  // warnings is not empty.
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  const Loaded from_compact = load(compact, "LEVEL.BIN");
  ASSERT_EQ(from_compact.result, Result::done);
  EXPECT_EQ(from_compact.signature, text.signature);

  // The same vector is reused; after the check above it holds only what the text writer adds.
  const std::string back = write_text_map(from_compact.records, &warnings);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  const Loaded again = load(testing::bytes_of(back), "BACK.WMP");
  ASSERT_EQ(again.result, Result::done) << back;
  EXPECT_EQ(again.signature, text.signature) << back;
  // Writing the same records again gives the same bytes.
  EXPECT_EQ(write_compact_map(again.records), compact);
}

TEST(ConvertMap, NamelessObjectsKeepTheirNumbers) {
  // Three nameless records, WALL, THING and ACTOR, come before the named wall w.
  const char* map =
      "REGION a, 0, 1; VERTEX 0, 0; WALL; THING; ACTOR; VERTEX 1, 1; WALL w, 0, 1, 0, 0; PLAYER_START 0, 0, 0, 0;";
  const Loaded text = load(testing::bytes_of(map), "N.WMP");
  ASSERT_EQ(text.result, Result::done);
  // w is object 4 only if the three nameless records before it are counted; the checks below
  // require this in both forms.
  EXPECT_NE(text.signature.find("object 4 w"), std::string::npos) << text.signature;
  const Loaded compact = load(write_compact_map(text.records), "N.BIN");
  EXPECT_EQ(compact.signature, text.signature);
  const Loaded back = load(testing::bytes_of(write_text_map(compact.records)), "N2.WMP");
  EXPECT_EQ(back.signature, text.signature);
}

TEST(ConvertMap, WhatTheTextFormCannotHoldIsNamed) {
  testing::CompactMap m;
  // Built directly in compact form, with a fractional 0.5 value on the wall that the text form
  // cannot hold.
  m.region("a", 0, 1).vertex(0, 0).vertex(1, 0).wall("w", 0, 1, 0, 0, 0.5f, 0).player_start(0, 0, 0, 0);
  const Loaded compact = load(m.bytes(), "M.BIN");
  ASSERT_EQ(compact.result, Result::done);
  std::vector<std::string> warnings;
  write_text_map(compact.records, &warnings);
  // Exactly one warning: the text is still written, and the warning names what was lost.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("whole units"), std::string::npos);
}

// --- The tool ---------------------------------------------------------------------------------------

const fs::path kTool = fs::path(ORBEK_BINARY_DIR) / "tools" / "map" / "orbek-map";

struct ToolRun {
  // Stays -1 when system cannot run the shell.
  int status = -1;
  std::string out;
};

// Standard output and error both go to tool.log in dir and are read back once the tool has exited.
// args reach the shell as they are, so each path in them must be a single shell word.
ToolRun run(const std::string& args, const fs::path& dir) {
  const fs::path log = dir / "tool.log";
  const std::string command = kTool.string() + " " + args + " >" + log.string() + " 2>&1";
  ToolRun r;
  const int raw = std::system(command.c_str());
  // system gives -1 when no shell could be started; otherwise WEXITSTATUS takes the exit code from
  // the wait status.
  r.status = raw == -1 ? -1 : WEXITSTATUS(raw);
  std::ifstream in(log);
  r.out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return r;
}

// Emptied and created afresh for each run, so files left by an earlier run cannot satisfy a check,
// above all the directory listing in the full-disk test.
fs::path scratch(const char* name) {
  const fs::path dir = fs::path(ORBEK_BINARY_DIR) / "tests" / "world" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

TEST(OrbekMap, ConvertsBothWaysAndSummarises) {
  if (!fs::exists(kTool)) GTEST_SKIP() << "orbek-map not built";
  const fs::path dir = scratch("convert");
  // Input then output: text in, compact out, with a summary of the map written to the log.
  const ToolRun to_compact = run(kFixture.string() + " " + (dir / "level.bin").string(), dir);
  ASSERT_EQ(to_compact.status, 0) << to_compact.out;
  EXPECT_NE(to_compact.out.find("level.wmp: text form"), std::string::npos) << to_compact.out;
  EXPECT_NE(to_compact.out.find("vertices 6, regions 4, walls 7, things 2, actors 1, ways 1"), std::string::npos)
      << to_compact.out;
  // Bounds come from the vertices and are printed with their fractions.
  EXPECT_NE(to_compact.out.find("bounds x 0 .. 30.125, y 0 .. 20.25"), std::string::npos) << to_compact.out;
  EXPECT_NE(to_compact.out.find("player start (5, 5.5) facing 270.25 degrees in region #0 yard"), std::string::npos)
      << to_compact.out;
  const ToolRun to_text = run((dir / "level.bin").string() + " " + (dir / "again.wmp").string(), dir);
  ASSERT_EQ(to_text.status, 0) << to_text.out;
  EXPECT_NE(to_text.out.find("level.bin: compact form"), std::string::npos) << to_text.out;

  // The tool's two outputs are loaded in process and compared with the original text map.
  const Loaded original = load(file_bytes(kFixture), "LEVEL.WMP");
  EXPECT_EQ(load(file_bytes(dir / "level.bin"), "LEVEL.BIN").signature, original.signature);
  EXPECT_EQ(load(file_bytes(dir / "again.wmp"), "AGAIN.WMP").signature, original.signature);
}

TEST(OrbekMap, ShowsStacksWithTheScript) {
  if (!fs::exists(kTool)) GTEST_SKIP() << "orbek-map not built";
  const fs::path dir = scratch("stacks");
  // cellar is defined before yard, so yard's BELOW names a region that already exists.
  std::ofstream(dir / "GAME.WDL") << "REGION cellar { FLOOR_HGT -5; CEIL_HGT -1; FLOOR_TEX t; CEIL_TEX t; }\n"
                                     "REGION yard { FLOOR_TEX t; CEIL_TEX t; BELOW cellar; }\n";
  std::ofstream(dir / "T.WDL") << "BMAP m, <M.PCX>; TEXTURE t { BMAPS m; }\nINCLUDE GAME.WDL;\n";
  // No output path: the tool only reads the map with the script given by -w and prints its
  // summary.
  const ToolRun r = run(kFixture.string() + " -w " + (dir / "T.WDL").string(), dir);
  ASSERT_EQ(r.status, 0) << r.out;
  // The fixture's four map regions take #0 to #3, so the cellar, named only by the script, becomes
  // #4.
  EXPECT_NE(r.out.find("stack #0 yard over #4 cellar"), std::string::npos) << r.out;
}

TEST(OrbekMap, BadMapsFailWithTheirLine) {
  if (!fs::exists(kTool)) GTEST_SKIP() << "orbek-map not built";
  const fs::path dir = scratch("bad");
  std::ofstream(dir / "bad.wmp") << "REGION a, 0, 1;\nVERTEX 0, 0;\nWALL w, 0, 9, a, a;\n";
  ToolRun r = run((dir / "bad.wmp").string(), dir);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("bad.wmp:3: error in \"WALL w, 0, 9, a, a;\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("not a valid map"), std::string::npos) << r.out;

  // Four bytes, too short for a compact map.
  std::ofstream(dir / "short.bin", std::ios::binary) << "tiny";
  r = run((dir / "short.bin").string(), dir);
  EXPECT_NE(r.status, 0);
  r = run((dir / "missing.wmp").string(), dir);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("cannot be read"), std::string::npos) << r.out;
  // With no arguments the tool prints its usage and fails.
  r = run("", dir);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("usage: orbek-map"), std::string::npos) << r.out;
}

// The tool's standard output and error through a pipe: a file size limit on the tool must not cut its
// own messages short.
ToolRun run_piped(const std::string& command) {
  ToolRun r;
  // With no output redirection the tool writes to the pipe, so the file size limit cannot cut
  // short its messages.
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  // If popen fails, status stays -1 and out stays empty.
  if (!pipe) return r;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int raw = ::pclose(pipe);
  // A tool ended by a signal gives -1 rather than a code.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// A disk that fills while the map is written: the tool says so, and the map already there stays whole.
// A file size limit stands in for the full disk (with SIGXFSZ ignored, a write past it fails with
// EFBIG), and /dev/full for a device that refuses every byte.
TEST(OrbekMap, AFullDiskLeavesTheOldMapAndFails) {
  if (!fs::exists(kTool)) GTEST_SKIP() << "orbek-map not built";
  const fs::path dir = scratch("full");
  const std::string old_map = "REGION old, 0, 1;\n";
  // Larger than the tool's output buffers: the disk fills in the middle of the writing.
  std::string large = "REGION a, 0, 1;\n";
  for (int i = 0; i < 3000; ++i) large += "VERTEX " + std::to_string(i) + ", " + std::to_string(i % 7) + ";\n";
  large += "PLAYER_START 1, 1, 0, 0;\n";
  std::ofstream(dir / "large-input.wmp", std::ios::binary) << large;
  struct Case {
    fs::path input;
    const char* output;
    const char* limit;  // bytes
  };
  // The tool inherits the ignored SIGXFSZ through prlimit's exec, so past the limit its write
  // fails instead of the process being killed; the earlier handler is put back after the loop.
  const auto previous = std::signal(SIGXFSZ, SIG_IGN);
  // The old map is 18 bytes: the 20-byte limit stops the small writes at once, and the large input
  // overruns 4096 bytes partway through.
  for (const Case& c : {Case{kFixture, "small.wmp", "20"}, Case{kFixture, "small.bin", "20"},
                        Case{dir / "large-input.wmp", "large.wmp", "4096"},
                        Case{dir / "large-input.wmp", "large.bin", "4096"}}) {
    SCOPED_TRACE(c.output);
    // Written by the test itself, with no limit, so each case starts from the same old bytes.
    std::ofstream(dir / c.output, std::ios::binary) << old_map;
    // prlimit limits only the tool's file size, not this process's.
    const ToolRun r = run_piped("prlimit --fsize=" + std::string(c.limit) + " " + kTool.string() + " " +
                                c.input.string() + " " + (dir / c.output).string());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("cannot be written"), std::string::npos) << r.out;
    // The old map must remain byte for byte: the tool must not truncate it before its own write
    // has succeeded.
    EXPECT_EQ(file_bytes(dir / c.output), testing::bytes_of(old_map));
  }
  std::signal(SIGXFSZ, previous);
  // Every write to /dev/full fails with ENOSPC, whatever the size.
  const ToolRun r = run_piped(kTool.string() + " " + kFixture.string() + " /dev/full");
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("/dev/full: cannot be written: No space left on device"), std::string::npos) << r.out;
  // Confirms that a device was written to, and that the tool did not create a file under that
  // name.
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  // No temporary file is left behind.
  std::vector<std::string> left;
  // run_piped writes no tool.log, so the listing must hold exactly the large input and the four
  // old maps.
  for (const auto& entry : fs::directory_iterator(dir)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"large-input.wmp", "large.bin", "large.wmp", "small.bin", "small.wmp"}));
}

}  // namespace
}  // namespace orbek::world
