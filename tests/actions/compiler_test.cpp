// The action compiler: statements to instruction records, labels and jumps, nested blocks, RULES
// bodies, and one dropped statement per error.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "actions/actions.h"
#include "script/defs_fixture.h"

namespace orbek::actions {
namespace {

using script::Kind;
using script::Skill;

constexpr Fixed U = kFixedOne;

// Each test starts from the four usual skills, STRING s and an ACTION other that only ends, so
// bodies can name them.
class Compile : public script::testing::DefsFixture {
 protected:
  void SetUp() override {
    DefsFixture::SetUp();
    ASSERT_TRUE(
        parse("SKILL a { VAL 1; } SKILL b { VAL 2; } SKILL c { VAL 0; } SKILL lim { MIN 0; MAX 10; }"
              "STRING s \"hello\"; ACTION other { END; }"));
  }

  Skill* skill(const char* name) { return model->lookup_as<Skill>(name, Kind::skill); }

  // Reads one ACTION (or RULES) named T with the body and compiles it; `errors` gets the count.
  const Program& compile(const std::string& body, bool rules = false) {
    log.reset();  // a counted error stops the script reader
    // Errors are counted from here. The read must add none, so the difference counts only the
    // compile.
    const int before = log.count();
    // The body is wrapped in an ACTION T or RULES T block before reading.
    static_cast<void>(parse_text(*state, std::string(rules ? "RULES T { " : "ACTION T { ") + body + " }", "test.wdl"));
    EXPECT_EQ(log.count(), before) << "the body itself must read: " << body;
    const auto* action = model->lookup_as<script::Action>("T", Kind::action);
    // The result is ignored, since the tests check the error count and the program's records.
    std::ignore = compile_action(*model, *action, program, CompileOptions{"test.wdl", keys.data(), sound_off});
    errors = log.count() - before;
    return program;
  }
  // Collects opcodes along the next links from the head; the error cases compare this chain, not
  // the record vector.
  std::vector<Opcode> opcodes() const {
    std::vector<Opcode> out;
    for (const Instruction* i = program.head(); i; i = i->next) out.push_back(i->opcode);
    return out;
  }
  // Returns -1 for no target (the jump leaves the action) and -2 for a target that is not among
  // the records.
  int index_of(const Instruction* target) const {
    if (!target) return -1;
    for (std::size_t i = 0; i < program.records.size(); ++i)
      if (program.records[i].get() == target) return static_cast<int>(i);
    return -2;
  }
  int jump(std::size_t record) const { return index_of(program.records.at(record)->jump); }

