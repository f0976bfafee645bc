// Level changes through the real program: a game of two small levels of our own (the demo's pictures,
// two maps and two scripts) where a script asks for MAP or LEVEL, and saved games made in one level
// loaded in a run started in the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/frame_png.h"
#include "app/program.h"
#include "saves/save_file.h"

namespace {

using orbek::testing::DemoCopy;
using orbek::testing::Frame;
using orbek::testing::ProgramRun;

// What both levels share: the palettes (the night palette first, so the game's own is the one a level
// starts with), the textures, the room and its two kinds of wall, and a banner that is hidden until a
// script shows it.
constexpr const char* kRooms = R"(VIDEO 320x200;
PALETTE night { RANGE 16, 32; }
PALETTE day {
  PALFILE <PALETTE.PCX>;
  RANGE 16, 32; RANGE 48, 32; RANGE 80, 32; RANGE 112, 32; RANGE 144, 32; RANGE 176, 32; RANGE 208, 32;
}
BMAP brick_map, <BRICK.PCX>;
BMAP stone_map, <STONE.PCX>;
BMAP tiles_map, <TILES.PCX>;
BMAP wood_map, <WOOD.PCX>;
TEXTURE brick_tex { BMAPS brick_map; }
TEXTURE stone_tex { BMAPS stone_map; }
TEXTURE tiles_tex { BMAPS tiles_map; }
TEXTURE wood_tex { BMAPS wood_map; }
REGION room { FLOOR_TEX tiles_tex; CEIL_TEX wood_tex; }
WALL brick { TEXTURE brick_tex; }
WALL stone { TEXTURE stone_tex; }
FONT banner_font, <FONT.PCX>, 9, 9;
STRING banner_text, "LEVEL CHANGE";
TEXT banner { FONT banner_font; POS_X 20; POS_Y 20; LAYER 4; STRING banner_text; }
STRING sep, " ";
STRING nl, "\n";
SKILL hops { TYPE GLOBAL; }
)";

// Level one: a square room of brick. Level two: a long room of stone, seen from its other end.
constexpr const char* kMapOne = R"(VERTEX 0, 0; VERTEX 0, 24; VERTEX 24, 24; VERTEX 24, 0;
REGION room, 0, 10;
WALL brick, 0, 1, 0, 0; WALL brick, 1, 2, 0, 0; WALL brick, 2, 3, 0, 0; WALL brick, 3, 0, 0, 0;
PLAYER_START 12, 4, 90, 0;
)";
constexpr const char* kMapTwo = R"(VERTEX 0, 0; VERTEX 0, 40; VERTEX 12, 40; VERTEX 12, 0;
REGION room, 0, 14;
WALL stone, 0, 1, 0, 0; WALL stone, 1, 2, 0, 0; WALL stone, 2, 3, 0, 0; WALL stone, 3, 0, 0, 0;
PLAYER_START 6, 36, 270, 0;
)";

