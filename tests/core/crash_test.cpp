/*
 * Death tests that cause real faults after install_crash_filter and check two things: the process
 * still dies by the expected signal, and standard error holds the matching report. The faults are
 * writes and reads through null, division by zero, endless recursion, uncaught exceptions and
 * abort. The filter gets an ErrorLog, or nullptr for none. The log's script position, its reports
 * and its running ActionProbe fill the script part of the report. Two plain tests call
 * format_crash_report and name_code_location directly, one with a buffer too small for the report
 * and one with an address that has no symbol.
 */
#include "core/crash.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace orbek::core {
namespace {

// The faults are hidden from the optimiser behind volatile values, so they happen at run time.
int* volatile g_null = nullptr;
volatile int g_zero = 0;
// Nothing sets g_stop_recursion, so recurse_forever only ends when the stack runs out; being
// volatile, the flag is read again on each call.
volatile bool g_stop_recursion = false;
// g_sink takes each value read, so the load through null and the quotient are used and stay in the
// code.
volatile int g_sink = 0;

[[gnu::noinline]] void write_through_null() { *g_null = 1; }
[[gnu::noinline]] void read_through_null() { g_sink = *g_null; }
[[gnu::noinline]] void divide_by_zero() { g_sink = 100 / g_zero; }
// 2^62 bytes is far more than any allocator can give, so the new[] in allocate_too_much throws
// std::bad_alloc.
volatile std::size_t g_too_much = static_cast<std::size_t>(1) << 62;
// An allocation that fails, in a function that lets no exception out: std::terminate, as when the
// engine runs out of memory where nothing catches it.
[[gnu::noinline]] void allocate_too_much() noexcept { g_sink = *new char[g_too_much]; }
[[gnu::noinline]] void throw_error() { throw std::runtime_error("the map is upside down"); }
// noexcept turns the runtime_error from throw_error into std::terminate, so the filter sees it as
// uncaught while throw_error is still on the stack.
[[gnu::noinline]] void throw_uncaught() noexcept { throw_error(); }
[[gnu::noinline]] void give_up() { std::abort(); }
// Each call holds a 512-byte volatile array and adds frame[0] after the recursive call, so the
// call cannot become a loop and the stack grows until it overflows.
[[gnu::noinline]] int recurse_forever(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (g_stop_recursion) return 0;
  return recurse_forever(depth + 1) + frame[0];
}

// A probe that always names the action door_open, which the reports below expect after "Script
// action running:".
struct Door : ActionProbe {
  const char* action_name() const override { return "door_open"; }
  bool current_instruction(int& number, int& opcode) const override {
    number = 4;
    opcode = 0x11;
    return true;
  }
};

// The first report is matched whole: the crash line with the null address, then the faulting
// function with its file and line. Then comes the note that no action ran, since nullptr was
// given, and finally the closing line.
TEST(CrashFilterDeathTest, AnAccessViolationNamesTheCodeAndEnds) {
  EXPECT_EXIT(
      {
        install_crash_filter(nullptr);
        write_through_null();
      },
      testing::KilledBySignal(SIGSEGV),
      "\norbek: crash: Access violation writing address 0x0000000000000000\\.\n\n"
      "In the engine at: [^\n]*write_through_null\\(\\) \\(crash_test\\.cpp:[0-9]+\\)\n"
      "No script action was running\\.\n\n"
      "The engine has stopped\\. Run with -console for the full log\\.\n$");
  // Each EXPECT_EXIT runs in a child of its own, so the filter is installed again there; a read
  // through null is reported apart from a write.
  EXPECT_EXIT(
      {
        install_crash_filter(nullptr);
        read_through_null();
      },
      testing::KilledBySignal(SIGSEGV), "Access violation reading address 0x0000000000000000\\.");
}

// The position and report() put one error in the log before the crash. The report lists it as #1
// with its file, line and source text, followed by where it was raised.
TEST(CrashFilterDeathTest, TheReportListsTheRunningActionAndTheErrors) {
  EXPECT_EXIT(
      {
        static ErrorLog log;
        static Door door;
        log.set_script_position({"GAME.WDL", 12, "SKILL x { VAL 1; }"});
        log.report();
        log.set_running_action(&door);
        install_crash_filter(&log);
        write_through_null();
      },
      testing::KilledBySignal(SIGSEGV),
      "\nScript action running: door_open\n Error reports, oldest first:\n  #1 GAME\\.WDL line 12: SKILL x \\{ VAL 1; "
      "\\}"
      "\n      \\(raised in [^\n]*\\)\n\nThe engine has stopped\\.");
}

// action_name itself reads through null, so the filter faults again while it writes the report.
struct BrokenAction : ActionProbe {
  const char* action_name() const override { return reinterpret_cast<const char*>(*g_null); }
  bool current_instruction(int&, int&) const override { return false; }
};

// When writing the report itself faults, only the short notice is expected, and the process still
// dies by SIGSEGV.
TEST(CrashFilterDeathTest, BrokenEngineStateStillEndsTheProcessWithANotice) {
  EXPECT_EXIT(
      {
        static ErrorLog log;
        static BrokenAction action;
        log.set_running_action(&action);
        install_crash_filter(&log);
        write_through_null();
      },
      testing::KilledBySignal(SIGSEGV), "^\norbek: crash: the report could not be completed\\. The engine has stopped\\.\n$");
}

TEST(CrashFilterDeathTest, IntegerDivisionByZero) {
  EXPECT_EXIT(
      {
        install_crash_filter(nullptr);
        divide_by_zero();
      },
      testing::KilledBySignal(SIGFPE),
      "orbek: crash: Integer division by zero\\.\n\nIn the engine at: [^\n]*divide_by_zero");
}

// For a stack overflow the location is only a hex address, with no function name after it.
TEST(CrashFilterDeathTest, StackOverflow) {
  EXPECT_EXIT(
      {
        install_crash_filter(nullptr);
        recurse_forever(0);
      },
      testing::KilledBySignal(SIGSEGV), "orbek: crash: Stack overflow\\.\n\nIn the engine at: 0x[0-9a-f]+\n");
}

TEST(CrashFilterDeathTest, AnExceptionThatNothingCatchesIsReported) {
  struct Case {
    void (*fault)();
    const char* report;
  };
  // Both faults end in SIGABRT. Each report shows the code 0xE06D7363 as given, the exception's
  // what() text and the engine function that threw. The first case also shows the running action
  // and the logged error.
  const Case cases[] = {
      {allocate_too_much,
       "\norbek: crash: Exception 0xE06D7363\\.\nUncaught exception: std::bad_alloc \\(out of memory\\)\n\n"
       "In the engine at: [^\n]*allocate_too_much\\(\\) \\(crash_test\\.cpp:[0-9]+\\)\n"
       "Script action running: door_open\n Error reports, oldest first:\n  #1 GAME\\.WDL line 3: "},
      {throw_uncaught,
       "Exception 0xE06D7363\\.\nUncaught exception: the map is upside down\n\nIn the engine at: [^\n]*throw_error"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          static ErrorLog log;
          static Door door;
          log.set_script_position({"GAME.WDL", 3, "MAPFILE X.WMP;"});
          log.report();
          log.set_running_action(&door);
          install_crash_filter(&log);
          c.fault();
        },
        testing::KilledBySignal(SIGABRT), c.report);
  }
}

