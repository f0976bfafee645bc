// The expression compiler and evaluator: precedence, operand forms, assignments, the stored block and
// the run-time rules (division by zero, the multiply's rounding, time-scaled steps).
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <string>

#include "actions/actions.h"
#include "script/defs_fixture.h"

namespace orbek::actions {
namespace {

using script::Kind;
using script::MapObject;
using script::Skill;
using script::Synonym;

constexpr Fixed U = kFixedOne;

class NamedAction : public core::ActionProbe {
 public:
  explicit NamedAction(const char* name) : name_(name) {}
  const char* action_name() const override { return name_; }
  bool current_instruction(int&, int&) const override { return false; }

 private:
  const char* name_;
};

class Expr : public script::testing::DefsFixture {
 protected:
  void SetUp() override {
    DefsFixture::SetUp();
    hall = map_region("hall", 0, 10);
    lamp = map_thing("lamp", true, 5 * U, 6 * U, 0, hall);
    lamp->flags |= 0x4u | 0x8000u;  // other flags that a FLAG1 store must keep
    ASSERT_TRUE(parse("SKILL a { VAL 1; } SKILL b { VAL 2; } SKILL small { VAL 0.001; }"));
    my()->target = lamp;
  }

  Synonym* my() { return model->lookup_as<Synonym>("MY", Kind::synonym); }
  Fixed& skill(const char* name) { return model->lookup_as<Skill>(name, Kind::skill)->value; }

  // Compiles (as a rule when `rule`), stores and evaluates; the error count must not move.
  Fixed run(const std::string& text, bool rule = false) {
    CompiledExpr e;
    const ExprSources sources{*model, keys.data()};
    const int before = log.count();
    const Result r = rule ? compile_rule(sources, text, e) : compile_condition(sources, text, e);
    EXPECT_EQ(r, Result::done) << text;
    EXPECT_EQ(log.count(), before) << text;
    if (r != Result::done) return INT_MIN + 1;
    ExprBlock* block = store_block(e, area);
    EXPECT_NE(block, nullptr) << text;
    return evaluate(block, Evaluation{math, log, model->variables.cell(script::var::TIME_CORR), into_move_mode});
  }
  // The errors counted by compiling one text.
  int errors(const std::string& text, bool rule) {
    CompiledExpr e;
    const int before = log.count();
    const Result r = rule ? compile_rule({*model, keys.data()}, text, e) : compile_condition({*model, keys.data()}, text, e);
    EXPECT_EQ(r == Result::failed, log.count() > before) << text;
    return log.count() - before;
  }

