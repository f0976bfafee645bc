// Saved games through the real program: a game saved in the middle of the demo and loaded in a fresh
// run goes on exactly as the run that saved it (the same frames, the same save written again), and a
// damaged save is refused with the game going on as it was.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
