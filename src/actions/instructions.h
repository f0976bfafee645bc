// The compiled form of actions: the opcodes, the instruction records the compiler writes and the
// interpreter runs, and the instruction table that names the built-in instructions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "actions/expr.h"
#include "core/result.h"
#include "script/members.h"
#include "script/script.h"

namespace orbek::actions {

// What a record does. The numbers are the family's: saved games store them.
enum class Opcode : std::int32_t {
  nop = 0,
  set = 1,
  set_texture = 2,  // the texture setter is in the record
  set_text_index = 3,
  set_text_string = 4,
  and_op = 5,
  accel = 6,
  if_above = 7,  // 7 to 14 jump when their test holds
  if_below = 8,
  if_equal = 9,
  if_not_equal = 10,
  if_min = 11,  // A <= B, also IF_ABOVE inverted
  if_max = 12,  // A >= B, also IF_BELOW inverted
  if_flag_set = 13,
  if_flag_clear = 14,
  rule = 15,  // an expression stored into A: RULE and the math forms
  if_op = 16,
  while_op = 17,  // an open WHILE; closed ones become if_op
  break_op = 18,  // becomes goto_op when the body ends
  else_op = 19,
  goto_op = 20,  // GOTO, SKIP, CONTINUE and the jump back of a WHILE
  branch = 21,   // DO and BRANCH
  call = 22,     // CALL and EXEC_RULES
  set_all_objects = 23,
  set_all_regions = 24,
  play_sound = 25,
  play_sound_file = 26,
  play_song = 27,
  play_flic_file = 28,
  flag_set = 29,
  flag_clear = 30,
  wait = 31,
  wait_ticks = 32,
  inport = 33,
  outport = 34,
  select = 35,
  place_sel = 36,
  shift = 37,
  inkey = 38,
  midi_com = 39,
  setmidi = 40,
  getmidi = 41,
  loadbank = 42,
  floadvoice = 43,
  delvoice = 44,
  request = 45,
  screenshot = 46,
  find_way = 47,
  exclusive = 48,
  gfx_string = 49,
  to_map = 50,
  target_way = 51,
  target_object = 52,
  target_behaviour = 53,
  target_vertex = 54,
  freeze = 55,
  function = 56,
  handler0 = 57,
  handler_a = 58,
  handler_into_a = 59,
  handler_into_ab = 60,
  handler_ab = 61,
  exit = 64,
  end = 65,
};

// Access bits: how operands are reached.
inline constexpr std::uint8_t kAccessAThroughVariable = 0x01;
inline constexpr std::uint8_t kAccessBThroughVariable = 0x02;
inline constexpr std::uint8_t kAccessASubRecord = 0x04;
inline constexpr std::uint8_t kAccessBSubRecord = 0x08;
inline constexpr std::uint8_t kAccessCThroughVariable = 0x20;
inline constexpr std::uint8_t kAccessSoundAtObject = 0x80;
// Mark bits.
inline constexpr std::uint8_t kMarkResolve = 0x04;
inline constexpr std::uint8_t kMarkClampSkill = 0x08;
// Request codes of the request opcode; saved games and the frame loop read them as flags.
inline constexpr std::uint32_t kRequestSave = 0x1;
inline constexpr std::uint32_t kRequestLoad = 0x2;
inline constexpr std::uint32_t kRequestLevel = 0x4;
inline constexpr std::uint32_t kRequestMap = 0x8;
inline constexpr std::uint32_t kRequestSaveInfo = 0x10;
inline constexpr std::uint32_t kRequestLoadInfo = 0x20;
inline constexpr std::uint32_t kRequestScan = 0x80;
inline constexpr std::uint32_t kRequestSaveDemo = 0x400;
inline constexpr std::uint32_t kRequestPlayDemo = 0x800;

inline constexpr std::size_t kFileNameMax = 12;
inline constexpr int kBlockSlots = 63;  // at most 62 blocks open at once
inline constexpr std::size_t kLabelMax = 30;

// What an operand may be: an object kind (numbered as `script::Kind`), or one of the four kinds that
// are no object. The object kind `script::Kind::any` is a map object (WALL, THING or ACTOR), written
// `object` in the table; `any` here accepts every kind.
class OperandKind {
 public:
  constexpr OperandKind() = default;
  // Every object kind is an operand kind of the same number.
  constexpr OperandKind(script::Kind kind) : code_(static_cast<std::uint8_t>(kind)) {}  // NOLINT

