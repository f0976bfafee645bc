/*
 * Tests the map reader on both of its input forms: the text form, fed through
 * WorldFixture::read_text, and the compact binary form, built with CompactMap and fed through
 * read_compact. They check how records are numbered, how region names resolve, and how
 * coordinates, angles and offsets turn into Fixed values at 1024 per unit. They also check
 * PLAYER_START and WAY handling, ReaderContext rebasing, and error reporting by file and line. The
 * error tests also confirm that a failed read sets map_failed so build_world refuses to run. Each
 * case builds a fresh WorldFixture, so no state carries over between reads unless a test reuses
 * one fixture on purpose.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "world_fixture.h"

namespace orbek::world {
namespace {

using testing::CompactMap;
using testing::WorldFixture;

// A THING or ACTOR claims the next vertex number for its position, so any vertex read after it is
// numbered one higher than its place among the VERTEX records.
TEST(MapText, ThingsAndActorsTakeVertexNumbersThatLaterWallsCount) {
  WorldFixture f;
  // Vertices 0 and 1 come first, lamp takes 2 and guard takes 3, so VERTEX 10,10,2.5 becomes
  // vertex 4 and the wall joins (10,0) to (10,10).
  ASSERT_EQ(f.read_text("REGION room, 0, 10;\n"
                        "VERTEX 0, 0;\n"
                        "VERTEX 10, 0;\n"
                        "THING lamp, 5, 5, 90, 0;\n"
                        "ACTOR guard, 6, 6, 0, room;\n"
                        "VERTEX 10, 10, 2.5;\n"
                        "WALL brick, 1, 4, 0, 0;\n"),
            Result::done);
  auto objects = f.objects();
  ASSERT_EQ(objects.size(), 3u);
  const MapObject& lamp = *objects[0];
  EXPECT_EQ(lamp.number, 1);
  EXPECT_EQ(lamp.flags, script::kObjThing);
  EXPECT_EQ(lamp.vertex1->number, 2);
  // A thing stands on a single vertex, so both of its ends point to the same vertex.
  EXPECT_EQ(lamp.vertex1, lamp.vertex2);
  EXPECT_EQ(lamp.length_or_angle, 1608);  // 90 degrees
  const MapObject& guard = *objects[1];
  EXPECT_EQ(guard.flags, script::kObjThing | script::kObjActor);
  EXPECT_EQ(guard.vertex1->number, 3);
  // The guard's region field 0 fills region1 and leaves region2 null.
  EXPECT_EQ(guard.region1, f.region(0));
  EXPECT_EQ(guard.region2, nullptr);
  const MapObject& wall = *objects[2];
  // Objects are numbered from 1 in reading order, so the wall is the third object.
  EXPECT_EQ(wall.number, 3);
  EXPECT_EQ(wall.flags, 0u);
  EXPECT_EQ(wall.vertex1->x, 10 * 1024);
  EXPECT_EQ(wall.vertex1->y, 0);
  EXPECT_EQ(wall.vertex2->number, 4);
  EXPECT_EQ(wall.vertex2->y, 10 * 1024);
  // A height of 2.5 units is stored as 2560, and a vertex given no height gets 0.
  EXPECT_EQ(wall.vertex2->z, 2560);
  EXPECT_EQ(wall.vertex1->z, 0);
  // For a wall this field holds its length: 10 units from (10,0) to (10,10).
  EXPECT_EQ(wall.length_or_angle, 10 * 1024);
  // The world's list begins at the last object read, while objects() lists them from the first.
  EXPECT_EQ(f.s.world.first_object, objects.back());
}

TEST(MapText, RegionNamesForwardReferencesAndSameNameRings) {
  WorldFixture f;
  // The wall names court and Hall before either exists, so they become regions 0 and 1. REGION
  // hall matches Hall ignoring case and becomes region 2, and the two court records become regions
  // 3 and 4.
  ASSERT_EQ(f.read_text("VERTEX 0, 0; VERTEX 4, 0;\n"
                        "WALL brick, 0, 1, court, Hall;\n"  // both named before their REGION records
                        "REGION hall, 0, 12;\n"
                        "REGION court, -1, 40;\n"
                        "REGION court, -2, 30;\n"),
            Result::done);
  // Two instances from the forward names plus three REGION records make five regions.
  ASSERT_EQ(f.s.world.region_count, 5);
  const MapObject& wall = *f.objects()[0];
  Region* court = f.region(0);
  Region* hall = f.region(1);
  EXPECT_EQ(wall.region1, court);
  EXPECT_EQ(wall.region2, hall);
  EXPECT_EQ(court->name, "court");
  EXPECT_EQ(court->floor_hgt, 0);        // the fresh instance has no heights of its own
  EXPECT_EQ(f.region(2)->name, "Hall");  // ring members keep the first name's text
  EXPECT_EQ(f.region(2)->ceil_hgt, 12 * 1024);
  // The name stands for its first region; the three courts form one ring.
  EXPECT_EQ(f.s.lookup_as<Region>("COURT", script::Kind::region), court);
  // The walk is capped at ten steps, so a ring that never returns to court ends the loop instead
  // of hanging.
  std::vector<int> ring;
  const Region* r = court;
  do {
    ring.push_back(r->number);
    r = r->same_name_next;
  } while (r && r != court && ring.size() < 10);
  // The walk must come back to court, proving the ring is closed.
  EXPECT_EQ(r, court);
  std::sort(ring.begin(), ring.end());
  EXPECT_EQ(ring, (std::vector<int>{0, 3, 4}));
  EXPECT_EQ(f.region(4)->floor_hgt, -2 * 1024);
  // Regions created only by a forward name count as placed too.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(f.region(i)->placed);
}

// An x offset is floored to whole units; a y offset is floored and then gets one added, and a
// missing y still gives 1.
TEST(MapText, WallOffsetsKeepWholeUnitsAndMarkY) {
  struct Case {
    const char* offsets;
    Fixed x, y;
  };
  // Example: ", -1.5, -1.5" floors both to -2 units (-2048), and the one added to y gives -2047;
  // ", -0.25, 0.75" gives -1024 and 0 + 1.
  const Case cases[] = {
      {"", 0, 1}, {", -1.5, -1.5", -2048, -2047}, {", 2.7, 0", 2048, 1}, {", 3", 3072, 1}, {", -0.25, 0.75", -1024, 1},
  };
  for (const Case& c : cases) {
    WorldFixture f;
    const std::string map =
        std::string("REGION a, 0, 1; VERTEX 0, 0; VERTEX 2000, 0; WALL w, 0, 1, 0, 0") + c.offsets + ";";
    ASSERT_EQ(f.read_text(map), Result::done) << c.offsets;
    const MapObject& wall = *f.objects()[0];
    EXPECT_EQ(wall.offset_x, c.x) << c.offsets;
    EXPECT_EQ(wall.offset_y, c.y) << c.offsets;
    EXPECT_EQ(wall.map_offset_y, c.y);
    // The wall runs 2000 units, so its length is 2000 * 1024.
    EXPECT_EQ(wall.length_or_angle, 2048000);  // a wall 2000 units long
  }
}

TEST(MapText, AnglesAreDegreesFromZeroTo360) {
  struct Case {
    const char* angle;
    Result result;
    Fixed fixed;
  };
  // Degrees become radians times 1024, truncated: 45.5 gives 0.7941 * 1024 = 813.2, so 813, and
  // 360 gives 6433.98, so 6433. Values outside 0..360 and non-numbers are fatal.
  const Case cases[] = {{"360", Result::done, 6433},    {"0", Result::done, 0},
                        {"180", Result::done, 3216},    {"45.5", Result::done, 813},
                        {"360.5", Result::fatal, 0},    {"-1", Result::fatal, 0},
                        {"east", Result::fatal, 0}};
  for (const Case& c : cases) {
    WorldFixture f;
    const std::string map = std::string("REGION a, 0, 1; THING t, 1, 1, ") + c.angle + ", 0;";
    EXPECT_EQ(f.read_text(map), c.result) << c.angle;
    if (c.result == Result::done) {
      EXPECT_EQ(f.objects()[0]->length_or_angle, c.fixed) << c.angle;
    }
  }
}

TEST(MapText, PlayerStartSetsThePlayerUnlessThisNodesActorDoes) {
  WorldFixture f;
  // Creates the world variables that PLAYER_START writes and f.var reads.
  testing::create_world_variables(f.s);
  // 6.5 units is 6656, and the region field may be a name: b is region 1.
  ASSERT_EQ(f.read_text("REGION a, 0, 1; REGION b, 0, 1; PLAYER_START 16, 6.5, 90, b;"), Result::done);
  EXPECT_EQ(f.var("PLAYER_X"), 16 * 1024);
  EXPECT_EQ(f.var("PLAYER_Y"), 6656);
  EXPECT_EQ(f.var("PLAYER_ANGLE"), 1608);
  EXPECT_EQ(f.s.world.player_region, f.region(1));

  WorldFixture g;
  testing::create_world_variables(g.s);
  // With node 1 already holding an actor in player_actors, the PLAYER_START record changes neither
  // the variables nor player_region.
  g.setup.options.node = 1;
  script::MapObject body(script::Kind::thing);
  g.s.world.player_actors[1] = &body;
  ASSERT_EQ(g.read_text("REGION a, 0, 1; PLAYER_START 16, 6, 90, 0;"), Result::done);
  EXPECT_EQ(g.var("PLAYER_X"), 0);
  EXPECT_EQ(g.s.world.player_region, nullptr);
}

TEST(MapText, WaysKeepThousandthsAndNeedWholePairs) {
  WorldFixture f;
  // -4.25 converts exactly to -4352.
  ASSERT_EQ(f.read_text("WAY patrol, 1, 2, 3.0005, -4.25;"), Result::done);
  auto* way = f.s.lookup_as<script::Way>("patrol", script::Kind::way);
  ASSERT_NE(way, nullptr);
  ASSERT_EQ(way->points.size(), 2u);
  EXPECT_EQ(way->points[0][0], 1024);
  EXPECT_EQ(way->points[0][1], 2048);
  EXPECT_EQ(way->points[1][0], 3072);  // 3.0005 is kept as 3.000
  EXPECT_EQ(way->points[1][1], -4352);

  WorldFixture g;
  // Five numbers cannot form whole pairs, so the read fails, yet the name is already registered
  // with no points.
  EXPECT_EQ(g.read_text("WAY bad, 1, 2, 3, 4, 5;"), Result::fatal);
  auto* bad = g.s.lookup_as<script::Way>("bad", script::Kind::way);
  ASSERT_NE(bad, nullptr);
  EXPECT_TRUE(bad->points.empty());

  // A WAY whose name exists already is ignored.
  WorldFixture h;
  // Only the first WAY p is kept, with its single point (1,1).
  EXPECT_EQ(h.read_text("WAY p, 1, 1; WAY p, 5, 5, 6, 6;"), Result::done);
  EXPECT_EQ(h.s.lookup_as<script::Way>("p", script::Kind::way)->points.size(), 1u);
}

TEST(MapText, ErrorsNameTheMapLineAndEndTheRead) {
  struct Case {
    const char* map;
    int line;
  };
  const Case cases[] = {
      {"REGION a, 0, 1;\nVERTEX 0, 0;\nWALL w, 0, 7, 0, 0;\nVERTEX 1, 1;", 3},   // no vertex 7
      {"REGION a, 0, 1;\nVERTEX 0, 0; VERTEX 1, 1;\n\nWALL w, 0, 1, 0, 3;", 4},  // no region 3
      {"VERTEX 0, 0; VERTEX 1, 1;\nWALL w, 0.5, 1, a, a;", 2},                   // a fraction where an integer is due
      {"REGION a, 0;", 1},                                                       // a missing field
      {"VERTEX 0, x;", 1},                                                       // not a number
      {"\nCORNER 1, 2;", 2},                                                     // no such keyword
      {"REGION a, 0, 1; THING t, 1, 1, 0, 2;", 1},                               // a thing in no region
      {"REGION a, 0, 1; WALL a, 0, 0, a, a;", 1},                                // a REGION name as a WALL
  };
  for (const Case& c : cases) {
    WorldFixture f;
    // The file name passed here is the one the log entry must carry.
    EXPECT_EQ(f.read_text(c.map, "LEVEL1.WMP"), Result::fatal) << c.map;
    ASSERT_GE(f.log.count(), 1) << c.map;
    EXPECT_EQ(f.log.slot(1).line, c.line) << c.map;
    EXPECT_STREQ(f.log.slot(1).file, "LEVEL1.WMP") << c.map;
    // A failed read marks the world, and build_world then returns failed.
    EXPECT_TRUE(f.w.map_failed);
    EXPECT_EQ(build_world(f.w), Result::failed);  // the build refuses to start
  }
  // The read stops at the statement after the error.
  WorldFixture f;
  // The bad vertex 9 ends the read, so the two VERTEX records after it are never counted.
  EXPECT_EQ(f.read_text("VERTEX 0, 0; WALL w, 0, 9, a, a; VERTEX 1, 1; VERTEX 2, 2;"), Result::fatal);
  EXPECT_EQ(f.s.world.vertex_count, 1);
}

TEST(MapText, DebugLinesCommentsAndEmptyStatementsAreAccepted) {
  WorldFixture f;
  // Line, hash and block comments, DEBUG statements, empty statements and keywords in any letter
  // case are all accepted without a log entry.
  EXPECT_EQ(
      f.read_text("// editor output\nDEBUG anything at all 1 2 3;\n;;\n# a note\nvertex 1, 2; /* block */ Vertex 3,4;"),
      Result::done);
  EXPECT_EQ(f.s.world.vertex_count, 2);
  EXPECT_EQ(f.log.count(), 0);
}

