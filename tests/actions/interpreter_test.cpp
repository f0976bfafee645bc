// The interpreter and the scheduler on small scripts: every opcode family as a table of cases, the
// nesting limit, the runaway budget, WAIT in both of its modes, the tick pass and event dispatch.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "actions/actions_fixture.h"

namespace orbek::actions {
namespace {

using namespace testing;

// One row of the table: a statement list wrapped into ACTION T, the skill to read afterwards, and
// the expected value in whole units.
struct OpcodeCase {
  const char* body;
  const char* skill;
  double expected;
};

TEST_F(Actions, OpcodesAsCases) {
  // The rows show the fixture's starting state: a is 1, b is 2, c is 0, lim runs from 0 to 10 and
  // starts at its MIN, and other sets b to 9. In the CONTINUE row c counts 1 to 4; at c == 2 ten
  // is added and ADD a, 1 is skipped, so a = 1 + 1 + 10 + 1 + 1 = 14. The saturating row gives
  // 2097151.9999 × 1024 = 2147483647.9, which the cast truncates to the largest Fixed.
  const OpcodeCase cases[] = {
      {"SET a, 5;", "a", 5},
      {"SET lim, 12;", "lim", 10},  // clamped to MAX
      {"SET lim, -3;", "lim", 0},   // clamped to MIN
      {"SET a, b;", "a", 2},
      {"SET a, 5555555555555555555;", "a", 2097151.9999},  // saturates (found by fuzzing)
      {"RULE a = b * 3 + 0.5;", "a", 6.5},
      {"RULE lim = 40;", "lim", 10},
      {"ADD a, 2;", "a", 3},
      {"SUB a, b;", "a", -1},
      {"AND b, 3;", "b", 2},  // 2048 AND 3072
      {"IF_ABOVE b, a; SET c, 7;", "c", 7},
      {"IF_ABOVE a, b; SET c, 7;", "c", 0},
      {"IF_BELOW a, b; SET c, 7;", "c", 7},
      {"IF_EQUAL a, 1; SET c, 7;", "c", 7},
      {"IF_NEQUAL a, 1; SET c, 7;", "c", 0},
      {"IF_MIN lim; SET c, 7;", "c", 7},
      {"IF_MAX lim; SET c, 7;", "c", 0},
      {"IF_ABOVE b, a, yes; SET c, 1; END; yes: SET c, 2;", "c", 2},
      {"IF_BELOW b, a, yes; SET c, 1; END; yes: SET c, 2;", "c", 1},
      {"SET FLAG1, 1; IF_EQUAL FLAG1, 1; SET c, 7;", "c", 7},
      {"SET FLAG1, 0; IF_EQUAL FLAG1, 1; SET c, 7;", "c", 0},
      {"IF (a == 1) { SET c, 7; }", "c", 7},
      {"IF (a != 1) { SET c, 7; } ELSE { SET c, 8; }", "c", 8},
      {"WHILE (c < 5) { ADD c, 1; }", "c", 5},
      {"WHILE (1) { ADD c, 1; IF (c >= 3) { BREAK; } }", "c", 3},
      {"WHILE (c < 4) { ADD c, 1; IF (c == 2) { ADD a, 10; CONTINUE; } ADD a, 1; }", "a", 14},
      {"SKIP 1; SET c, 7; SET b, 9;", "c", 0},
      {"SKIP 0; SET c, 7;", "c", 7},
      {"SET c, 1; GOTO done; SET c, 2; done: SET b, 4;", "c", 1},
      {"END; SET c, 7;", "c", 0},
      {"NOP; SET c, 7;", "c", 7},
      {"CALL other; SET c, 7;", "b", 9},
      {"CALL other; SET c, 7;", "c", 7},
      {"DO other; SET c, 7;", "b", 9},
      {"DO other; SET c, 7;", "c", 0},  // the calling action does not continue
      {"BRANCH other; SET c, 7;", "c", 0},
      {"SET c, 5; INPORT c, 1;", "c", 0},
      {"GETMIDI a, c;", "c", -1},
      {"SET RESULT, 3; FUNCTION 1, 0;", "RESULT", 1},
      {"SET RESULT, 3; FUNCTION 2, 0;", "RESULT", 0},
      {"OUTPORT 1, 2; MIDI_COM 1; SET c, 7;", "c", 7},
      {"SET c, 7; EXIT; SET c, 8;", "c", 7},
      {"SET EACH_TICK.3, other; IF_EQUAL EACH_TICK.3, other; SET c, 7;", "c", 7},
      {"SET c, 1; WAIT 0; SET c, 2; WAIT 0.5; SET c, 3;", "c", 3},  // below 1: no wait
      {"SET c, 1; WAIT 1; SET c, 2;", "c", 1},
  };
  // Each row loads a fresh ACTION T; SCOPED_TRACE tags any failure with the row's body.
  for (const OpcodeCase& k : cases) {
    SCOPED_TRACE(k.body);
    load(std::string("ACTION T { ") + k.body + " }");
    (void)run();
    // The double is scaled by U and truncated, so 6.5 becomes 6656; a clean log means no row may
    // produce a report.
    EXPECT_EQ(value(k.skill), static_cast<Fixed>(k.expected * U));
    EXPECT_EQ(log.count(), 0);
  }
}

// Found by fuzzing: a number where an ACTION belongs named an object at the number's address.
TEST_F(Actions, NumbersWhereObjectsBelongNameNoObject) {
  // make() builds the fixture without loading, so this test parses, compiles and builds the
  // interpreter itself.
  make();
  // DO 1 and CALL 2 must resolve to no object at all, so the action runs on to SET c, 7.
  ASSERT_TRUE(parse(std::string(kSkills) + "ACTION T { DO 1; CALL 2; SET c, 7; }"));
  (void)compile_actions(*model, programs, CompileOptions{"test.wdl", keys.data()});
  interpreter = std::make_unique<Interpreter>(action_world(*model), programs, log, math, host);
  (void)run();
  EXPECT_EQ(value("c"), 7 * U);
}

// Found by fuzzing: compiling a body that names an undeclared ACTION adds to the list being compiled.
TEST_F(Actions, BodiesThatNameNewActionsCompile) {
  make();
  std::string script = kSkills;
  // Forty actions, each calling its own undeclared new<i>, so the compile pass meets forty names
  // it has not seen.
  for (int i = 0; i < 40; ++i) script += "ACTION T" + std::to_string(i) + " { CALL new" + std::to_string(i) + "; }";
  ASSERT_TRUE(parse(script));
  EXPECT_EQ(compile_actions(*model, programs, CompileOptions{"test.wdl", keys.data()}), Result::done);
  EXPECT_EQ(programs.programs.size(), 41u);  // the forty and "other"; the new ones have no body
}

TEST_F(Actions, BuiltinsRunTheirRowsHandlerAndTheActionGoesOn) {
  // SET_STRING copies s onto itself; SET_SKILL then reads the text "42" into c as a number.
  load("STRING s \"42\"; ACTION T { GFX_MAP; SET_STRING s, s; SET_SKILL c, s; ADD a, 1; }");
  (void)run();
  EXPECT_EQ(value("c"), 42 * U);  // SET_SKILL's handler, found by the record's row
  EXPECT_EQ(value("a"), 2 * U);   // a built-in without an effect (GFX_MAP) lets the action go on
}

TEST_F(Actions, ExitEndsTheRunAndLeavesItsText) {
  // EXIT runs inside the called action, yet the caller's SET c, 1 must not run either.
  load("ACTION T { CALL inner; SET c, 1; } ACTION inner { EXIT \"bye now\"; }");
  EXPECT_EQ(run(), RunEnd::exited);
  EXPECT_EQ(value("c"), 0);  // the caller stops too
  EXPECT_TRUE(interpreter->request().flags & kRequestExit);
  EXPECT_EQ(interpreter->request().exit_text, "bye now");
}

TEST_F(Actions, RequestsAreLeftForTheFrameLoopOrCarriedOutAtOnce) {
  // SAVE is done at once through the host and leaves no request; LOAD and LEVEL only leave a
  // request for the frame loop.
  load("ACTION T { SAVE \"game\", 3; } ACTION L { LOAD \"game\", 2; } ACTION M { LEVEL \"next.wdl\"; }");
  (void)run();
  ASSERT_EQ(host.saved.size(), 1u);
  EXPECT_EQ(host.saved[0], "game");
  EXPECT_EQ(interpreter->request().flags, 0u);
  (void)run("L");
  EXPECT_EQ(interpreter->request().flags, kRequestLoad);
  // The LOAD number is kept as a Fixed, so 2 becomes 2 * U.
  EXPECT_EQ(interpreter->request().number, 2 * U);
  (void)run("M");
  EXPECT_EQ(interpreter->request().flags, kRequestLevel);
  EXPECT_EQ(interpreter->request().name, "next.wdl");
}

TEST_F(Actions, DivisionNoticesNameEachActionOnce) {
  // c is 0, so both rules divide by zero; T runs twice and U once.
  load("ACTION T { RULE a = 1 / c; } ACTION U { RULE b = 2 / c; }");
  ::testing::internal::CaptureStderr();
  (void)run();
  (void)run();
  (void)run("U");
  const std::string err = ::testing::internal::GetCapturedStderr();
  const std::string t = "division by zero in action T ", u = "division by zero in action U ";
  ASSERT_NE(err.find(t), std::string::npos) << err;
  // The first and last positions agree only if T's notice was printed exactly once.
  EXPECT_EQ(err.find(t), err.rfind(t));
  EXPECT_NE(err.find(u), std::string::npos) << err;
  // A division by zero stores 0.
  EXPECT_EQ(value("a"), 0);
}

TEST_F(Actions, AccelFollowsFrictionAndInertia) {
  // The fixture starts with a = 1 and b = 2, so the first run gives 1 + 2 = 3 and the second 5.
  load("ACTION T { ACCEL a, b; }");
  // No friction: B x TIME_CORR / INERTIA is added on every run.
  *model->variables.cell(script::var::FRICTION) = 0;
  (void)run();
  EXPECT_EQ(value("a"), 3 * U);
  (void)run();
  EXPECT_EQ(value("a"), 5 * U);
  EXPECT_EQ(interpreter->exchange_value(), 0);
  // FRICTION x TIME_CORR >= INERTIA: A becomes B / FRICTION.
  *model->variables.cell(script::var::FRICTION) = 2 * U;
  (void)run();
  EXPECT_EQ(value("a"), 1 * U);
  EXPECT_EQ(interpreter->exchange_value(), 2 * U);
  // Half friction: A = B x T / I + (1 - f) x A.
  *model->variables.cell(script::var::FRICTION) = U / 2;
  get<Skill>("a", Kind::skill)->value = 4 * U;
  (void)run();
  EXPECT_EQ(value("a"), 4 * U);
}

TEST_F(Actions, MouseLookOwnsTheView) {
  // With look_owns_view set, stores to PLAYER_ANGLE and PLAYER_TILT are dropped while the rest of
  // the action still runs.
  InterpreterOptions options;
  options.look_owns_view = true;
  load("ACTION T { SET PLAYER_ANGLE, 1; RULE PLAYER_TILT = 0.5; SET c, 1; }", options);
  (void)run();
  EXPECT_EQ(var(script::var::PLAYER_ANGLE), 0);
  EXPECT_EQ(var(script::var::PLAYER_TILT), 0);
  EXPECT_EQ(value("c"), U);
}

TEST_F(Actions, NestingStopsAt256AndSaysSoOnce) {
  // Each run adds 257 times, the outer call plus 256 nested ones, before the limit stops it: two
  // runs give 1 + 2 × 257.
  load("ACTION T { ADD a, 1; CALL T; }");
  ::testing::internal::CaptureStderr();
  (void)run();
  (void)run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(value("a"), (1 + 2 * 257) * U);
  const std::string message = "\n action nesting past 256 -- runaway stopped ";
  ASSERT_NE(err.find(message), std::string::npos);
  EXPECT_EQ(err.find(message), err.rfind(message));
  // Said once, but each run that went past the limit is an error of its own.
  EXPECT_EQ(log.count(), 2);
  // Every nested call has been unwound once the run returns.
  EXPECT_EQ(interpreter->nesting_depth(), 0);
}

TEST_F(Actions, ARunawayLoopIsStoppedAndReportedWithItsLine) {
  InterpreterOptions options;
  options.instruction_budget = 1000;
  // The loop spends two instructions a pass, so about 500 adds fit in the budget; the loop is on
  // the body's third line, which the report names.
  load("ACTION T {\n SET c, 1;\n again: ADD a, 1; GOTO again;\n }", options);
  ::testing::internal::CaptureStderr();
  (void)run();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(interpreter->runaways(), 1);
  EXPECT_EQ(log.count(), 1);
  EXPECT_NE(err.find("action T ran 1000 instructions without waiting"), std::string::npos) << err;
  EXPECT_NE(err.find("line 3"), std::string::npos) << err;
  EXPECT_GT(value("a"), 400 * U);
  // The next run has its budget again.
  const Fixed before = value("a");
  ::testing::internal::CaptureStderr();
  (void)run();
  (void)::testing::internal::GetCapturedStderr();
  // The runaway count is cumulative, so the second stopped run makes it 2.
  EXPECT_GT(value("a"), before + 400 * U);
  EXPECT_EQ(interpreter->runaways(), 2);
}

TEST_F(Actions, NestedRunsShareTheRunawayBudget) {
  InterpreterOptions options;
  options.instruction_budget = 1000;
  // Instructions spent inside inner come from the same budget as T's, so each pass costs more and
  // fewer than 400 adds fit.
  load("ACTION T { again: CALL inner; GOTO again; } ACTION inner { ADD a, 1; }", options);
  ::testing::internal::CaptureStderr();
  (void)run();
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_EQ(interpreter->runaways(), 1);
  EXPECT_LT(value("a"), 400 * U);
}

TEST_F(Actions, WaitResumesOnTheRightTick) {
  // WAIT counts ticks: after two ticks c is still 1, and it becomes 2 on the third.
  load("ACTION T { SET c, 1; WAIT 3; SET c, 2; } ACTION W { SET a, 1; WAITT 2; SET a, 2; }");
  (void)run();
  ticks(2);
  EXPECT_EQ(value("c"), U);
  ticks(1);
  EXPECT_EQ(value("c"), 2 * U);
  // WAITT counts TIME_CORR: 2048 - 512 = 1536, then 1024, then 512 is due on the third tick.
  *model->variables.cell(script::var::TIME_CORR) = U / 2;
  (void)run("W");
  ticks(2);
  EXPECT_EQ(value("a"), U);
  ticks(1);
  EXPECT_EQ(value("a"), 2 * U);
}

TEST_F(Actions, EachTickWaitsInPlace) {
  // While T waits, the EACH_TICK slot does not start T again: x stays 1 through ticks two and
  // three, y is set when the wait ends on the third, and the fourth tick runs T afresh.
  load("SKILL x { } SKILL y { } ACTION T { ADD x, 1; WAIT 2; ADD y, 1; } EACH_TICK T;");
  ticks(1);
  EXPECT_EQ(value("x"), U);
  EXPECT_EQ(value("y"), 0);
  ticks(2);
  EXPECT_EQ(value("x"), U);
  EXPECT_EQ(value("y"), U);
  ticks(1);
  EXPECT_EQ(value("x"), 2 * U);
}

TEST_F(Actions, EachSecondAfterSixteenUnitsOfTime) {
  // EACH_SEC fires on the sixteenth tick at the fixture's time step, and SECS advances by one
  // unit.
  load("ACTION T { ADD c, 1; } EACH_SEC T;");
  ticks(15);
  EXPECT_EQ(value("c"), 0);
  ticks(1);
  EXPECT_EQ(value("c"), U);
  EXPECT_EQ(var(script::var::SECS), U);
}

TEST_F(Actions, FrozenActionsStayStillButKeysStillRun) {
  // Q waits one tick and is then frozen together with the EACH_TICK action.
  load("ACTION T { ADD c, 1; } ACTION K { ADD a, 1; } ACTION Q { WAIT 1; ADD b, 1; } EACH_TICK T; IF_F1 K;");
  (void)run("Q");
  *model->variables.cell(script::var::MOVE_MODE) = -U;
  for (int i = 0; i < 3; ++i) {
    // The mark is set again before every tick because the scheduler clears it once the key action
    // has run.
    input.marks.pressed[59] = 1;  // F1
    ticks(1);
  }
  EXPECT_EQ(value("c"), 0);
  EXPECT_EQ(value("b"), 2 * U);  // as declared
  EXPECT_EQ(value("a"), 4 * U);  // 1 and three presses
  EXPECT_EQ(input.marks.pressed[59], 0);  // the mark is taken
  *model->variables.cell(script::var::MOVE_MODE) = U;
  ticks(1);
  EXPECT_EQ(value("c"), U);
  EXPECT_EQ(value("b"), 3 * U);
  EXPECT_EQ(value("a"), 4 * U);
}

TEST_F(Actions, StartRunsOnceAndTheMouseAndAnyKeySlotsRun) {
  // run_start runs S only the first time; on the tick, the mouse-button mark runs L (a 1 to 2),
  // the any-key mark runs Y (b 2 to 3), and the any-key mark is cleared.
  load("ACTION S { ADD c, 1; } ACTION L { ADD a, 1; } ACTION Y { ADD b, 1; } IF_START S; IF_LEFT L; IF_ANYKEY Y;");
  scheduler->run_start();
  scheduler->run_start();
  EXPECT_EQ(value("c"), U);
  input.marks.mouse_buttons = 1;
  input.marks.any_key = true;
  ticks(1);
  EXPECT_EQ(value("a"), 2 * U);
  EXPECT_EQ(value("b"), 3 * U);
  EXPECT_FALSE(input.marks.any_key);
}

TEST_F(Actions, AFullQueueSaysSoAndReplacesItsLastEntry) {
  // Each run leaves one waiting entry; kQueueEntries runs fill the queue without a word.
  load("ACTION T { WAIT 2; ADD c, 1; }");
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < kQueueEntries; ++i) (void)run();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ::testing::internal::CaptureStderr();
  (void)run();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "action T 499 times (499 total, 499 by NULL 0) - scheduler overflow\n");
  // The overflowing entry takes the last place rather than adding one, so after the wait c counts
  // exactly kQueueEntries.
  EXPECT_EQ(scheduler->occupied(), kQueueEntries);
  ticks(2);
  EXPECT_EQ(value("c"), kQueueEntries * U);
}

