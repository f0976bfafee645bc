/*
 * Records counted script errors in a fixed array of report slots, formats them without allocating,
 * and names code addresses for crash reports. report optionally prints the script line, lets a
 * disarmed switch swallow one error, then fills a slot: the first eight reports take slots 1 to 8
 * and every later one overwrites slot 9, so the list shows the oldest eight and the latest.
 * name_code_location asks a libdwfl session opened at most once per process, then dladdr, then
 * prints the raw pointer. print_error_summary ties these together when the engine stops.
 */
#include "core/errors.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/console.h"

namespace orbek::core {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A null text is treated as empty, so callers can pass an unset statement pointer.
const char* skip_blanks(const char* text) {
  while (text && *text && is_blank(*text)) ++text;
  return text ? text : "";
}

// Copies at most size-1 characters, stopping at a line break, with tabs turned into spaces.
void copy_statement(char* out, std::size_t size, const char* text) {
  // `size` must be at least 1, since the terminator is always written.
  std::size_t n = 0;
  for (const char* p = skip_blanks(text); *p && *p != '\n' && *p != '\r' && n + 1 < size; ++p)
    out[n++] = *p == '\t' ? ' ' : *p;
  out[n] = '\0';
}

void copy_cut(char* out, std::size_t size, const char* text) {
  std::size_t n = 0;
  for (const char* p = text ? text : ""; *p && n + 1 < size; ++p) out[n++] = *p;
  out[n] = '\0';
}

// The part after the last slash or backslash, e.g. "src\\core/errors.cpp" gives "errors.cpp"; a
// path with neither comes back whole.
const char* base_name(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

// With no room left beyond the terminator nothing is written and `used` comes back unchanged, so
// every append after the buffer fills does nothing.
std::size_t append(char* buffer, std::size_t size, std::size_t used, const char* format, auto... args) {
  if (used + 1 >= size) return used;
  return used + format_into(buffer + used, size - used, format, args...);
}

// "void ns::f(int, char)" becomes "ns::f": the report names the function, not its signature.
void bare_function_name(char* out, std::size_t size, const char* signature) {
  // Only spaces before the opening parenthesis move `begin`, so the spaces between parameters
  // never cut the name.
  const char* open = std::strchr(signature, '(');
  const char* end = open ? open : signature + std::strlen(signature);
  const char* begin = signature;
  for (const char* p = signature; p < end; ++p)
    if (*p == ' ') begin = p + 1;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(end - begin), size - 1);
  std::memcpy(out, begin, n);
  out[n] = '\0';
}

// Each report takes two lines: where in the script it happened, chosen by `where`, then the engine
// function, source file name and line that raised it.
std::size_t append_report(char* buffer, std::size_t size, std::size_t used, const ErrorReport& r, int number) {
  switch (r.where) {
    case ErrorReport::Where::action:
      if (r.has_instruction)
        used = append(buffer, size, used, "\n  #%d in action %s, instruction %d (opcode 0x%02X)", number, r.action,
                      r.instruction, static_cast<unsigned>(r.opcode));
      else
        used = append(buffer, size, used, "\n  #%d in action %s", number, r.action);
      break;
    case ErrorReport::Where::file:
      used = append(buffer, size, used, "\n  #%d %s line %d: %s", number, r.file, r.line, r.text);
      break;
    case ErrorReport::Where::outside:
      used = append(buffer, size, used, "\n  #%d outside any script action", number);
      break;
  }
  // Each field is cut to its buffer: 200 characters for the function, 320 for the whole location.
  char location[320];
  if (r.function) {
    char function[200];
    bare_function_name(function, sizeof function, r.function);
    format_into(location, sizeof location, "%s (%s:%u)", function, base_name(r.source_file), r.source_line);
  }
  else
    copy_cut(location, sizeof location, "(unknown)");
  return append(buffer, size, used, "\n      (raised in %s)", location);
}

}  // namespace

void ErrorLog::report_file(const char* file, const char* what, std::source_location raised_in) {
  const ScriptPosition before = position_;
  position_ = ScriptPosition{file, 0, what};
  report(raised_in);
  position_ = before;
}