TEST(MapText, ReaderContextShiftsAndRebasesASubMap) {
  WorldFixture f;
  testing::create_world_variables(f.s);
  ASSERT_EQ(f.read_text("REGION a, 0, 1; REGION b, 0, 1; VERTEX 0, 0; VERTEX 1, 0; PLAYER_START 1, 1, 0, 0;"), Result::done);
  // During this read the sub-map's vertex 0 is the world's vertex 2, its region 0 is region 2, and
  // coordinates shift by 100.5 in x and -3 in y.
  f.w.reader = ReaderContext{2, 2, 100.5, -3, true};
  ASSERT_EQ(f.read_text("REGION c, 0, 1; VERTEX 0, 0; VERTEX 0, 1; WALL w, 0, 1, 0, 0; THING t, 1, 1, 0, 0;"
                        "PLAYER_START 50, 50, 0, 0;"),
            Result::done);
  // Puts back the default context once the sub-map is read.
  f.w.reader = ReaderContext{};
  const MapObject& wall = *f.objects()[0];
  EXPECT_EQ(wall.vertex1->number, 2);
  // 0 + 100.5 units = 100 * 1024 + 512.
  EXPECT_EQ(wall.vertex1->x, 100 * 1024 + 512);
  // The second vertex's y of 1 plus the -3 shift is -2 units.
  EXPECT_EQ(wall.vertex2->y, -2 * 1024);
  EXPECT_EQ(wall.region1, f.region(2));
  EXPECT_EQ(f.objects()[1]->vertex1->x, 101 * 1024 + 512);
  EXPECT_EQ(f.var("PLAYER_X"), 1024);  // inert in build mode
}

