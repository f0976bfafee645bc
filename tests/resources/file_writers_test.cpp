// The two ways the program writes files: a whole file replaced at once (saves, pictures, archives,
// maps), and a stream written as it goes (print files, the recorded mix, traces). Both report what
// failed instead of hanging, following links or leaving temporary files behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "resources/file_io.h"
#include "resources/test_support.h"

namespace orbek::resources {
namespace {

namespace fs = std::filesystem;
using testing::bytes_of;
using testing::GameFolder;

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> names_here() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file-size limit for the test's own writes, with SIGXFSZ ignored as the program ignores it; both
// are put back at the end of the scope.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit previous_{};
  sighandler_t old_handler_;
};

struct TargetCase {
  const char* what;
  void (*prepare)();  // in the current folder; the target is "out.bin"
  WriteStatus status;
  const char* content;  // of out.bin afterwards (nullptr: not a regular file)
};

class ReplaceFile : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ReplaceFile, WritesWholeOrLeavesWhatWasThere) {
  const TargetCase& c = GetParam();
  GameFolder folder;
  std::ofstream("victim.txt") << "untouched";
  c.prepare();
  const std::vector<std::string> before = names_here();
  const WriteResult written = replace_file("out.bin", bytes_of("new content"));
  EXPECT_EQ(written.status, c.status) << c.what << ": " << written.message();
  EXPECT_EQ(read_text("victim.txt"), "untouched") << c.what;
  if (c.content) {
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status("out.bin"))) << c.what;
    EXPECT_EQ(read_text("out.bin"), c.content) << c.what;
  }
  std::vector<std::string> after = names_here();
  if (!std::count(before.begin(), before.end(), "out.bin")) std::erase(after, "out.bin");
  EXPECT_EQ(after, before) << c.what << ": a temporary file was left";
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReplaceFile,
    ::testing::Values(
        TargetCase{"nothing there", [] {}, WriteStatus::written, "new content"},
        TargetCase{"an old file", [] { std::ofstream("out.bin") << "old"; }, WriteStatus::written, "new content"},
        TargetCase{"a link to another file", [] { fs::create_symlink("victim.txt", "out.bin"); }, WriteStatus::written,
                   "new content"},
        // Nobody reads the pipe: the write refuses at once instead of waiting for a reader.
        TargetCase{"a named pipe nobody reads", [] { ASSERT_EQ(mkfifo("out.bin", 0600), 0); }, WriteStatus::not_written,
                   nullptr},
        TargetCase{"a folder", [] { fs::create_directory("out.bin"); }, WriteStatus::not_renamed, nullptr}));

TEST(ReplaceFileFailures, AMissingFolderOrAFileSizeLimitKeepsTheOldFileAndLeavesNoTemporaryFile) {
  GameFolder folder;
  EXPECT_EQ(replace_file("no-such-folder/out.bin", bytes_of("x")).status, WriteStatus::not_created);
  std::ofstream("out.bin") << "old";
  const std::vector<std::uint8_t> large(64 * 1024, 7);
  WriteResult written;
  {
    FileSizeLimit limit(4096);
    written = replace_file("out.bin", large);
  }
  EXPECT_EQ(written.status, WriteStatus::not_written);
  EXPECT_EQ(written.error, std::errc::file_too_large) << written.message();
  EXPECT_EQ(read_text("out.bin"), "old");
  EXPECT_EQ(names_here(), std::vector<std::string>{"out.bin"});
}

TEST(OutputStreams, EmptyOrAppendAndKeepAHeaderUpToDate) {
  GameFolder folder;
  std::ofstream("log.txt") << "old ";
  {
    OutputStream out("log.txt", OutputStream::Start::after_old_content);
    out.print("%d %s", 12, "more");
    EXPECT_TRUE(out.good());
  }
  EXPECT_EQ(read_text("log.txt"), "old 12 more");
  {
    OutputStream out("log.txt", OutputStream::Start::empty);
    out.write(std::string_view("0000 body"));
    out.write_at(0, bytes_of("9"));
    out.write(std::string_view(" end"));
    EXPECT_FALSE(out.close());
  }
  EXPECT_EQ(read_text("log.txt"), "9000 body end");
}

struct StreamFailure {
  const char* what;
  const char* path;
  rlim_t limit;  // 0: none
  std::errc error;
};

class FailingStream : public ::testing::TestWithParam<StreamFailure> {};

// A write that fails is kept as the stream's error, and everything after it is dropped.
TEST_P(FailingStream, ReportsTheFirstError) {
  const StreamFailure& c = GetParam();
  GameFolder folder;
  std::error_code error;
  {
    std::unique_ptr<FileSizeLimit> limit;
    if (c.limit) limit = std::make_unique<FileSizeLimit>(c.limit);
    OutputStream out(c.path, OutputStream::Start::empty);
    ASSERT_TRUE(out.is_open()) << c.what;
    const std::vector<std::uint8_t> second(176400, 1);
    for (int i = 0; i < 4; ++i) out.write(second);
    (void)out.flush();
    EXPECT_FALSE(out.good()) << c.what;
    error = out.close();
  }
  EXPECT_EQ(error, c.error) << c.what << ": " << error.message();
}

INSTANTIATE_TEST_SUITE_P(Table, FailingStream,
                         ::testing::Values(StreamFailure{"a full disk", "/dev/full", 0, std::errc::no_space_on_device},
                                           StreamFailure{"a file-size limit", "rec.wav", 100000,
                                                         std::errc::file_too_large}));

TEST(OutputStreams, ANamedPipeNobodyReadsDoesNotOpen) {
  GameFolder folder;
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  OutputStream out("pipe", OutputStream::Start::empty);
  EXPECT_FALSE(out.is_open());
  EXPECT_EQ(out.error(), std::errc::no_such_device_or_address);
}

}  // namespace
}  // namespace orbek::resources
