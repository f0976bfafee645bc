#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "actions/actions.h"
#include "actions/world_builtins.h"
#include "actions_fixture.h"
#include "script/defs_fixture.h"
#include "world/region_moves.h"
#include "world/world.h"

namespace orbek::actions {
namespace {

using testing::FakeInput;
using testing::U;

// A room 20 x 20 with an open box 4 x 4 in its middle; a crate and an actor in the box, a bomb in the
// room, the player west of the box.
constexpr const char* kMap =
    "REGION room, 0, 10; REGION box, 0, 10; REGION rock, 0, 0;\n"
    "VERTEX 0,0; VERTEX 0,20; VERTEX 20,20; VERTEX 20,0;\n"
    "VERTEX 8,8; VERTEX 8,12; VERTEX 12,12; VERTEX 12,8;\n"
    "WALL w, 0, 1, 0, 2; WALL w, 1, 2, 0, 2; WALL w, 2, 3, 0, 2; WALL w, 3, 0, 0, 2;\n"
    "WALL b, 4, 5, 1, 0; WALL b, 5, 6, 1, 0; WALL b, 6, 7, 1, 0; WALL b, 7, 4, 1, 0;\n"
    "THING crate, 10, 10, 0, box;\n"
    "THING bomb, 4, 10, 0, room;\n"
    "ACTOR bot, 11, 9, 0, box;\n"
    "PLAYER_START 2, 10, 0, room;\n";

constexpr const char* kScript =
    "BMAP pic, <PIC.PCX>; TEXTURE tex { BMAPS pic; }"
    "SKILL hits { } SKILL last { }"
    "ACTION hit_me { ADD hits, 1; SET MY.SKILL1, RESULT; SET last, MY.SKILL2; }"
    "THING crate { TEXTURE tex; IF_HIT hit_me; FLAGS FRAGILE; SKILL2 1; }"
    "THING bomb { TEXTURE tex; FLAGS FRAGILE; }"
    "ACTOR bot { TEXTURE tex; IF_HIT hit_me; SKILL2 2; }"
    "WALL b { TEXTURE tex; IF_HIT hit_me; FLAGS FRAGILE; SKILL2 3; }";

// What the program's host does with a world, and a view whose hit test answers what the test says.
class WorldHost : public ActionHost {
 public:
  world::WorldState* world_state() override { return world; }
  bool view_hit(int x, int y, Fixed range, script::MapObject*& object, Fixed& distance) override {
    asked_x = x;
    asked_y = y;
    asked_range = range;
    if (!view_hits) return false;
    object = view_object;
    distance = view_distance;
    return true;
  }
  void shift_region(script::Region* r, Fixed dx, Fixed dy) override { actions::shift_region(world, r, dx, dy); }
  void target_behaviour(script::TargetWord word, script::MapObject& o) override {
    actions::target_behaviour(world, word, o);
  }
  world::WorldState* world = nullptr;
  bool view_hits = false;
  script::MapObject* view_object = nullptr;
  Fixed view_distance = 0;
  int asked_x = -1, asked_y = -1;
  Fixed asked_range = 0;
};

class WorldActions : public script::testing::DefsFixture {
 protected:
  // The map, then the script with the test's actions, the world built, the actions compiled.
  void load(const std::string& actions) {
    make();
    world = std::make_unique<world::WorldState>(*model, setup);
    const std::string map(kMap);
    ASSERT_EQ(world::read_map_bytes(*world, std::vector<std::uint8_t>(map.begin(), map.end()), "TEST.WMP"),
              Result::done);
    ASSERT_TRUE(parse(std::string(kScript) + actions)) << log.slot(0).text << " in " << log.slot(0).function;
    ASSERT_EQ(world::build_world(*world), Result::done);
    ASSERT_EQ(compile_actions(*model, programs, CompileOptions{"test.wdl", keys.data()}), Result::done);
    host.world = world.get();
    interpreter = std::make_unique<Interpreter>(action_world(*model), programs, log, math, host);
    scheduler = std::make_unique<Scheduler>(*interpreter, input);
    for (script::Region* r = model->world.regions; r; r = r->next) r->clip_dist = 1000 * U;
    set(var::PLAYER_X, 2 * U);
    set(var::PLAYER_Y, 10 * U);
    set(var::SHOOT_RANGE, 20 * U);
    set(var::SHOOT_FAC, U);
  }
  void run(const char* name = "T") { interpreter->run(get<script::Action>(name, script::Kind::action)); }
  void set(var::Id id, Fixed v) { model->variables.set(id, v); }
  Fixed var(var::Id id) { return model->variables.get(id, -12345); }
  Fixed skill(const char* name) { return get<script::Skill>(name, script::Kind::skill)->value; }
  script::MapObject* object(const char* name) {
    for (script::MapObject* o = model->world.objects; o; o = o->next)
      if (o->name == name && o->placed) return o;
    return nullptr;
  }
  std::vector<script::MapObject*> walls(const char* name) {
    std::vector<script::MapObject*> out;
    for (script::MapObject* o = model->world.objects; o; o = o->next)
      if (o->name == name && o->placed) out.push_back(o);
    return out;
  }
  script::Region* region(int n) { return model->world.region_table[static_cast<std::size_t>(n)]; }