TEST(MapText, TheScriptLexerIsRestoredAfterTheRead) {
  WorldFixture f;
  // Starts a script read in a separate lexer so the test can check that reading a map leaves its
  // position alone.
  script::ScriptReader reader(f.s, f.setup);
  char script[] = "SKILL a { VAL 1; }\nSKILL b { VAL 2; }";
  // The size excludes the array's terminating zero.
  reader.lexer.begin(script, sizeof script - 1, "GAME.WDL");
  ASSERT_TRUE(reader.lexer.next_statement(false));
  // The line reached after the first statement, which the map read must not change.
  const int line = reader.lexer.line();
  ASSERT_EQ(f.read_text("VERTEX 0, 0;\n\n\nVERTEX 1, 1;"), Result::done);
  EXPECT_EQ(reader.lexer.line(), line);
  EXPECT_STREQ(reader.lexer.file_name(), "GAME.WDL");
  ASSERT_TRUE(reader.lexer.next_statement(false));
  // The next statement is still inside skill a's block, so the lexer resumed where it stopped.
  EXPECT_EQ(reader.lexer.keyword()->text, "VAL");
}

TEST(MapText, TwentyThousandRegionsAtMost) {
  std::string map;
  // The 20001st REGION record passes the limit, and the error names its line.
  for (int i = 0; i < 20001; ++i) map += "REGION r, 0, 1;\n";
  WorldFixture f;
  EXPECT_EQ(f.read_text(map), Result::fatal);
  EXPECT_EQ(f.s.world.region_count, 20000);
  EXPECT_EQ(f.log.slot(1).line, 20001);
}

