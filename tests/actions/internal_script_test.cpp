// The runtime's internal default script: it reads clean under its own name, binds its keys, declares
// its skills and synonym, and every one of its actions compiles.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "actions/actions.h"
#include "core/keys.h"
#include "script/defs_fixture.h"
#include "script/internal_script.h"

namespace orbek::actions {
namespace {

using script::Kind;

class InternalScript : public script::testing::DefsFixture {
 protected:
  // Looks an action up by name and kind; the tests check the result against nullptr before using
  // it, so an unknown name gives null.
  script::Action* action(const char* name) { return model->lookup_as<script::Action>(name, Kind::action); }
  // Zero-initialized key states, one per key slot, handed to compile_actions through data().
  std::array<Fixed, kKeyStateCount> keys{};
};

// The text must hold no line feed and no carriage return, and its statements must be split by at
// least one tab.
TEST_F(InternalScript, IsOneLineOfTabbedStatements) {
  const std::string_view text = script::internal_script_text();
  EXPECT_EQ(text.find('\n'), std::string_view::npos);
  EXPECT_EQ(text.find('\r'), std::string_view::npos);
  EXPECT_NE(text.find('\t'), std::string_view::npos);
}

TEST_F(InternalScript, ReadsCleanAndBindsTheDefaultKeys) {
  // ASSERT stops the test here if reading fails, so the lookups below never run on a half-read
  // model; an empty log means nothing was reported.
  ASSERT_EQ(script::read_internal_script(*state), Result::done);
  ASSERT_EQ(log.count(), 0);
  struct Binding {
    const char* key;
    const char* action;
  };
  // Eleven key slots but only nine distinct actions: SZ and PLUS share _msc_plus, and APO and
  // MINUS share _msc_minus.
  const Binding bindings[] = {
      {"F2", "_save"},         {"F3", "_load"},      {"F5", "_tog_mblur"}, {"F6", "_sshot"},
      {"F10", "_over"},        {"F12", "_tog_sounds"}, {"TAB", "_tog_map"}, {"SZ", "_msc_plus"},
      {"PLUS", "_msc_plus"},   {"APO", "_msc_minus"}, {"MINUS", "_msc_minus"},
  };
  for (const Binding& b : bindings) {
    // A key name that core::key_code does not know fails the test here, before the value is used
    // as an index into triggers.keys.
    const int code = core::key_code(b.key);
    ASSERT_GT(code, 0) << b.key;
    // The message names the trigger as a script writes it, for example IF_F10.
    EXPECT_EQ(model->triggers.keys[static_cast<std::size_t>(code)], action(b.action)) << "IF_" << b.key;
    ASSERT_NE(action(b.action), nullptr) << b.action;
    EXPECT_TRUE(action(b.action)->defined) << b.action;
    // The file recorded for each of these actions is the internal script's own name, not a game
    // file.
    EXPECT_EQ(action(b.action)->file, "internal WDL") << b.action;
  }
  // Nothing else is bound: the other keys are the game's.
  int bound = 0;
  // Counts every non-null slot in the whole key table; eleven equals the rows above, so no other
  // key may be bound.
  for (const script::Action* a : model->triggers.keys) bound += a != nullptr;
  EXPECT_EQ(bound, 11);
  EXPECT_EQ(model->triggers.start, nullptr);

  struct SkillValue {
    const char* name;
    Fixed value;
  };
  // kFixedOne / 2 is half a unit, the expected starting value of both volume skills.
  for (const SkillValue& k : {SkillValue{"_shot_no", 0}, SkillValue{"_mvol_old", kFixedOne / 2},
                              SkillValue{"_svol_old", kFixedOne / 2}, SkillValue{"_force", 0}}) {
    const auto* skill = model->lookup_as<script::Skill>(k.name, Kind::skill);
    ASSERT_NE(skill, nullptr) << k.name;
    EXPECT_EQ(skill->value, k.value) << k.name;
  }
  // The synonym is typed as an action but points at nothing yet.
  const auto* moving = model->lookup_as<script::Synonym>("_moving", Kind::synonym);
  ASSERT_NE(moving, nullptr);
  EXPECT_EQ(moving->type, Kind::action);
  EXPECT_EQ(moving->target, nullptr);
  for (const char* name : {"_tog_mov", "_move_straight"}) {
    ASSERT_NE(action(name), nullptr) << name;
    EXPECT_TRUE(action(name)->defined) << name;
  }
}

// Eleven programs matches the nine distinct bound actions plus _tog_mov and _move_straight.
TEST_F(InternalScript, EveryActionCompilesWithoutAReport) {
  ASSERT_EQ(script::read_internal_script(*state), Result::done);
  ActionPrograms programs;
  // SAVE, LOAD and SCREENSHOT among them compile quietly.
  EXPECT_EQ(compile_actions(*model, programs, CompileOptions{"unused", keys.data(), false}), Result::done);
  EXPECT_EQ(log.count(), 0);
  EXPECT_EQ(programs.programs.size(), 11u);
  // programs.programs maps each action to its compiled program; every one must have a first
  // instruction.
  for (const auto& [a, program] : programs.programs) EXPECT_NE(program.head(), nullptr) << a->name;
}

// The game script is parsed after the internal one, so its IF_F10 overwrites the internal binding
// in the same slot.
TEST_F(InternalScript, AGameThatBindsTheSameKeyWins) {
  ASSERT_EQ(script::read_internal_script(*state), Result::done);
  ASSERT_TRUE(parse("ACTION stay { END; } IF_F10 stay;"));
  EXPECT_EQ(model->triggers.keys[static_cast<std::size_t>(core::key_code("F10"))], action("stay"));
}

TEST_F(InternalScript, AnActionErrorIsReportedUnderTheFileOfItsBody) {
  ASSERT_EQ(script::read_internal_script(*state), Result::done);
  ASSERT_TRUE(parse("SKILL x { VAL 1; }\nACTION bad {\n  ADD x, 1;\n  FOO x;\n}"));
  ActionPrograms programs;
  EXPECT_EQ(compile_actions(*model, programs, CompileOptions{"unused", keys.data(), false}), Result::failed);
  // The single report is read from slot 1, and it carries the game file's name rather than the
  // internal script's.
  ASSERT_EQ(log.count(), 1);
  EXPECT_STREQ(log.slot(1).file, "test.wdl");
  EXPECT_EQ(log.slot(1).line, 4);
}

}  // namespace
}  // namespace orbek::actions
