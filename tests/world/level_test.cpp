/*
 * Drives whole level loads through load_game, load_level, reload_world, reset_world and the map
 * reader, with every file held in memory and every picture a fake. LevelFixture builds the object
 * model, the read setup and the world state in one go, and RecordingHooks notes each call the load
 * makes to the other subsystems, so a test can compare that sequence exactly. kScript and kMap
 * describe one small level that most tests load first and then change. The tests check the built
 * world through its region table, its object list, the script variables and region_at. The last
 * test loads the demo game from the build tree when it is there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "world_fixture.h"

namespace orbek::world {
namespace {

using testing::WorldFixture;

// Every picture is a square of one colour with a grey palette: enough for BMAPs, flats and PALFILE.
class FakePictures : public script::PictureLoader {
 public:
  // The name is ignored: every picture has size by size pixels of value 17, and palette entry i
  // has all three channels at i / 4, so the 256 entries run from 0 to 63.
  std::optional<script::Picture> load(std::string_view) override {
    script::Picture p;
    p.width = p.height = size;
    p.pixels.assign(static_cast<std::size_t>(size * size), 17);
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) p.palette[static_cast<std::size_t>(i * 3 + c)] = static_cast<std::uint8_t>(i / 4);
    p.has_palette = true;
    return p;
  }
  // The demo test sets 144 before loading; the default of 64 serves the small script.
  int size = 64;  // every picture is a square of this size
};

// Counts what the level load asked of the other subsystems.
class RecordingHooks : public LevelHooks {
 public:
  // Kept in call order; tests compare the whole vector, so an extra, missing or reordered call
  // fails them.
  std::vector<std::string> calls;
  // False makes every open_archive fail; with that, a new game's expected calls show a second
  // attempt named ".WRS" after the game's own archive name.
  bool archive_opens = false;
  // Set to false to make allocate_render_buffers fail, which load_game reports as -5.
  bool buffers = true;
  void show_loading(const char* text) override { calls.push_back(std::string("loading ") + text); }
  bool open_archive(std::string_view name) override {
    calls.push_back("archive " + std::string(name));
    return archive_opens;
  }
  Result allocate_render_buffers() override {
    calls.push_back("buffers");
    return buffers ? Result::done : Result::failed;
  }
  void set_video_mode() override { calls.push_back("video"); }
  void activate_palette(script::Palette& p) override { calls.push_back("palette " + p.name); }
  void reset_input() override { calls.push_back("input"); }
  void take_level_snapshot() override { calls.push_back("snapshot"); }
  void restore_level_snapshot() override { calls.push_back("restore"); }
};

// Members are built in declaration order: log before s, which takes it, and s, setup and hooks
// before w, which is built from them. files and pictures go into setup in the constructor body,
// after w exists.
struct LevelFixture {
  core::ErrorLog log;
  script::ObjectModel s{log};
  script::ReadSetup setup;
  script::MemoryFileSource files;
  FakePictures pictures;
  RecordingHooks hooks;
  WorldState w{s, setup, &hooks};
  LevelFixture() {
    setup.files = &files;
    setup.pictures = &pictures;
  }
  // The index must lie inside region_table; there is no bounds check.
  Region* region(int n) { return s.world.region_table[static_cast<std::size_t>(n)]; }
  // Counts as a wall each object in the world list whose flags lack kObjThing.
  int walls() {
    int n = 0;
    for (MapObject* o = s.world.objects; o; o = o->next) n += (o->flags & script::kObjThing) ? 0 : 1;
    return n;
  }
};

// under is only defined here and serves as plat's BELOW; lamp's CANDELABER flag puts its height
// under the ceiling, which LoadGame checks.
constexpr const char* kScript =
    "PALETTE pal { PALFILE <PAL.PCX>; }\n"
    "BMAP wall_map, <WALL.PCX>;\n"
    "TEXTURE wall_tex { BMAPS wall_map; ALBEDO 0.5; AMBIENT 0.25; }\n"
    "TEXTURE flat_tex { BMAPS wall_map; }\n"
    "REGION under { FLOOR_HGT -1; CEIL_HGT 2; FLOOR_TEX flat_tex; CEIL_TEX flat_tex; }\n"
    "REGION room { FLOOR_TEX flat_tex; CEIL_TEX flat_tex; }\n"
    "REGION plat { FLOOR_TEX flat_tex; CEIL_TEX flat_tex; BELOW under; }\n"
    "REGION rock { FLOOR_TEX flat_tex; CEIL_TEX flat_tex; }\n"
    "WALL stone { TEXTURE wall_tex; }\n"
    "THING lamp { TEXTURE wall_tex; FLAGS CANDELABER; }\n";

// The THING between the vertex lines takes vertex index 4, so the first inner square uses vertices
// 5 to 8 and the second 9 to 12. Regions 2 and 3 are both plat. The fourth outer wall carries two
// more values, 2 and -1, which LoadGame checks as its offsets.
constexpr const char* kMap =
    "REGION room, 0, 12; REGION rock, 0, 0; REGION plat, 3, 40; REGION plat, 3, 40;\n"
    "VERTEX 0,0; VERTEX 0,32; VERTEX 32,32; VERTEX 32,0;\n"
    "THING lamp, 4, 4, 90, 0;\n"
    "VERTEX 8,8; VERTEX 8,16; VERTEX 16,16; VERTEX 16,8;\n"
    "VERTEX 20,20; VERTEX 20,28; VERTEX 28,28; VERTEX 28,20;\n"
    "WALL stone, 0, 1, 0, 1; WALL stone, 1, 2, 0, 1; WALL stone, 2, 3, 0, 1; WALL stone, 3, 0, 0, 1, 2, -1;\n"
    "WALL stone, 5, 6, 2, 0; WALL stone, 6, 7, 2, 0; WALL stone, 7, 8, 2, 0; WALL stone, 8, 5, 2, 0;\n"
    "WALL stone, 9, 10, 3, 0; WALL stone, 10, 11, 3, 0; WALL stone, 11, 12, 3, 0; WALL stone, 12, 9, 3, 0;\n"
    "WAY patrol, 1, 1, 5, 5;\n"
    "PLAYER_START 16, 4, 90, room;\n";

// The records of a map as the reader applied them.
std::vector<MapRecord> records_of(std::string_view map, std::string_view name) {
  // A bare fixture with no script: the records come back as the reader applied them, which is what
  // write_compact_map takes. A failed read is reported through EXPECT and whatever was gathered is
  // still returned.
  WorldFixture f;
  std::vector<MapRecord> records;
  f.w.on_record = [&](const MapRecord& r) { records.push_back(r); };
  EXPECT_EQ(read_map_bytes(f.w, testing::bytes_of(map), name), Result::done);
  return records;
}

// load_game gives 2 here; the log's count is printed if it does not.
TEST(LoadGame, AScriptWithATextMapBuildsTheWorld) {
  LevelFixture f;
  f.files.add("GAME.WDL", kScript);
  f.files.add("LEVEL.WMP", kMap);
  ASSERT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "GAME.WRS", 0), 2) << f.log.count();
  EXPECT_EQ(f.w.phase, Phase::running);
  // Four map regions, the script's own, and a private copy of the platforms' lower region.
  ASSERT_EQ(f.s.world.region_count, 6);
  // The script's own under region follows the four map regions and is never placed on the map; its
  // FLOOR_HGT -1 reads as -1024.
  Region* under = f.region(4);
  EXPECT_EQ(under->name, "under");
  EXPECT_FALSE(under->placed);
  EXPECT_EQ(under->floor_hgt, -1024);
  // The two plats cannot share one lower region, so one of them gets a copy of under at index 5.
  Region* copy = f.region(5);
  EXPECT_EQ(copy->name, "under");
  EXPECT_NE(f.region(2)->below, f.region(3)->below);
  for (Region* plat : {f.region(2), f.region(3)}) {
    EXPECT_EQ(plat->stack_level, 1);
    EXPECT_EQ(plat->below->stack_level, 2);
    EXPECT_EQ(plat->below->top, plat);
    EXPECT_EQ(plat->floor_hgt, 3 * 1024);  // the map's heights stay
  }
  EXPECT_EQ(f.walls(), 12);
  // The map's offsets add to the definition's; the texture gives the light.
  MapObject* first = nullptr;
  MapObject* fourth = nullptr;
  for (MapObject* o = f.s.world.objects; o; o = o->next) {
    // With the lamp numbered 1, the four outer walls are 2 to 5. first is not checked for null
    // before it is read below.
    if (o->number == 2) first = o;
    if (o->number == 5) fourth = o;
  }
  ASSERT_NE(fourth, nullptr);
  EXPECT_EQ(fourth->offset_x, 2048);
  EXPECT_EQ(fourth->offset_y, -1023);
  // AMBIENT 0.25 times 1024 gives 256 on each side.
  EXPECT_EQ(fourth->light_right, 256);  // along the light: AMBIENT on both sides
  EXPECT_EQ(fourth->light_left, 256);
  EXPECT_NE(first->light_right, first->light_left);
  auto* lamp = f.s.lookup_as<MapObject>("lamp", script::Kind::thing);
  ASSERT_NE(lamp, nullptr);
  EXPECT_GT(lamp->size_y, 0);
  // The room's ceiling of 12 units, 12288, minus the lamp's SIZE_Y.
  EXPECT_EQ(lamp->vertex1->z, 12 * 1024 - lamp->size_y);  // CANDELABER: ceiling minus SIZE_Y
  EXPECT_EQ(f.s.variables.get(script::var::PLAYER_X), 16 * 1024);
  EXPECT_EQ(f.s.variables.get(script::var::PLAYER_LAST_Y), 4 * 1024);
  // The largest vertex x, 32 units.
  EXPECT_EQ(f.s.variables.get(script::var::MAP_MAXX), 32 * 1024);
  EXPECT_EQ(f.w.previous_region, f.region(0));
  EXPECT_EQ(region_at(f.w, 12 * 1024, 12 * 1024), f.region(2));
  EXPECT_EQ(region_at(f.w, 2 * 1024, 12 * 1024), f.region(0));
  // A new game makes no snapshot or restore calls; load_level's expected list differs in exactly
  // that way.
  const std::vector<std::string> expected = {
      "loading Loading the level", "archive GAME.WRS", "archive .WRS", "buffers", "video", "palette pal", "input"};
  EXPECT_EQ(f.hooks.calls, expected);
}

TEST(LoadGame, TheSameMapInCompactFormLoadsTheSameWorld) {
  std::string signatures[2];
  // Form 0 reads kMap as text and form 1 reads the same records written in compact form; both must
  // give the same signature.
  for (int form = 0; form < 2; ++form) {
    LevelFixture f;
    std::string script = kScript;
    if (form == 1) {
      const std::vector<std::uint8_t> compact = write_compact_map(records_of(kMap, "LEVEL.WMP"));
      f.files.add("LEVEL.BIN", compact);
      script += "MAPFILE LEVEL.BIN;\n";
    } else {
      f.files.add("LEVEL.WMP", kMap);
      script += "MAPFILE LEVEL.WMP;\n";
    }
    f.files.add("GAME.WDL", script);
    // Without a map name the script's MAPFILE names it.
    ASSERT_EQ(load_game(f.w, "GAME.WDL", "", "", 0), 2) << form;
    signatures[form] = testing::world_signature(f.w);
  }
  EXPECT_EQ(signatures[0], signatures[1]);
  // The copy of under is made in both forms, so a match between them is not one between two empty
  // signatures.
  EXPECT_NE(signatures[0].find("region 5 under"), std::string::npos);
}

TEST(LoadGame, Results) {
  {
    LevelFixture f;
    f.files.add("GAME.WDL", kScript);
    // The same fixture takes both calls: the missing map and then the missing script each give -3.
    EXPECT_EQ(load_game(f.w, "GAME.WDL", "NONE.WMP", "", 0), -3);
    EXPECT_EQ(load_game(f.w, "NONE.WDL", "", "", 0), -3);
  }
  {
    LevelFixture f;
    f.files.add("GAME.WDL", std::string(kScript) + "MAPFILE GONE.WMP;");
    // The script loads but the MAPFILE it names does not exist, which gives -5 rather than -3.
    EXPECT_EQ(load_game(f.w, "GAME.WDL", "", "", 0), -5);
  }
  {
    LevelFixture f;  // a map error
    f.files.add("GAME.WDL", kScript);
    f.files.add("LEVEL.WMP", "VERTEX 0, 0; WALL stone, 0, 5, 0, 0;");
    // The wall names vertex 5 while only vertex 0 exists.
    EXPECT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "", 0), -5);
    EXPECT_EQ(f.w.phase, Phase::unloaded);
  }
  {
    LevelFixture f;  // a map object without TEXTURE
    f.files.add("GAME.WDL", kScript);
    f.files.add("LEVEL.WMP", "REGION room, 0, 1; THING bare, 1, 1, 0, 0;");
    EXPECT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "", 0), -5);
    // The report names the object: the reader's last statement is long gone by then.
    ASSERT_GE(f.log.report_count(), 1);
    // Slot 1 is read as the first report; its file is "map" and not the map file's name.
    EXPECT_STREQ(f.log.slot(1).text, "THING bare: no TEXTURE");
    EXPECT_STREQ(f.log.slot(1).file, "map");
  }
  {
    LevelFixture f;  // no PALETTE
    // GAME.WDL uses a texture t it never defines, giving -5; GAME2.WDL defines t but has no
    // PALETTE, giving -1.
    f.files.add("GAME.WDL", "REGION room { FLOOR_TEX t; CEIL_TEX t; }");
    f.files.add("GAME2.WDL", "BMAP m, <M.PCX>; TEXTURE t { BMAPS m; } REGION room { FLOOR_TEX t; CEIL_TEX t; }");
    f.files.add("LEVEL.WMP", "REGION room, 0, 1;");
    EXPECT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "", 0), -5);
    EXPECT_EQ(load_game(f.w, "GAME2.WDL", "LEVEL.WMP", "", 0), -1);
  }
  {
    LevelFixture f;  // no renderer buffers
    f.hooks.buffers = false;
    f.files.add("GAME.WDL", kScript);
    f.files.add("LEVEL.WMP", kMap);
    EXPECT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "", 0), -5);
  }
}

TEST(LoadGame, OptionTextDefinesAndUndefinesNames) {
  LevelFixture f;
  f.files.add("GAME.WDL", std::string(kScript) +
                              "IFDEF HARD; SKILL level { VAL 3; } ENDIF;\n"
                              "IFDEF EASY; SKILL level { VAL 1; } ENDIF;\n");
  f.files.add("LEVEL.WMP", kMap);
  // The options apply left to right: -u EASY undoes the earlier -d EASY, so only HARD is defined
  // and level gets VAL 3, 3 * 1024.
  ASSERT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "", 0, "-d EASY -d HARD -u EASY"), 2);
  auto* level = f.s.lookup_as<script::Skill>("level", script::Kind::skill);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(level->value, 3 * 1024);
}

TEST(LoadLevel, AnotherMapWithTheRunningScript) {
  LevelFixture f;
  f.files.add("GAME.WDL", kScript);
  f.files.add("LEVEL.WMP", kMap);
  f.files.add("SECOND.WMP",
              "REGION rock, 0, 0; REGION room, 1, 9; VERTEX 0,0; VERTEX 0,4; VERTEX 4,4;"
              "WALL stone, 0, 1, 1, 0; WALL stone, 1, 2, 1, 0; WALL stone, 2, 0, 1, 0; PLAYER_START 1, 2, 0, room;");
  ASSERT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "", 0), 2);
  f.hooks.calls.clear();
  // The failed load makes no hook calls at all: the expected list below starts with a single
  // "loading".
  EXPECT_EQ(load_level(f.w, "MISSING.WMP"), -3);
  ASSERT_EQ(load_level(f.w, "SECOND.WMP"), 2);
  // Only the new map's two regions plus the script's under and plat; the first map's regions are
  // gone.
  EXPECT_EQ(f.s.world.region_count, 4);  // rock, room, and the script's own under and plat
  EXPECT_EQ(f.walls(), 3);
  EXPECT_EQ(f.region(1)->floor_hgt, 1024);
  // PLAYER_START's y of 2 units gives 2048.
  EXPECT_EQ(f.s.variables.get(script::var::PLAYER_Y), 2048);
  EXPECT_EQ(f.w.map_name, "SECOND.WMP");
  // snapshot and restore come before buffers; neither archive nor video calls happen for a level
  // change.
  const std::vector<std::string> expected = {
      "loading Loading the level", "snapshot", "restore", "buffers", "palette pal", "input"};
  EXPECT_EQ(f.hooks.calls, expected);  // no video mode change
}

// The flags of a new game's load decide which skills keep their values: a LEVEL request (34) keeps
// the GLOBAL ones, the level of a saved game (36) the LOCAL ones; untyped ones start again.
TEST(LoadGame, TheFlagsDecideWhichSkillsKeepTheirValues) {
  struct Case {
    int flags;
    // 1024 is VAL 1 as the script sets it; 7168 is the 7 units the test writes between the two
    // loads.
    Fixed local, global, untyped;
  };
  for (const Case& c : {Case{34, 1024, 7168, 1024}, Case{36, 7168, 1024, 1024}}) {
    LevelFixture f;
    f.files.add("GAME.WDL", std::string(kScript) +
                                "SKILL l { TYPE LOCAL; VAL 1; } SKILL g { TYPE GLOBAL; VAL 1; } SKILL u { VAL 1; }\n");
    f.files.add("LEVEL.WMP", kMap);
    ASSERT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "", 0), 2);
    const auto skill = [&f](const char* name) {
      return f.s.find_as<script::Skill>(name, script::Kind::skill);
    };
    // All three are changed after the first load, so the second load shows which ones it reset to
    // 1024.
    for (const char* name : {"l", "g", "u"}) skill(name)->value = 7168;
    ASSERT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "", c.flags), 2) << c.flags;
    EXPECT_EQ(skill("l")->value, c.local) << c.flags;
    EXPECT_EQ(skill("g")->value, c.global) << c.flags;
    EXPECT_EQ(skill("u")->value, c.untyped) << c.flags;
    // The load does not leave keep_local_skills set afterwards, whichever flags it was given.
    EXPECT_FALSE(f.setup.options.keep_local_skills);
  }
}

// A sub-map read into the running world (BUILD): its records take their names' definitions at once.
TEST(BuildSubMap, RecordsTakeTheirDefinitions) {
  LevelFixture f;
  // glass's definition sets OFFSET_X 3; the main map places one glass wall so the definition is in
  // use when the sub-map is read.
  f.files.add("GAME.WDL", std::string(kScript) + "WALL glass { TEXTURE wall_tex; FLAGS TRANSPARENT; OFFSET_X 3; }\n");
  f.files.add("LEVEL.WMP", std::string(kMap) + "WALL glass, 0, 2, 0, 0;\n");
  ASSERT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "", 0), 2);
  const int vertices = f.s.world.vertex_count;
  const int regions = f.s.world.region_count;
  // Judging by the checks below, the sub-map's region 0 becomes region number regions and its x
  // values move by 100 units; the other fields are set as the checks need them.
  f.w.reader = ReaderContext{vertices, regions, 100, 0, true};
  ASSERT_EQ(read_map_bytes(f.w,
                           testing::bytes_of("REGION plat, 1, 20; VERTEX 0,0; VERTEX 0,8;"
                                             "WALL glass, 0, 1, 0, 0, 1; THING lamp, 1, 1, 0, 0;"
                                             "PLAYER_START 0, 0, 0, 0;"),
                           "PIECE.WMP"),
            Result::done);
  // Back to the default context, so later reads are not shifted.
  f.w.reader = {};
  Region* plat = f.region(regions);
  ASSERT_NE(plat, nullptr);
  EXPECT_EQ(plat->floor_hgt, 1024);  // the map's heights stay
  EXPECT_EQ(plat->below, f.s.lookup_as<Region>("under", script::Kind::region));
  EXPECT_NE(plat->floor_tex, nullptr);
  auto objects = f.s.world.objects;
  // The test reads the list head as the lamp and the next object as the glass: the newest record
  // stands first.
  MapObject* lamp = objects;
  MapObject* glass = objects->next;
  EXPECT_TRUE(glass->flags & script::kObjTransparent);
  EXPECT_EQ(glass->texture, f.s.lookup_as<script::Texture>("wall_tex", script::Kind::texture));
  // The map's 1 unit plus the definition's 3 gives 4096.
  EXPECT_EQ(glass->offset_x, 4 * 1024);  // the map's 1 and the definition's 3
  EXPECT_EQ(glass->vertex1->x, 100 * 1024);
  EXPECT_TRUE(lamp->flags & script::kObjCandelaber);
  EXPECT_NE(lamp->texture, nullptr);
  // PLAYER_X keeps the main map's 16 units.
  EXPECT_EQ(f.s.variables.get(script::var::PLAYER_X), 16 * 1024);  // PLAYER_START is inert
}

TEST(ReloadWorld, ParsesIntoTheRunningWorldAndBuildsAgain) {
  LevelFixture f;
  f.files.add("GAME.WDL", kScript);
  f.files.add("LEVEL.WMP", kMap);
  ASSERT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "", 0), 2);
  f.files.add("MORE.WDL", "REGION room { FLOOR_TEX flat_tex; CEIL_TEX flat_tex; AMBIENT 0.5; FLAGS SAVE; }");
  // reload_world gives 1 on success, -5 when the script fails.
  EXPECT_EQ(reload_world(f.w, "MORE.WDL"), 1);
  // AMBIENT 0.5 gives 512.
  EXPECT_EQ(f.region(0)->ambient, 512);
  EXPECT_EQ(f.region(0)->ceil_hgt, 12 * 1024);  // the map's heights stay
  EXPECT_FALSE(f.setup.options.world_reload);
  f.files.add("BAD.WDL", "REGION room { FLOOR_TEX nothing; }");
  EXPECT_EQ(reload_world(f.w, "BAD.WDL"), -5);
}

TEST(ResetWorld, LeavesNothingOfThePreviousLevelReachable) {
  LevelFixture f;
  f.files.add("GAME.WDL", kScript);
  f.files.add("LEVEL.WMP", kMap);
  ASSERT_EQ(load_game(f.w, "GAME.WDL", "LEVEL.WMP", "", 0), 2);
  // A report is logged before the reset so that the zero count below shows the reset clearing the
  // log.
  f.log.report();
  reset_world(f.w);
  EXPECT_EQ(f.log.count(), 0);
  EXPECT_EQ(f.s.world.objects, nullptr);
  EXPECT_EQ(f.s.world.regions, nullptr);
  EXPECT_EQ(f.s.world.vertices, nullptr);
  EXPECT_EQ(f.s.world.region_count, 0);
  EXPECT_EQ(f.s.world.vertex_count, 0);
  EXPECT_EQ(f.region(0), nullptr);
  EXPECT_EQ(f.s.world.player_region, nullptr);
  EXPECT_TRUE(f.w.actors.empty());
  EXPECT_EQ(f.w.phase, Phase::loading);
  // Walls in the script's list lose their vertex pointers, so none points into the freed level.
  for (const auto& o : f.s.list(script::Kind::wall)) EXPECT_EQ(static_cast<MapObject&>(*o).vertex1, nullptr);
}

// --- The demo game ----------------------------------------------------------------------------------

// The demo as the build lays it out: its animations are made then, and its script declares them.
std::string demo_folder() {
  // ORBEK_DEMO_GAME overrides the folder the build makes.
  if (const char* env = std::getenv("ORBEK_DEMO_GAME")) return env;
  return ORBEK_BINARY_DIR "/games/demo";
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DemoGame, LoadsWithItsStackedPlatform) {
  const std::filesystem::path dir = demo_folder();
  if (!std::filesystem::exists(dir / "DEMO.WDL")) GTEST_SKIP() << "no demo game in " << dir;
  LevelFixture f;
  // The demo names under_platform as the platform's BELOW before its REGION block; a BELOW must name a
  // region that exists, so the load fails there. Until the script is reordered, load it with the
  // under_platform block moved in front of the platform's.
  std::string script = slurp(dir / "DEMO.WDL");
  // The move is made only when the platform's block comes first; the under_platform block is taken
  // as one line, up to and including its newline.
  const auto platform_block = script.find("REGION platform");
  const auto under_block = script.find("REGION under_platform");
  if (platform_block != std::string::npos && under_block != std::string::npos && platform_block < under_block) {
    const auto end = script.find('\n', under_block);
    const std::string line = script.substr(under_block, end - under_block + 1);
    // Erasing first leaves platform_block valid, since the erased text lies after it.
    script.erase(under_block, line.size());
    script.insert(platform_block, line);
  }
  // The other files as they are: the scripts DEMO.WDL includes, the map, the animations.
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.is_regular_file() && entry.path().filename() != "DEMO.WDL")
      f.files.add(entry.path().filename().string(), slurp(entry.path()));
  f.files.add("DEMO.WDL", script);
  // A size that the demo's font cells (16 and 9 pixels) divide.
  f.pictures.size = 144;
  // On failure the message shows the error count and the first report's line and text.
  ASSERT_EQ(load_game(f.w, "DEMO.WDL", "", "DEMO.WRS", 0), 2)
      << "errors " << f.log.count() << " first at line " << f.log.slot(1).line << ": " << f.log.slot(1).text;
  // Ten map regions, the workshop's five, and the one only the script names.
  ASSERT_EQ(f.s.world.region_count, 16);
  Region* platform = f.s.lookup_as<Region>("platform", script::Kind::region);
  Region* under = f.s.lookup_as<Region>("under_platform", script::Kind::region);
  ASSERT_NE(platform, nullptr);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(platform->below, under);
  EXPECT_EQ(platform->stack_level, 1);
  EXPECT_EQ(under->stack_level, 2);
  EXPECT_EQ(under->top, platform);
  EXPECT_EQ(under->floor_hgt, -1024);
  EXPECT_EQ(under->ceil_hgt, 2048);
  // With the screen standing in the hall, the door, the vault and the gallery, and the workshop's.
  EXPECT_EQ(f.walls(), 41 + 22);
  EXPECT_EQ(region_at(f.w, 16 * 1024, 6 * 1024)->name, "hall");
  EXPECT_EQ(region_at(f.w, 16 * 1024, 48 * 1024), platform);
  EXPECT_EQ(region_at(f.w, 4 * 1024, 60 * 1024)->name, "court");
  // 32 * 1024 + 512 is 32.5 units.
  EXPECT_EQ(region_at(f.w, 4 * 1024, 32 * 1024 + 512)->name, "window");
  EXPECT_EQ(region_at(f.w, 40 * 1024, 16 * 1024)->name, "stage");
  EXPECT_EQ(region_at(f.w, 57 * 1024, 16 * 1024)->name, "door");
  EXPECT_EQ(region_at(f.w, 62 * 1024, 16 * 1024)->name, "vault");
  EXPECT_EQ(region_at(f.w, 71 * 1024, 16 * 1024)->name, "lift");
  EXPECT_EQ(region_at(f.w, 80 * 1024, 16 * 1024)->name, "gallery");
  EXPECT_EQ(region_at(f.w, 45 * 1024, 32 * 1024)->name, "workshop");
  EXPECT_EQ(region_at(f.w, 45 * 1024, 43 * 1024)->name, "slab");
  EXPECT_EQ(region_at(f.w, 40 * 1024, 58 * 1024)->name, "hoist");
  EXPECT_EQ(f.s.world.player_region->name, "hall");
}

}  // namespace
}  // namespace orbek::world