TEST(MapFile, EmptyNamesMissingAndEmptyFiles) {
  WorldFixture f;
  // An empty name or one with a leading space reads nothing, while a missing or empty file fails.
  EXPECT_EQ(read_map(f.w, ""), Result::nothing);
  EXPECT_EQ(read_map(f.w, " LEVEL.WMP"), Result::nothing);
  EXPECT_EQ(read_map(f.w, "NOPE.WMP"), Result::failed);
  f.files.add("EMPTY.WMP", std::string_view());
  // File lookup ignores letter case.
  EXPECT_EQ(read_map(f.w, "empty.wmp"), Result::failed);
  f.files.add("LEVEL.WMP", "REGION a, 0, 1;");
  EXPECT_EQ(read_map(f.w, "level.wmp"), Result::done);
  EXPECT_EQ(f.s.world.region_count, 1);
  EXPECT_TRUE(is_compact_map_name("maps/LEVEL.Bin"));
  // Only the extension of the file name counts, not a dot in a directory name.
  EXPECT_FALSE(is_compact_map_name("bin.dir/LEVEL"));
  EXPECT_FALSE(is_compact_map_name("LEVEL.WMP"));
}

// --- Compact form ---------------------------------------------------------------------------------

CompactMap small_compact() {
  // Regions hall (0) and court (1). Vertices (0,0) and (0,32,1.5) come first, then lamp takes
  // vertex 2 and (16,32) becomes vertex 3.
  CompactMap m;
  m.region("hall", 0, 12).region("court", -1, 40);
  m.vertex(0, 0).vertex(0, 32, 1.5f).thing("lamp", 5, 5, 90, 1).vertex(16, 32);
  // The wall joins vertices 1 and 3, 16 units apart, between regions 0 and 1.
  m.wall("grille", 1, 3, 0, 1, -1.5f, 2.25f);
  m.thing("guard", 4, 4, 360, 0, true);
  m.player_start(16, 6, 90, 0);
  // A record of type 7 written field by field: a name, a point count, then x,y floats that are
  // taken as Fixed values directly, so 4096.5 becomes 4096.
  m.u32(7).name("patrol").i32(2).f32(1024).f32(2048).f32(-512).f32(4096.5f);
  return m;
}