  std::unique_ptr<world::WorldState> world;
  ActionPrograms programs;
  MathState math;
  WorldHost host;
  FakeInput input;
  std::array<Fixed, kKeyStateCount> keys{};
  std::unique_ptr<Interpreter> interpreter;
  std::unique_ptr<Scheduler> scheduler;
};

TEST_F(WorldActions, PushRunsTheNearestVisibleHitActionWithinReach) {
  struct Case {
    const char* name;
    Fixed crate_dist, bot_dist;
    bool crate_visible, bot_visible;
    Fixed result;  // 0: nothing pushed
    Fixed pushed;  // the pushed object's SKILL2
  };
  const Case cases[] = {
      {"nearest", 2 * U, 3 * U, true, true, 1024 - 2 * U * 1024 / (5 * U), 1},
      {"nearest visible", 2 * U, 3 * U, false, true, 1024 - 3 * U * 1024 / (5 * U), 2},
      {"beyond reach", 6 * U, 3 * U, true, true, 1024 - 3 * U * 1024 / (5 * U), 2},
      {"none visible", 2 * U, 3 * U, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    load("ACTION T { PUSH 5; }");
    script::MapObject* crate = object("crate");
    script::MapObject* bot = object("bot");
    crate->distance = c.crate_dist;
    bot->distance = c.bot_dist;
    if (c.crate_visible) crate->flags |= script::kObjVisible;
    if (c.bot_visible) bot->flags |= script::kObjVisible;
    set(var::RESULT, 77);
    run();
    EXPECT_EQ(var(var::RESULT), c.result) << c.name;
    EXPECT_EQ(skill("hits"), c.pushed ? U : 0) << c.name;
    EXPECT_EQ(skill("last"), c.pushed * U) << c.name;
    if (c.pushed) {
      EXPECT_EQ(var(var::HIT_DIST), c.pushed == 1 ? c.crate_dist : c.bot_dist) << c.name;
    }
  }
}

TEST_F(WorldActions, ExplodeHitsFragileObjectsByTheirDistanceFromTheBlast) {
  load("ACTION T { EXPLODE bomb; }");
  script::MapObject* bomb = object("bomb");
  script::MapObject* crate = object("crate");
  for (script::MapObject* o : {bomb, crate}) o->size_x = o->size_y = 2 * U;
  bomb->distance = 4 * U;
  run();
  // The crate's box is 5 units from the blast at (4, 10): 1 - 5/20.
  EXPECT_EQ(crate->skills[0], 768);
  EXPECT_EQ(crate->result, 768);
  // The box's walls by their nearer end: 6 units (three of them) and 10 (the far one).
  std::vector<Fixed> wall_scores;
  for (script::MapObject* w : walls("b")) wall_scores.push_back(w->skills[0]);
  std::sort(wall_scores.begin(), wall_scores.end());
  EXPECT_EQ(wall_scores, (std::vector<Fixed>{512, 717, 717, 717}));
  EXPECT_EQ(skill("hits"), 5 * U);
  EXPECT_EQ(object("bot")->skills[0], 0);  // not FRAGILE
  EXPECT_EQ(var(var::HIT_MINDIST), 5 * U);
  // The player's share, 4 units away.
  EXPECT_EQ(var(var::HIT_DIST), 4 * U);
  EXPECT_EQ(var(var::INV_DIST), 256);
  EXPECT_EQ(var(var::MINV_DIST), -256);
  EXPECT_EQ(var(var::RESULT), 1024 - 4 * U * 1024 / (20 * U));
  EXPECT_TRUE(bomb->flags & script::kObjFragile);  // its own mark comes back
}

TEST_F(WorldActions, ExplodeKeepsATinyRangeFromDividingByZero) {
  load("ACTION T { EXPLODE bomb; }");
  script::MapObject* bomb = object("bomb");
  script::MapObject* crate = object("crate");
  crate->vertex1->x = bomb->vertex1->x + 1;  // the blast inside the crate's box, one 1/1024 off
  bomb->distance = 1;
  set(var::SHOOT_RANGE, 3);  // protected: divides as 4
  run();
  EXPECT_EQ(crate->skills[0], 1024);
  EXPECT_EQ(var(var::RESULT), 1024 - 1 * 1024 / 4);
  EXPECT_EQ(var(var::INV_DIST), 0x100000 / 4);
  set(var::SHOOT_RANGE, 0);
  set(var::HIT_DIST, 9);
  run();
  EXPECT_EQ(var(var::RESULT), 0);
  EXPECT_EQ(var(var::HIT_DIST), 0);
}

TEST_F(WorldActions, ShootAimsThroughTheViewAndHitsWhatItMeets) {
  struct Case {
    const char* name;
    bool hits;
    bool object;
    Fixed dist;
    Fixed result;
    bool crate_hit;
  };
  const Case cases[] = {
      {"crate at 5", true, true, 5 * U, 768, true},
      {"crate beyond the range", true, true, 25 * U, 0, false},
      {"a floor", true, false, 5 * U, 0, false},
      {"nothing", false, false, 0, 0, false},
  };
  for (const Case& c : cases) {
    load("ACTION T { SHOOT; }");
    set(var::SCREEN_WIDTH, 320 * U);
    set(var::SCREEN_HGT, 200 * U);
    set(var::SHOOT_X, U / 2);   // three quarters across
    set(var::SHOOT_Y, -U / 2);  // three quarters down
    host.view_hits = c.hits;
    host.view_object = c.object ? object("crate") : nullptr;
    host.view_distance = c.dist;
    set(var::INV_DIST, 0);
    run();
    EXPECT_EQ(host.asked_x, 240) << c.name;
    EXPECT_EQ(host.asked_y, 150) << c.name;
    EXPECT_EQ(host.asked_range, 20 * U) << c.name;
    EXPECT_EQ(var(var::RESULT), c.result) << c.name;
    EXPECT_EQ(var(var::HIT_DIST), c.dist) << c.name;
    EXPECT_EQ(var(var::INV_DIST), c.dist ? 0x100000 / c.dist : 0) << c.name;
    EXPECT_EQ(skill("hits"), c.crate_hit ? U : 0) << c.name;
    if (c.crate_hit) {
      EXPECT_EQ(object("crate")->skills[0], c.result) << c.name;
    }
  }
}

TEST_F(WorldActions, AnActorShootsThePlayerOnlyInRangeInSightAndWithNothingBetween) {
  struct Case {
    const char* name;
    bool crate_in_the_way;
    Fixed sector;
    Fixed facing;
    Fixed range;
    bool reaches;
  };
  const Case cases[] = {
      {"clear", false, 0, 0, 20 * U, true},
      {"a crate between", true, 0, 0, 20 * U, false},
      {"facing away", false, kHalfPi, 0, 20 * U, false},
      {"facing the player", false, kHalfPi, kPi, 20 * U, true},
      {"out of range", false, 0, 0, 5 * U, false},
  };
  for (const Case& c : cases) {
    load("ACTION T { SHOOT bot; }");
    script::MapObject* bot = object("bot");
    object("crate")->size_x = 2 * U;
    if (!c.crate_in_the_way) object("crate")->flags |= script::kObjPassable;
    object("bomb")->flags |= script::kObjPassable;
    bot->length_or_angle = c.facing;
    set(var::SHOOT_SECTOR, c.sector);
    set(var::SHOOT_RANGE, c.range);
    set(var::RESULT, 77);
    run();
    const Fixed dist = world::fixed_length(9 * U, U);  // from (11, 9) to (2, 10)
    EXPECT_EQ(var(var::RESULT), c.reaches ? 1024 - dist * 1024 / c.range : 0) << c.name;
    EXPECT_EQ(var(var::HIT_DIST), c.reaches ? dist : 0) << c.name;
    EXPECT_NEAR(var(var::SHOOT_ANGLE), 3103, 2) << c.name;  // pi - atan(1/9)
  }
}

TEST_F(WorldActions, ScriptsLiftShiftAndPlaceTheWorld) {
  load("ACTION T { LIFT box, 1; LIFT box, 1; SHIFT box, 2, 0; SET crate.TARGET, STICK; }"
       "ACTION T2 { SET PLAYER_X, 11; LOCATE; SET bomb.TARGET, DROP; }");
  script::MapObject* crate = object("crate");
  crate->flags |= script::kObjGround;
  run();
  for (script::MapObject* w : walls("b")) {
    EXPECT_EQ(w->vertex1->z, U);
    EXPECT_EQ(w->vertex2->z, U);
  }
  EXPECT_EQ(crate->height, 2 * U);
  EXPECT_EQ(crate->vertex1->x, 12 * U);
  EXPECT_EQ(static_cast<int>(crate->target_kind), 8);
  EXPECT_EQ(crate->offset_y, 10 * U);  // REL_DIST from (2, 10)
  // LOCATE: the player stepped into the moved box; DROP puts the bomb DIST ahead, in the box.
  set(var::PLAYER_COS, U);
  set(var::PLAYER_SIN, 0);
  object("bomb")->dist = U;
  run("T2");
  EXPECT_EQ(model->world.player_region, region(1));
  EXPECT_EQ(object("bomb")->vertex1->x, 12 * U);
  EXPECT_EQ(object("bomb")->region1, region(1));
}

}  // namespace
}  // namespace orbek::actions

namespace orbek::actions {
namespace {

// A DATABASE of two entries with map fragments: a pillar 1 x 1 with a region of its own, standing in
// the room, and a gem lying in the room. `dv` shows them where their rows say, `dvo` from the bomb.
constexpr const char* kPillar =
    "REGION pillar, 0, 5;\n"
    "VERTEX 0,0; VERTEX 0,1; VERTEX 1,1; VERTEX 1,0;\n"
    "WALL p, 0, 1, 0, room; WALL p, 1, 2, 0, room; WALL p, 2, 3, 0, room; WALL p, 3, 0, 0, room;\n"
    "PLAYER_START 9, 9, 0, 0;\n";
constexpr const char* kGem = "THING gem, 0, 0, 0, room;\n";
constexpr const char* kEntries =
    "WALL p { TEXTURE tex; } THING gem { TEXTURE tex; }"
    "DATABASE db { DATAFILE rows.txt; BUILDING; POS_X; POS_Y; STRING label; }"
    "DATAVIEW dv { DATABASE db; } DATAVIEW dvo { GENIUS bomb; DATABASE db; }"
    "STRING pillar_text, \"pillar\";";

class EntryActions : public WorldActions {
 protected:
  void load_entries(const std::string& actions) {
    files.add("pillar.wmp", kPillar);
    files.add("gem.wmp", kGem);
    files.add("rows.txt", "pillar.wmp,3,3,pillar\ngem.wmp,6,1,gem\n");
    load(std::string(kEntries) + actions);
  }
  script::Region* named_region(const char* name) { return model->lookup_as<script::Region>(name, script::Kind::region); }
  script::Region* at(double x, double y) {
    return world::region_at(*world, static_cast<Fixed>(x * U), static_cast<Fixed>(y * U));
  }
  // The pillar's lowest corner, and whether all four walls stand on the pillar's and the room's lists.
  std::pair<Fixed, Fixed> pillar_corner() {
    Fixed x = INT32_MAX, y = INT32_MAX;
    for (script::MapObject* p : walls("p")) {
      x = std::min({x, p->vertex1->x, p->vertex2->x});
      y = std::min({y, p->vertex1->y, p->vertex2->y});
    }
    return {x, y};
  }
  // The entries' pieces on a region's list (a definition the map did not place has the name too).
  static int on_list(script::MapObject* head, bool left, const char* name) {
    int n = 0;
    for (script::MapObject* o = head; o; o = left ? o->next_left : o->next_right)
      n += o->name == name && o->from_database;
    return n;
  }
};

TEST_F(EntryActions, EntriesStandInTheWorldFromTheStartWhereTheirRowsSay) {
  load_entries("");
  script::Region* pillar = named_region("pillar");
  script::Region* room = named_region("room");
  ASSERT_NE(pillar, nullptr);
  EXPECT_EQ(walls("p").size(), 4u);
  EXPECT_EQ(pillar_corner(), std::make_pair(3 * U, 3 * U));
  EXPECT_EQ(at(3.5, 3.5), pillar);
  EXPECT_EQ(at(2.5, 3.5), room);
  EXPECT_EQ(on_list(room->walls_left, true, "p"), 4);
  EXPECT_EQ(on_list(pillar->walls_right, false, "p"), 4);
  script::MapObject* gem = object("gem");
  ASSERT_NE(gem, nullptr);
  EXPECT_EQ(gem->vertex1->x, 6 * U);
  EXPECT_EQ(gem->vertex1->y, 1 * U);
  EXPECT_TRUE(gem->from_database);
  EXPECT_FALSE(object("bomb")->from_database);
  // A fragment's PLAYER_START does not move the player.
  EXPECT_EQ(var(var::PLAYER_X), 2 * U);
}

// A script fragment is read as script when its row is read; it places nothing, so BUILD has nothing of
// it to move.
TEST_F(EntryActions, AScriptFragmentIsReadWithItsRow) {
  files.add("piece.wdl", "SKILL from_piece { VAL 3; }");
  files.add("rows.txt", "piece.wdl,1,1,piece\n");
  load("DATABASE db { DATAFILE rows.txt; BUILDING; POS_X; POS_Y; STRING label; } DATAVIEW dv { DATABASE db; }"
       "ACTION T { BUILD dv; }");
  EXPECT_EQ(skill("from_piece"), 3 * U);
  const int objects = model->world.object_count;
  set(var::RESULT, 0);
  run();
  EXPECT_EQ(var(var::RESULT), U);
  EXPECT_EQ(model->world.object_count, objects);
  EXPECT_EQ(log.count(), 0);
}

// BUILD puts the selected entries at their place from the view's origin object; an object in the
// region the entry stood in goes into the region at its new place. The player's region is found again.
TEST_F(EntryActions, BuildMovesTheSelectedEntriesToTheirPlaceFromTheOrigin) {
  struct Case {
    const char* name;
    const char* action;
    std::pair<Fixed, Fixed> pillar;  // its lowest corner
    Fixed gem_x, gem_y;
    const char* gem_region;
    const char* player_region;  // the player stands at (7.5, 13.5)
  };
  const Case cases[] = {
      {"rows' places", "BUILD dv;", {3 * U, 3 * U}, 6 * U, 1 * U, "room", "room"},
      {"from the origin", "BUILD dvo;", {7 * U, 13 * U}, 10 * U, 11 * U, "box", "pillar"},
      {"selected only", "SELECT dvo, label, pillar_text; BUILD dvo;", {7 * U, 13 * U}, 6 * U, 1 * U, "room", "pillar"},
      // The origin moved to the first entry's place (3, 3) and the entries built again: the gem
      // leaves the box it was built into.
      {"after the origin moved", "BUILD dvo; PLACE_SEL dv, bomb, 1; BUILD dvo;", {6 * U, 6 * U}, 9 * U, 4 * U,
       "room", "room"},
  };
  for (const Case& c : cases) {
    load_entries(std::string("ACTION T { ") + c.action + " }");
    set(var::PLAYER_X, 7 * U + U / 2);
    set(var::PLAYER_Y, 13 * U + U / 2);
    set(var::RESULT, 0);
    run();
    EXPECT_EQ(var(var::RESULT), U) << c.name;
    EXPECT_EQ(pillar_corner(), c.pillar) << c.name;
    script::Region* pillar = named_region("pillar");
    EXPECT_EQ(at((c.pillar.first + U / 2) / 1024.0, (c.pillar.second + U / 2) / 1024.0), pillar) << c.name;
    EXPECT_EQ(on_list(named_region("room")->walls_left, true, "p"), 4) << c.name;
    script::MapObject* gem = object("gem");
    EXPECT_EQ(gem->vertex1->x, c.gem_x) << c.name;
    EXPECT_EQ(gem->vertex1->y, c.gem_y) << c.name;
    script::Region* gem_region = named_region(c.gem_region);
    EXPECT_EQ(gem->region1, gem_region) << c.name;
    EXPECT_EQ(on_list(gem_region->walls_right, false, "gem"), 1) << c.name;
    EXPECT_EQ(model->world.player_region, named_region(c.player_region)) << c.name;
    EXPECT_EQ(log.count(), 0) << c.name;
  }
}

// An entry read outside every region stood in the region its pieces name: built into the box, the gem
// leaves the room it names for the box.
TEST_F(EntryActions, AnEntryReadOutsideTheMapLeavesTheRegionItsPiecesName) {
  files.add("gem.wmp", kGem);
  files.add("rows.txt", "gem.wmp,6,-1,gem\n");
  load(std::string(kEntries) + "ACTION T { BUILD dvo; }");
  script::MapObject* gem = object("gem");
  ASSERT_NE(gem, nullptr);
  EXPECT_EQ(gem->region1, named_region("room"));
  run();
  EXPECT_EQ(gem->vertex1->x, 10 * U);
  EXPECT_EQ(gem->vertex1->y, 9 * U);
  EXPECT_EQ(gem->region1, named_region("box"));
  EXPECT_EQ(on_list(named_region("box")->walls_right, false, "gem"), 1);
  EXPECT_EQ(on_list(named_region("room")->walls_right, false, "gem"), 0);
}

// UNBUILD takes the selected entries out of the world lists; BUILD puts them back. Their records stay:
// what still points at them points at a live object.
TEST_F(EntryActions, UnbuildTakesTheEntriesOutAndBuildPutsThemBack) {
  load_entries("ACTION T { SELECT dv, label, pillar_text; UNBUILD dv; } ACTION T2 { BUILD dvo; }");
  script::Region* pillar = named_region("pillar");
  script::Region* room = named_region("room");
  set(var::PLAYER_X, 3 * U + U / 2);
  set(var::PLAYER_Y, 3 * U + U / 2);
  world::locate_player(*world);
  ASSERT_EQ(model->world.player_region, pillar);
  const auto listed = [&](const char* name) {
    int n = 0;
    for (script::MapObject* o = model->world.objects; o; o = o->next) n += o->name == name && o->from_database;
    return n;
  };
  const auto region_listed = [&] {
    for (script::Region* r = model->world.regions; r; r = r->next)
      if (r == pillar) return true;
    return false;
  };
  set(var::RESULT, 0);
  run();
  EXPECT_EQ(var(var::RESULT), U);
  EXPECT_EQ(listed("p"), 0);
  EXPECT_EQ(listed("gem"), 1);  // not selected
  EXPECT_FALSE(region_listed());
  EXPECT_EQ(on_list(room->walls_left, true, "p"), 0);
  EXPECT_EQ(at(3.5, 3.5), room);
  EXPECT_EQ(model->world.player_region, room);
  run("T2");
  EXPECT_EQ(var(var::RESULT), U);
  EXPECT_EQ(listed("p"), 4);
  EXPECT_TRUE(region_listed());
  EXPECT_EQ(pillar_corner(), std::make_pair(7 * U, 13 * U));
  EXPECT_EQ(at(7.5, 13.5), pillar);
  EXPECT_EQ(at(3.5, 3.5), room);
  EXPECT_EQ(on_list(room->walls_left, true, "p"), 4);
}

// A view whose DATABASE has no entries: -1 for both, and no error.
TEST_F(EntryActions, BuildAndUnbuildOfAViewWithoutEntriesGiveMinusOne) {
  for (const char* action : {"BUILD dv;", "UNBUILD dv;"}) {
    files.add("none.txt", "\n");
    files.add("pillar.wmp", kPillar);
    load(std::string("WALL p { TEXTURE tex; } DATABASE db { DATAFILE none.txt; BUILDING; POS_X; POS_Y; }"
                     "DATAVIEW dv { DATABASE db; } ACTION T { ") +
         action + " }");
    set(var::RESULT, 0);
    run();
    EXPECT_EQ(var(var::RESULT), -U) << action;
    EXPECT_EQ(log.count(), 0) << action;
  }
}

}  // namespace
}  // namespace orbek::actions