// The first level's script. HOP_MAP: on tick 3 the banner is shown and MAP asks for the second map.
// HOP_LEVEL: on tick 3 LEVEL asks for the second level's script. LOADER: the run starts by loading
// "lvl_1.SAV". BAD_MAP and BAD_LEVEL: MAP asks for a map, LEVEL for a script that is not there. On
// tick 4 "one0.TXT" gets RESULT. NAMED: LEVEL (with AS_MAP: MAP) asks for the file that the STRING
// named_file in "NAMED.WDL" names.
constexpr const char* kLevelOne = R"(MAPFILE ONE.WMP;
INCLUDE <ROOMS.WDL>;
IFDEF NAMED;
INCLUDE <NAMED.WDL>;
ENDIF;
STRING one_file, "one";
STRING two_map, "TWO.WMP";
STRING no_map, "NONE.WMP";
STRING no_level, "NONE.WDL";
STRING two_level, "LEVTWO.WDL";
STRING after_bad, "refused";
ACTION count {
  ADD hops, 1;
  IFDEF HOP_MAP;
  IF (hops == 3) { SET banner.VISIBLE, 1; MAP two_map; }
  ENDIF;
  IFDEF HOP_LEVEL;
  IF (hops == 3) { LEVEL two_level; }
  ENDIF;
  IFDEF BAD_MAP;
  IF (hops == 3) { MAP no_map; }
  ENDIF;
  IFDEF BAD_LEVEL;
  IF (hops == 3) { LEVEL no_level; }
  ENDIF;
  IFDEF NAMED;
  IFNDEF AS_MAP;
  IF (hops == 3) { LEVEL named_file; }
  ENDIF;
  IFDEF AS_MAP;
  IF (hops == 3) { MAP named_file; }
  ENDIF;
  ENDIF;
  IF (hops == 4) { SET APPEND_MODE, 0; PRINTFILE one_file, 0; PRINT_STRING after_bad; PRINT_STRING sep; PRINT_VALUE RESULT; PRINT_STRING nl; }
}
ACTION begin { SET EACH_TICK.1, count; }
ACTION load_it { LOAD "lvl_", 1; }
IFDEF SHOW_BANNER;
ACTION begin_shown { SET banner.VISIBLE, 1; SET EACH_TICK.1, count; }
IF_START begin_shown;
ENDIF;
IFNDEF SHOW_BANNER;
IFNDEF LOADER;
IF_START begin;
ENDIF;
IFDEF LOADER;
IF_START load_it;
ENDIF;
ENDIF;
)";

// The second level's script: it writes "two0.TXT" when it starts, with the GLOBAL tick count that the
// first level left. SAVER: on tick 2 the player turns, the screen fades half way to the night palette,
// and the game is saved as "lvl_1.SAV". TURNER: on tick 2 the player turns, and that is all.
constexpr const char* kLevelTwo = R"(MAPFILE TWO.WMP;
INCLUDE <ROOMS.WDL>;
STRING two_file, "two";
STRING here_two, "level two";
SKILL own_ticks { }
ACTION started {
  SET APPEND_MODE, 0;
  PRINTFILE two_file, 0;
  PRINT_STRING here_two;
  PRINT_STRING sep;
  PRINT_VALUE hops;
  PRINT_STRING nl;
  SET EACH_TICK.1, count_two;
}
ACTION count_two {
  ADD own_ticks, 1;
  IFDEF SAVER;
  IF (own_ticks == 2) { SET PLAYER_ANGLE, 4.0; FADE_PAL night, 0.5; SAVE "lvl_", 1; }
  ENDIF;
  IFDEF TURNER;
  IF (own_ticks == 2) { SET PLAYER_ANGLE, 4.0; }
  ENDIF;
}
IF_START started;
)";

class TwoLevels : public ::testing::Test {
 protected:
  TwoLevels() : game_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    game_.write("ROOMS.WDL", kRooms);
    game_.write("ONE.WMP", kMapOne);
    game_.write("TWO.WMP", kMapTwo);
    game_.write("LEVONE.WDL", kLevelOne);
    game_.write("LEVTWO.WDL", kLevelTwo);
  }
  ProgramRun run(const std::string& words, const std::string& shot) const {
    return game_.run(words + " --headless --screenshot=" + shot + ".png");
  }
  Frame frame(const std::string& shot) const { return orbek::testing::read_png((game_.folder() / (shot + ".png")).string()); }
  static bool clean(const ProgramRun& r) {
    return r.exit_code == 0 && r.err.find("error") == std::string::npos && r.err.find("refused") == std::string::npos;
  }

  // The game one folder down, in "in" (where the runs of `run_inside` start), so that a name can lead
  // to a whole level outside it: the game's own files, as they are, in the folder above.
  std::filesystem::path nest() const {
    const std::filesystem::path inner = game_.folder() / "in";
    std::filesystem::create_directory(inner);
    for (const auto& entry : std::filesystem::directory_iterator(game_.folder()))
      if (entry.path() != inner) std::filesystem::copy(entry.path(), inner / entry.path().filename());
    return inner;
  }
  ProgramRun run_inside(const std::string& words, const std::string& shot) const {
    return orbek::testing::run_orbek(game_.folder() / "in", words + " --headless --screenshot=" + shot + ".png");
  }
  std::string read_inside(const std::string& file) const { return game_.read("in/" + file); }

  DemoCopy game_;
};

