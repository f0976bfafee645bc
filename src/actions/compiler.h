// The action compiler: turns the statements of every ACTION and RULES body into a linked list of
// instruction records that the interpreter runs. Operands are resolved here to cells (a SKILL's value,
// a member reached through a SYNONYM such as MY, an inline constant), so the interpreter never looks up
// a name; jumps and labels are resolved when the body is complete.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "actions/expr.h"
#include "core/fixed.h"
#include "script/members.h"
#include "script/script.h"

namespace orbek::actions {

// Opcodes the compiler writes.
namespace op {
inline constexpr std::int32_t kNop = 0;
inline constexpr std::int32_t kSet = 1;
inline constexpr std::int32_t kSetTexture = 2;  // aux: the texture setter
inline constexpr std::int32_t kSetTextIndex = 3;
inline constexpr std::int32_t kSetTextString = 4;
inline constexpr std::int32_t kAnd = 5;
inline constexpr std::int32_t kAccel = 6;
inline constexpr std::int32_t kIfAbove = 7;
inline constexpr std::int32_t kIfBelow = 8;
inline constexpr std::int32_t kIfEqual = 9;
inline constexpr std::int32_t kIfNotEqual = 10;
inline constexpr std::int32_t kIfMin = 11;
inline constexpr std::int32_t kIfMax = 12;
inline constexpr std::int32_t kIfFlagSet = 13;
inline constexpr std::int32_t kIfFlagClear = 14;
inline constexpr std::int32_t kRule = 15;
inline constexpr std::int32_t kIf = 16;
inline constexpr std::int32_t kWhile = 17;
inline constexpr std::int32_t kBreak = 18;
inline constexpr std::int32_t kElse = 19;
inline constexpr std::int32_t kGoto = 20;
inline constexpr std::int32_t kBranch = 21;
inline constexpr std::int32_t kCall = 22;
inline constexpr std::int32_t kSetAllObjects = 23;
inline constexpr std::int32_t kSetAllRegions = 24;
inline constexpr std::int32_t kPlaySound = 25;
inline constexpr std::int32_t kPlaySoundFile = 26;
inline constexpr std::int32_t kPlaySong = 27;
inline constexpr std::int32_t kPlayFlicFile = 28;
inline constexpr std::int32_t kFlagSet = 29;
inline constexpr std::int32_t kFlagClear = 30;
inline constexpr std::int32_t kWait = 31;
inline constexpr std::int32_t kWaitTicks = 32;
inline constexpr std::int32_t kSelect = 35;
inline constexpr std::int32_t kRequest = 45;
inline constexpr std::int32_t kTargetWay = 51;
inline constexpr std::int32_t kTargetObject = 52;
inline constexpr std::int32_t kTargetBehaviour = 53;
inline constexpr std::int32_t kTargetVertex = 54;
inline constexpr std::int32_t kFreeze = 55;
inline constexpr std::int32_t kHandler0 = 57;
inline constexpr std::int32_t kHandlerA = 58;
inline constexpr std::int32_t kHandlerIntoA = 59;
inline constexpr std::int32_t kHandlerIntoAB = 60;
inline constexpr std::int32_t kHandlerAB = 61;
inline constexpr std::int32_t kExit = 64;
inline constexpr std::int32_t kEnd = 65;
}  // namespace op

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
// Request codes of opcode 45.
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

// Kinds of operands: the object kind codes, plus the kinds that are not objects.
enum class OperandKind : std::uint8_t {
  none = 0,
  object = 1,  // WALL, THING or ACTOR
  wall = 2,
  thing = 3,
  region = 4,
  texture = 5,
  text = 6,
  string = 7,
  action = 8,
  palette = 9,
  font = 10,
  flic = 11,
  skill = 12,
  bmap = 13,
  way = 14,
  sound = 15,
  overlay = 16,
  ovly = 17,
  panel = 18,
  synonym = 19,
  database = 21,
  dataview = 22,
  model = 24,
  number = 25,
  flag = 26,
  target = 27,  // a TARGET member: target-mode words and the objects a target may be
  any = 28,     // every kind
  view = 33,
};

// One row of the instruction table.
inline constexpr std::uint16_t kRowStoresIntoA = 0x08;
inline constexpr std::uint16_t kRowMath = 0x10;
inline constexpr std::uint16_t kRowCarried = 0x20;
inline constexpr std::uint16_t kRowHandler = 0x40;
inline constexpr std::uint16_t kRowFileName = 0x80;
inline constexpr std::uint16_t kRowComparison = 0x100;

struct InstructionRow {
  std::string_view name;
  std::int32_t opcode;  // handler rows: -1, the handler is looked up by row
  OperandKind a, b;
  std::uint16_t flags;
  std::uint32_t request;  // file-name rows
  std::string_view default_b, default_c;
  OperandKind c;
  std::string_view math;  // math rows: the expression text, "%s" standing for the words
};

using K = OperandKind;
// clang-format off
inline constexpr std::array<InstructionRow, 86> kInstructionTable = {{
    {"ADD", 15, K::number, K::number, 0x10, 0, {}, {}, K::none, "%a=%a+%b"},
    {"SUB", 15, K::number, K::number, 0x10, 0, {}, {}, K::none, "%a=%a-%b"},
    {"ADDT", 15, K::number, K::number, 0x10, 0, {}, {}, K::none, "%a=%a+%b*TIME_CORR"},
    {"SIN", 15, K::number, K::number, 0x10, 0, {}, {}, K::none, "%a=sin(%b)"},
    {"ASIN", 15, K::number, K::number, 0x10, 0, {}, {}, K::none, "%a=asin(%b)"},
    {"SQRT", 15, K::number, K::number, 0x10, 0, {}, {}, K::none, "%a=sqrt(%b)"},
    {"SIGN", 15, K::number, K::number, 0x10, 0, {}, {}, K::none, "%a=sign(%b)"},
    {"ABS", 15, K::number, K::number, 0x10, 0, {}, {}, K::none, "%a=abs(%b)"},
    {"RANDOMIZE", 15, K::number, K::number, 0x10, 0, {}, {}, K::none, "%a=random(%b)"},
    {"IF_ABOVE", 7, K::any, K::any, 0x100, 0, {}, {}, K::none, {}},
    {"IF_BELOW", 8, K::any, K::any, 0x100, 0, {}, {}, K::none, {}},
    {"IF_EQUAL", 9, K::any, K::any, 0x100, 0, {}, {}, K::none, {}},
    {"IF_NEQUAL", 10, K::any, K::any, 0x100, 0, {}, {}, K::none, {}},
    {"DO", 21, K::action, K::none, 0, 0, {}, {}, K::none, {}},
    {"BRANCH", 21, K::action, K::none, 0, 0, {}, {}, K::none, {}},
    {"CALL", 22, K::action, K::none, 0, 0, {}, {}, K::none, {}},
    {"ACCEL", 6, K::number, K::number, 0x08, 0, {}, {}, K::none, {}},
    {"AND", 5, K::number, K::number, 0x08, 0, {}, {}, K::none, {}},
    {"INKEY", 38, K::string, K::none, 0, 0, {}, {}, K::none, {}},
    {"FIND", -1, K::text, K::string, 0x40, 0, {}, {}, K::none, {}},
    {"SET_STRING", -1, K::string, K::string, 0x40, 0, {}, {}, K::none, {}},
    {"ADD_STRING", -1, K::string, K::string, 0x40, 0, {}, {}, K::none, {}},
    {"TO_STRING", -1, K::string, K::number, 0x40, 0, {}, {}, K::none, {}},
    {"SET_INFO", -1, K::string, K::object, 0x40, 0, {}, {}, K::none, {}},
    {"SCREENSHOT", 46, K::string, K::number, 0x80, 0, {}, {}, K::none, {}},
    {"SCAN", 45, K::string, K::none, 0x80, kRequestScan, {}, {}, K::none, {}},
    {"LOAD", 45, K::string, K::number, 0x80, kRequestLoad, {}, {}, K::none, {}},
    {"SAVE", 45, K::string, K::number, 0x80, kRequestSave, {}, {}, K::none, {}},
    {"SAVE_INFO", 45, K::string, K::number, 0x80, kRequestSaveInfo, {}, {}, K::none, {}},
    {"LOAD_INFO", 45, K::string, K::number, 0x80, kRequestLoadInfo, {}, {}, K::none, {}},
    {"SAVE_DEMO", 45, K::string, K::number, 0x80, kRequestSaveDemo, {}, {}, K::none, {}},
    {"PLAY_DEMO", 45, K::string, K::number, 0x80, kRequestPlayDemo, {}, {}, K::none, {}},
    {"STOP_DEMO", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"PUSH", -1, K::number, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"FIND_WAY", 47, K::way, K::object, 0, 0, {}, {}, K::none, {}},
    {"STOP_SOUND", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"SETMIDI", 40, K::number, K::number, 0, 0, {}, {}, K::none, {}},
    {"GETMIDI", 41, K::number, K::number, 0, 0, {}, {}, K::none, {}},
    {"DELVOICE", 44, K::number, K::none, 0, 0, {}, {}, K::none, {}},
    {"LOADBANK", 42, K::string, K::none, 0x80, 0, {}, {}, K::none, {}},
    {"FLOADVOICE", 43, K::string, K::number, 0x80, 0, {}, {}, K::number, {}},
    {"STOP_FLIC", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"PLAY_FLICFILE", 28, K::string, K::none, 0x80, 0, {}, {}, K::none, {}},
    {"PLAY_FLIC", -1, K::flic, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"PRINTFILE", -1, K::string, K::number, 0xC0, 0, {}, {}, K::none, {}},
    {"PRINT_STRING", -1, K::string, K::none, 0xC0, 0, {}, {}, K::none, {}},
    {"PRINT_VALUE", -1, K::number, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"PLAY_CD", -1, K::number, K::number, 0x40, 0, {}, {}, K::none, {}},
    {"FUNCTION", 56, K::number, K::number, 0, 0, {}, {}, K::none, {}},
    {"INPORT", 33, K::number, K::number, 0, 0, {}, {}, K::none, {}},
    {"OUTPORT", 34, K::number, K::number, 0, 0, {}, {}, K::none, {}},
    {"NOP", 0, K::none, K::none, 0, 0, {}, {}, K::none, {}},
    {"END", 65, K::none, K::none, 0, 0, {}, {}, K::none, {}},
    {"EXCLUSIVE", 48, K::none, K::none, 0, 0, {}, {}, K::none, {}},
    {"BEEP", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"NEXT_MY", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"NEXT_THERE", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"NEXT_MY_THERE", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"GFX_CLEAR", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"GFX_MAP", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"GFX_PRINT", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"GFX_LINETO", -1, K::number, K::number, 0x40, 0, {}, {}, K::none, {}},
    {"GFX_STRING", 49, K::number, K::number, 0, 0, {}, {}, K::string, {}},
    {"FADE_PAL", -1, K::palette, K::number, 0x40, 0, {}, {}, K::none, {}},
    {"INFLATE", -1, K::texture, K::number, 0x40, 0, "1", {}, K::none, {}},
    {"TO_MAP", 50, K::number, K::number, 0, 0, {}, {}, K::none, {}},
    {"EXPLODE", -1, K::object, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"SHOOT", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"SHOOT", -1, K::object, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"LOCATE", -1, K::none, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"LOCATE", -1, K::object, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"PLACE", -1, K::object, K::none, 0x60, 0, {}, {}, K::none, {}},
    {"DROP", -1, K::object, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"SHAKE", -1, K::object, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"LIFT", -1, K::region, K::number, 0x40, 0, {}, {}, K::none, {}},
    {"TILT", -1, K::region, K::number, 0x40, 0, {}, {}, K::none, {}},
    {"ROTATE", -1, K::region, K::number, 0x40, 0, {}, {}, K::none, {}},
    {"BUILD", -1, K::dataview, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"UNBUILD", -1, K::dataview, K::none, 0x40, 0, {}, {}, K::none, {}},
    {"PLACE_SEL", 36, K::dataview, K::object, 0, 0, {}, {}, K::number, {}},
    {"SHIFT", 37, K::region, K::number, 0, 0, {}, {}, K::number, {}},
    {"SET_SKILL", -1, K::number, K::string, 0x48, 0, {}, {}, K::none, {}},
    {"EXEC_RULES", 22, K::action, K::none, 0x20, 0, {}, {}, K::none, {}},
    {"MIDI_COM", 39, K::number, K::none, 0, 0, "0", "0", K::none, {}},
    {"MIDI_COM", 39, K::number, K::number, 0, 0, {}, "0", K::none, {}},
    {"MIDI_COM", 39, K::number, K::number, 0, 0, {}, {}, K::number, {}},
}};
// clang-format on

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
  std::int32_t opcode = op::kNop;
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

struct CompileOptions {
  const char* file = "script";  // reported with the error's line
  Fixed* key_states = nullptr;  // KEY_ names; none: they are errors
  bool sound_off = false;       // a bad PLAY_SOUND sound is reported but not counted
};

// The compiled actions of one script, by ACTION record. Created afresh with each script.
struct ActionPrograms {
  std::unordered_map<const script::Action*, Program> programs;
  const Program* find(const script::Action* a) const {
    auto it = programs.find(a);
    return it == programs.end() ? nullptr : &it->second;
  }
};

// Compiles one body into `out` (its old records are dropped). Every bad statement reports one error at
// its line and is dropped. 1 done; -1 when errors were reported.
int compile_action(script::ObjectModel& s, const script::Action& action, Program& out,
                   const CompileOptions& options = {});
// Every defined ACTION of the script, after `read_script`. 1 when all compiled; -1 when errors were
// reported.
int compile_actions(script::ObjectModel& s, ActionPrograms& out, const CompileOptions& options = {});

}  // namespace orbek::actions