TEST(MapCompact, ReadsEveryRecord) {
  WorldFixture f;
  testing::create_world_variables(f.s);
  CompactMap m = small_compact();
  m.raw({1, 2, 3});  // up to four trailing bytes are ignored
  ASSERT_EQ(f.read_compact(m.bytes()), Result::done);
  auto objects = f.objects();
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]->vertex1->number, 2);
  const MapObject& wall = *objects[1];
  // The record stores the wall's second vertex first.
  EXPECT_EQ(wall.vertex1->number, 1);
  EXPECT_EQ(wall.vertex1->z, 1536);
  EXPECT_EQ(wall.vertex2->number, 3);
  EXPECT_EQ(wall.region1, f.region(0));
  EXPECT_EQ(wall.region2, f.region(1));
  // Unlike the text form, the compact form keeps fractions: -1.5 gives -1536, and 2.25 gives 2304
  // plus the one added to y.
  EXPECT_EQ(wall.offset_x, -1536);
  EXPECT_EQ(wall.offset_y, 2305);
  EXPECT_EQ(wall.length_or_angle, 16 * 1024);
  EXPECT_EQ(objects[2]->flags, script::kObjThing | script::kObjActor);
  EXPECT_EQ(objects[2]->length_or_angle, 6433);
  EXPECT_EQ(f.var("PLAYER_Y"), 6 * 1024);
  EXPECT_EQ(f.s.world.player_region, f.region(0));
  auto* way = f.s.lookup_as<script::Way>("patrol", script::Kind::way);
  ASSERT_NE(way, nullptr);
  ASSERT_EQ(way->points.size(), 2u);
  EXPECT_EQ(way->points[1][0], -512);
  EXPECT_EQ(way->points[1][1], 4096);
}

