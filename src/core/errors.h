// Script and data errors are counted, not thrown: each one records a report of where it happened
// (script line or running action) and which engine code raised it. Parsers and start-up test the
// count and stop; the summary prints the count and the report list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <source_location>
#include <utility>

namespace orbek::core {

// What the interpreter tells the error log about the action it is running. Only read, also from the
// crash filter, so the answers must not allocate.
class ActionProbe {
 public:
  virtual ~ActionProbe() = default;
  virtual const char* action_name() const = 0;  // nullptr or "" for an unnamed action
  // The current instruction's position in the action's list (from 1) and its opcode; false if the
  // instruction is not found within 100000 steps.
  virtual bool current_instruction(int& number, int& opcode) const = 0;
  // Identifies the action for the division-by-zero notice (one notice per action).
  virtual const void* identity() const { return this; }
};

// Where the script reader is. The reader owns the texts and keeps them valid while it reads.
struct ScriptPosition {
  const char* file = nullptr;  // nullptr: no file is being read
  int line = 0;
  const char* statement = nullptr;  // the statement copy
};

struct ErrorReport {
  enum class Where : std::uint8_t { outside, action, file };
  Where where = Where::outside;
  const char* function = nullptr;  // the engine code that raised it
  const char* source_file = nullptr;
  unsigned source_line = 0;
  bool has_instruction = false;
  int instruction = 0;
  int opcode = 0;
  int line = 0;
  char action[40] = {};
  char file[32] = {};
  char text[80] = {};
};

inline constexpr int kReportSlots = 9;
inline constexpr int kDivisionNoticeMax = 32;

class ErrorLog {
 public:
  // Counts one error (unless the suppression switch was disarmed) and records its report.
  void report(std::source_location raised_in = std::source_location::current());
  // An error about a whole file, found when no reader is in it any more (a level's script that
  // declares no PALETTE, a file name that is refused): the report names the file, with `what` as its
  // statement text.
  void report_file(const char* file, const char* what,
                   std::source_location raised_in = std::source_location::current());
  // Before a lookup that may fail without that being an error: the next report is not counted.
  void disarm() { armed_ = false; }
  // The script reader re-arms the switch at the start of a text and after every statement, so a
  // lookup that disarmed it and then succeeded does not swallow a later error.
  void arm() { armed_ = true; }
  bool armed() const { return armed_; }

  int count() const { return count_; }
  int report_count() const { return report_count_; }
  const ErrorReport& slot(int index) const { return slots_[index]; }
  // A level load starts both counts afresh.
  void reset();

  // "-WDLERR": each error is also printed with its script line.
  void set_print_errors(bool on) { print_errors_ = on; }

  // Context that the script reader and the interpreter publish.
  void set_script_position(const ScriptPosition& position) { position_ = position; }
  // A reader that published its own statement text takes the position back when it is done with the
  // text, so that later reports never point into a text that is gone.
  void forget_position(const char* statement) {
    if (position_.statement == statement) position_ = ScriptPosition{};
  }
  const ScriptPosition& script_position() const { return position_; }
  void set_running_action(const ActionProbe* action) { action_ = action; }
  const ActionProbe* running_action() const { return action_; }

  // The report list, cut to fit; returns the length written. Does not allocate.
  std::size_t format_report_list(char* buffer, std::size_t size) const;

  // The interpreter divided by zero (the result there is 0): one notice per action.
  void division_by_zero_notice();

  // Called with each counted report as it is recorded: the script check lists every error, where the
  // report slots keep only nine. Empty: nothing is called.
  void set_report_sink(std::function<void(const ErrorReport&)> sink) { sink_ = std::move(sink); }

  // Marks of the error summary box.
  bool summary_shown = false;
  bool box_unwanted = false;

 private:
  bool armed_ = true;
  bool print_errors_ = false;
  int count_ = 0;
  int report_count_ = 0;
  int last_printed_line_ = -1;
  ErrorReport slots_[kReportSlots + 1];  // slots 1 to 9; slot 0 is unused
  ScriptPosition position_;
  const ActionProbe* action_ = nullptr;
  std::function<void(const ErrorReport&)> sink_;
  const void* noticed_[kDivisionNoticeMax] = {};
  int noticed_count_ = 0;
  bool noticed_outside_ = false;
};

// Names a code location: "symbol (file:line)" from the debug information where known, else
// "symbol+0xdisplacement", else "module+0xoffset", else "%p". At most 320 characters are useful.
std::size_t name_code_location(const void* address, char* buffer, std::size_t size);
// Opens the symbol library for this process (done on first use otherwise; at most once).
void prepare_code_naming();

// What the summary needs from the rest of the engine.
struct SummaryServices {
  std::uint64_t free_memory_kb = 0;
  std::function<void(const char* title, const char* text)> show_error_box;  // empty: no box
  std::function<void()> release_all_objects;                                // full release mask
};

// Prints the head, the report list, the count line and shows the box; 0 when no error was counted.
int print_error_summary(ErrorLog& log, const char* head, const SummaryServices& services);

}  // namespace orbek::core