  script::Region* hall = nullptr;
  MapObject* lamp = nullptr;
  MathState math;
  std::array<Fixed, kKeyStateCount> keys{};
  bool into_move_mode = false;
  alignas(8) std::array<std::byte, 65536> area{};
};

struct ValueCase {
  const char* text;
  Fixed value;
};

TEST_F(Expr, ValuesPrecedenceAndGrouping) {
  static constexpr ValueCase kCases[] = {
      {"1+2*3", 7 * U},
      {"(1+2)*3", 9 * U},
      {"10-4-3", 3 * U},          // equal levels group to the left
      {"2*3/4", 1536},            // (2*3)/4
      {"8/2/2", 2 * U},
      {" 1 +\t2\n", 3 * U},       // whitespace of any kind is dropped
      {"-(2+3)", -5 * U},
      {"--2", 2 * U},
      {"2--2", 4 * U},
      {"-1*1", -U},               // raw -1024 × 1024: the small negative product rounds toward zero
      {"-0.5*3", -1536},
      {"7%3", U},
      {"-1%3", 0},                // the left side is taken unsigned: 4294966272 is a multiple of 3072
      {"7%-3", U},
      {"!0", -1},                 // a bitwise complement, which counts as true
      {"~0", -1},
      {"!1", ~U},
      {"1<2", U},
      {"2<1", 0},
      {"2<=2", U},
      {"3>=4", 0},
      {"-1>0", 0},                // comparisons are signed
      {"3==3", U},
      {"3!=3", 0},
      {"1+1==2", U},              // arithmetic binds tighter than comparison
      {"1<2==1", U},              // comparison binds tighter than equality
      {"1|2&3", 3 * U},           // & binds tighter than ^, which binds tighter than |
      {"5^3", 6 * U},
      {"1^1|2", 2 * U},
      {"1&&0||1", U},
      {"0&&1", 0},
      {"2&&3", U},
      {"0.5||0", U},
      {"b*b+a", 5 * U},
      {"a+MY.X", 6 * U},
      {"MY.Y*2", 12 * U},
      {"sqrt(4)+1", 3 * U},
      {"SQRT(-1)", INT_MIN},
      {"abs(-3)", 3 * U},
      {"Sign(-5)", -U},
      {"int(-0.5)", -U},
      {"int(1.75)", U},
      {"sin(-1.5703125)", -1023},  // raw -1608, brought into 0 .. 6433 first: 4825
      {"2097151+1", INT_MIN},      // wraps
      {"NULL+1", U},
      {"FLAG1", 0},
      {"MY.FLAG1", 0},
      {"MY.THING", U},            // a read-only flag can be tested
  };
  for (const ValueCase& c : kCases) EXPECT_EQ(run(c.text), c.value) << c.text;
}

TEST_F(Expr, CompileErrorsAreOneScriptErrorEach) {
  struct ErrorCase {
    const char* text;
    bool rule;
  };
  static constexpr ErrorCase kCases[] = {
      {"(1+2", false},         // missing ")"
      {"sqrt(4", false},
      {"1+2)", false},         // text left over
      {"nosuch(1)", false},    // not a math function
      {"1+", false},
      {"*2", false},
      {"1+*2", false},
      {"a!b", false},
      {"", false},
      {"unknown_name+1", false},
      {"a=1", false},          // no assignment in a condition
      {"a+=1", false},
      {"a=b=3", true},         // a second assignment
      {"3=a", true},           // only cells take a store
      {"a+b=3", true},
      {"TIME_CORR=1", true},   // read-only
      {"MY.THING=1", true},    // a read-only flag
      {"lamp=1", true},        // an object is no fixed value
      {"MY+1", false},
      {"KEY_F2+1", false},     // no key states wired below
  };
  for (const ErrorCase& c : kCases) {
    CompiledExpr e;
    if (std::string(c.text) == "KEY_F2+1") {
      const int before = log.count();
      EXPECT_EQ(compile_condition({*model, nullptr}, c.text, e), Result::failed);
      EXPECT_EQ(log.count() - before, 1);
      continue;
    }
    EXPECT_EQ(errors(c.text, c.rule), 1) << c.text;
  }
}

TEST_F(Expr, RulesNameTheirTargetAndStoreOnce) {
  CompiledExpr e;
  ASSERT_EQ(compile_rule({*model}, " a += 2 ", e), Result::done);
  EXPECT_EQ(e.target, "A");
  EXPECT_EQ(e.assignments, 1);
  EXPECT_EQ(run("a += 2", true), 3 * U);  // a = a + 2
  EXPECT_EQ(skill("a"), 3 * U);
  EXPECT_EQ(run("a*=b", true), 6 * U);
  EXPECT_EQ(run("a%=4", true), 2 * U);
  EXPECT_EQ(run("a=b+1", true), 3 * U);
  EXPECT_EQ(skill("a"), 3 * U);
  // Without an operator the rule's value is what the interpreter stores into the target.
  ASSERT_EQ(compile_rule({*model}, "a*2", e), Result::done);
  EXPECT_EQ(e.target, "A");
  EXPECT_EQ(e.assignments, 0);
  EXPECT_EQ(run("a*2", true), 6 * U);
  EXPECT_EQ(skill("a"), 3 * U);
  ASSERT_EQ(compile_rule({*model}, "my_x=sin(b)", e), Result::done);
  EXPECT_EQ(e.target, "MY_X");
  EXPECT_EQ(run("MY_X = MY_X + 1", true), 6 * U);
  EXPECT_EQ(lamp->vertex1->x, 6 * U);
  EXPECT_EQ(run("KEY_F2*2"), 0);
  keys[60] = U;
  EXPECT_EQ(run("KEY_F2*2"), 2 * U);
}

TEST_F(Expr, FlagStoresKeepTheOtherFlags) {
  const Fixed set = run("MY.FLAG1 = 5", true);
  EXPECT_EQ(set, static_cast<Fixed>(lamp->flags));  // the value is the new flag word
  EXPECT_TRUE(lamp->flags & 0x1000u);
  EXPECT_EQ(lamp->flags & 0x8005u, 0x8005u);  // 0x4, 0x8000 and THING kept
  EXPECT_EQ(run("MY.FLAG1"), U);
  const Fixed cleared = run("MY.FLAG1 = 0", true);
  EXPECT_EQ(cleared, static_cast<Fixed>(lamp->flags));
  EXPECT_EQ(lamp->flags & 0x1000u, 0u);
  EXPECT_TRUE((lamp->flags & 0x8004u) == 0x8004u);
  model->settings.global_flags = 0x80000;
  run("FLAG2 = 1", true);
  EXPECT_EQ(model->settings.global_flags, 0x82000u);
  run("FLAG2 -= 1", true);  // FLAG2 = FLAG2 - 1: the test gives 1024, minus 1024 is 0
  EXPECT_EQ(model->settings.global_flags, 0x80000u);
}

TEST_F(Expr, NullObjectsReadZeroAndDropStores) {
  my()->target = nullptr;
  lamp->vertex1->x = 9 * U;
  EXPECT_EQ(run("MY.X + 1"), U);
  EXPECT_EQ(run("MY.X = 5", true), 5 * U);
  EXPECT_EQ(run("MY.FLAG1 = 1", true), U);
  EXPECT_EQ(lamp->vertex1->x, 9 * U);
  my()->target = lamp;  // the SYNONYM is read when the expression runs
  EXPECT_EQ(run("MY.X + 1"), 10 * U);
}

TEST_F(Expr, DivisionByZeroGivesZeroAndOneReportPerAction) {
  NamedAction first("first"), second("second");
  log.set_running_action(&first);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run("3/0"), 0);
  EXPECT_EQ(run("7%0"), 0);
  EXPECT_EQ(run("a/(b-2)"), 0);
  log.set_running_action(&second);
  EXPECT_EQ(run("1/0"), 0);
  const std::string out = ::testing::internal::GetCapturedStderr();
  log.set_running_action(nullptr);
  EXPECT_EQ(out,
            "\nWDL: division by zero in action first -- the result is 0, where the original would have crashed"
            "\nWDL: division by zero in action second -- the result is 0, where the original would have crashed");
  EXPECT_EQ(log.count(), 0);  // not a script error
  EXPECT_EQ(run("3/2"), 1536);
  EXPECT_EQ(run("-3/2"), -1536);  // truncated toward zero
}

TEST_F(Expr, TimeScaledStepsNeverRoundToStandstill) {
  *model->variables.cell(script::var::TIME_CORR) = 1;  // a very fast frame
  EXPECT_EQ(skill("small"), 1);
  EXPECT_EQ(run("small*TIME_CORR"), 1);
  EXPECT_EQ(run("TIME_CORR*0.001"), 1);
  EXPECT_EQ(run("-small*TIME_CORR"), -1);
  EXPECT_EQ(run("small*small"), 0);  // only TIME_CORR gets the raw step
  EXPECT_EQ(run("0*TIME_CORR"), 0);
  into_move_mode = true;  // the interpreter says the statement stores into MOVE_MODE
  EXPECT_EQ(run("small*TIME_CORR"), 0);
  into_move_mode = false;
  *model->variables.cell(script::var::TIME_CORR) = U;
  EXPECT_EQ(run("small*TIME_CORR"), 1);
  EXPECT_EQ(run("b*TIME_CORR"), 2 * U);
}

TEST_F(Expr, StoredBlocksAreAlignedTaggedAndChecked) {
  CompiledExpr e;
  ASSERT_EQ(compile_condition({*model}, "a+b*2", e), Result::done);
  const std::size_t size = e.block_size();
  EXPECT_EQ(size, sizeof(ExprBlock) + e.nodes.size() * sizeof(ExprNode));
  EXPECT_EQ(store_block(e, std::span(area).subspan(3, size)), nullptr);  // too small once aligned
  EXPECT_FALSE(e.nodes.empty());                                         // kept for a second try
  ExprBlock* block = store_block(e, std::span(area).subspan(3, size + 5));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 8, 0u);
  EXPECT_EQ(reinterpret_cast<std::byte*>(block), area.data() + 8);
  EXPECT_TRUE(e.nodes.empty());  // the parse table is released
  EXPECT_EQ(block->tag, kExprTag);
  const Evaluation ev{math, log};
  EXPECT_EQ(evaluate(block, ev), 5 * U);
  block->root = block->count;  // an index outside the table reads 0
  EXPECT_EQ(evaluate(block, ev), 0);
  block->root = block->count - 1;
  block->tag = 0x12345678;
  EXPECT_EQ(evaluate(block, ev), 0);
  EXPECT_EQ(evaluate(nullptr, ev), 0);
}