void ErrorLog::report(std::source_location raised_in) {
  // Several errors on the same line print the line once.
  if (print_errors_ && position_.line != last_printed_line_) {
    last_printed_line_ = position_.line;
    console_print("\r\nWDL error near line %d: %s", position_.line, skip_blanks(position_.statement));
  }
  // A disarmed switch swallows exactly one report and re-arms itself, so the report after it is
  // counted again.
  if (!armed_) {
    armed_ = true;
    return;
  }
  // Report counts 0 to 7 pick slots 1 to 8; from the ninth report on, slot 9 is reused, keeping
  // only the latest.
  ErrorReport& r = slots_[report_count_ < kReportSlots - 1 ? report_count_ + 1 : kReportSlots];
  r = ErrorReport{};
  r.function = raised_in.function_name();
  r.source_file = raised_in.file_name();
  r.source_line = raised_in.line();
  // A running action wins over the reader's position; with neither, the report keeps
  // `Where::outside`.
  if (action_) {
    r.where = ErrorReport::Where::action;
    const char* name = action_->action_name();
    copy_cut(r.action, sizeof r.action, name && *name ? name : "(unnamed)");
    r.has_instruction = action_->current_instruction(r.instruction, r.opcode);
  } else if (position_.file) {
    r.where = ErrorReport::Where::file;
    copy_cut(r.file, sizeof r.file, position_.file);
    r.line = position_.line;
    copy_statement(r.text, sizeof r.text, position_.statement);
  }
  ++report_count_;
  ++count_;
  if (sink_) sink_(r);
}

// The division-by-zero notices and the last printed line are kept across a reset.
void ErrorLog::reset() {
  count_ = 0;
  report_count_ = 0;
  armed_ = true;
}

std::size_t ErrorLog::format_report_list(char* buffer, std::size_t size) const {
  if (size == 0) return 0;
  buffer[0] = '\0';
  if (report_count_ == 0) return 0;
  std::size_t used = append(buffer, size, 0, "\n Error reports, oldest first:");
  // With 12 reports this lists slots 1 to 8, then "... 3 more, then the last:" and slot 9 numbered
  // #12; reports 9 to 11 were overwritten.
  const int listed = report_count_ < kReportSlots - 1 ? report_count_ : kReportSlots - 1;
  for (int i = 1; i <= listed; ++i) used = append_report(buffer, size, used, slots_[i], i);
  if (report_count_ > kReportSlots - 1) {
    if (report_count_ > kReportSlots)
      used = append(buffer, size, used, "\n  ... %d more, then the last:", report_count_ - kReportSlots);
    used = append_report(buffer, size, used, slots_[kReportSlots], report_count_);
  }
  return used;
}

void ErrorLog::division_by_zero_notice() {
  // Code outside any action shares one flag, so it gets one notice in all.
  const void* who = action_ ? action_->identity() : nullptr;
  if (!who) {
    if (noticed_outside_) return;
    noticed_outside_ = true;
  } else {
    for (int i = 0; i < noticed_count_; ++i)
      if (noticed_[i] == who) return;
    // Once 32 actions are remembered, a further action is reported every time it divides by zero.
    if (noticed_count_ < kDivisionNoticeMax) noticed_[noticed_count_++] = who;
  }
  if (action_) {
    const char* name = action_->action_name();
    console_print("\nWDL: division by zero in %s%s -- the result is 0, where the original would have crashed",
                  "action ", name && *name ? name : "(unnamed)");
  } else {
    console_print("\nWDL: division by zero in %s%s -- the result is 0, where the original would have crashed",
                  "an expression outside any action", "");
  }
}

namespace {

// The symbol library: the process's modules with their symbol tables and line information. Loaded at
// most once; the crash filter prepares it at installation so that the handler only looks up.
struct SymbolLibrary {
  bool tried = false;
  Dwfl* dwfl = nullptr;
};
SymbolLibrary g_symbols;

// Only the debug information inside the modules themselves: looking for separate debug files (or
// asking a debuginfod server) is no work for a crash report.
int no_separate_debuginfo(Dwfl_Module*, void**, const char*, Dwarf_Addr, const char*, const char*, GElf_Word,
                          char**) {
  return -1;
}

// `tried` is set before the attempt, so a session that failed to open is never retried and every
// caller gets nullptr.
Dwfl* symbol_library() {
  if (!g_symbols.tried) {
    g_symbols.tried = true;
    static const Dwfl_Callbacks callbacks = {
        .find_elf = dwfl_linux_proc_find_elf,
        .find_debuginfo = no_separate_debuginfo,
        .section_address = nullptr,
        .debuginfo_path = nullptr,
    };
    Dwfl* dwfl = dwfl_begin(&callbacks);
    // The session is kept only when both reporting this process's modules and ending the report
    // succeed; otherwise it is closed.
    if (dwfl && dwfl_linux_proc_report(dwfl, getpid()) == 0 && dwfl_report_end(dwfl, nullptr, nullptr) == 0)
      g_symbols.dwfl = dwfl;
    else if (dwfl)
      dwfl_end(dwfl);
  }
  return g_symbols.dwfl;
}

// Demangling allocates; a crash report after memory ran out falls back to the raw name.
std::size_t format_symbol(char* buffer, std::size_t size, const char* symbol, const char* format, auto... rest) {
  // Falls back to the mangled name unless demangling reports status 0 and returns text; freeing a
  // null result does nothing.
  int status = 0;
  char* plain = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
  const std::size_t n = format_into(buffer, size, format, status == 0 && plain ? plain : symbol, rest...);
  std::free(plain);
  return n;
}

}  // namespace