  Program program;
  int errors = 0;
  bool sound_off = false;
  std::array<Fixed, kKeyStateCount> keys{};
  MathState math;
};

// The index of a row of the instruction table; `nth` picks among rows of the same name.
int row(const char* name, std::size_t nth = 0) { return static_cast<int>(row_index(name, nth)); }

// Rows are found by name regardless of case and by their place among rows of one name. SHOOT has
// two rows, so asking for the third gives no row.
TEST(InstructionTable, RowsAreFoundByNameAndOperandCount) {
  EXPECT_EQ(row_index("ADD"), 0u);
  EXPECT_EQ(row_index("add"), 0u);  // names are compared without regard to case
  EXPECT_EQ(row_index("NO_SUCH_ROW"), kNoRow);
  EXPECT_EQ(row_index("SHOOT", 2), kNoRow);
  // MIDI_COM's three rows take one, two and three operands, so the statement's operand count picks
  // the row.
  EXPECT_EQ(operands_taken(row_named("MIDI_COM", 0)), 1);
  EXPECT_EQ(operands_taken(row_named("MIDI_COM", 1)), 2);
  EXPECT_EQ(operands_taken(row_named("MIDI_COM", 2)), 3);
  EXPECT_EQ(operands_taken(row_named("LOCATE", 0)), 0);
  EXPECT_EQ(row_named("LOCATE", 1).a, OperandKind::object);
  // PRINTFILE takes a literal file name and has a native handler.
  EXPECT_NE(row_named("PRINTFILE").handler, nullptr);
  EXPECT_TRUE(has(row_named("PRINTFILE").flags, RowFlag::file_name));
  EXPECT_EQ(row_named("SAVE_DEMO").request, kRequestSaveDemo);
  EXPECT_EQ(row_named("FLOADVOICE").c, OperandKind::number);
  // Object kinds keep their script numbering; the four others are no object.
  EXPECT_EQ(OperandKind(script::Kind::dataview).object_kind(), script::Kind::dataview);
  EXPECT_EQ(OperandKind(script::Kind::view).object_kind(), script::Kind::view);
  EXPECT_EQ(OperandKind::number.object_kind(), script::Kind::none);
  EXPECT_FALSE(OperandKind::any.is_object());
}

// The single record that a statement must compile to.
struct FormCase {
  const char* statement;
  Opcode opcode;
  std::uint8_t marks;
  std::uint8_t access;
  std::uint32_t aux;
  int row;  // -1: outside the table
};

// Each statement compiles alone to exactly one record. The flag bits are 0x1000 for FLAG1 and
// 0x4000 for FLAG3 (FLAG2's 0x2000 appears below). HIT, DROP and VERTEX targets get their own
// opcodes, while FOLLOW stays a plain store.
TEST_F(Compile, StatementForms) {
  const FormCase cases[] = {
      {"SET a, 5;", Opcode::set, kMarkClampSkill, 0, 0, -1},
      {"SET MY.X, 3;", Opcode::set, 0, kAccessAThroughVariable, 0, -1},
      {"SET a, MY.Y;", Opcode::set, kMarkClampSkill, kAccessBThroughVariable, 0, -1},
      {"SET FLAG1, 1;", Opcode::flag_set, 0, 0, 0x1000, -1},
      {"SET FLAG3, 0;", Opcode::flag_clear, 0, 0, 0x4000, -1},
      {"SET MY.TARGET, FOLLOW;", Opcode::set, 0, kAccessAThroughVariable, 0, -1},
      {"SET MY.TARGET, HIT;", Opcode::target_object, 0, kAccessAThroughVariable, 0, -1},
      {"SET MY.TARGET, DROP;", Opcode::target_behaviour, 0, kAccessAThroughVariable,
       static_cast<std::uint32_t>(script::TargetWord::drop), -1},
      {"SET MY.TARGET, VERTEX;", Opcode::target_vertex, 0, kAccessAThroughVariable, 0, -1},
      {"ADD a, b;", Opcode::rule, kMarkClampSkill, 0, 0, row("ADD")},
      {"RANDOMIZE a, 4;", Opcode::rule, kMarkClampSkill, 0, 0, row("RANDOMIZE")},
      {"RULE a = b * 2;", Opcode::rule, kMarkClampSkill, 0, 0, -1},
      {"CALL other;", Opcode::call, 0, 0, 0, row("CALL")},
      {"BRANCH other;", Opcode::branch, 0, 0, 0, row("BRANCH")},
      {"ACCEL a, b;", Opcode::accel, kMarkClampSkill, 0, 0, row("ACCEL")},
      {"MIDI_COM 1;", Opcode::midi_com, 0, 0, 0, row("MIDI_COM", 0)},
      {"MIDI_COM 1, 2;", Opcode::midi_com, 0, 0, 0, row("MIDI_COM", 1)},
      {"MIDI_COM 1, 2, 3;", Opcode::midi_com, 0, 0, 0, row("MIDI_COM", 2)},
      {"BEEP;", Opcode::handler0, 0, 0, 0, row("BEEP")},
      {"PUSH a;", Opcode::handler_a, kMarkClampSkill, 0, 0, row("PUSH")},
      {"SET_SKILL a, s;", Opcode::handler_into_ab, kMarkClampSkill, 0, 0, row("SET_SKILL")},
      {"TO_STRING s, a;", Opcode::handler_ab, 0, 0, 0, row("TO_STRING")},
      {"SHOOT;", Opcode::handler0, 0, 0, 0, row("SHOOT", 0)},
      {"SHOOT MY;", Opcode::handler_a, 0, 0, 0, row("SHOOT", 1)},
      {"SAVE \"game\", 1;", Opcode::request, 0, 0, kRequestSave, row("SAVE")},
      {"LOAD s, 1;", Opcode::request, 0, 0, kRequestLoad, row("LOAD")},
      {"PRINT_STRING <out.txt>;", Opcode::handler_a, 0, 0, 0, row("PRINT_STRING")},
      {"LEVEL \"abcdefgh.wdl\";", Opcode::request, 0, 0, kRequestLevel, -1},
      {"MAP;", Opcode::request, 0, 0, kRequestMap, -1},
      {"WAIT 3;", Opcode::wait, 0, 0, 0, -1},
      {"WAITT 1;", Opcode::wait_ticks, 0, 0, 0, -1},
      {"PLAY_SONG OFF;", Opcode::play_song, 0, 0, 0, -1},
      {"EXIT \"bye\";", Opcode::exit, 0, 0, 0, -1},
      {"NOP;", Opcode::nop, 0, 0, 0, row("NOP")},
      {"END;", Opcode::end, 0, 0, 0, row("END")},
      {"EXCLUSIVE;", Opcode::exclusive, 0, 0, 0, row("EXCLUSIVE")},
  };
  for (const FormCase& c : cases) {
    compile(c.statement);
    ASSERT_EQ(errors, 0) << c.statement;
    ASSERT_EQ(program.records.size(), 1u) << c.statement;
    const Instruction& i = *program.head();
    EXPECT_EQ(i.opcode, c.opcode) << c.statement;
    EXPECT_EQ(i.marks, c.marks) << c.statement;
    EXPECT_EQ(i.access, c.access) << c.statement;
    EXPECT_EQ(i.aux, c.aux) << c.statement;
    EXPECT_EQ(i.row, c.row) << c.statement;
  }
}

// Once an action is compiled, a report from elsewhere (a refused save, a world check) no longer
// points into the compiler's statement text, which is gone with it.
TEST_F(Compile, ReportsAfterCompilingNameNoStatement) {
  compile("SET a, 2; SET b, a;");
  EXPECT_EQ(log.script_position().statement, nullptr);
  log.report();
  // Once compiling is over, the log's statement position is empty, so a later report is placed
  // outside any file.
  EXPECT_EQ(log.slot(log.report_count()).where, core::ErrorReport::Where::outside);
}

TEST_F(Compile, OperandCells) {
  // INFLATE with an unknown texture costs one error but stays as a record, so all seven statements
  // keep their places.
  compile("SET a, 5; SET FLAG1, 1; CALL other; WAIT 2.5; INFLATE tex, 0; SET MY, HIT; SET EACH_TICK.3, other;");
  // INFLATE names a texture that does not exist: that statement stays as a no-operation.
  EXPECT_EQ(errors, 1);
  const auto& r = program.records;
  ASSERT_EQ(r.size(), 7u);
  EXPECT_EQ(r[0]->a.base, &skill("a")->value);
  // A literal lives in the operand's own extra cell and base points at it, so 5 is stored as 5·U.
  EXPECT_EQ(r[0]->b.base, &r[0]->b.extra);
  EXPECT_EQ(r[0]->b.extra, 5 * U);
  // CALL keeps the called action's address in a.extra.
  EXPECT_EQ(r[2]->a.extra, reinterpret_cast<std::intptr_t>(model->lookup("other", Kind::action)));
  EXPECT_EQ(r[2]->a.base, &r[2]->a.extra);
  EXPECT_EQ(r[3]->target, 2 * U + U / 2);  // the WAIT counter starts from the operand
  EXPECT_EQ(r[4]->opcode, Opcode::nop);
  EXPECT_EQ(r[5]->a.base, &model->lookup_as<script::Synonym>("MY", Kind::synonym)->target);
  EXPECT_EQ(r[5]->wide & 1, 1);  // pointer copy
  // EACH_TICK.3 is the third slot, index 2.
  EXPECT_EQ(r[6]->a.base, &model->slots.each_tick[2]);
}

TEST_F(Compile, InflateAlwaysReceivesOne) {
  ASSERT_TRUE(parse("BMAP bm, <x.pcx>; TEXTURE tex { BMAPS bm; }"));
  compile("INFLATE tex, 0;");
  ASSERT_EQ(errors, 0);
  const Instruction& i = *program.head();
  EXPECT_EQ(i.opcode, Opcode::handler_ab);
  // The written 0 is replaced: the second operand is U whatever the script gives.
  EXPECT_EQ(i.b.extra, U);
  EXPECT_EQ(i.wide & 1, 1);  // the handler receives the texture pointer

  compile("FREEZE bm, 2;");
  ASSERT_EQ(errors, 0);
  const auto* bm = model->lookup_as<script::Bmap>("bm", Kind::bmap);
  EXPECT_EQ(program.head()->opcode, Opcode::freeze);
  EXPECT_EQ(program.head()->target_object, bm);
  // FREEZE marks the bitmap frozen while compiling, before the action ever runs.
  EXPECT_TRUE(bm->frozen);
  EXPECT_EQ(program.head()->a.extra, 2 * U);
}

TEST_F(Compile, SetAllAndFlagMembers) {
  script::Region* hall = map_region("hall", 0, 10);
  map_thing("lamp", false, 0, 0, 0, hall);
  compile("SET_ALL lamp.X, 3; SET_ALL hall.FLOOR_HGT, 1; SET MY.INVISIBLE, 1; IF_EQUAL MY.PASSABLE, 0, x; x: END;");
  ASSERT_EQ(errors, 0);
  const auto& r = program.records;
  EXPECT_EQ(r[0]->opcode, Opcode::set_all_objects);
  EXPECT_EQ(r[0]->target, static_cast<std::int64_t>(Opcode::set));  // the store applied to every object of that name
  EXPECT_EQ(r[1]->opcode, Opcode::set_all_regions);
  EXPECT_EQ(r[2]->opcode, Opcode::flag_set);
  EXPECT_EQ(r[2]->access, kAccessAThroughVariable);
  EXPECT_NE(r[2]->aux, 0u);
  EXPECT_EQ(r[3]->opcode, Opcode::if_flag_clear);
  // IF_EQUAL against 0 with a label tests that the PASSABLE bit is clear.
  EXPECT_EQ(r[3]->aux, script::find_member(Kind::any, "PASSABLE")->bit);
  compile("SET_ALL MY.X, 1; END;");  // only named objects
  EXPECT_EQ(errors, 1);
}

TEST_F(Compile, SoundsAndSongs) {
  ASSERT_TRUE(parse("SOUND snd, <x.wav>; MUSIC tune, <x.mid>;"));
  compile("PLAY_SOUND snd, 1; PLAY_SOUND snd, 0.5, MY; PLAY_SOUNDFILE \"boom.wav\", 1; PLAY_SONG_ONCE tune, 1;");
  ASSERT_EQ(errors, 0);
  const auto& r = program.records;
  EXPECT_EQ(r[0]->opcode, Opcode::play_sound);
  EXPECT_EQ(r[0]->access, 0);
  EXPECT_EQ(r[0]->c.extra, 0);  // the position defaults to 0
  EXPECT_EQ(r[1]->access, kAccessSoundAtObject);
  EXPECT_EQ(r[1]->c.base, &model->lookup_as<script::Synonym>("MY", Kind::synonym)->target);
  EXPECT_EQ(r[1]->wide & 4, 4);
  EXPECT_EQ(r[2]->opcode, Opcode::play_sound_file);
  EXPECT_EQ(reinterpret_cast<const script::String*>(static_cast<std::intptr_t>(r[2]->a.extra))->text, "boom.wav");
  EXPECT_EQ(r[3]->opcode, Opcode::play_song);
  // PLAY_SONG_ONCE shares the play_song opcode, with U in aux.
  EXPECT_EQ(r[3]->aux, static_cast<std::uint32_t>(U));
  compile("PLAY_SOUND a, 1; END;");  // a SKILL is no SOUND
  EXPECT_EQ(errors, 1);
  sound_off = true;  // without sound output a missing sound is reported but not counted
  compile("PLAY_SOUND nothing, 1; END;");
  EXPECT_EQ(errors, 0);
  // The unknown sound leaves a nop in its place, followed by the END.
  EXPECT_EQ(opcodes(), (std::vector<Opcode>{Opcode::nop, Opcode::end}));
}

TEST_F(Compile, TextMembersAndTextureSetters) {
  ASSERT_TRUE(parse("BMAP bm, <x.pcx>; TEXTURE tex { BMAPS bm; } STRING s2 \"y\"; FONT f, <x.pcx>, 8, 8; TEXT tx { FONT f; STRINGS 2; STRING s, s2; }"));
  script::Region* hall = map_region("hall", 0, 10);
  compile(
      "SET tx.INDEX, 2; SET tx.STRING, s2; SET hall.FLOOR_TEX, tex; SET MY.TEXTURE, tex; IF_EQUAL THERE.CEIL_TEX, tex, "
      "x; x: END;");
  ASSERT_EQ(errors, 0);
  const auto& r = program.records;
  EXPECT_EQ(r[0]->opcode, Opcode::set_text_index);
  EXPECT_EQ(r[1]->opcode, Opcode::set_text_string);
  EXPECT_EQ(r[2]->opcode, Opcode::set_texture);
  // The setter number differs by what is set: 1 for a region's FLOOR_TEX and 3 for an object's
  // TEXTURE.
  EXPECT_EQ(r[2]->texture_setter, 1);
  EXPECT_EQ(r[3]->opcode, Opcode::set_texture);
  EXPECT_EQ(r[3]->texture_setter, 3);
  EXPECT_EQ(r[4]->opcode, Opcode::if_equal);
  (void)hall;
  compile("SET hall.FLOOR_TEX, a; END;");  // a SKILL is no TEXTURE
  EXPECT_EQ(errors, 1);
}

TEST_F(Compile, MathFormsAndRulesEvaluate) {
  compile("ADD a, b; SUB b, 0.5; ABS c, -3;");
  ASSERT_EQ(errors, 0);
  // Evaluated in order: a = 1 + 2 = 3, b = 2 − 0.5 = 1.5 and c = |−3| = 3.
  for (const auto& r : program.records) evaluate(r->expr, Evaluation{math, log});
  EXPECT_EQ(skill("a")->value, 3 * U);
  EXPECT_EQ(skill("b")->value, 3 * U / 2);
  EXPECT_EQ(skill("c")->value, 3 * U);

  // The model still holds a = 3, so the RULES body gives a = 3 + 10 = 13.
  compile("a = a + 10; c = 7;", true);
  ASSERT_EQ(errors, 0);
  ASSERT_EQ(program.records.size(), 2u);
  for (const auto& r : program.records) {
    EXPECT_EQ(r->opcode, Opcode::rule);
    evaluate(r->expr, Evaluation{math, log});
  }
  EXPECT_EQ(skill("a")->value, 13 * U);
  EXPECT_EQ(skill("c")->value, 7 * U);
}

struct ErrorCase {
  const char* body;
  std::vector<Opcode> left;  // the records that remain
};

// The TARGET word picks the opcode: a WAY gives target_way, HOLD stays a plain store, and PLACE
// and STICK give target_behaviour with the word in aux.
TEST_F(Compile, TargetsTakeWaysObjectsAndBehaviours) {
  script::Region* hall = map_region("hall", 0, 10);
  map_thing("lamp", false, 0, 0, 0, hall);
  ASSERT_TRUE(parse("WAY patrol;"));
  const auto* patrol = model->lookup("patrol", Kind::way);
  ASSERT_NE(patrol, nullptr);
  compile(
      "SET MY.TARGET, patrol; SET MY.TARGET, HOLD; SET MY.TARGET, PLACE; SET MY.TARGET, STICK; "
      "SET_ALL lamp.TARGET, DROP; SET_ALL lamp.TARGET, patrol; SET lamp.TARGET, MY; SET MY.TARGET, lamp.TARGET;");
  ASSERT_EQ(errors, 0);
  const auto& r = program.records;
  ASSERT_EQ(r.size(), 8u);
  EXPECT_EQ(r[0]->opcode, Opcode::target_way);
  EXPECT_EQ(r[0]->b.extra, reinterpret_cast<std::intptr_t>(patrol));
  EXPECT_EQ(r[0]->b.base, &r[0]->b.extra);
  EXPECT_EQ(r[1]->opcode, Opcode::set);  // a target mode is a plain store
  EXPECT_EQ(r[1]->b.extra, static_cast<std::int64_t>(script::TargetWord::hold));
  EXPECT_EQ(r[2]->opcode, Opcode::target_behaviour);
  EXPECT_EQ(r[2]->aux, static_cast<std::uint32_t>(script::TargetWord::place));
  EXPECT_EQ(r[3]->aux, static_cast<std::uint32_t>(script::TargetWord::stick));
  EXPECT_EQ(r[4]->opcode, Opcode::set_all_objects);  // the store and its behaviour go to every lamp
  EXPECT_EQ(r[4]->target, static_cast<std::int64_t>(Opcode::target_behaviour));
  EXPECT_EQ(r[4]->aux, static_cast<std::uint32_t>(script::TargetWord::drop));
  EXPECT_EQ(r[5]->target, static_cast<std::int64_t>(Opcode::target_way));
  // SET lamp.TARGET, MY uses the MY synonym's target cell as an object target.
  EXPECT_EQ(r[6]->opcode, Opcode::target_object);
  EXPECT_EQ(r[6]->b.base, &model->lookup_as<script::Synonym>("MY", Kind::synonym)->target);
  EXPECT_EQ(r[7]->opcode, Opcode::set);  // one TARGET copied to another

  compile("SET MY.TARGET, 3; END;");  // a number is no target
  EXPECT_EQ(errors, 1);
}

TEST_F(Compile, SelectNamesAFieldOfTheDatabase) {
  files.add("shop.txt", "b1.wdl;1.5;2;First;a.pcx\n");
  ASSERT_TRUE(
      parse("DATABASE shop { DATAFILE <shop.txt>; SEPARATOR \";\"; BUILDING; POS_X; POS_Y; STRING title; BMAP pic; }"
            "DATAVIEW view { DATABASE shop; }"));
  // pos_x in lower case still finds POS_X, and aux numbers the four forms 0 to 3 in the order they
  // are written.
  compile("SELECT view, title, s; OR_SELECT view, pos_x, s; AND_SELECT view, BUILDING, s; UNSELECT view, pic, s;");
  ASSERT_EQ(errors, 0);
  const auto& r = program.records;
  ASSERT_EQ(r.size(), 4u);
  const auto* view = model->lookup("view", Kind::dataview);
  for (std::uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(r[i]->opcode, Opcode::select);
    EXPECT_EQ(r[i]->aux, i);  // SELECT, OR_SELECT, AND_SELECT, UNSELECT
    EXPECT_EQ(r[i]->a.extra, reinterpret_cast<std::intptr_t>(view));
    EXPECT_EQ(r[i]->b.extra, reinterpret_cast<std::intptr_t>(model->lookup("s", Kind::string)));
  }
  // The fields in declaration order: BUILDING, POS_X, POS_Y, title, pic.
  EXPECT_EQ(r[0]->target, 3);
  EXPECT_EQ(r[1]->target, 1);
  EXPECT_EQ(r[2]->target, 0);
  EXPECT_EQ(r[3]->target, 4);

  // Each bad SELECT is one error and leaves a nop before END.
  const ErrorCase bad[] = {
      {"SELECT view, price, s; END;", {Opcode::nop, Opcode::end}},  // no such field
      {"SELECT s, title, s; END;", {Opcode::nop, Opcode::end}},     // no DATAVIEW
      {"SELECT view, title; END;", {Opcode::nop, Opcode::end}},
  };
  for (const ErrorCase& c : bad) {
    compile(c.body);
    EXPECT_EQ(errors, 1) << c.body;
    EXPECT_EQ(opcodes(), c.left) << c.body;
  }
}

TEST_F(Compile, ExitCarriesItsText) {
  compile("EXIT s; EXIT \"bye\"; EXIT;");
  ASSERT_EQ(errors, 0);
  const auto& r = program.records;
  // A STRING operand points at that string's own text.
  EXPECT_EQ(r[0]->target_object, model->lookup_as<script::String>("s", Kind::string)->text.c_str());
  EXPECT_STREQ(static_cast<const char*>(r[1]->target_object), "bye");
  // EXIT with no text stores a null pointer.
  EXPECT_EQ(r[2]->target_object, nullptr);
  compile("EXIT a; END;");  // a SKILL is no STRING
  EXPECT_EQ(errors, 1);
}

// The lexer reads < and > as the marks of a file name; in conditions and rules they still compare.
TEST_F(Compile, ComparisonsWithAngleBracketsReachTheExpression) {
  struct Case {
    const char* statement;  // stores into c, or tests a condition
    Fixed value;            // with a = 1, b = 2
  };
  // (a < b) + (b > a) is U + U = 2·U, and a<b without spaces still compares.
  const Case rules[] = {
      {"RULE c = (b < a);", 0},
      {"RULE c = (b > a);", U},
      {"RULE c = a >= 1;", U},
      {"RULE c = a <= 0;", 0},
      {"RULE c = (a < b) + (b > a);", 2 * U},
      {"RULE c = a<b;", U},
      {"RULE c = 3 > a;", U},
  };
  for (const Case& c : rules) {
    // a, b and c are reset for each case; c starts at −U so that a stored 0 can be seen.
    skill("a")->value = U;
    skill("b")->value = 2 * U;
    skill("c")->value = -U;
    compile(c.statement);
    ASSERT_EQ(errors, 0) << c.statement;
    ASSERT_EQ(program.records.size(), 1u) << c.statement;
    ASSERT_NE(program.head()->expr, nullptr) << c.statement;
    evaluate(program.head()->expr, Evaluation{math, log});
    EXPECT_EQ(skill("c")->value, c.value) << c.statement;
  }
  const Case conditions[] = {
      {"IF (a > 0) { NOP; }", U},     {"IF (b < a) { NOP; }", 0},      {"IF (a >= 2) { NOP; }", 0},
      {"WHILE (a <= 1) { NOP; }", U}, {"IF (a<b && b>a) { NOP; }", U}, {"IF ((a > 0) == (b > 0)) { NOP; }", U},
  };
  for (const Case& c : conditions) {
    skill("a")->value = U;
    skill("b")->value = 2 * U;
    compile(std::string(c.statement) + " END;");
    ASSERT_EQ(errors, 0) << c.statement;
    ASSERT_NE(program.head()->expr, nullptr) << c.statement;
    // A condition is checked only for being nonzero, not for its exact value.
    EXPECT_EQ(evaluate(program.head()->expr, Evaluation{math, log}) != 0, c.value != 0) << c.statement;
  }
  compile("c = (a > b) + 5;", true);  // a RULES body
  ASSERT_EQ(errors, 0);
  evaluate(program.head()->expr, Evaluation{math, log});
  // (1 > 2) is 0, so c = 0 + 5 = 5·U.
  EXPECT_EQ(skill("c")->value, 5 * U);
}

TEST_F(Compile, LiteralFileNamesAreStoredInline) {
  // Twelve characters are accepted inline; the thirteen-character LEVEL in the error cases is
  // refused.
  compile("LEVEL \"abcdefghijkl\"; SAVE <game>, 1;");
  ASSERT_EQ(errors, 0);
  const auto* name = reinterpret_cast<const script::String*>(static_cast<std::intptr_t>(program.records[0]->a.extra));
  EXPECT_EQ(name->text, "abcdefghijkl");
  // The name's base points at the record's own extra cell, as with any literal operand.
  EXPECT_EQ(program.records[0]->a.base, &program.records[0]->a.extra);
  const auto* save = reinterpret_cast<const script::String*>(static_cast<std::intptr_t>(program.records[1]->a.extra));
  EXPECT_EQ(save->text, "game");
}

TEST_F(Compile, PlainFileNamesInCompatibilityModes) {
  auto literal = [&](std::size_t record) {
    // Gives the text only when the resolved object is the record's own first file-name string. A
    // name made from the statement therefore shows, while a known STRING gives an empty string.
    const auto* name = static_cast<const script::Object*>(program.records.at(record)->a.resolved.object);
    return name && program.records[record]->file_names[0].get() == name ? static_cast<const script::String*>(name)->text
                                                                        : std::string();
  };
  compile("SAVE game, 1; END;");  // a plain word must name a STRING
  EXPECT_EQ(errors, 1);

  script::ParseOptions v368;
  v368.v368 = true;
  make(v368);
  log.reset();
  ASSERT_TRUE(parse("SKILL a { VAL 1; } STRING s \"x\"; ACTION other { END; }"));
  compile("SAVE game, 1; SAVE s, 1; LOAD_INFO slot, 2; SAVE_DEMO demo, 1;");
  EXPECT_EQ(errors, 1);  // SAVE_DEMO takes no plain names
  EXPECT_EQ(literal(0), "game");
  EXPECT_EQ(literal(1), "");  // a known STRING stays a STRING
  // LOAD_INFO also takes the plain word slot as a file name.
  EXPECT_EQ(literal(2), "slot");

  script::ParseOptions v308;
  v308.v308 = true;
  make(v308);
  log.reset();
  ASSERT_TRUE(parse("SKILL a { VAL 1; } STRING s \"x\"; ACTION other { END; }"));
  // In this mode LEVEL takes bare file names with their extension.
  compile("LEVEL next.wdl; LEVEL maze.lvl; MAP s; END;");
  ASSERT_EQ(errors, 0);
  EXPECT_EQ(literal(0), "next.wdl");
  EXPECT_EQ(literal(1), "maze.lvl");  // "maze" names no object
  // MAP s keeps the STRING s, so no name of its own is made.
  EXPECT_EQ(literal(2), "");
}

TEST_F(Compile, ComparisonsGuardOneInstructionOrJumpToALabel) {
  // Without a label, IF_ABOVE guards the next statement: it is inverted to if_min and jumps to
  // record 2. With a label, IF_EQUAL keeps its sense and jumps to record 5, the END after done.
  compile("IF_ABOVE a, b; SET c, 1; SET c, 2; IF_EQUAL a, b, done; SET c, 3; done: END;");
  ASSERT_EQ(errors, 0);
  EXPECT_EQ(opcodes(), (std::vector<Opcode>{Opcode::if_min, Opcode::set, Opcode::set, Opcode::if_equal, Opcode::set,
                                            Opcode::end}));
  EXPECT_EQ(jump(0), 2);  // inverted: skips exactly the guarded SET
  EXPECT_EQ(jump(3), 5);
  // No record keeps the resolve mark once every jump is resolved.
  for (const auto& r : program.records) EXPECT_EQ(r->marks & kMarkResolve, 0);
}

TEST_F(Compile, FlagComparisons) {
  struct Case {
    const char* statement;
    Opcode opcode;  // as written with a label (no inversion)
  };
  const Case cases[] = {
      {"IF_ABOVE FLAG2, 0, x;", Opcode::if_flag_set},    {"IF_BELOW FLAG2, 1, x;", Opcode::if_flag_clear},
      {"IF_EQUAL FLAG2, 1, x;", Opcode::if_flag_set},    {"IF_EQUAL FLAG2, 0, x;", Opcode::if_flag_clear},
      {"IF_NEQUAL FLAG2, 1, x;", Opcode::if_flag_clear}, {"IF_NEQUAL FLAG2, 0, x;", Opcode::if_flag_set},
  };
  for (const Case& c : cases) {
    compile(std::string(c.statement) + " x: END;");
    ASSERT_EQ(errors, 0) << c.statement;
    EXPECT_EQ(program.head()->opcode, c.opcode) << c.statement;
    // FLAG2 is bit 0x2000 in every form.
    EXPECT_EQ(program.head()->aux, 0x2000u) << c.statement;
    // With the label, the jump goes to record 1, the END after x.
    EXPECT_EQ(jump(0), 1) << c.statement;
  }
  compile("IF_EQUAL FLAG2, 1; NOP; END;");
  EXPECT_EQ(program.head()->opcode, Opcode::if_flag_clear);  // inverted
  // The inverted test skips just the NOP and lands on record 2.
  EXPECT_EQ(jump(0), 2);
}

// SKIP n at record 2 counts forward from the next record and backward from itself. SKIP 1 lands on
// 3 + 1 = 4, SKIP -2 on 2 − 2 = 0, and SKIP -9 stops at record 0. SKIP 3 would reach record 6,
// past the END at 5, so it leaves the action.
TEST_F(Compile, NumericSkips) {
  struct Case {
    const char* skip;
    int target;  // record index, -1 the end of the action
  };
  // Records: 0 NOP, 1 NOP, 2 SKIP, 3 NOP, 4 NOP, 5 END.
  const Case cases[] = {{"SKIP 0;", 3},  {"SKIP 1;", 4},  {"SKIP 2;", 5},  {"SKIP 3;", -1},
                        {"SKIP -1;", 1}, {"SKIP -2;", 0}, {"SKIP -9;", 0}, {"GOTO 1;", 4}};
  for (const Case& c : cases) {
    compile(std::string("NOP; NOP; ") + c.skip + " NOP; NOP; END;");
    ASSERT_EQ(errors, 0) << c.skip;
    // SKIP and GOTO with a number both become goto_op.
    EXPECT_EQ(program.records[2]->opcode, Opcode::goto_op);
    EXPECT_EQ(jump(2), c.target) << c.skip;
  }
}

TEST_F(Compile, LabelsResolveToTheFollowingInstruction) {
  compile("first: NOP; GOTO last; GOTO first; IF_MIN lim, first; last: END;");
  ASSERT_EQ(errors, 0);
  // GOTO last lands on the END at record 4, and GOTO first on record 0.
  EXPECT_EQ(jump(1), 4);
  EXPECT_EQ(jump(2), 0);
  EXPECT_EQ(program.records[3]->opcode, Opcode::if_min);
  // IF_MIN with one skill and a label compares against that skill's own min field.
  EXPECT_EQ(program.records[3]->b.base, &skill("lim")->min);
  EXPECT_EQ(jump(3), 0);
  compile("GOTO tail; NOP; tail:");  // a label at the end: the jump leaves the action
  ASSERT_EQ(errors, 0);
  EXPECT_EQ(jump(0), -1);
}

TEST_F(Compile, NestedBlocks) {
  compile(
      "WHILE (a < 5) {"
      "  IF (a == 2) { BREAK; } ELSE { CONTINUE; }"
      "  RULE a += 1;"
      "}"
      "END;");
  ASSERT_EQ(errors, 0);
  // 0 WHILE (now IF), 1 IF, 2 BREAK (now GOTO), 3 ELSE, 4 CONTINUE, 5 RULE, 6 GOTO back, 7 END.
  EXPECT_EQ(opcodes(), (std::vector<Opcode>{Opcode::if_op, Opcode::if_op, Opcode::goto_op, Opcode::else_op,
                                            Opcode::goto_op, Opcode::rule, Opcode::goto_op, Opcode::end}));
  EXPECT_EQ(jump(0), 7);  // the loop's exit
  EXPECT_EQ(jump(1), 4);  // past the ELSE record into its block
  EXPECT_EQ(jump(2), 7);  // BREAK leaves the loop
  EXPECT_EQ(jump(3), 5);  // the ELSE skips its block
  EXPECT_EQ(jump(4), 0);  // CONTINUE re-tests the condition
  EXPECT_EQ(jump(6), 0);
  EXPECT_NE(program.records[0]->expr, nullptr);

  compile("IF (a) { } END;");
  ASSERT_EQ(errors, 0);
  EXPECT_EQ(jump(0), 1);  // an empty block
  compile("IF (a) { IF (b) { WHILE (c) { NOP; } } } END;");
  ASSERT_EQ(errors, 0);
  // The records are 0 IF, 1 IF, 2 WHILE, 3 NOP, 4 GOTO back and 5 END, so every level exits to the
  // END.
  EXPECT_EQ(jump(0), 5);
  EXPECT_EQ(jump(1), 5);
  EXPECT_EQ(jump(2), 5);
}

TEST_F(Compile, TooManyOpenBlocksAreReported) {
  std::string body;
  // 63 nested IF blocks are one too many.
  for (int i = 0; i < 63; ++i) body += "IF (a) { ";
  body += "NOP;";
  for (int i = 0; i < 63; ++i) body += " }";
  compile(body);
  EXPECT_EQ(errors, 1);
  // Cutting the first "IF (a) { " (9 characters) and the last " }" (2) leaves 62 levels, which
  // compile.
  compile(body.substr(9, body.size() - 11));  // 62 blocks are fine
  EXPECT_EQ(errors, 0);
}

// Each body costs exactly one error. An unknown instruction, a misplaced BREAK or CONTINUE, and
// several wrong operand forms drop the statement entirely. Most others leave a nop, a GOTO to no
// label keeps its record, and an empty body compiles to no records at all.
TEST_F(Compile, EveryBadStatementIsOneErrorAndIsDropped) {
  const ErrorCase cases[] = {
      {"FOO 1; END;", {Opcode::end}},
      {"SET FLAG1, 2; END;", {Opcode::nop, Opcode::end}},
      {"SET 5, a; END;", {Opcode::nop, Opcode::end}},
      {"SET TIME_CORR, 1; END;", {Opcode::nop, Opcode::end}},
      {"SET MY.TARGET, a; END;", {Opcode::nop, Opcode::end}},
      {"SET_ALL a, 1; END;", {Opcode::nop, Opcode::end}},
      {"IF_BELOW FLAG1, 0; END;", {Opcode::nop, Opcode::end}},
      {"IF_ABOVE FLAG1, 1; END;", {Opcode::nop, Opcode::end}},
      {"IF_MIN MY.X; END;", {Opcode::nop, Opcode::end}},
      {"GOTO nowhere; END;", {Opcode::goto_op, Opcode::end}},
      {"SKIP; END;", {Opcode::nop, Opcode::end}},
      {"l: NOP; l: END;", {Opcode::nop, Opcode::end}},
      {"BREAK; END;", {Opcode::end}},
      {"CONTINUE; END;", {Opcode::end}},
      {"ELSE { NOP; } END;", {Opcode::nop, Opcode::end}},
      {"WAIT -1; END;", {Opcode::nop, Opcode::end}},
      {"LEVEL \"abcdefghijklm\"; END;", {Opcode::nop, Opcode::end}},
      {"IF (a = 1) { NOP; } END;", {Opcode::nop, Opcode::end}},
      {"IF (a > 1); END;", {Opcode::end}},
      {"RULE TIME_CORR = 1; END;", {Opcode::end}},
      {"ADD 5, a; END;", {Opcode::end}},
      {"ADD a; END;", {Opcode::end}},
      {"MIDI_COM 1, 2, 3, 4; END;", {Opcode::end}},
      {"CALL a; END;", {Opcode::nop, Opcode::end}},
      {"PLAY_SONG; END;", {Opcode::nop, Opcode::end}},
      {"EXIT nothing_here; END;", {Opcode::nop, Opcode::end}},
      {"", {}},
  };
  for (const ErrorCase& c : cases) {
    compile(c.body);
    EXPECT_EQ(errors, 1) << c.body;
    EXPECT_EQ(opcodes(), c.left) << c.body;
  }
}

TEST_F(Compile, ErrorsAreReportedAtTheStatementsLine) {
  // The error points at FOO's own line, 3, not at the action's first line.
  compile("NOP;\nNOP;\nFOO;\nEND;");
  ASSERT_EQ(errors, 1);
  const core::ErrorReport& r = log.slot(1);
  EXPECT_EQ(r.where, core::ErrorReport::Where::file);
  EXPECT_EQ(r.line, 3);
}

TEST_F(Compile, RulesBodiesTakeEveryStatementAsARule) {
  compile("IF (a) { NOP; }", true);
  EXPECT_EQ(errors, 3);  // IF and NOP are not rules, and the body compiled to nothing
  compile("lbl: a = 1;", true);
  // A label before a rule is accepted in a RULES body and leaves no record of its own.
  EXPECT_EQ(errors, 0);
  EXPECT_EQ(opcodes(), (std::vector<Opcode>{Opcode::rule}));
}

TEST_F(Compile, EveryDefinedActionIsCompiled) {
  ASSERT_TRUE(parse("ACTION first { CALL later; SET a, 2; } ACTION later { END; } ACTION broken { FOO; NOP; }"));
  ActionPrograms programs;
  // One broken action fails the whole compile with a single error, yet every action still gets its
  // program.
  EXPECT_EQ(compile_actions(*model, programs), Result::failed);
  EXPECT_EQ(log.count(), 1);
  const auto* first = programs.find(model->lookup_as<script::Action>("first", Kind::action));
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->records.size(), 2u);
  // A freshly compiled program resumes at its head.
  EXPECT_EQ(first->resume, first->head());
  EXPECT_EQ(first->head()->a.extra, reinterpret_cast<std::intptr_t>(model->lookup("later", Kind::action)));
  const auto* broken = programs.find(model->lookup_as<script::Action>("broken", Kind::action));
  ASSERT_NE(broken, nullptr);
  // FOO is dropped and only the NOP remains.
  EXPECT_EQ(broken->records.size(), 1u);
}

}  // namespace
}  // namespace orbek::actions