TEST_F(Expr, LongTextIsCutAndNodeTablesGrow) {
  std::string text = "1";
  for (int i = 0; i < 300; ++i) text += "+1";
  EXPECT_EQ(run(text), 301 * U);
  EXPECT_EQ(prepare_text(std::string(9000, 'x')).size(), kExprTextMax);
  EXPECT_EQ(prepare_text(" a\t=\r\nb \a\b\f"), "a=b");
  std::string deep = std::string(kNestingMax, '(') + "1" + std::string(kNestingMax, ')');
  EXPECT_EQ(run(deep), U);
}

// The compiler descends once per nesting level: a statement nested past the limit is one script error,
// however deep it goes (a text of 7999 characters can nest nearly 8000 levels).
TEST_F(Expr, NestingPastTheLimitIsOneScriptError) {
  const auto nested = [](int depth, const std::string& open, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  EXPECT_EQ(run(nested(kNestingMax, "(", ")")), U);
  EXPECT_EQ(run(nested(kNestingMax / 2, "-(", ")")), U);
  EXPECT_EQ(run(nested(kNestingMax - 1, "abs(", ")")), U);
  for (const std::string& text :
       {nested(kNestingMax + 1, "(", ")"), nested(2000, "(", ")"), nested(5000, "(", ")"), std::string(7998, '(') + "1",
        std::string(7998, '-') + "1", std::string(7998, '!') + "1", nested(3000, "sqrt(", ")"),
        nested(kNestingMax, "-(", ")")})
    for (const bool rule : {false, true}) EXPECT_EQ(errors(text, rule), 1) << text.substr(0, 20) << "... " << text.size();
  EXPECT_EQ(errors("a=" + nested(5000, "(", ")"), true), 1);
}

}  // namespace
}  // namespace orbek::actions
