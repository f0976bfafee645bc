// The process-wide crash filter: a fault in the engine (a bad memory access, an integer division by
// zero, an illegal instruction, a stack overflow, an exception that nothing caught, an abort) becomes a
// readable report on standard error, with the faulting code named and the error reports listed, and
// the process ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/errors.h"

namespace orbek::core {

enum class CrashKind : std::uint8_t { access_violation, integer_division, stack_overflow, other };

struct CrashInfo {
  CrashKind kind = CrashKind::other;
  bool writing = false;             // access violations: a write, not a read
  const void* address = nullptr;    // access violations: the address accessed
  unsigned long code = 0;           // other faults: the exception code shown
  const void* pc = nullptr;         // the faulting instruction
  const char* exception = nullptr;  // an uncaught C++ exception: what it was
};

// Installs the handlers (on an alternate signal stack, so a stack overflow is reported too). Safe to
// call again; the last log given is the one the report lists. SIGXFSZ is ignored from then on, so that
// a write past a file-size limit fails with EFBIG instead of ending the program.
void install_crash_filter(const ErrorLog* log);
// The log the report reads (nullptr: none), e.g. when the engine state goes away.
void set_crash_log(const ErrorLog* log);
// The crash box: the video layer shows it when a display exists. Called from the handler.
void set_crash_box(void (*show)(const char* title, const char* text));

// The report text (without the "orbek: crash: " line around it), cut to the buffer. With name_code
// false, code locations are module and offset only (what the handler falls back to if naming fails).
std::size_t format_crash_report(char* buffer, std::size_t size, const CrashInfo& info, const ErrorLog* log,
                                bool name_code = true);

}  // namespace orbek::core