class ActionsInWorld : public Actions {
 protected:
  // One region and three things; the two barrels share a definition name and the crate has its
  // own, at x = 0, 5 and 9 units.
  void extra_world() override {
    room = map_region("room", 0, 10);
    barrel1 = map_thing("barrel", false, 0, 0, 0, room);
    barrel2 = map_thing("barrel", false, 5 * U, 0, 0, room);
    crate = map_thing("crate", false, 9 * U, 0, 0, room);
  }
  script::Region* room = nullptr;
  script::MapObject *barrel1 = nullptr, *barrel2 = nullptr, *crate = nullptr;
};

TEST_F(ActionsInWorld, EventsRunWithTheirObjectAsMy) {
  // With barrel2 as MY, MY.X is 5, so SKILL2 becomes 6; with null given, THERE.SKILL1 lands on
  // room, the region barrel2 was mapped into.
  load("ACTION T { SET MY.SKILL1, 3; RULE MY.SKILL2 = MY.X + 1; SET THERE.SKILL1, 4; }");
  scheduler->dispatch_event(barrel2, nullptr, get<script::Action>("T", Kind::action));
  EXPECT_EQ(barrel2->skills[0], 3 * U);
  EXPECT_EQ(barrel2->skills[1], 6 * U);
  EXPECT_EQ(room->skills[0], 4 * U);
  EXPECT_EQ(interpreter->my(), nullptr);  // restored
  // Without MY, members through it read 0 and stores are lost.
  (void)run();
  EXPECT_EQ(barrel1->skills[0], 0);
}