TEST(MapCompact, BadFilesFailCleanly) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Appends a valid PLAYER_START, so each case fails only for its own defect.
  auto with_start = [](CompactMap m) {
    m.player_start(0, 0, 0, 0);
    return m.bytes();
  };
  cases.push_back({"no PLAYER_START", CompactMap().region("a", 0, 1).bytes()});
  // 39 bytes are too few to hold the header.
  cases.push_back({"short header", std::vector<std::uint8_t>(39, 0)});
  {
    CompactMap m;
    m.region("a", 0, 1).player_start(0, 0, 0, 0);
    // The case expects a nonzero first header byte to be rejected.
    m.bytes()[0] = 1;
    cases.push_back({"header word not 0", m.bytes()});
  }
  cases.push_back({"unknown record type", with_start(CompactMap().region("a", 0, 1).u32(9).u32(0))});
  // A 30-byte name is too long for a region.
  cases.push_back({"name of 30 bytes", with_start(CompactMap().region("abcdefghijabcdefghijabcdefghij", 0, 1))});
  cases.push_back({"name past the end",
                   CompactMap().region("a", 0, 1).player_start(0, 0, 0, 0).u32(2).raw({20, 'a', 'b'}).bytes()});
  cases.push_back(
      {"record past the end", CompactMap().region("a", 0, 1).player_start(0, 0, 0, 0).u32(1).f32(1).f32(2).bytes()});
  // The count claims far more pairs than the one that follows.
  cases.push_back({"WAY count past the end", with_start(CompactMap().u32(7).name("w").i32(0x7fffffff).f32(1).f32(1))});
  cases.push_back({"WAY count 0", with_start(CompactMap().u32(7).name("w").i32(0))});
  cases.push_back({"WAY count negative", with_start(CompactMap().u32(7).name("w").i32(-1).f32(1).f32(1))});
  cases.push_back({"NaN vertex", with_start(CompactMap().region("a", 0, 1).vertex(nan, 0))});
  cases.push_back({"infinite height", with_start(CompactMap().region("a", 0, inf))});
  // 3e9 units is too large to convert to a Fixed coordinate.
  cases.push_back({"huge coordinate", with_start(CompactMap().region("a", 0, 1).vertex(3e9f, 0))});
  cases.push_back({"NaN angle", with_start(CompactMap().region("a", 0, 1).thing("t", 0, 0, nan, 0))});
  cases.push_back({"angle 360.5", with_start(CompactMap().region("a", 0, 1).thing("t", 0, 0, 360.5f, 0))});
  cases.push_back({"thing in no region", with_start(CompactMap().region("a", 0, 1).thing("t", 0, 0, 0, 1))});
  cases.push_back(
      {"wall vertex missing", with_start(CompactMap().region("a", 0, 1).vertex(0, 0).wall("w", 0, 1, 0, 0))});
  cases.push_back(
      {"wall vertex huge", with_start(CompactMap().region("a", 0, 1).vertex(0, 0).wall("w", 0, 0x7fffffff, 0, 0))});
  cases.push_back(
      {"wall region negative", with_start(CompactMap().region("a", 0, 1).vertex(0, 0).wall("w", 0, 0, -1, 0))});
  cases.push_back({"player start in no region", CompactMap().region("a", 0, 1).player_start(0, 0, 0, 5).bytes()});
  cases.push_back({"invalid name", with_start(CompactMap().region("a b", 0, 1))});
  for (const Case& c : cases) {
    WorldFixture f;
    // Every bad file must fail as fatal, log at least one entry and mark the world as failed.
    EXPECT_EQ(f.read_compact(c.bytes), Result::fatal) << c.what;
    EXPECT_GE(f.log.count(), 1) << c.what;
    EXPECT_TRUE(f.w.map_failed) << c.what;
  }
}

TEST(MapCompact, NamesEndAtAZeroByteAndRegionBaseAppliesExceptToPlayerStart) {
  WorldFixture f;
  CompactMap m;
  // A region record written by hand: a length byte of 6 covering "hall", a zero and "x", so the
  // name ends at the zero.
  m.u32(2).raw({6, 'h', 'a', 'l', 'l', 0, 'x'}).f32(0).f32(1);
  m.player_start(0, 0, 0, 0);
  ASSERT_EQ(f.read_compact(m.bytes()), Result::done);
  EXPECT_EQ(f.region(0)->name, "hall");

  // Region numbers in the next read are shifted by one, so its region 0 is the world's region 1.
  f.w.reader.region_base = 1;
  CompactMap sub;
  sub.region("b", 0, 1).vertex(0, 0).thing("t", 0, 0, 0, 0).player_start(0, 0, 0, 0);
  ASSERT_EQ(f.read_compact(sub.bytes()), Result::done);
  EXPECT_EQ(f.objects()[0]->region1, f.region(1));
  // The player start's region 0 is not rebased, so it stays hall.
  EXPECT_EQ(f.s.world.player_region, f.region(0));
}

}  // namespace
}  // namespace orbek::world
