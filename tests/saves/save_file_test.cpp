// The saved-game file: names by the saved-game rule, the packed file and its header, atomic writes,
// and the image's chunks.
#include <gtest/gtest.h>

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

TEST_P(SaveNames, FollowTheNumberedRuleInsideTheSaveFolder) {
  actions::FileRules rules;
  rules.game_folder = "/game";
  rules.save_dir = "SAVES";
  EXPECT_EQ(save_path(rules, GetParam().name, GetParam().number), std::filesystem::path("/game/SAVES") / GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveNames,
    ::testing::Values(NameCase{"GAME", 3 * 1024, "GAME3.SAV"}, NameCase{"SAVEGAME", 1 * 1024, "SAVEG1.SAV"},
                      NameCase{"slot", 1000000, "slot976.SAV"}, NameCase{"slot", 1023999, "slot999.SAV"},
                      NameCase{"slot", 1024000, "slot999.SAV"}, NameCase{"slot", 5000000, "slot999.SAV"},
                      NameCase{"slot", -5 * 1024, "slot0.SAV"},
                      // Names from script text never lead outside the save folder.
                      NameCase{"../../etc/pass", 0, "pass0.SAV"}, NameCase{"C:\\GAMES\\GAME", 2 * 1024, "GAME2.SAV"},
                      NameCase{"/tmp/x", 0, "x0.SAV"}));

TEST(SaveNames, ASaveFolderThatTriesToLeaveTheGameIsReducedToOnePlainFolder) {
  actions::FileRules rules;
  rules.game_folder = "/game";
  rules.save_dir = "..\\..\\ELSEWHERE";
  EXPECT_EQ(save_path(rules, "GAME", 0), std::filesystem::path("/game/ELSEWHERE/GAME0.SAV"));
}

std::vector<std::uint8_t> sample_image(std::size_t n) {
  std::vector<std::uint8_t> image(n);
  for (std::size_t i = 0; i < n; ++i) image[i] = static_cast<std::uint8_t>((i * 7) % 13 + (i % 300 < 150 ? 0 : 'A'));
  return image;
}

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

TEST_P(DamagedFiles, AreRefusedAsBadFiles) {
  auto file = pack_save_file(sample_image(3000));
  GetParam().damage(file);
  std::vector<std::uint8_t> image;
  EXPECT_EQ(unpack_save_file(file, image), SaveCode::bad_file) << GetParam().what;
  EXPECT_TRUE(image.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFiles,
    ::testing::Values(DamageCase{"bit 31 in the length", [](auto& f) { f[4] |= 0x80; }},
                      DamageCase{"a length of 0", [](auto& f) { f[4] = f[5] = f[6] = f[7] = 0; }},
                      DamageCase{"a short header", [](auto& f) { f.resize(6); }},
                      DamageCase{"a truncated stream", [](auto& f) { f.resize(f.size() / 2); }},
                      DamageCase{"a length beyond what the stream can give", [](auto& f) { f[4] = 0x7F; }},
                      DamageCase{"a packed length shorter than the stream",
                                 [](auto& f) { f[0] = f[1] = f[2] = 0, f[3] = 10; }}));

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

TEST_F(TempFolder, AnAtomicWriteReplacesTheOldFileAndLeavesNoTemporaryFile) {
  const auto path = folder / "GAME0.SAV";
  const std::vector<std::uint8_t> first{1, 2, 3}, second{4, 5, 6, 7};
  ASSERT_TRUE(write_file_atomically(path, first));
  ASSERT_TRUE(write_file_atomically(path, second));
  EXPECT_EQ(read_whole_file(path), second);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}), 1);
}

TEST_F(TempFolder, AFailedWriteKeepsTheOldSave) {
  const auto path = folder / "GAME0.SAV";
  const std::vector<std::uint8_t> good{1, 2, 3};
  ASSERT_TRUE(write_file_atomically(path, good));
  // The temporary file cannot be made: a folder stands where it would go.
  std::filesystem::create_directory(folder / "GAME0.SAV.tmp");
  EXPECT_FALSE(write_file_atomically(path, std::vector<std::uint8_t>{9, 9}));
  EXPECT_EQ(read_whole_file(path), good);
}

TEST_F(TempFolder, AnEmptyOrMissingFileReadsAsNothing) {
  EXPECT_FALSE(read_whole_file(folder / "none.SAV"));
  std::ofstream(folder / "empty.SAV").close();
  EXPECT_FALSE(read_whole_file(folder / "empty.SAV"));
}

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
  moved[8] ^= 1;  // the marker no longer holds its own offset
  ImageReader bad(moved);
  (void)bad.word();
  EXPECT_FALSE(bad.open_chunk(end));
  ImageReader past{std::span<const std::uint8_t>(image).first(10)};  // a read past the end gives 0 and fails the reader
  (void)past.word();
  (void)past.word();
  EXPECT_EQ(past.word(), 0);
  EXPECT_FALSE(past.ok());
}

}  // namespace
}  // namespace orbek::saves