// A touched object's IF_TOUCH is queued for the next tick and runs with the object as MY.
TEST_F(ActionsInWorld, StartedActionsRunOnTheNextTickWithTheirObject) {
  load("ACTION T { SET MY.SKILL1, 7; SET THERE.SKILL2, 8; }");
  // start_action only queues: the crate is untouched until the next tick.
  scheduler->start_action(get<script::Action>("T", Kind::action), crate, room);
  EXPECT_EQ(crate->skills[0], 0);
  ticks(1);
  EXPECT_EQ(crate->skills[0], 7 * U);
  EXPECT_EQ(room->skills[1], 8 * U);
  EXPECT_EQ(barrel1->skills[0], 0);
}

TEST_F(ActionsInWorld, SetAllReachesEveryObjectOfTheDefinition) {
  // SET_ALL finds things by definition name, so both barrels change and the crate does not.
  load("ACTION T { SET_ALL barrel.SKILL1, 5; SET_ALL barrel.INVISIBLE, 1; }");
  (void)run();
  EXPECT_EQ(barrel1->skills[0], 5 * U);
  EXPECT_EQ(barrel2->skills[0], 5 * U);
  EXPECT_EQ(crate->skills[0], 0);
  EXPECT_TRUE(barrel1->flags & script::kObjInvisible);
  EXPECT_TRUE(barrel2->flags & script::kObjInvisible);
  EXPECT_FALSE(crate->flags & script::kObjInvisible);
}

