// The saved-game file: names by the saved-game rule, the packed file and its header, reading from disk,
// and the image's chunks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "saves/game_save.h"
#include "saves/save_file.h"

namespace orbek::saves {
namespace {

struct NameCase {
  const char* name;
  Fixed number;
  const char* file;
};

class SaveNames : public ::testing::TestWithParam<NameCase> {};

// The expected path is the game folder, then the save folder, then the file name from the table; a
// name of 3 * 1024 is slot 3, since the number is a fixed value with 1024 as one.
TEST_P(SaveNames, FollowTheNumberedRuleInsideTheSaveFolder) {
  actions::FileRules rules;
  rules.game_folder = "/game";
  rules.save_dir = "SAVES";
  EXPECT_EQ(save_path(rules, GetParam().name, GetParam().number), std::filesystem::path("/game/SAVES") / GetParam().file);
}

// Worked rows: "SAVEGAME" keeps its first five characters, SAVEG; 1000000 / 1024 = 976.56 is cut
// to 976; 1023999 gives 999.99, cut to 999; 1024000 is exactly 1000 and 5000000 is beyond it, and
// both are held at 999; a negative number becomes 0. Only the last part of a name is kept, after
// either '/' or '\\'.
INSTANTIATE_TEST_SUITE_P(
    Table, SaveNames,
    ::testing::Values(NameCase{"GAME", 3 * 1024, "GAME3.SAV"}, NameCase{"SAVEGAME", 1 * 1024, "SAVEG1.SAV"},
                      NameCase{"slot", 1000000, "slot976.SAV"}, NameCase{"slot", 1023999, "slot999.SAV"},
                      NameCase{"slot", 1024000, "slot999.SAV"}, NameCase{"slot", 5000000, "slot999.SAV"},
                      NameCase{"slot", -5 * 1024, "slot0.SAV"},
                      // Names from script text never lead outside the save folder.
                      NameCase{"../../etc/pass", 0, "pass0.SAV"}, NameCase{"C:\\GAMES\\GAME", 2 * 1024, "GAME2.SAV"},
                      NameCase{"/tmp/x", 0, "x0.SAV"}));

// The save folder is cut to its last part as well, so "..\\..\\ELSEWHERE" becomes ELSEWHERE
// directly under the game folder.
TEST(SaveNames, ASaveFolderThatTriesToLeaveTheGameIsReducedToOnePlainFolder) {
  actions::FileRules rules;
  rules.game_folder = "/game";
  rules.save_dir = "..\\..\\ELSEWHERE";
  EXPECT_EQ(save_path(rules, "GAME", 0), std::filesystem::path("/game/ELSEWHERE/GAME0.SAV"));
}

// Each byte is (i * 7) % 13, plus 'A' in the second half of every run of 300 bytes. The pattern
// repeats, so the packer can shrink it.
std::vector<std::uint8_t> sample_image(std::size_t n) {
  std::vector<std::uint8_t> image(n);
  for (std::size_t i = 0; i < n; ++i) image[i] = static_cast<std::uint8_t>((i * 7) % 13 + (i % 300 < 150 ? 0 : 'A'));
  return image;
}

// The header is two big-endian words: the packed length, which counts the bytes after the 8-byte
// header, and then the image length. A good unpack returns SaveCode::saved, not loaded.
TEST(SaveFile, PacksAndUnpacksWithBigEndianLengths) {
  const auto image = sample_image(5000);
  const auto file = pack_save_file(image);
  ASSERT_GT(file.size(), 8u);
  const std::uint32_t packed = (std::uint32_t{file[0]} << 24) | (file[1] << 16) | (file[2] << 8) | file[3];
  const std::uint32_t length = (std::uint32_t{file[4]} << 24) | (file[5] << 16) | (file[6] << 8) | file[7];
  EXPECT_EQ(packed, file.size() - 8);
  EXPECT_EQ(length, 5000u);
  EXPECT_LT(file.size(), image.size());  // the repeated pattern packs
  std::vector<std::uint8_t> back;
  ASSERT_EQ(unpack_save_file(file, back), SaveCode::saved);
  EXPECT_EQ(back, image);
}

struct DamageCase {
  const char* what;
  void (*damage)(std::vector<std::uint8_t>&);
};

class DamagedFiles : public ::testing::TestWithParam<DamageCase> {};

// A refused file leaves the output image empty, not partly filled.
TEST_P(DamagedFiles, AreRefusedAsBadFiles) {
  auto file = pack_save_file(sample_image(3000));
  GetParam().damage(file);
  std::vector<std::uint8_t> image;
  EXPECT_EQ(unpack_save_file(file, image), SaveCode::bad_file) << GetParam().what;
  EXPECT_TRUE(image.empty());
}

// 0x7F in the top length byte claims far more image than 3000 packed bytes can give. 0x04000001 is
// one byte past 0x04000000 and is refused as too large. 0x10 in the top packed-length byte claims
// more packed bytes than the file has. A packed length of 10 is shorter than the stream that
// follows it.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFiles,
    ::testing::Values(DamageCase{"bit 31 in the length", [](auto& f) { f[4] |= 0x80; }},
                      DamageCase{"a length of 0", [](auto& f) { f[4] = f[5] = f[6] = f[7] = 0; }},
                      DamageCase{"a short header", [](auto& f) { f.resize(6); }},
                      DamageCase{"a truncated stream", [](auto& f) { f.resize(f.size() / 2); }},
                      DamageCase{"a length beyond what the stream can give", [](auto& f) { f[4] = 0x7F; }},
                      DamageCase{"an image larger than a save can be",
                                 [](auto& f) { f[4] = 0x04, f[5] = 0, f[6] = 0, f[7] = 1; }},
                      DamageCase{"a packed length far beyond the image's",
                                 [](auto& f) { f[0] = 0x10; }},
                      DamageCase{"a packed length shorter than the stream",
                                 [](auto& f) { f[0] = f[1] = f[2] = 0, f[3] = 10; }}));

// The folder name carries the process id, so runs side by side do not share it. It is removed
// first so each test starts empty, and removed again after.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("orbek-save-file-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

// What can stand behind a save's name. None of it may hang the reader, make it allocate what the
// header claims, or be taken for a save.
struct BehindTheName {
  const char* what;
  void (*make)(const std::filesystem::path&);
};

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

class NotASave : public TempFolder, public ::testing::WithParamInterface<BehindTheName> {};

// Whatever stands at the path, the read gives bad_file and an empty image.
TEST_P(NotASave, IsRefusedAtOnce) {
  const auto path = folder / "GAME0.SAV";
  GetParam().make(path);
  const SaveFileBytes read = read_save_file(path.string());
  EXPECT_EQ(read.code, SaveCode::bad_file) << GetParam().what;
  EXPECT_TRUE(read.image.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotASave,
    ::testing::Values(
        BehindTheName{"nothing", [](const std::filesystem::path&) {}},
        BehindTheName{"an empty file", [](const std::filesystem::path& p) { std::ofstream(p).close(); }},
        BehindTheName{"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
        // Opened plainly, a pipe with no writer blocks the open for ever.
        BehindTheName{"a named pipe", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        // Read whole, an endless device exhausts the memory.
        BehindTheName{"a link to /dev/zero",
                      [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        // A sparse file of 1 GB whose header announces 2 GB of image: refused from its 8 bytes.
        BehindTheName{"a huge file announcing a huge image",
                      [](const std::filesystem::path& p) {
                        // Both words are near 2^31: about 2 GB packed and 2 GB of image, against 1
                        // GB of mostly sparse file.
                        write_bytes(p, {0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xF0});
                        std::filesystem::resize_file(p, 1ull << 30);
                      }},
        BehindTheName{"a packed length beyond its image's worst case",
                      [](const std::filesystem::path& p) {
                        auto file = pack_save_file(sample_image(3000));
                        // Setting the top byte of the packed length to 1 claims at least 16 MiB of
                        // packed data, far more than a 3000-byte image can pack to.
                        file[0] = 0x01;
                        write_bytes(p, file);
                      }}));

// 70000 bytes go through a real file on disk and back.
TEST_F(TempFolder, ASaveFileReadsBackItsImage) {
  const auto path = folder / "GAME0.SAV";
  const auto image = sample_image(70000);
  write_bytes(path, pack_save_file(image));
  const SaveFileBytes read = read_save_file(path.string());
  ASSERT_EQ(read.code, SaveCode::saved) << read.why;
  EXPECT_EQ(read.image, image);
}

// Layout: the magic word at offset 0, then the chunk's length and its marker (4 bytes each,
// offsets 4 to 11), then the two words. So open_chunk reports the chunk's end as 4 + 8 + 8 = 20.
TEST(Image, ChunksCarryTheirLengthAndTheirOwnOffset) {
  ImageWriter w;
  w.word(kGameMagic);
  w.open_chunk();
  w.word(11);
  w.word(22);
  w.close_chunk();
  w.word(kEndMarker);
  const auto image = w.take();
  ImageReader r(image);
  EXPECT_EQ(r.word(), kGameMagic);
  std::size_t end = 0;
  ASSERT_TRUE(r.open_chunk(end));
  EXPECT_EQ(end, 4u + 8u + 8u);
  EXPECT_EQ(r.word(), 11);
  EXPECT_EQ(r.word(), 22);
  EXPECT_EQ(r.word(), kEndMarker);
  EXPECT_TRUE(r.ok());

  auto moved = image;
  // Byte 8 is the first byte of the marker word.
  moved[8] ^= 1;  // the marker no longer holds its own offset
  ImageReader bad(moved);
  (void)bad.word();
  EXPECT_FALSE(bad.open_chunk(end));
  // The first 10 bytes hold the magic and the length word whole. The third read needs bytes 8 to
  // 11, so it gives 0 and leaves the reader failed.
  ImageReader past{std::span<const std::uint8_t>(image).first(10)};  // a read past the end gives 0 and fails the reader
  (void)past.word();
  (void)past.word();
  EXPECT_EQ(past.word(), 0);
  EXPECT_FALSE(past.ok());
}

}  // namespace
}  // namespace orbek::saves