// A library that gives up aborts: the report names the engine code that called it.
TEST(CrashFilterDeathTest, AnAbortIsReported) {
  // The abort is reported under the code 0x40000015 and names give_up, the engine function that
  // called std::abort, with its file and line.
  EXPECT_EXIT(
      {
        install_crash_filter(nullptr);
        give_up();
      },
      testing::KilledBySignal(SIGABRT),
      "\norbek: crash: Exception 0x40000015\\.\n\nIn the engine at: [^\n]*give_up\\(\\) "
      "\\(crash_test\\.cpp:[0-9]+\\)\n");
}

// With only the kind and the code set, the report falls back to "(unknown)" for the location and
// to the line saying no action ran.
TEST(CrashReport, OtherFaultsShowTheirCode) {
  char text[6144];
  CrashInfo info;
  info.kind = CrashKind::other;
  info.code = 0xC000001D;
  format_crash_report(text, sizeof text, info, nullptr);
  EXPECT_EQ(std::string(text),
            "Exception 0xC000001D.\n\nIn the engine at: (unknown)\nNo script action was running.\n\n"
            "The engine has stopped. Run with -console for the full log.");
  // For a 32-byte buffer the report is cut, and the call returns 31, one less than the buffer's
  // size.
  char small[32];
  EXPECT_EQ(format_crash_report(small, sizeof small, info, nullptr), sizeof small - 1);
}

TEST(CodeLocation, NamesSymbolFileAndLine) {
  char text[320];
  // Eight bytes past the function's start lie inside its code, so the lookup resolves to
  // divide_by_zero and its source file.
  name_code_location(reinterpret_cast<const char*>(&divide_by_zero) + 8, text, sizeof text);
  EXPECT_NE(std::string(text).find("divide_by_zero"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("crash_test.cpp:"), std::string::npos) << text;
  // A null address gives "(unknown)", the same text format_crash_report shows for an unknown
  // location.
  name_code_location(nullptr, text, sizeof text);
  EXPECT_STREQ(text, "(unknown)");
}

}  // namespace
}  // namespace orbek::core