TEST_F(ActionsInWorld, ExclusiveRemovesThePendingEntriesOfItsThing) {
  // T leaves three waiting entries, two for barrel1 and one for barrel2; X's EXCLUSIVE drops
  // barrel1's two, so c gains one unit and a goes from 1 to 2.
  load("ACTION T { WAIT 2; ADD c, 1; } ACTION X { EXCLUSIVE; ADD a, 1; }");
  auto* t = get<script::Action>("T", Kind::action);
  scheduler->dispatch_event(barrel1, nullptr, t);
  scheduler->dispatch_event(barrel1, nullptr, t);
  scheduler->dispatch_event(barrel2, nullptr, t);
  scheduler->dispatch_event(barrel1, nullptr, get<script::Action>("X", Kind::action));
  ticks(3);
  EXPECT_EQ(value("c"), U);  // only barrel2's
  EXPECT_EQ(value("a"), 2 * U);
}

TEST_F(ActionsInWorld, TargetsAndFlags) {
  // FOLLOW sets only the target kind; naming an object sets the kind to object and stores the
  // pointer.
  load("ACTION T { SET MY.TARGET, FOLLOW; SET MY.GROUND, 1; SET MY.FLAG2, 1; }"
       "ACTION O { SET MY.TARGET, crate; }");
  scheduler->dispatch_event(barrel1, nullptr, get<script::Action>("T", Kind::action));
  EXPECT_EQ(barrel1->target_kind, script::TargetKind::follow);
  EXPECT_TRUE(barrel1->flags & script::kObjGround);
  EXPECT_TRUE(barrel1->flags & 0x2000);
  scheduler->dispatch_event(barrel1, nullptr, get<script::Action>("O", Kind::action));
  EXPECT_EQ(barrel1->target_kind, script::TargetKind::object);
  EXPECT_EQ(barrel1->target, crate);
}

TEST_F(Actions, InkeyTypesIntoTheStringAndEscapeRestoresIt) {
  // INKEY suspends the action while typing is active; c stays 0 until input ends.
  load("STRING name \"abcdefgh\"; ACTION T { INKEY name; SET c, 1; }");
  auto* name = get<script::String>("name", Kind::string);
  (void)run();
  EXPECT_TRUE(interpreter->text_input_active());
  EXPECT_TRUE(host.typing);
  input.type("xy");
  ticks(1);
  EXPECT_EQ(name->text, "xyabcde");  // typing keeps three places of the STRING's room free
  EXPECT_EQ(value("c"), 0);
  // The escape key is placed in the upper byte of the typed entry; it puts back the original text,
  // sets RESULT to -1 and lets the action go on.
  input.typed.push_back(kKeyEscapeForTests << 8);
  ticks(1);
  EXPECT_EQ(name->text, "abcdefgh");
  EXPECT_EQ(var(script::var::RESULT), -U);
  EXPECT_EQ(value("c"), U);
  EXPECT_FALSE(interpreter->text_input_active());
  EXPECT_FALSE(host.typing);
}

}  // namespace
}  // namespace orbek::actions
