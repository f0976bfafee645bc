// Saved games through the real program: a game saved in the middle of the demo and loaded in a fresh
// run goes on exactly as the run that saved it (the same frames, the same save written again), a
// damaged save is refused with the game going on as it was, and whatever stands at a save's name or
// limits the files the program may write neither hangs nor ends the game.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/program.h"
#include "saves/save_file.h"

namespace {

using orbek::testing::DemoCopy;

// The demo driven without keys: the player walks ahead every tick. On tick 21 the game is saved as
// "mid_1.SAV" and loaded again at once (so the run that saved goes on from the loaded game, as the
// fresh run does), and on tick 23 it is saved as "late_1.SAV". With LOADER defined, the run starts by
// loading "mid_1.SAV" instead. Tick 21: the headless clock's frame times repeat every two frames, so
// the fresh run's frames are timed like the saving run's.
constexpr const char* kScript = R"(MAPFILE DEMO.WMP;
INCLUDE <DEMO.WDL>;
SKILL drive_ticks { }
ACTION save_here { SAVE "mid_", 1; LOAD "mid_", 1; }
ACTION drive {
  SET ahead, 1; SET aside, 0; SET turning, 0; SET want_jump, 0; SET want_crouch, 0;
  ADD drive_ticks, 1;
  IF_EQUAL drive_ticks, 21;
  CALL save_here;
  IF_EQUAL drive_ticks, 23;
  SAVE "late_", 1;
}
ACTION begin { SET EACH_TICK.1, drive; }
ACTION load_it { LOAD "mid_", 1; }
IFNDEF LOADER;
IF_START begin;
ENDIF;
IFDEF LOADER;
IF_START load_it;
ENDIF;
)";

TEST(SavesProgram, AGameLoadedInAFreshRunGoesOnLikeTheRunThatSavedIt) {
  DemoCopy demo("saves-fresh-run");
  demo.write("SAVETEST.WDL", kScript);
  const auto saving = demo.run("SAVETEST.WDL --headless --frames=23 --screenshot=saving.png");
  ASSERT_EQ(saving.exit_code, 0) << saving.err;
  const std::string mid = demo.read("mid_1.SAV");
  const std::string late_saving = demo.read("late_1.SAV");
  ASSERT_FALSE(mid.empty()) << saving.err;
  ASSERT_FALSE(late_saving.empty()) << saving.err;
  std::filesystem::remove(demo.folder() / "late_1.SAV");

  const auto fresh = demo.run("SAVETEST.WDL -d LOADER --headless --frames=3 --screenshot=fresh.png");
  ASSERT_EQ(fresh.exit_code, 0) << fresh.err;
  EXPECT_EQ(fresh.err.find("refused"), std::string::npos) << fresh.err;
  EXPECT_EQ(demo.read("late_1.SAV"), late_saving) << "the fresh run saved another game";
  const std::string shown = demo.read("fresh.png");
  ASSERT_FALSE(shown.empty());
  EXPECT_TRUE(shown == demo.read("saving.png")) << "the fresh run shows another frame";
  // The loaded game is not the level's start.
  (void)demo.run("DEMO.WDL --headless --frames=3 --screenshot=start.png");
  EXPECT_FALSE(demo.read("start.png") == shown);
}

TEST(SavesProgram, ADamagedSaveIsRefusedByNameAndTheGameGoesOn) {
  DemoCopy demo("saves-damaged");
  demo.write("SAVETEST.WDL", kScript);
  ASSERT_EQ(demo.run("SAVETEST.WDL --headless --frames=23").exit_code, 0);
  // The file is packed well, but its image ends in the middle of its chunks: the chunks before the cut
  // would load, had the load not checked the whole image first.
  const std::string mid = demo.read("mid_1.SAV");
  std::vector<std::uint8_t> image;
  ASSERT_EQ(orbek::saves::unpack_save_file(std::vector<std::uint8_t>(mid.begin(), mid.end()), image),
            orbek::saves::SaveCode::saved);
  image.resize(image.size() * 4 / 5);
  const auto damaged = orbek::saves::pack_save_file(image);
  demo.write("mid_1.SAV", std::string(damaged.begin(), damaged.end()));

  const auto refused = demo.run("SAVETEST.WDL -d LOADER --headless --frames=3 --screenshot=refused.png");
  ASSERT_EQ(refused.exit_code, 0) << refused.err;
  EXPECT_NE(refused.err.find("mid_1.SAV is refused"), std::string::npos) << refused.err;
  // The game is the level as it started: the frame of a run whose save is missing.
  std::filesystem::remove(demo.folder() / "mid_1.SAV");
  const auto plain = demo.run("SAVETEST.WDL -d LOADER --headless --frames=3 --screenshot=plain.png");
  ASSERT_EQ(plain.exit_code, 0);
  EXPECT_TRUE(demo.read("refused.png") == demo.read("plain.png")) << "a refused load changed the game";
}