bool same(const Frame& a, const Frame& b) { return !a.rgb.empty() && a.rgb == b.rgb; }

// MAP loads the second map under the running script: the frame is the second map's start, and the
// banner the first map's script showed is still on the screen.
TEST_F(TwoLevels, MapShowsTheSecondMapAndKeepsTheScreen) {
  const ProgramRun hop = run("LEVONE.WDL -d HOP_MAP --frames=8", "hop");
  ASSERT_TRUE(clean(hop)) << hop.err;
  const ProgramRun direct = run("LEVONE.WDL -WMP TWO.WMP -d SHOW_BANNER --frames=8", "direct");
  ASSERT_TRUE(clean(direct)) << direct.err;
  const ProgramRun first = run("LEVONE.WDL --frames=8", "first");
  ASSERT_TRUE(clean(first)) << first.err;
  EXPECT_TRUE(same(frame("hop"), frame("direct"))) << "the second map with the banner is not what shows";
  EXPECT_FALSE(same(frame("hop"), frame("first")));
}

// LEVEL reads the second script with its own map; its IF_START runs, and a GLOBAL skill keeps the
// count the first level reached.
TEST_F(TwoLevels, LevelStartsTheSecondScriptWithItsMap) {
  const ProgramRun hop = run("LEVONE.WDL -d HOP_LEVEL --frames=8", "hop");
  ASSERT_TRUE(clean(hop)) << hop.err;
  EXPECT_EQ(game_.read("two0.TXT"), "level two 3.000\n");
  const ProgramRun direct = run("LEVTWO.WDL --frames=4", "direct");
  ASSERT_TRUE(clean(direct)) << direct.err;
  EXPECT_TRUE(same(frame("hop"), frame("direct")));
}

// A map or a script that is not there is refused with RESULT -1 and the first level goes on.
TEST_F(TwoLevels, AMissingMapOrScriptIsRefusedAndTheLevelGoesOn) {
  ASSERT_EQ(run("LEVONE.WDL --frames=8", "first").exit_code, 0);
  for (const char* missing : {"BAD_MAP", "BAD_LEVEL"}) {
    const ProgramRun bad = run(std::string("LEVONE.WDL -d ") + missing + " --frames=8", "bad");
    ASSERT_EQ(bad.exit_code, 0) << bad.err;
    EXPECT_EQ(game_.read("one0.TXT"), "refused -1.000\n") << missing;
    EXPECT_TRUE(same(frame("bad"), frame("first"))) << missing;
  }
}

// A game saved in the second level and loaded in a fresh run of the first: the second level with the
// player turned and the palette faded as when it was saved.
TEST_F(TwoLevels, ASaveOfTheOtherLevelLoadsThatLevelAndItsState) {
  const ProgramRun saving = run("LEVTWO.WDL -d SAVER --frames=4", "saving");
  ASSERT_TRUE(clean(saving)) << saving.err;
  ASSERT_FALSE(game_.read("lvl_1.SAV").empty());
  std::filesystem::remove(game_.folder() / "two0.TXT");
  const ProgramRun loading = run("LEVONE.WDL -d LOADER --frames=3", "loading");
  ASSERT_TRUE(clean(loading)) << loading.err;
  EXPECT_TRUE(same(frame("loading"), frame("saving"))) << "the loaded game shows another frame";
  EXPECT_EQ(game_.read("two0.TXT"), "") << "IF_START ran after the load";
  // The same view unfaded: the loaded frame shows every colour at half its strength.
  ASSERT_TRUE(clean(run("LEVTWO.WDL -d TURNER --frames=4", "turned")));
  const Frame faded = frame("loading");
  const Frame turned = frame("turned");
  ASSERT_EQ(faded.rgb.size(), turned.rgb.size());
  ASSERT_FALSE(same(faded, turned));
  long long before = 0, after = 0;
  for (std::size_t i = 0; i < turned.rgb.size(); ++i) {
    before += turned.rgb[i];
    after += faded.rgb[i];
    ASSERT_LE(faded.rgb[i], turned.rgb[i] / 2 + 4) << i;
  }
  EXPECT_GT(after * 100, before * 45);
}

