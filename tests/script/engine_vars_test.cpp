// The engine variables (their table, SKILLs and value slots) and the resolution of names and
// name.member pairs that actions use.
#include "script/defs_fixture.h"

namespace orbek::script {
namespace {

using testing::DefsFixture;
using testing::kBasics;

constexpr Fixed U = kFixedOne;

class EngineVars : public DefsFixture {};

// Each table entry must exist as a SKILL marked referenced. The variables slot for its index must
// point at that SKILL's own value, so writes through either one are seen by both. Its default
// value and flags must match the table, and its name must give back its index.
TEST_F(EngineVars, EveryVariableIsASkillWithItsDefaultFlagsAndSlot) {
  int read_only = 0;
  for (int i = 0; i < kEngineVariableCount; ++i) {
    const EngineVariable& v = kEngineVariables[static_cast<std::size_t>(i)];
    SCOPED_TRACE(std::string(v.name));
    Symbol* sym = model->symbols.find(v.name, Kind::skill);
    ASSERT_NE(sym, nullptr);
    EXPECT_TRUE(sym->flags & kSymbolReferenced);
    auto* skill = static_cast<Skill*>(sym->object);
    EXPECT_EQ(model->variables.cell(static_cast<var::Id>(i)), &skill->value);
    EXPECT_EQ(skill->value, v.value);
    EXPECT_EQ(skill->flags, v.flags);
    EXPECT_EQ(engine_variable_index(v.name), i);
    read_only += (v.flags & kSkillReadOnly) != 0;
  }
  // This count is taken from the table. Changing any variable's read-only flag changes it.
  EXPECT_EQ(read_only, 89);
  // A lowercase name finds the variable, so the lookup ignores case. An unknown name gives -1.
  EXPECT_EQ(engine_variable_index("player_x"), var::PLAYER_X);
  EXPECT_EQ(engine_variable_index("NOT_A_VARIABLE"), -1);
}

// Defaults are fixed values with 1024 as one: PLAYER_SIZE 3584 is 3.5, RENDER_MODE 512 is 0.5. The
// pi values are truncated, not rounded: 3.14159 * 1024 = 3216.99 gives 3216, and pi/2 * 1024 =
// 1608.5 gives 1608.
TEST_F(EngineVars, TableOrderDefaultsAndFlags) {
  EXPECT_EQ(kEngineVariables[0].name, "STEPS");
  EXPECT_EQ(kEngineVariables[var::TIME_CORR].name, "TIME_CORR");
  EXPECT_EQ(kEngineVariables[236].name, "EYE_DIST");
  struct Expected {
    var::Id id;
    Fixed value;
    std::uint32_t flags;
  };
  const Expected cases[] = {
      {var::PLAYER_SIZE, 3584, 0},
      {var::PLAYER_WIDTH, 1228, 0},
      {var::MAP_SCALE, 921, 0},
      {var::CDAUDIO_VOL, 614, 0},
      {var::ACTOR_CLIMB, 1126, 0},
      {var::PI, 3216, kSkillReadOnly},
      {var::TWO_PI, 6433, kSkillReadOnly},
      {var::HALF_PI, 1608, kSkillReadOnly},
      {var::MAP_MINX, 10000 * U, kSkillReadOnly},
      {var::MAP_MAXY, -10000 * U, kSkillReadOnly},
      {var::NODE, -U, kSkillReadOnly},
      {var::TIME_CORR, U, kSkillReadOnly},
      {var::TICKS, 0, 0},
      {var::PLAYER_HGT, 0, kSkillReadOnly | kSkillPlayer},
      {var::COLOR_WALLS, 244 * U, 0},
      {var::GFX_DY, 1000 * U, 0},
      {var::RENDER_MODE, 512, 0},
      {var::STR_LEN, 0, kSkillReadOnly},
      {var::SCOPE_1, 0, 0},
      {var::EYE_DIST, 512, 0},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(std::string(kEngineVariables[e.id].name));
    EXPECT_EQ(kEngineVariables[e.id].value, e.value);
    EXPECT_EQ(kEngineVariables[e.id].flags, e.flags);
  }
}

// A SKILL block naming an engine variable edits the existing slot, and the pointer stays the same.
// The lowercase time_corr reaches TIME_CORR, and its read-only flag survives the block even though
// VAL changed the value.
TEST_F(EngineVars, SkillBlockEditsAVariableInPlace) {
  Fixed* slot = model->variables.cell(var::PLAYER_SIZE);
  ASSERT_TRUE(parse("SKILL PLAYER_SIZE { VAL 4; MIN 1; MAX 9; } SKILL time_corr { VAL 2; }"));
  EXPECT_EQ(model->variables.cell(var::PLAYER_SIZE), slot);
  EXPECT_EQ(*slot, 4 * U);
  auto* skill = get<Skill>("PLAYER_SIZE", Kind::skill);
  EXPECT_EQ(skill->min, U);
  EXPECT_EQ(skill->max, 9 * U);
  EXPECT_EQ(var(var::TIME_CORR), 2 * U);
  EXPECT_TRUE(get<Skill>("TIME_CORR", Kind::skill)->flags & kSkillReadOnly);
}

// make rebuilds the model. With node_given and node 1, NODE becomes 1 * U instead of the default
// -U.
TEST_F(EngineVars, NodeFollowsTheOption) {
  EXPECT_EQ(var(var::NODE), -U);
  ParseOptions o;
  o.node = 1;
  o.node_given = true;
  make(o);
  EXPECT_EQ(var(var::NODE), U);
}

// Slots that were never created give a null cell, the caller's fallback on get, and false on set.
// Releasing everything returns the model's slots to that state.
TEST_F(EngineVars, SlotsEmptyUntilCreatedAndAfterRelease) {
  VariableSlots empty;
  EXPECT_EQ(empty.cell(var::TIME_CORR), nullptr);
  EXPECT_EQ(empty.get(var::TIME_CORR, 77), 77);
  EXPECT_FALSE(empty.set(var::TIME_CORR, 5));
  model->release(kReleaseAll);
  EXPECT_EQ(model->variables.cell(var::TICKS), nullptr);
}

// When the variables are created again with keep_local_skills, a TYPE LOCAL redefinition keeps its
// value, 5, while the others go back to their defaults.
TEST_F(EngineVars, LevelChangeKeepsLocalSkills) {
  ASSERT_TRUE(parse("SKILL TICKS { TYPE LOCAL; VAL 5; }"));
  setup.options.keep_local_skills = true;
  ASSERT_EQ(create_engine_variables(*model, setup.options), Result::done);
  EXPECT_EQ(var(var::TICKS), 5 * U);
  EXPECT_EQ(var(var::PLAYER_SIZE), 3584);
}

// --- Resolution ------------------------------------------------------------------------------------------

class Resolve : public DefsFixture {
 protected:
  // The map records are placed before the script is read, as the map reader does. MY is one of the
  // predefined synonyms, and its target is set by hand so that MY.member resolves against the
  // lamp.
  void SetUp() override {
    DefsFixture::SetUp();
    hall = map_region("hall", 1, 11);
    wall = map_wall("door", 1 * U, 2 * U, 3 * U, 4 * U, hall, hall);
    thing = map_thing("lamp", true, 5 * U, 6 * U, 0, hall);
    ASSERT_TRUE(parse(std::string(kBasics) +
                      "WALL door { TEXTURE t2; FLAGS FENCE; } ACTOR lamp { TEXTURE t1; FEATURE1 PLAYER_Z; }"
                      "REGION hall { FLOOR_TEX t1; CEIL_TEX t1; } SKILL health { VAL 3; }"
                      "SYNONYM who { TYPE ACTOR; DEFAULT lamp; } DEFINE DOOR_NAME door; DEFINE WHICH Y1;"
                      "OVLY ovl, <B1.PCX>; OVERLAY ov { OVLYS ovl; } PANEL pan { }"));
    model->lookup_as<Synonym>("MY", Kind::synonym)->target = thing;
  }
  // log.count() is the total so far, so any error from an earlier call also fails here.
  Operand ok(std::string_view word, const Expectation& e = {}) {
    Operand op;
    EXPECT_EQ(resolve(*model, word, op, e), Result::done) << word;
    EXPECT_EQ(log.count(), 0) << word;
    return op;
  }
  Region* hall = nullptr;
  MapObject* wall = nullptr;
  MapObject* thing = nullptr;
};

// IF_F2 and KEY_F2 both use index 60, the PC scan code of F2. FLAG7 is bit 18 and FLAG8 (below) is
// bit 19, so FLAGn is bit n + 11. STRAIGHT resolves only when a target is expected. With an action
// expected, an unknown name becomes an action symbol ahead of its definition.
TEST_F(Resolve, PlainNames) {
  EXPECT_EQ(ok("NULL").type, OperandType::null);
  Operand health = ok("health");
  EXPECT_EQ(health.type, OperandType::value);
  EXPECT_EQ(*health.value, 3 * U);
  EXPECT_FALSE(health.read_only);
  Operand corr = ok("TIME_CORR");
  EXPECT_EQ(corr.value, model->variables.cell(var::TIME_CORR));
  EXPECT_TRUE(corr.read_only);  // an action may not assign it
  EXPECT_FALSE(ok("TICKS").read_only);
  Operand door = ok("door");
  EXPECT_EQ(door.type, OperandType::object);
  EXPECT_EQ(door.object, wall);
  Operand who = ok("who");
  EXPECT_EQ(who.type, OperandType::synonym);
  EXPECT_EQ(who.kind, Kind::thing);
  EXPECT_EQ(who.object, thing);
  Operand f2 = ok("IF_F2");
  EXPECT_EQ(f2.type, OperandType::trigger);
  EXPECT_EQ(f2.trigger, &model->triggers.keys[60]);
  EXPECT_EQ(ok("PLAYER_SOUND").type, OperandType::player_sound);
  Operand flag7 = ok("FLAG7");
  EXPECT_EQ(flag7.flags, &model->settings.global_flags);
  EXPECT_EQ(flag7.bit, 0x40000u);
  EXPECT_EQ(ok("CLIPPED").bit, 0x800000u);
  Operand key = ok("KEY_F2");
  EXPECT_EQ(key.type, OperandType::key);
  EXPECT_EQ(key.key, 60);
  EXPECT_TRUE(key.read_only);
  EXPECT_EQ(ok("MOUSE_LEFT").key, kKeyMouseLeft);
  EXPECT_EQ(ok("KEY_ANY").key, kKeyAny);
  Expectation target;
  target.target = true;
  EXPECT_EQ(ok("STRAIGHT", target).target_word, TargetWord::bullet);
  Expectation action;
  action.action = true;
  Operand later = ok("not_yet_written", action);
  EXPECT_EQ(later.kind, Kind::action);
  EXPECT_EQ(later.object, model->lookup("not_yet_written", Kind::action));
}

// Several members share storage: TARGET_X is offset_x, ANGLE is the wall's length field, and
// FOOT_HGT is floor_offs_x. FEATURE1 points at the variable the ACTOR block named. skill4 is
// skills[3], so skill numbers count from 1. PLAY sets two bits at once.
TEST_F(Resolve, Members) {
  Operand y1 = ok("door.Y1");
  EXPECT_EQ(y1.value, &wall->vertex1->y);
  EXPECT_EQ(*y1.value, 2 * U);
  EXPECT_EQ(ok("DOOR_NAME.WHICH").value, &wall->vertex1->y);  // defines apply to both halves
  EXPECT_EQ(ok("door.offset_x").value, &wall->offset_x);
  EXPECT_EQ(ok("door.TARGET_X").value, &wall->offset_x);  // the same field
  EXPECT_TRUE(ok("door.LENGTH").read_only);
  Operand fence = ok("door.FENCE");
  EXPECT_EQ(fence.type, OperandType::flag);
  EXPECT_EQ(fence.flags, &wall->flags);
  EXPECT_EQ(fence.bit, kObjFence);
  EXPECT_TRUE(fence.read_only);
  Operand right = ok("door.RIGHT");
  EXPECT_EQ(right.type, OperandType::link);
  EXPECT_EQ(right.member->get(*wall), hall);
  // AMBIENT of an object: its texture's AMBIENT now.
  EXPECT_EQ(ok("door.AMBIENT").value, &get<Texture>("t2", Kind::texture)->ambient);
  EXPECT_EQ(ok("lamp.X").value, &thing->vertex1->x);
  EXPECT_EQ(ok("lamp.ANGLE").value, &thing->length_or_angle);
  EXPECT_EQ(ok("lamp.FEATURE1").value, model->variables.cell(var::PLAYER_Z));
  EXPECT_EQ(ok("lamp.skill4").value, &thing->skills[3]);
  EXPECT_EQ(ok("lamp.FLAG8").bit, 0x80000u);
  EXPECT_EQ(ok("hall.FLOOR_HGT").value, &hall->floor_hgt);
  EXPECT_EQ(ok("hall.FOOT_HGT").value, &hall->floor_offs_x);
  EXPECT_EQ(ok("hall.PLAY").bit, 0x8000002u);
  EXPECT_TRUE(ok("hall.FLOOR_TEX").member->texture_setter);
  EXPECT_EQ(ok("t2.AMBIENT").value, &get<Texture>("t2", Kind::texture)->ambient);
  EXPECT_EQ(ok("health.MAX").value, &get<Skill>("health", Kind::skill)->max);
  EXPECT_EQ(ok("ov.POS_X").value, &get<Overlay>("ov", Kind::overlay)->record.pos_x);
  EXPECT_EQ(ok("pan.IF_KLICK").member->form, MemberForm::action);
}

// The MY_ aliases resolve to the same member and synonym as MY. with a dot. Because MY stands for
// any kind of object, wall members such as Z2 resolve too.
TEST_F(Resolve, MembersThroughSynonymsAndTheMyAliases) {
  Operand dot = ok("MY.X");
  Operand alias = ok("MY_X");
  EXPECT_EQ(dot.type, OperandType::member);
  EXPECT_EQ(dot.synonym, model->lookup("MY", Kind::synonym));
  EXPECT_EQ(dot.member, alias.member);
  EXPECT_EQ(dot.synonym, alias.synonym);
  EXPECT_EQ(ok("MY_Z2").member->name, "Z2");  // MY stands for any object: wall ends too
  EXPECT_EQ(ok("who.SPEED").member->name, "SPEED");
}

// Slot numbers count from 1, so PANELS.16 is index 15. 16 is the last one accepted: PANELS.17 and
// EACH_TICK.0 fail. Array names ignore case.
TEST_F(Resolve, SlotArrays) {
  Operand p = ok("PANELS.16");
  EXPECT_EQ(p.type, OperandType::slot);
  EXPECT_EQ(p.slot_array, SlotArray::panels);
  EXPECT_EQ(p.slot_index, 15);
  EXPECT_EQ(p.kind, Kind::panel);
  EXPECT_EQ(ok("MESSAGES.1").slot_array, SlotArray::texts);
  EXPECT_EQ(ok("each_tick.3").kind, Kind::action);
}

// Each refused word adds exactly one error, never none or several. Wrong-kind members fail the
// same way: X on a wall, X1 on a thing, ANGLE on a region or a SKILL.
TEST_F(Resolve, FailuresAreOneErrorEach) {
  const char* bad[] = {"PANELS.17",
                       "EACH_TICK.0",
                       "LAYERS.1.5",
                       "TEXTS.x",
                       "nobody",
                       "nobody.X",
                       "door.X",
                       "lamp.X1",
                       "lamp.TRANSPARENT",
                       "hall.ANGLE",
                       "health.ANGLE",
                       "door.NOSUCH",
                       "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.X",
                       "door.aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
                       "STRAIGHT",
                       "KEY_NOKEY"};
  for (const char* word : bad) {
    const int before = log.count();
    Operand op;
    EXPECT_EQ(resolve(*model, word, op), Result::failed) << word;
    EXPECT_EQ(log.count(), before + 1) << word;
  }
}

// The same Operand is reused for every call. Each refused store target adds one error: read-only
// variables and members, flags, keys, NULL and a bare object name.
TEST_F(Resolve, StoresIntoReadOnlyPlacesAreRefused) {
  Operand op;
  EXPECT_EQ(resolve_store(*model, "TICKS", op), Result::done);
  EXPECT_EQ(op.value, model->variables.cell(var::TICKS));
  EXPECT_EQ(resolve_store(*model, "door.OFFSET_X", op), Result::done);
  EXPECT_EQ(resolve_store(*model, "MY.ANGLE", op), Result::done);
  EXPECT_EQ(resolve_store(*model, "EACH_TICK.16", op), Result::done);
  EXPECT_EQ(log.count(), 0);
  const char* refused[] = {"TIME_CORR",  "PI",        "door.LENGTH", "door.FENCE", "lamp.SIZE_Y",
                           "MY.VISIBLE", "hall.HERE", "KEY_A",       "NULL",       "door"};
  for (const char* word : refused) {
    const int before = log.count();
    EXPECT_EQ(resolve_store(*model, word, op), Result::failed) << word;
    EXPECT_EQ(log.count(), before + 1) << word;
  }
}

// Kind::any accepts the members of every object kind, both the wall's X1 and the thing's WAYPOINT.
// Member names ignore case.
TEST_F(Resolve, MemberExistsPerKind) {
  EXPECT_TRUE(member_exists(Kind::wall, "X1"));
  EXPECT_TRUE(member_exists(Kind::wall, "transparent"));
  EXPECT_FALSE(member_exists(Kind::thing, "X1"));
  EXPECT_TRUE(member_exists(Kind::thing, "GROUND"));
  EXPECT_TRUE(member_exists(Kind::any, "X1"));
  EXPECT_TRUE(member_exists(Kind::any, "WAYPOINT"));
  EXPECT_TRUE(member_exists(Kind::region, "EACH_CYCLE_F"));
  EXPECT_TRUE(member_exists(Kind::text, "VIEWPOS"));
  EXPECT_TRUE(member_exists(Kind::dataview, "GENIUS"));
  EXPECT_FALSE(member_exists(Kind::palette, "CYCLE"));
  EXPECT_FALSE(member_exists(Kind::skill, "X"));
}

// With v308, "box" names both a SKILL and a TEXTURE, and the one that has the member wins. AMBIENT
// gives the texture's 512 (0.5), and VAL gives the SKILL's 1 * U. Expecting a SKILL, the plain
// name resolves to its value.
TEST_F(EngineVars, V308PicksTheSameNamedObjectThatHasTheMember) {
  ParseOptions o;
  o.v308 = true;
  make(o);
  ASSERT_TRUE(parse(std::string(kBasics) + "SKILL box { VAL 1; } TEXTURE box { BMAPS b1; AMBIENT 0.5; }"));
  Operand amb;
  ASSERT_EQ(resolve(*model, "box.AMBIENT", amb), Result::done);
  EXPECT_EQ(*amb.value, 512);
  Operand val;
  ASSERT_EQ(resolve(*model, "box.VAL", val), Result::done);
  EXPECT_EQ(*val.value, U);
  Expectation number;
  number.kind = Kind::skill;
  Operand plain;
  ASSERT_EQ(resolve(*model, "box", plain, number), Result::done);
  EXPECT_EQ(plain.type, OperandType::value);
}

}  // namespace
}  // namespace orbek::script
