/*
 * Exercises ErrorLog's report list, arming, naming of the running action and cutting to a buffer,
 * then print_error_summary's box and stderr output and the division-by-zero notices, capturing
 * stderr wherever the code prints. Reports are made through report_at_line, which sets a script
 * position before each report. They are read back through report_list, which formats them into a
 * 4096-byte buffer.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace orbek::core {
namespace {

// Returns the list as formatted into a 4096-byte stack buffer, relying on format_report_list to
// terminate it.
std::string report_list(const ErrorLog& log) {
  char buffer[4096];
  log.format_report_list(buffer, sizeof buffer);
  return buffer;
}

void report_at_line(ErrorLog& log, int line) {
  // The script text starts with a tab and spaces, yet the expectations show it without them, so
  // the list trims leading whitespace.
  log.set_script_position({"GAME.WDL", line, "\t  SKILL x { VAL 1; }"});
  log.report();
}

TEST(ErrorLog, NineReportsListAllWithoutTheMoreLine) {
  ErrorLog log;
  for (int line = 1; line <= 9; ++line) report_at_line(log, line);
  const std::string list = report_list(log);
  EXPECT_EQ(log.count(), 9);
  EXPECT_NE(list.find("\n  #8 GAME.WDL line 8: SKILL x { VAL 1; }"), std::string::npos);
  EXPECT_NE(list.find("\n  #9 GAME.WDL line 9:"), std::string::npos);
  // With nine reports every entry fits, so no elided-middle line appears.
  EXPECT_EQ(list.find("more, then the last"), std::string::npos);
}

TEST(ErrorLog, TwelveReportsShowEightTheMoreLineAndTheLast) {
  ErrorLog log;
  for (int line = 1; line <= 12; ++line) report_at_line(log, line);
  const std::string list = report_list(log);
  EXPECT_EQ(list.rfind("\n Error reports, oldest first:", 0), 0u);
  EXPECT_NE(list.find("\n  #8 GAME.WDL line 8:"), std::string::npos);
  // Twelve reports: #1 to #8 are listed, then 12 - 8 - 1 = 3 are elided (#9 to #11), then the last
  // one, #12.
  EXPECT_NE(list.find("\n  ... 3 more, then the last:\n  #12 GAME.WDL line 12:"), std::string::npos);
  EXPECT_EQ(list.find("#9 "), std::string::npos);
  EXPECT_NE(list.find("(raised in "), std::string::npos);
}

TEST(ErrorLog, DisarmedLookupCountsNothingAndTheNextErrorCounts) {
  ErrorLog log;
  // Disarming lets the next report pass uncounted, and that report re-arms the log, so the report
  // after it counts.
  log.disarm();
  log.report();
  EXPECT_EQ(log.count(), 0);
  EXPECT_TRUE(log.armed());
  log.report();
  EXPECT_EQ(log.count(), 1);
}

struct FakeAction : ActionProbe {
  const char* name = "door_open";
  const char* action_name() const override { return name; }
  bool current_instruction(int& number, int& opcode) const override {
    number = 3;
    opcode = 0x1A;
    return true;
  }
};

TEST(ErrorLog, RunningActionIsNamedWithItsInstruction) {
  ErrorLog log;
  FakeAction action;
  log.set_running_action(&action);
  log.report();
  // Entry #1 keeps door_open although the name is cleared afterwards, so the name is taken when
  // reporting; a null name is listed as "(unnamed)".
  action.name = nullptr;
  log.report();
  const std::string list = report_list(log);
  EXPECT_NE(list.find("\n  #1 in action door_open, instruction 3 (opcode 0x1A)"), std::string::npos);
  EXPECT_NE(list.find("\n  #2 in action (unnamed), instruction 3"), std::string::npos);
}

TEST(ErrorLog, ReportListIsCutToItsBuffer) {
  ErrorLog log;
  for (int line = 1; line <= 12; ++line) report_at_line(log, line);
  char small[40];
  // With 40 bytes the return stays below the size and the text fills 39 characters plus the
  // terminator, so a long list is cut rather than overrunning.
  EXPECT_LT(log.format_report_list(small, sizeof small), sizeof small);
  EXPECT_EQ(std::string(small).size(), sizeof small - 1);
}

TEST(ErrorSummary, OneErrorUsesTheSingularAndShowsTheBoxOnce) {
  ErrorLog log;
  report_at_line(log, 4);
  std::string box;
  int boxes = 0, releases = 0;
  // The services carry the free-memory figure printed to stderr, a callback that receives the box
  // title and text, and a callback called once per summary call.
  SummaryServices services{100000, [&](const char*, const char* text) { box = text, ++boxes; },
                           [&] { ++releases; }};
  testing::internal::CaptureStderr();
  EXPECT_EQ(print_error_summary(log, "\nRodiroz failed - invalid WDL file", services), 1);
  // The second call, with the count still 1, shows no second box but still calls the release
  // callback, so boxes stays 1 and releases reaches 2.
  EXPECT_EQ(print_error_summary(log, "\nRuntime errors\n", services), 1);
  const std::string out = testing::internal::GetCapturedStderr();
  // The message's leading newline is dropped in the box.
  EXPECT_EQ(box.rfind("Rodiroz failed - invalid WDL file\n", 0), 0u);
  EXPECT_NE(box.find("\n\n1 error - the engine has stopped."), std::string::npos);
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(releases, 2);
  EXPECT_NE(out.find("\n1 Errors - 100000 KB free - engine shutdown"), std::string::npos);
}

TEST(ErrorSummary, NothingCountedPrintsNothing) {
  ErrorLog log;
  testing::internal::CaptureStderr();
  // Default services are enough because nothing is printed or shown when the log counts no errors.
  EXPECT_EQ(print_error_summary(log, "\nRuntime errors\n", {}), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

struct NumberedAction : ActionProbe {
  int number = 0;
  const char* action_name() const override { return "a"; }
  // Returning false means no instruction is printed; only the action itself matters to the notice
  // tests.
  bool current_instruction(int&, int&) const override { return false; }
};

// 32 actions are remembered; a 33rd is reported each time, never silenced.
TEST(DivisionNotice, ActionsBeyondTheRememberedOnesAreAlwaysReported) {
  ErrorLog log;
  NumberedAction actions[kDivisionNoticeMax + 1];
  testing::internal::CaptureStderr();
  // Each of the kDivisionNoticeMax + 1 actions gets one notice, and the last action falls beyond
  // the remembered ones.
  for (NumberedAction& a : actions) {
    log.set_running_action(&a);
    log.division_by_zero_notice();
  }
  // Repeats the notice for that last, unremembered action; it prints again, giving
  // kDivisionNoticeMax + 2 notices in all.
  log.division_by_zero_notice();
  const std::string out = testing::internal::GetCapturedStderr();
  std::size_t notices = 0;
  for (std::size_t at = out.find("division by zero"); at != std::string::npos; at = out.find("division by zero", at + 1))
    ++notices;
  EXPECT_EQ(notices, static_cast<std::size_t>(kDivisionNoticeMax + 2));
}

TEST(DivisionNotice, OneNoticePerAction) {
  ErrorLog log;
  FakeAction action;
  log.set_running_action(&action);
  testing::internal::CaptureStderr();
  log.division_by_zero_notice();
  log.division_by_zero_notice();
  // With no running action the notice uses the outside-any-action wording.
  log.set_running_action(nullptr);
  log.division_by_zero_notice();
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "\nWDL: division by zero in action door_open -- the result is 0, where the original would have crashed"
            "\nWDL: division by zero in an expression outside any action -- the result is 0, where the original "
            "would have crashed");
}

}  // namespace
}  // namespace orbek::core