// A save of the other level whose chunks are damaged is refused before the level is left: the first
// level shows as if there had been no save.
TEST_F(TwoLevels, ADamagedSaveOfTheOtherLevelLeavesTheLevelAsItWas) {
  ASSERT_TRUE(clean(run("LEVTWO.WDL -d SAVER --frames=4", "saving")));
  const std::string file = game_.read("lvl_1.SAV");
  std::vector<std::uint8_t> image;
  ASSERT_EQ(orbek::saves::unpack_save_file(std::vector<std::uint8_t>(file.begin(), file.end()), image),
            orbek::saves::SaveCode::saved);
  // A SKILL name the second level does not have: only a check against that level finds it.
  const std::string name = "own_ticks";
  const auto at = std::search(image.begin(), image.end(), name.begin(), name.end());
  ASSERT_NE(at, image.end());
  *at = 'x';
  const auto damaged = orbek::saves::pack_save_file(image);
  game_.write("lvl_1.SAV", std::string(damaged.begin(), damaged.end()));

  const ProgramRun refused = run("LEVONE.WDL -d LOADER --frames=3", "refused");
  ASSERT_EQ(refused.exit_code, 0) << refused.err;
  EXPECT_NE(refused.err.find("lvl_1.SAV is refused"), std::string::npos) << refused.err;
  std::filesystem::remove(game_.folder() / "lvl_1.SAV");
  ASSERT_EQ(run("LEVONE.WDL -d LOADER --frames=3", "plain").exit_code, 0);
  EXPECT_TRUE(same(frame("refused"), frame("plain"))) << "a refused load changed the game";
}

// LEVEL to the level that runs: the new level's first actions read the facing of the start angle, as
// a fresh start's do, before any frame of it is drawn.
TEST(LevelFacing, ALevelStartedAgainReadsTheFacingOfAFreshStart) {
  DemoCopy demo("level-facing");
  demo.write("FACE.WDL", R"(MAPFILE DEMO.WMP;
INCLUDE <DEMO.WDL>;
STRING facing_file, "face";
STRING same_level, "FACE.WDL";
STRING sep, " ";
STRING nl, "\n";
SKILL hops { TYPE GLOBAL; }
ACTION face_start {
  SET APPEND_MODE, 1;
  PRINTFILE facing_file, 0;
  PRINT_VALUE PLAYER_SIN; PRINT_STRING sep; PRINT_VALUE PLAYER_COS; PRINT_STRING sep; PRINT_VALUE PLAYER_X;
  PRINT_STRING nl;
}
ACTION hop {
  ADD hops, 1;
  IF (hops == 3) { LEVEL same_level; }
}
IF_START face_start;
EACH_TICK walk_keys, walking, breathe, game_tick, hop;
)");
  const ProgramRun run = demo.run("FACE.WDL --headless --frames=8");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string printed = demo.read("face0.TXT");
  const std::size_t line = printed.find('\n');
  ASSERT_NE(line, std::string::npos) << printed;
  const std::string fresh = printed.substr(0, line + 1);
  EXPECT_EQ(printed, fresh + fresh) << "the level started again reads another facing than a fresh start";
  EXPECT_EQ(fresh.find("1.000 1.000"), std::string::npos) << fresh;
}

