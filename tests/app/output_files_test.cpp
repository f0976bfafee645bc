// The files the program writes as it runs, through the real program: the recorded mix (--audio-out),
// the print file and the headless screenshot. A file-size limit or a link in the way neither ends the
// program nor leaves a file that lies about what it holds, and a failed write is said on the console.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "app/program.h"

namespace {

using orbek::testing::DemoCopy;

std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

// The recording stops at the limit; its header names only samples the file holds, and at least the
// seconds written before the limit was reached (the header is kept up to date as the file grows).
TEST(OutputFiles, ARecordingCutOffByAFileSizeLimitKeepsATrueHeader) {
  DemoCopy demo("output-wav");
  const auto run = demo.run("DEMO.WDL --headless --frames=200 --audio-out=rec.wav", "prlimit --fsize=500000");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.err.find("the audio file rec.wav cannot be written: File too large"), std::string::npos) << run.err;
  const std::string wav = demo.read("rec.wav");
  ASSERT_GE(wav.size(), 44u);
  ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);
  const std::uint32_t data = le32(wav, 40);
  EXPECT_EQ(le32(wav, 4), data + 36);
  EXPECT_LE(data, wav.size() - 44) << "the header names samples the file does not hold";
  EXPECT_GE(data, 2u * 44100 * 4) << "the seconds before the limit are not in the header";
}

// A line of 40 characters every tick: the print file reaches the limit after some 25 ticks.
constexpr const char* kPrinter = R"(MAPFILE DEMO.WMP;
INCLUDE <DEMO.WDL>;
STRING out_file, "out";
STRING line, "a line of forty characters for the file\n";
ACTION print_line { PRINT_STRING line; }
ACTION begin { SET APPEND_MODE, 0; PRINTFILE out_file, 0; SET EACH_TICK.1, print_line; }
IF_START begin;
)";

TEST(OutputFiles, APrintFileThatCannotBeWrittenIsNamedOnceAndTheGameGoesOn) {
  DemoCopy demo("output-print");
  demo.write("PRINTER.WDL", kPrinter);
  const auto run = demo.run("PRINTER.WDL --headless --frames=60", "prlimit --fsize=1000");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string said = "the print file ./out0.TXT cannot be written: File too large";
  const auto first = run.err.find(said);
  EXPECT_NE(first, std::string::npos) << run.err;
  EXPECT_EQ(run.err.find(said, first + 1), std::string::npos) << "said more than once:\n" << run.err;
  EXPECT_EQ(demo.read("out0.TXT").size(), 1000u);
}

// The screenshot replaces a link standing at its name instead of writing through it.
TEST(OutputFiles, AScreenshotReplacesALinkAtItsName) {
  DemoCopy demo("output-shot");
  demo.write("victim.txt", "untouched");
  std::filesystem::create_symlink(demo.folder() / "victim.txt", demo.folder() / "shot.png");
  const auto run = demo.run("DEMO.WDL --headless --frames=2 --screenshot=shot.png");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(demo.read("victim.txt"), "untouched");
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(demo.folder() / "shot.png")));
  EXPECT_EQ(demo.read("shot.png").compare(1, 3, "PNG"), 0);
}

}  // namespace