// SAVE at the start (out0.TXT gets its RESULT); with LOADER, LOAD at the start instead.
constexpr const char* kSlotScript = R"(MAPFILE DEMO.WMP;
INCLUDE <DEMO.WDL>;
STRING out_file, "out";
SKILL saved { }
ACTION save_it { SAVE "test_", 0; SET saved, RESULT; SET APPEND_MODE, 0; PRINTFILE out_file, 0; PRINT_VALUE saved; }
ACTION load_it { LOAD "test_", 0; }
IFNDEF LOADER;
IF_START save_it;
ENDIF;
IFDEF LOADER;
IF_START load_it;
ENDIF;
)";

std::vector<std::string> names_in(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct SlotCase {
  const char* what;
  void (*prepare)(const std::filesystem::path& folder);
  const char* launcher;
  const char* printed;  // out0.TXT: SAVE's RESULT
  const char* said;     // on standard error ("" for nothing in particular)
};

class SaveSlot : public ::testing::TestWithParam<SlotCase> {};

// Whatever stands at the names a save used to go through, the save goes through a temporary file of
// its own and either replaces the slot whole or leaves the old one and reports the failure.
TEST_P(SaveSlot, IsWrittenWholeOrNotAtAll) {
  const SlotCase& c = GetParam();
  DemoCopy demo("saves-slot");
  demo.write("SLOT.WDL", kSlotScript);
  demo.write("victim.txt", "untouched");
  demo.write("test_0.SAV", "old");
  c.prepare(demo.folder());
  const std::vector<std::string> before = names_in(demo.folder());
  const auto run = demo.run("SLOT.WDL --headless --frames=2", c.launcher);
  ASSERT_EQ(run.exit_code, 0) << c.what << "\n" << run.err;
  EXPECT_EQ(demo.read("out0.TXT"), c.printed) << c.what << "\n" << run.err;
  EXPECT_NE(run.err.find(c.said), std::string::npos) << c.what << "\n" << run.err;
  EXPECT_EQ(demo.read("victim.txt"), "untouched") << c.what;
  struct stat st {};
  ASSERT_EQ(lstat((demo.folder() / "test_0.SAV").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode)) << c.what;
  const bool saved = std::string(c.printed) == "1.000";
  EXPECT_EQ(demo.read("test_0.SAV") == "old", !saved) << c.what;
  // No temporary file is left: the folder holds what it held, and the print file.
  std::vector<std::string> after = names_in(demo.folder());
  std::erase(after, "out0.TXT");
  EXPECT_EQ(after, before) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveSlot,
    ::testing::Values(
        SlotCase{"nothing in the way", [](const std::filesystem::path&) {}, "", "1.000", ""},
        SlotCase{"a link at the old fixed temporary name",
                 [](const std::filesystem::path& f) {
                   std::filesystem::create_symlink(f / "victim.txt", f / "test_0.SAV.tmp");
                 },
                 "", "1.000", ""},
        SlotCase{"a named pipe at the old fixed temporary name",
                 [](const std::filesystem::path& f) { ASSERT_EQ(mkfifo((f / "test_0.SAV.tmp").c_str(), 0600), 0); },
                 "", "1.000", ""},
        // The save is some kilobytes; the print file's few bytes fit under the limit.
        SlotCase{"a file-size limit below the save's size", [](const std::filesystem::path&) {},
                 "prlimit --fsize=1000", "-2.000", "test_0.SAV cannot be written: File too large"}));

struct LoadCase {
  const char* what;
  void (*prepare)(const std::filesystem::path& slot);
};

class NotASaveBehindTheName : public ::testing::TestWithParam<LoadCase> {};

TEST_P(NotASaveBehindTheName, IsRefusedAndTheGameGoesOn) {
  DemoCopy demo("saves-not-a-save");
  demo.write("SLOT.WDL", kSlotScript);
  GetParam().prepare(demo.folder() / "test_0.SAV");
  const auto run = demo.run("SLOT.WDL -d LOADER --headless --frames=3");
  ASSERT_EQ(run.exit_code, 0) << GetParam().what << "\n" << run.err;
  EXPECT_NE(run.err.find("test_0.SAV is refused"), std::string::npos) << GetParam().what << "\n" << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotASaveBehindTheName,
    ::testing::Values(
        // Opened plainly, a pipe without a writer blocks LOAD for ever.
        LoadCase{"a named pipe", [](const std::filesystem::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        // Read whole before its header is looked at, an endless device ends in an abort.
        LoadCase{"a link to /dev/zero",
                 [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
        LoadCase{"a header announcing 2 GB",
                 [](const std::filesystem::path& p) {
                   std::ofstream(p, std::ios::binary) << std::string("\x7f\xff\xff\xff\x7f\xff\xff\xf0", 8);
                   std::filesystem::resize_file(p, 1u << 20);
                 }}));

// The demo's workshop, looking east at the stack of crates (build.wdl): B's action takes the stack out
// (UNBUILD) and builds it again (BUILD). The steps, one a tick, are counted in a TYPE LOCAL skill, which
// a load does not change. On tick 1 the player goes to the workshop and the stack is taken out, on
// tick 2 the game is saved; BUILD_AGAIN builds the stack again on tick 3, and RELOAD loads the save on
// tick 4.
constexpr const char* kWorkshopScript = R"(MAPFILE DEMO.WMP;
INCLUDE <DEMO.WDL>;
SKILL steps { TYPE LOCAL; }
ACTION step {
  ADD steps, 1;
  IF (steps == 1) { CALL to_workshop; SET PLAYER_ANGLE, 0; CALL toggle_stacks; }
  IF (steps == 2) { SAVE "shop_", 1; }
  IFDEF BUILD_AGAIN;
  IF (steps == 3) { CALL toggle_stacks; }
  ENDIF;
  IFDEF RELOAD;
  IF (steps == 4) { LOAD "shop_", 1; }
  ENDIF;
}
ACTION begin { SET EACH_TICK.1, step; }
IF_START begin;
)";

// A load gives back the entries as BUILD and UNBUILD had left them at the save, not as they stand.
TEST(SavesProgram, ALoadPutsBuiltEntriesBackAsTheyWereSaved) {
  DemoCopy demo("saves-entries");
  demo.write("SHOP.WDL", kWorkshopScript);
  const auto frame = [&demo](const std::string& name, const std::string& defines) {
    const auto run = demo.run("SHOP.WDL " + defines + " --headless --frames=8 --screenshot=" + name + ".png");
    EXPECT_EQ(run.exit_code, 0) << name << "\n" << run.err;
    EXPECT_EQ(run.err.find("rror"), std::string::npos) << name << "\n" << run.err;
    return demo.read(name + ".png");
  };
  const std::string out_loaded = frame("out_loaded", "-d RELOAD");
  const std::string rebuilt = frame("rebuilt", "-d BUILD_AGAIN");
  const std::string rebuilt_loaded = frame("rebuilt_loaded", "-d BUILD_AGAIN -d RELOAD");
  ASSERT_FALSE(out_loaded.empty());
  EXPECT_FALSE(rebuilt == out_loaded) << "the stack is not in view";
  EXPECT_TRUE(rebuilt_loaded == out_loaded) << "the load left the stack that BUILD put back after the save";
}

}  // namespace