// LEVEL and MAP read only inside the game folder (and its search folders): a name that leads out of it
// is refused before anything is opened, with RESULT -1 and the level going on, and the error names the
// file. A name inside, written as an absolute path or with ".", is read as before. (The test's name is
// short: the absolute names hold the folder, which holds it, and a request keeps 63 characters.)
TEST_F(TwoLevels, OnlyInsideTheGame) {
  const std::filesystem::path inner = nest();
  const std::string outside = game_.folder().string();
  struct Case {
    const char* words;
    std::string name;
    bool refused;
  };
  const Case cases[] = {
      {"-d NAMED", "../LEVTWO.WDL", true},
      {"-d NAMED", outside + "/LEVTWO.WDL", true},
      {"-d NAMED", outside + "/in/../LEVTWO.WDL", true},
      {"-d NAMED", "/etc/passwd", true},
      {"-d NAMED -d AS_MAP", "../TWO.WMP", true},
      {"-d NAMED", "./LEVTWO.WDL", false},
      {"-d NAMED", inner.string() + "/LEVTWO.WDL", false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(inner / "one0.TXT");
    std::filesystem::remove(inner / "two0.TXT");
    game_.write("in/NAMED.WDL", "STRING named_file, \"" + c.name + "\";\n");
    const ProgramRun r = run_inside(std::string("LEVONE.WDL ") + c.words + " --frames=8", "named");
    ASSERT_EQ(r.exit_code, 0) << c.name << r.err;
    if (c.refused) {
      EXPECT_EQ(read_inside("one0.TXT"), "refused -1.000\n") << c.name << r.err;
      EXPECT_EQ(read_inside("two0.TXT"), "") << c.name << ": the level outside was read";
      EXPECT_NE(r.err.find(" " + c.name + " is refused: "), std::string::npos) << c.name << r.err;
      EXPECT_NE(r.err.find("#1 " + c.name.substr(0, 31) + " line 0: "), std::string::npos) << c.name << r.err;
    } else {
      EXPECT_TRUE(clean(r)) << c.name << r.err;
      EXPECT_EQ(read_inside("two0.TXT"), "level two 3.000\n") << c.name;
    }
  }
}

// A save names its level's files: one that names a script outside the game folder is refused without
// that script being read, where it would have loaded the level from there.
TEST_F(TwoLevels, ASaveThatNamesAScriptOutsideTheGameIsRefused) {
  game_.write("LV2.WDL", game_.read("LEVTWO.WDL"));
  const std::filesystem::path inner = nest();
  ASSERT_TRUE(clean(run_inside("LEVTWO.WDL -d SAVER --frames=4", "saving")));
  const std::string file = read_inside("lvl_1.SAV");
  std::vector<std::uint8_t> image;
  ASSERT_EQ(orbek::saves::unpack_save_file(std::vector<std::uint8_t>(file.begin(), file.end()), image),
            orbek::saves::SaveCode::saved);
  const std::string name = "LEVTWO.WDL";
  const auto at = std::search(image.begin(), image.end(), name.begin(), name.end());
  ASSERT_NE(at, image.end());
  const std::string outside = "../LV2.WDL";  // the same level, in the folder above
  std::copy(outside.begin(), outside.end(), at);
  *(at + static_cast<std::ptrdiff_t>(outside.size())) = 0;
  const auto edited = orbek::saves::pack_save_file(image);
  game_.write("in/lvl_1.SAV", std::string(edited.begin(), edited.end()));
  std::filesystem::remove(inner / "two0.TXT");

  const ProgramRun loading = run_inside("LEVONE.WDL -d LOADER --frames=3", "loading");
  ASSERT_EQ(loading.exit_code, 0) << loading.err;
  EXPECT_NE(loading.err.find("lvl_1.SAV is refused: it names the file ../LV2.WDL, its \"..\" leads out"),
            std::string::npos)
      << loading.err;
  std::filesystem::remove(inner / "lvl_1.SAV");
  ASSERT_EQ(run_inside("LEVONE.WDL -d LOADER --frames=3", "plain").exit_code, 0);
  EXPECT_TRUE(same(frame("in/loading"), frame("in/plain"))) << "the refused save changed the game";
}

// A LEVEL to a file that is no game's script ends the game, and what it prints names that file: one that
// reads as a script without a fault but declares no PALETTE, and one that does not read as a script.
TEST_F(TwoLevels, ALevelThatIsNoGameScriptIsNamed) {
  struct Case {
    const char* file;
    const char* content;
    const char* said;
  };
  const Case cases[] = {
      {"NOTES.TXT", "hello world\n", "#1 NOTES.TXT line 0: declares no PALETTE"},
      {"JUNK.PCX", "\x0a\x05\x01\x08 ~{ }}\n", "Engine abort - memory overrun or corrupt file at level JUNK.PCX"},
  };
  for (const Case& c : cases) {
    game_.write(c.file, c.content);
    game_.write("NAMED.WDL", std::string("STRING named_file, \"") + c.file + "\";\n");
    const ProgramRun r = run("LEVONE.WDL -d NAMED --frames=8", "named");
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

}  // namespace
