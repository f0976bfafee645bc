#include "core/crash.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <new>

#include "core/console.h"

namespace orbek::core {
namespace {

// The exception codes that the family's crash reports show for faults without a text of their own.
constexpr unsigned long kCodeIllegalInstruction = 0xC000001D;
constexpr unsigned long kCodePrivilegedInstruction = 0xC0000096;
constexpr unsigned long kCodeIntegerOverflow = 0xC0000095;
constexpr unsigned long kCodeFloatDivideByZero = 0xC000008E;
constexpr unsigned long kCodeFloatInexact = 0xC000008F;
constexpr unsigned long kCodeFloatInvalid = 0xC0000090;
constexpr unsigned long kCodeFloatOverflow = 0xC0000091;
constexpr unsigned long kCodeFloatUnderflow = 0xC0000093;
// What the platform reports a C++ exception that nothing caught as, and a program that aborted.
constexpr unsigned long kCodeCppException = 0xE06D7363;
constexpr unsigned long kCodeAbort = 0x40000015;

// SIGABRT: a library that gives up (out of memory, most often) aborts the program.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kTextMax = 6144;
// Naming a code location reads debug information: it needs far more stack than SIGSTKSZ.
constexpr std::size_t kAltStackSize = 256 * 1024;
constexpr unsigned kNamingTimeoutSeconds = 5;

// Everything the handler touches is allocated before any fault.
alignas(16) char g_alt_stack[kAltStackSize];
char g_plain[kTextMax];
char g_named[kTextMax];
char g_line[kTextMax + 32];
char g_exception[256];
constexpr int kBacktraceFrames = 64;
void* g_frames[kBacktraceFrames];
std::atomic<const ErrorLog*> g_log{nullptr};
std::atomic<void (*)(const char*, const char*)> g_box{nullptr};
std::atomic<long> g_handling_thread{0};
std::atomic<bool> g_plain_ready{false};
std::atomic<bool> g_installed{false};
std::uintptr_t g_stack_low = 0;  // the installing (main) thread's lowest stack address

void write_all(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(STDERR_FILENO, text, length);
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

[[noreturn]] void end_process(int sig) {
  // Die by the signal itself, so that the parent (and a core dump) sees what happened.
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void write_report(const char* text) {
  const std::size_t n = format_into(g_line, sizeof g_line, "\norbek: crash: %s\n", text);
  write_all(g_line, n);
}

// When the report cannot be finished (a fault while it is built, from engine state that is itself
// broken, or a lock held by the faulting code): what was built without naming, or a plain notice.
void write_fallback() {
  if (g_plain_ready.load()) {
    write_report(g_plain);
  } else {
    static constexpr char kStuck[] = "\norbek: crash: the report could not be completed. The engine has stopped.\n";
    write_all(kStuck, sizeof kStuck - 1);
  }
}

void naming_timeout(int) {
  write_fallback();
  _exit(128 + SIGALRM);
}

std::uintptr_t stack_pointer(const void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.sp);
#else
  (void)uc;
  return 0;
#endif
}

const void* program_counter(const siginfo_t* info, const void* context) {
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return info->si_addr;
#endif
}

bool fault_was_write(const void* context) {
#if defined(__x86_64__)
  const auto* uc = static_cast<const ucontext_t*>(context);
  return (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;  // page-fault error code: bit 1 is a write
#else
  (void)context;
  return false;
#endif
}

// A fault at the stack pointer, or in the guard area below the main thread's stack, is a stack
// overflow: the frame being pushed did not fit.
bool is_stack_overflow(std::uintptr_t address, std::uintptr_t sp) {
  constexpr std::uintptr_t kNear = 64 * 1024;
  if (sp != 0 && address + kNear >= sp && address <= sp + kNear) return true;
  return g_stack_low != 0 && address + kNear >= g_stack_low && address < g_stack_low + kNear;
}

CrashInfo classify(int sig, const siginfo_t* info, const void* context) {
  CrashInfo c;
  c.pc = program_counter(info, context);
  switch (sig) {
    case SIGSEGV:
    case SIGBUS: {
      const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
      if (sig == SIGSEGV && is_stack_overflow(address, stack_pointer(context))) {
        c.kind = CrashKind::stack_overflow;
      } else {
        c.kind = CrashKind::access_violation;
        c.writing = fault_was_write(context);
        c.address = info->si_addr;
      }
      break;
    }
    case SIGFPE:
      switch (info->si_code) {
        case FPE_INTDIV:
          c.kind = CrashKind::integer_division;
          break;
        case FPE_INTOVF:
          c.code = kCodeIntegerOverflow;
          break;
        case FPE_FLTDIV:
          c.code = kCodeFloatDivideByZero;
          break;
        case FPE_FLTOVF:
          c.code = kCodeFloatOverflow;
          break;
        case FPE_FLTUND:
          c.code = kCodeFloatUnderflow;
          break;
        case FPE_FLTRES:
          c.code = kCodeFloatInexact;
          break;
        default:
          c.code = kCodeFloatInvalid;
          break;
      }
      break;
    case SIGABRT:
      c.code = kCodeAbort;
      break;
    case SIGILL:
      c.code = info->si_code == ILL_PRVOPC || info->si_code == ILL_PRVREG ? kCodePrivilegedInstruction
                                                                          : kCodeIllegalInstruction;
      break;
    default:
      c.code = static_cast<unsigned long>(sig);
      break;
  }
  return c;
}

// One report per process: the first thread to fault reports and ends the process; a fault while the
// report is built ends it with what was built.
[[noreturn]] void report_and_end(const CrashInfo& crash, int sig) {
  const long self = syscall(SYS_gettid);
  long none = 0;
  if (!g_handling_thread.compare_exchange_strong(none, self)) {
    if (g_handling_thread.load() == self) {
      write_fallback();  // a fault while the report was built
      end_process(sig);
    }
    for (;;) pause();  // another thread is reporting and ends the process
  }
  struct sigaction timeout {};
  timeout.sa_handler = naming_timeout;
  sigemptyset(&timeout.sa_mask);
  sigaction(SIGALRM, &timeout, nullptr);
  alarm(kNamingTimeoutSeconds);

  const ErrorLog* log = g_log.load();
  format_crash_report(g_plain, sizeof g_plain, crash, log, false);
  g_plain_ready.store(true);
  format_crash_report(g_named, sizeof g_named, crash, log, true);
  alarm(0);

  write_report(g_named);
  if (auto box = g_box.load()) box("BRESKO Runner - crash", g_named);
  end_process(sig);
}

// What the exception that ended the program was. The text is copied while the exception is held,
// into a buffer made before: after an out-of-memory nothing more can be had.
const char* describe_current_exception() {
  if (!std::current_exception()) return "none (std::terminate was called)";
  try {
    throw;
  } catch (const std::bad_alloc&) {
    format_into(g_exception, sizeof g_exception, "std::bad_alloc (out of memory)");
  } catch (const std::exception& e) {
    format_into(g_exception, sizeof g_exception, "%s", e.what());
  } catch (...) {
    format_into(g_exception, sizeof g_exception, "not a std::exception");
  }
  return g_exception;
}

// Where the engine let an exception go, or called abort: the stack still holds the throw (nothing
// caught it, so nothing was unwound). Past the handler's own frames and those of the C and C++
// runtimes below it, the first frame in the program's own code is the engine's.
const void* engine_frame() {
  const int n = backtrace(g_frames, kBacktraceFrames);
  Dl_info own{};
  if (dladdr(reinterpret_cast<const void*>(&engine_frame), &own) == 0 || !own.dli_fbase)
    return n > 1 ? g_frames[1] : nullptr;
  bool left_own_frames = false;
  for (int i = 0; i < n; ++i) {
    Dl_info dl{};
    const bool own_code = dladdr(g_frames[i], &dl) != 0 && dl.dli_fbase == own.dli_fbase;
    if (!own_code)
      left_own_frames = true;
    else if (left_own_frames)
      return g_frames[i];
  }
  return n > 1 ? g_frames[1] : nullptr;
}

void crash_handler(int sig, siginfo_t* info, void* context) {
  CrashInfo crash = classify(sig, info, context);
  // An abort faults in the C library: the code that called it is the one to name.
  if (sig == SIGABRT) crash.pc = engine_frame();
  report_and_end(crash, sig);
}

// std::terminate: an exception that nothing caught (an allocation that failed, most often), or a
// noexcept function left by one. The report is the crash report, for the code the platform gives such
// an exception, with what the exception was.
[[noreturn]] void terminate_handler() {
  CrashInfo c;
  c.kind = CrashKind::other;
  c.code = kCodeCppException;
  c.exception = describe_current_exception();
  c.pc = engine_frame();
  report_and_end(c, SIGABRT);
}

void remember_stack_bounds() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* low = nullptr;
  std::size_t size = 0;
  if (pthread_attr_getstack(&attr, &low, &size) == 0) g_stack_low = reinterpret_cast<std::uintptr_t>(low);
  pthread_attr_destroy(&attr);
}

std::size_t append(char* buffer, std::size_t size, std::size_t used, const char* format, auto... args) {
  if (used + 1 >= size) return used;
  return used + format_into(buffer + used, size - used, format, args...);
}

// The module and offset of an address, without any symbol lookup.
void name_plain(const void* address, char* out, std::size_t size) {
  if (!address) {
    format_into(out, size, "(unknown)");
    return;
  }
  Dl_info dl{};
  if (dladdr(address, &dl) != 0 && dl.dli_fname && dl.dli_fbase) {
    const char* base = dl.dli_fname;
    for (const char* p = dl.dli_fname; *p; ++p)
      if (*p == '/') base = p + 1;
    format_into(
        out, size, "%s+0x%llx", base,
        static_cast<unsigned long long>(static_cast<const char*>(address) - static_cast<const char*>(dl.dli_fbase)));
    return;
  }
  format_into(out, size, "%p", address);
}

}  // namespace

std::size_t format_crash_report(char* buffer, std::size_t size, const CrashInfo& info, const ErrorLog* log,
                                bool name_code) {
  if (size == 0) return 0;
  buffer[0] = '\0';
  std::size_t used = 0;
  switch (info.kind) {
    case CrashKind::access_violation:
      // Addresses in the width of the platform's pointers, as the family's reports show them.
      used = append(buffer, size, used, "Access violation %s address 0x%016llX.", info.writing ? "writing" : "reading",
                    static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(info.address)));
      break;
    case CrashKind::integer_division:
      used = append(buffer, size, used, "Integer division by zero.");
      break;
    case CrashKind::stack_overflow:
      used = append(buffer, size, used, "Stack overflow.");
      break;
    case CrashKind::other:
      used = append(buffer, size, used, "Exception 0x%08lX.", info.code);
      break;
  }
  if (info.exception) used = append(buffer, size, used, "\nUncaught exception: %s", info.exception);
  char location[320];
  if (info.kind == CrashKind::stack_overflow)
    format_into(location, sizeof location, "%p", info.pc);  // naming needs stack, and there is none left
  else if (name_code)
    name_code_location(info.pc, location, sizeof location);
  else
    name_plain(info.pc, location, sizeof location);
  used = append(buffer, size, used, "\n\nIn the engine at: %s", location);
  const ActionProbe* action = log ? log->running_action() : nullptr;
  if (action) {
    const char* name = action->action_name();
    used = append(buffer, size, used, "\nScript action running: %s", name && *name ? name : "(unnamed)");
  } else {
    used = append(buffer, size, used, "\nNo script action was running.%s", "");
  }
  if (log && used + 1 < size) used += log->format_report_list(buffer + used, size - used);
  used = append(buffer, size, used, "\n\nThe engine has stopped. Run with -console for the full log.");
  return used;
}

void set_crash_log(const ErrorLog* log) { g_log.store(log); }

void set_crash_box(void (*show)(const char* title, const char* text)) { g_box.store(show); }

void install_crash_filter(const ErrorLog* log) {
  set_crash_log(log);
  if (g_installed.exchange(true)) return;
  remember_stack_bounds();
  prepare_code_naming();
  stack_t stack{};
  stack.ss_sp = g_alt_stack;
  stack.ss_size = sizeof g_alt_stack;
  sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = crash_handler;
  // SA_NODEFER: a fault while the report is built comes back here (a blocked fault signal would kill
  // the process without a word).
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int sig : kSignals) sigaction(sig, &action, nullptr);
  // A file-size limit (ulimit -f) is no crash: ignored, it makes the write that would pass it fail with
  // EFBIG, and the writer reports a failed save, screenshot or recording while the game goes on.
  signal(SIGXFSZ, SIG_IGN);
  // The first backtrace loads the unwinder, which allocates: done now, while memory is there.
  (void)backtrace(g_frames, kBacktraceFrames);
  std::set_terminate(terminate_handler);
}

}  // namespace orbek::core