  static const OperandKind none;
  static const OperandKind object;  // WALL, THING or ACTOR
  static const OperandKind number;  // a fixed value: a literal, a SKILL, an engine variable, a member
  static const OperandKind flag;    // one bit of a flag word
  static const OperandKind target;  // a TARGET member: target-mode words and what a target may be
  static const OperandKind any;     // every kind

  // The object kind, for kinds that are one (`none` for the four others).
  constexpr script::Kind object_kind() const {
    return is_object() ? static_cast<script::Kind>(code_) : script::Kind::none;
  }
  constexpr bool is_object() const { return code_ != 0 && (code_ < kNumber || code_ > kAny); }
  constexpr int code() const { return code_; }
  friend constexpr bool operator==(OperandKind, OperandKind) = default;

 private:
  // After the highest object kind that an operand can name in the family's numbering.
  static constexpr std::uint8_t kNumber = 25, kFlag = 26, kTarget = 27, kAny = 28;
  constexpr explicit OperandKind(std::uint8_t code) : code_(code) {}
  std::uint8_t code_ = 0;
};
inline constexpr OperandKind OperandKind::none{script::Kind::none};
inline constexpr OperandKind OperandKind::object{script::Kind::any};
inline constexpr OperandKind OperandKind::number{OperandKind::kNumber};
inline constexpr OperandKind OperandKind::flag{OperandKind::kFlag};
inline constexpr OperandKind OperandKind::target{OperandKind::kTarget};
inline constexpr OperandKind OperandKind::any{OperandKind::kAny};

// The row flags of the instruction table.
enum class RowFlag : std::uint16_t {
  none = 0,
  stores_into_a = 0x08,  // the handler's result, or the row's own store, goes into A
  math = 0x10,           // written as expression text
  carried = 0x20,        // carried by PLACE and EXEC_RULES; no effect on compiling
  file_name = 0x80,      // the first operand may be a file name written literally
  comparison = 0x100,
};
constexpr RowFlag operator|(RowFlag a, RowFlag b) {
  return static_cast<RowFlag>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
// True when `flags` has any of the flags in `f`.
constexpr bool has(RowFlag flags, RowFlag f) {
  return (static_cast<std::uint16_t>(flags) & static_cast<std::uint16_t>(f)) != 0;
}

class Interpreter;
struct Instruction;
// A built-in instruction's native code. The compiler gives a row with one a handler opcode (by the
// operands it takes) and the record the row's index; the interpreter calls the row's handler.
using Handler = Result (*)(Interpreter&, const Instruction&);

// The built-ins' handlers, named after their rows; each file of built-ins defines its own.
namespace builtin {
// builtins.cpp: strings, the print file, the graphics page, SET_INFO and BEEP.
Result set_string(Interpreter&, const Instruction&);
Result add_string(Interpreter&, const Instruction&);
Result to_string(Interpreter&, const Instruction&);
Result set_skill(Interpreter&, const Instruction&);
Result printfile(Interpreter&, const Instruction&);
Result print_string(Interpreter&, const Instruction&);
Result print_value(Interpreter&, const Instruction&);
Result gfx_clear(Interpreter&, const Instruction&);
Result gfx_lineto(Interpreter&, const Instruction&);
Result beep(Interpreter&, const Instruction&);
// A built-in this system gives no effect: the action goes on.
Result no_effect(Interpreter&, const Instruction&);
// sound_builtins.cpp: sound, CD and FLIC.
Result stop_sound(Interpreter&, const Instruction&);
Result play_cd(Interpreter&, const Instruction&);
Result play_flic(Interpreter&, const Instruction&);
Result stop_flic(Interpreter&, const Instruction&);
// select_builtins.cpp: picking objects, palettes and text textures.
Result find(Interpreter&, const Instruction&);
Result next_my(Interpreter&, const Instruction&);
Result next_there(Interpreter&, const Instruction&);
Result next_my_there(Interpreter&, const Instruction&);
Result fade_pal(Interpreter&, const Instruction&);
Result inflate(Interpreter&, const Instruction&);
// world_builtins.cpp: the running world.
Result push(Interpreter&, const Instruction&);
Result explode(Interpreter&, const Instruction&);
Result shoot(Interpreter&, const Instruction&);
Result shoot_from(Interpreter&, const Instruction&);
Result locate(Interpreter&, const Instruction&);
Result locate_object(Interpreter&, const Instruction&);
Result place(Interpreter&, const Instruction&);
Result drop(Interpreter&, const Instruction&);
Result lift(Interpreter&, const Instruction&);
Result tilt(Interpreter&, const Instruction&);
Result rotate(Interpreter&, const Instruction&);
Result build(Interpreter&, const Instruction&);
Result unbuild(Interpreter&, const Instruction&);
}  // namespace builtin

// One row of the instruction table.
struct InstructionRow {
  std::string_view name;
  // Handler rows take their opcode from the operands they take (handler0 ... handler_ab).
  Opcode opcode = Opcode::nop;
  OperandKind a{}, b{};
  RowFlag flags = RowFlag::none;
  std::uint32_t request = 0;  // file-name rows that make a request
  std::string_view default_b{}, default_c{};
  OperandKind c{};
  std::string_view math{};  // math rows: the expression text, %a and %b standing for the two words
  Handler handler = nullptr;
};

// The built-in instructions, searched by name in this order; a name with several rows is chosen by the
// number of operands written.
namespace table_kinds {
using script::Kind;
inline constexpr OperandKind kNumber = OperandKind::number;
inline constexpr OperandKind kObject = OperandKind::object;
inline constexpr OperandKind kAny = OperandKind::any;
inline constexpr RowFlag kFileName = RowFlag::file_name;

constexpr InstructionRow math_row(std::string_view name, std::string_view text) {
  return {.name = name, .opcode = Opcode::rule, .a = kNumber, .b = kNumber, .flags = RowFlag::math, .math = text};
}
constexpr InstructionRow comparison_row(std::string_view name, Opcode opcode) {
  return {.name = name, .opcode = opcode, .a = kAny, .b = kAny, .flags = RowFlag::comparison};
}
constexpr InstructionRow request_row(std::string_view name, std::uint32_t request, OperandKind b = kNumber) {
  return {.name = name, .opcode = Opcode::request, .a = Kind::string, .b = b, .flags = kFileName, .request = request};
}
}  // namespace table_kinds

// clang-format off
inline constexpr std::array<InstructionRow, 86> kInstructionTable = [] {
  using namespace table_kinds;
  using O = Opcode;
  return std::array<InstructionRow, 86>{{
    math_row("ADD", "%a=%a+%b"),
    math_row("SUB", "%a=%a-%b"),
    math_row("ADDT", "%a=%a+%b*TIME_CORR"),
    math_row("SIN", "%a=sin(%b)"),
    math_row("ASIN", "%a=asin(%b)"),
    math_row("SQRT", "%a=sqrt(%b)"),
    math_row("SIGN", "%a=sign(%b)"),
    math_row("ABS", "%a=abs(%b)"),
    math_row("RANDOMIZE", "%a=random(%b)"),
    comparison_row("IF_ABOVE", O::if_above),
    comparison_row("IF_BELOW", O::if_below),
    comparison_row("IF_EQUAL", O::if_equal),
    comparison_row("IF_NEQUAL", O::if_not_equal),
    {.name = "DO", .opcode = O::branch, .a = Kind::action},
    {.name = "BRANCH", .opcode = O::branch, .a = Kind::action},
    {.name = "CALL", .opcode = O::call, .a = Kind::action},
    {.name = "ACCEL", .opcode = O::accel, .a = kNumber, .b = kNumber, .flags = RowFlag::stores_into_a},
    {.name = "AND", .opcode = O::and_op, .a = kNumber, .b = kNumber, .flags = RowFlag::stores_into_a},
    {.name = "INKEY", .opcode = O::inkey, .a = Kind::string},
    {.name = "FIND", .a = Kind::text, .b = Kind::string, .handler = builtin::find},
    {.name = "SET_STRING", .a = Kind::string, .b = Kind::string, .handler = builtin::set_string},
    {.name = "ADD_STRING", .a = Kind::string, .b = Kind::string, .handler = builtin::add_string},
    {.name = "TO_STRING", .a = Kind::string, .b = kNumber, .handler = builtin::to_string},
    {.name = "SET_INFO", .a = Kind::string, .b = kObject, .handler = builtin::no_effect},
    {.name = "SCREENSHOT", .opcode = O::screenshot, .a = Kind::string, .b = kNumber, .flags = kFileName},
    request_row("SCAN", kRequestScan, OperandKind::none),
    request_row("LOAD", kRequestLoad),
    request_row("SAVE", kRequestSave),
    request_row("SAVE_INFO", kRequestSaveInfo),
    request_row("LOAD_INFO", kRequestLoadInfo),
    request_row("SAVE_DEMO", kRequestSaveDemo),
    request_row("PLAY_DEMO", kRequestPlayDemo),
    {.name = "STOP_DEMO", .handler = builtin::no_effect},
    {.name = "PUSH", .a = kNumber, .handler = builtin::push},
    {.name = "FIND_WAY", .opcode = O::find_way, .a = Kind::way, .b = kObject},
    {.name = "STOP_SOUND", .handler = builtin::stop_sound},
    {.name = "SETMIDI", .opcode = O::setmidi, .a = kNumber, .b = kNumber},
    {.name = "GETMIDI", .opcode = O::getmidi, .a = kNumber, .b = kNumber},
    {.name = "DELVOICE", .opcode = O::delvoice, .a = kNumber},
    {.name = "LOADBANK", .opcode = O::loadbank, .a = Kind::string, .flags = kFileName},
    {.name = "FLOADVOICE", .opcode = O::floadvoice, .a = Kind::string, .b = kNumber, .flags = kFileName, .c = kNumber},
    {.name = "STOP_FLIC", .handler = builtin::stop_flic},
    {.name = "PLAY_FLICFILE", .opcode = O::play_flic_file, .a = Kind::string, .flags = kFileName},
    {.name = "PLAY_FLIC", .a = Kind::flic, .handler = builtin::play_flic},
    {.name = "PRINTFILE", .a = Kind::string, .b = kNumber, .flags = kFileName, .handler = builtin::printfile},
    {.name = "PRINT_STRING", .a = Kind::string, .flags = kFileName, .handler = builtin::print_string},
    {.name = "PRINT_VALUE", .a = kNumber, .handler = builtin::print_value},
    {.name = "PLAY_CD", .a = kNumber, .b = kNumber, .handler = builtin::play_cd},
    {.name = "FUNCTION", .opcode = O::function, .a = kNumber, .b = kNumber},
    {.name = "INPORT", .opcode = O::inport, .a = kNumber, .b = kNumber},
    {.name = "OUTPORT", .opcode = O::outport, .a = kNumber, .b = kNumber},
    {.name = "NOP", .opcode = O::nop},
    {.name = "END", .opcode = O::end},
    {.name = "EXCLUSIVE", .opcode = O::exclusive},
    {.name = "BEEP", .handler = builtin::beep},
    {.name = "NEXT_MY", .handler = builtin::next_my},
    {.name = "NEXT_THERE", .handler = builtin::next_there},
    {.name = "NEXT_MY_THERE", .handler = builtin::next_my_there},
    {.name = "GFX_CLEAR", .handler = builtin::gfx_clear},
    {.name = "GFX_MAP", .handler = builtin::no_effect},
    {.name = "GFX_PRINT", .handler = builtin::no_effect},
    {.name = "GFX_LINETO", .a = kNumber, .b = kNumber, .handler = builtin::gfx_lineto},
    {.name = "GFX_STRING", .opcode = O::gfx_string, .a = kNumber, .b = kNumber, .c = Kind::string},
    {.name = "FADE_PAL", .a = Kind::palette, .b = kNumber, .handler = builtin::fade_pal},
    {.name = "INFLATE", .a = Kind::texture, .b = kNumber, .default_b = "1", .handler = builtin::inflate},
    {.name = "TO_MAP", .opcode = O::to_map, .a = kNumber, .b = kNumber},
    {.name = "EXPLODE", .a = kObject, .handler = builtin::explode},
    {.name = "SHOOT", .handler = builtin::shoot},
    {.name = "SHOOT", .a = kObject, .handler = builtin::shoot_from},
    {.name = "LOCATE", .handler = builtin::locate},
    {.name = "LOCATE", .a = kObject, .handler = builtin::locate_object},
    {.name = "PLACE", .a = kObject, .flags = RowFlag::carried, .handler = builtin::place},
    {.name = "DROP", .a = kObject, .handler = builtin::drop},
    {.name = "SHAKE", .a = kObject, .handler = builtin::place},
    {.name = "LIFT", .a = Kind::region, .b = kNumber, .handler = builtin::lift},
    {.name = "TILT", .a = Kind::region, .b = kNumber, .handler = builtin::tilt},
    {.name = "ROTATE", .a = Kind::region, .b = kNumber, .handler = builtin::rotate},
    {.name = "BUILD", .a = Kind::dataview, .handler = builtin::build},
    {.name = "UNBUILD", .a = Kind::dataview, .handler = builtin::unbuild},
    {.name = "PLACE_SEL", .opcode = O::place_sel, .a = Kind::dataview, .b = kObject, .c = kNumber},
    {.name = "SHIFT", .opcode = O::shift, .a = Kind::region, .b = kNumber, .c = kNumber},
    {.name = "SET_SKILL", .a = kNumber, .b = Kind::string, .flags = RowFlag::stores_into_a, .handler = builtin::set_skill},
    {.name = "EXEC_RULES", .opcode = O::call, .a = Kind::action, .flags = RowFlag::carried},
    {.name = "MIDI_COM", .opcode = O::midi_com, .a = kNumber, .default_b = "0", .default_c = "0"},
    {.name = "MIDI_COM", .opcode = O::midi_com, .a = kNumber, .b = kNumber, .default_c = "0"},
    {.name = "MIDI_COM", .opcode = O::midi_com, .a = kNumber, .b = kNumber, .c = kNumber},
  }};
}();
// clang-format on

inline constexpr std::size_t kNoRow = kInstructionTable.size();

// The index of the `nth` row (from 0) named `name`, compared without regard to case; kNoRow when there
// is none. Only SHOOT, LOCATE (2 rows) and MIDI_COM (3 rows, by operand count) have more than one.
constexpr std::size_t row_index(std::string_view name, std::size_t nth = 0) {
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (std::size_t i = 0; i < kInstructionTable.size(); ++i) {
    const std::string_view row = kInstructionTable[i].name;
    if (row.size() != name.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < row.size() && same; ++k) same = upper(row[k]) == upper(name[k]);
    if (same && nth-- == 0) return i;
  }
  return kNoRow;
}
// The same lookup for a name written in the code: a name that is not in the table does not build.
consteval std::size_t row_of(std::string_view name, std::size_t nth = 0) {
  const std::size_t row = row_index(name, nth);
  if (row == kNoRow) throw "no instruction-table row of this name";
  return row;
}
// The row itself, for a name written in the code.
consteval const InstructionRow& row_named(std::string_view name, std::size_t nth = 0) {
  return kInstructionTable[row_of(name, nth)];
}

// A row has either its own opcode or a handler, which the compiler gives a handler opcode; NOP is the
// one row that does nothing by its opcode. (With the sanitizers' instrumentation gcc will not compare a
// function's address with null at compile time; the plain build checks it.)
#ifndef __SANITIZE_ADDRESS__
static_assert([] {
  for (const InstructionRow& r : kInstructionTable)
    if ((r.handler != nullptr) == (r.opcode != Opcode::nop || r.name == "NOP")) return false;
  return true;
}());
#endif

// How many operands a row takes.
constexpr int operands_taken(const InstructionRow& r) {
  return (r.a != OperandKind::none) + (r.b != OperandKind::none) + (r.c != OperandKind::none);
}

// One operand as the interpreter reaches it.
// - Direct: the cell is at `base` (a constant or an object named directly lives in `extra`, and
//   `base` points at it).
// - Through a pointer variable (access bit set): `base` is the SYNONYM; the cell is its object's member
//   number `offset` in the member list of the SYNONYM's kind (`script::members_of`).
// `resolved` keeps the name lookup's answer for the forms that have no cell of their own (links of
// a named object, the player's SOUND, target words).
struct OperandCell {
  void* base = nullptr;
  std::int64_t offset = 0;
  std::int64_t extra = 0;
  script::Operand resolved{};
};

struct Instruction {
  Instruction* next = nullptr;
  Opcode opcode = Opcode::nop;
  std::uint8_t access = 0;
  std::uint8_t marks = 0;
  // Jump target (none: the end of the action).
  Instruction* jump = nullptr;
  // The target field's other uses: the WAIT down-counter, the database field index of SELECT, the
  // opcode stored by SET_ALL, operand C's member number, the FREEZE object.
  std::int64_t target = 0;
  const void* target_object = nullptr;
  // aux: a flag mask, a request code, the ONCE value of PLAY_SONG_ONCE, the selection routine's
  // number (0 SELECT, 1 OR_SELECT, 2 AND_SELECT, 3 UNSELECT), the behaviour word.
  std::uint32_t aux = 0;
  // The texture setter of opcode 2 (aux in the record): 1 floor, 2 ceiling, 3 object.
  std::uint8_t texture_setter = 0;
  // The instruction-table row a handler or table instruction came from (its native handler is looked
  // up by row); -1 for statements outside the table.
  std::int16_t row = -1;
  const ExprBlock* expr = nullptr;  // points into `inline_area`
  OperandCell a, b, c;
  std::uint8_t wide = 0;
  int line = 0;  // the statement's script line
  // The record's tail: the expression block and inline file names (as STRING records).
  std::vector<std::byte> inline_area;
  std::array<std::unique_ptr<script::String>, 2> file_names;
};

// An ACTION's compiled body: the records in list order, linked by `next`.
struct Program {
  std::vector<std::unique_ptr<Instruction>> records;
  Instruction* head() const { return records.empty() ? nullptr : records.front().get(); }
  // Where the next run starts (moved by WAIT).
  Instruction* resume = nullptr;
};

}  // namespace orbek::actions
