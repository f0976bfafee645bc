/*
 * Handlers for built-in instructions that work on STRING objects, a shared print file, a graphics
 * page that is not there, and the speaker. Each handler reads its operands from the instruction
 * record through the interpreter. It returns nothing when a needed operand is not a STRING, and
 * done otherwise. Every STRING write goes through put_text, which keeps the text inside the
 * STRING's room. printfile reopens the print file by name and number, and the two print handlers
 * open the default file only when none is open.
 */
#include "actions/builtins.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

namespace orbek::actions {
namespace {

using script::Kind;
namespace Id = ::orbek::var;

// Any object of another kind gives null, so every handler can refuse a non-STRING operand with one
// test.
script::String* string_operand(Interpreter& in, const Instruction& rec, int which) {
  script::Object* o = in.operand_object(rec, which);
  return o && o->kind == Kind::string ? static_cast<script::String*>(o) : nullptr;
}

Fixed number_operand(Interpreter& in, const Instruction& rec, int which) {
  return static_cast<Fixed>(in.operand_value(rec, which));
}

// A STRING keeps its declared room: its text never grows past the size minus 1.
void put_text(script::String& s, std::string text) {
  // Capacity 8 gives room 7, and capacity 0 gives room 0 (not -1), so the text is emptied.
  const std::size_t room = static_cast<std::size_t>(std::max(s.capacity() - 1, 0));
  if (text.size() > room) text.resize(room);
  s.text = std::move(text);
}

}  // namespace

// --- strings --------------------------------------------------------------------------------------

namespace builtin {

// Copies b's text into a, cut to a's room; when either operand is not a STRING, a is left as it
// was.
Result set_string(Interpreter& in, const Instruction& rec) {
  script::String* a = string_operand(in, rec, 0);
  script::String* b = string_operand(in, rec, 1);
  if (!a || !b) return Result::nothing;
  put_text(*a, b->text);
  return Result::done;
}

// a "AB" with capacity 4 (room 3) plus b "CD" gives "ABCD", which is cut to "ABC".
Result add_string(Interpreter& in, const Instruction& rec) {
  script::String* a = string_operand(in, rec, 0);
  script::String* b = string_operand(in, rec, 1);
  if (!a || !b) return Result::nothing;
  put_text(*a, a->text + b->text);
  return Result::done;
}

Result to_string(Interpreter& in, const Instruction& rec) {
  script::String* a = string_operand(in, rec, 0);
  if (!a) return Result::nothing;
  // 2560 gives "2.500" and 2048 gives "2" (see number_text).
  put_text(*a, number_text(number_operand(in, rec, 1)));
  return Result::done;
}

Result set_skill(Interpreter& in, const Instruction& rec) {
  script::String* s = string_operand(in, rec, 1);
  if (!s) return Result::nothing;
  // strtod reads the leading number of the text, and text with no number gives 0; "2.5" becomes
  // 2.5 * kFixedOne, with the fraction past the last bit truncated toward zero.
  const double v = std::trunc(std::strtod(s->text.c_str(), nullptr) * kFixedOne);
  const double lo = std::numeric_limits<Fixed>::min();
  const double hi = std::numeric_limits<Fixed>::max();
  // An out-of-range result is clamped to the Fixed range and NaN becomes 0, so the cast never
  // overflows.
  in.store_into_a(rec, static_cast<Fixed>(std::isnan(v) ? 0.0 : std::clamp(v, lo, hi)));
  return Result::done;
}

Result no_effect(Interpreter&, const Instruction&) { return Result::nothing; }

}  // namespace builtin

// --- the print file -------------------------------------------------------------------------------

namespace {

bool append_mode(const Interpreter& in) {
  // An undefined APPEND_MODE appends, as a defined non-zero one does.
  return in.variables().get(Id::APPEND_MODE) != 0;
}

// The current file is closed first, so a failed folder or open leaves no file open and the next
// print tries the default again.
void open_print_file(Interpreter& in, std::string_view base, Fixed number) {
  ScriptFiles& files = in.files();
  files.print.close();
  if (!files.rules.prepare_folder(true)) return;
  const std::string name = numbered_file_name(base, number, "TXT");
  // The result of open is discarded; is_open is what later calls check.
  static_cast<void>(files.print.open(files.rules.folder() / name, append_mode(in)));
}

void ensure_print_file(Interpreter& in) {
  // A file chosen by printfile stays in use; only when none is open is "print" numbered 0 opened.
  if (!in.files().print.is_open()) open_print_file(in, "print", 0);
}

}  // namespace

namespace builtin {

Result printfile(Interpreter& in, const Instruction& rec) {
  script::String* s = string_operand(in, rec, 0);
  // A non-STRING operand counts as an empty name.
  const std::string_view text = s ? std::string_view(s->text) : std::string_view();
  // An empty name, or one longer than a file name may be, prints to the default file.
  if (text.empty() || text.size() > 12)
    open_print_file(in, "print", 0);
  else
    open_print_file(in, text, number_operand(in, rec, 1));
  return Result::done;
}

Result print_string(Interpreter& in, const Instruction& rec) {
  script::String* s = string_operand(in, rec, 0);
  if (!s) return Result::nothing;
  ensure_print_file(in);
  // The text is written as it stands, with nothing added after it.
  in.files().print.write(s->text);
  return Result::done;
}

Result print_value(Interpreter& in, const Instruction& rec) {
  ensure_print_file(in);
  char buffer[32];
  // Always three decimals, unlike number_text: 2048 prints "2.000".
  std::snprintf(buffer, sizeof buffer, "%.3f", number_operand(in, rec, 0) / 1024.0);
  in.files().print.write(buffer);
  return Result::done;
}

// --- the graphics page, which this system does not have -------------------------------------------

Result gfx_clear(Interpreter& in, const Instruction&) {
  // Nothing is drawn; RESULT is set to minus one in fixed point.
  in.variables().set(Id::RESULT, -kFixedOne);
  return Result::done;
}

// The pen position is kept so later reads of GFX_LAST_X and GFX_LAST_Y see it, though nothing is
// drawn.
Result gfx_lineto(Interpreter& in, const Instruction& rec) {
  in.variables().set(Id::GFX_LAST_X, number_operand(in, rec, 0));
  in.variables().set(Id::GFX_LAST_Y, number_operand(in, rec, 1));
  return Result::done;
}

// The speaker is not emulated, but the game is held up for as long as the two tones took.
Result beep(Interpreter&, const Instruction&) {
  // The calling thread blocks 266 ms, 166 and 100 for the two tones.
  std::this_thread::sleep_for(std::chrono::milliseconds(166 + 100));
  return Result::done;
}

}  // namespace builtin

std::string number_text(Fixed x) {
  char buffer[32];
  // 2560 has fraction bits and gives "2.500"; -3072 has none and gives "-3". 32 bytes hold any
  // 32-bit value in either form.
  if (x % kFixedOne != 0)
    std::snprintf(buffer, sizeof buffer, "%.3f", x / 1024.0);
  else
    std::snprintf(buffer, sizeof buffer, "%d", x / kFixedOne);
  return buffer;
}

}  // namespace orbek::actions