// Opening the session ahead lets a crash handler that calls name_code_location only look names up.
void prepare_code_naming() { symbol_library(); }

std::size_t name_code_location(const void* address, char* buffer, std::size_t size) {
  if (!address) return format_into(buffer, size, "(unknown)");
  // The address minus one: for a return address that is the call itself, not the next statement.
  const auto probe = static_cast<Dwarf_Addr>(reinterpret_cast<std::uintptr_t>(address) - 1);
  if (Dwfl* dwfl = symbol_library()) {
    if (Dwfl_Module* module = dwfl_addrmodule(dwfl, probe)) {
      GElf_Off offset = 0;
      GElf_Sym symbol{};
      if (const char* name = dwfl_module_addrinfo(module, probe, &offset, &symbol, nullptr, nullptr, nullptr)) {
        int line = 0;
        const char* file = nullptr;
        if (Dwfl_Line* info = dwfl_module_getsrc(module, probe))
          file = dwfl_lineinfo(info, nullptr, &line, nullptr, nullptr, nullptr);
        if (file && line > 0)
          return format_symbol(buffer, size, name, "%s (%s:%lu)", base_name(file), static_cast<unsigned long>(line));
        // The offset is measured from the probe, one byte before `address`, so adding 1 gives the
        // displacement of `address` itself: a symbol at 0x1000 and address 0x1010 give probe
        // 0x100f, offset 0xf, printed "+0x10".
        return format_symbol(buffer, size, name, "%s+0x%llx", static_cast<unsigned long long>(offset + 1));
      }
    }
  }
  Dl_info info{};
  // The fallback looks up `address` itself, not the probe, so its displacements need no
  // correction.
  if (dladdr(address, &info) != 0) {
    if (info.dli_sname && info.dli_saddr)
      return format_symbol(buffer, size, info.dli_sname, "%s+0x%llx",
                           static_cast<unsigned long long>(static_cast<const char*>(address) -
                                                           static_cast<const char*>(info.dli_saddr)));
    if (info.dli_fname && info.dli_fbase)
      return format_into(buffer, size, "%s+0x%llx", base_name(info.dli_fname),
                         static_cast<unsigned long long>(static_cast<const char*>(address) -
                                                         static_cast<const char*>(info.dli_fbase)));
  }
  return format_into(buffer, size, "%p", address);
}

int print_error_summary(ErrorLog& log, const char* head, const SummaryServices& services) {
  // Nothing is printed and 0 returned when no error was counted.
  if (log.count() == 0) return 0;
  char list[4096];
  log.format_report_list(list, sizeof list);
  console_print("%s", head);
  std::fputs(list, stderr);
  // Below 512 KB of free memory the summary adds a warning line.
  if (services.free_memory_kb < 512) console_print("\n - out of memory or disk space!");
  console_print("\n%d Errors - %llu KB free - engine shutdown", log.count(),
                static_cast<unsigned long long>(services.free_memory_kb));
  // The box appears at most once per log, and never when it was marked unwanted.
  if (!log.summary_shown && !log.box_unwanted) {
    log.summary_shown = true;
    if (services.show_error_box) {
      const char* text_head = head;
      while (*text_head == '\n' || *text_head == '\r') ++text_head;
      char box[4096];
      format_into(box, sizeof box, "%s\n%s\n\n%d error%s - the engine has stopped.", text_head, list, log.count(),
                  log.count() == 1 ? "" : "s");
      services.show_error_box("BRESKO Runner", box);
    }
  }
  // Objects are released on every summary with errors, whether or not a box was shown.
  if (services.release_all_objects) services.release_all_objects();
  return 1;
}

}  // namespace orbek::core
