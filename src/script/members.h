// Names that actions use: plain names (objects, SKILLs and engine variables, SYNONYMs, and the other
// predefined names: IF_ triggers, target words, PLAYER_SOUND, the global flags, key states) and
// name.member pairs (object members per kind, the 16-slot arrays, the MY_ aliases). The action compiler
// resolves every operand through these.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "script/script.h"

namespace orbek::script {

// How a member's value is held.
enum class MemberForm : std::uint8_t {
  number,   // a fixed value: `number(object)` gives the cell
  flag,     // bits `bit` of the word `flags(object)`
  object,   // a link to an object of `link_kind` (any: WALL, THING or ACTOR): `get` / `set`
  action,   // a link to an ACTION: `get` / `set`
  feature,  // FEATUREn: the variable the object's FEATUREn refers to (`number` gives it, or none)
  target,   // TARGET: a target word (the target kind and the target object)
  ambient,  // AMBIENT of a WALL, THING or ACTOR: the AMBIENT of the TEXTURE it has when compiled
};

struct Member {
  std::string_view name;
  MemberForm form;
  bool read_only = false;
  bool write_only = false;  // REGION's TEXTURE1 .. TEXTURE4
  std::uint32_t bit = 0;
  Kind link_kind = Kind::none;
  Fixed* (*number)(Object&) = nullptr;
  std::uint32_t* (*flags)(Object&) = nullptr;
  Object* (*get)(Object&) = nullptr;
  void (*set)(Object&, Object*) = nullptr;  // none: write-only links are set through the setters
  // FLOOR_TEX, CEIL_TEX and TEXTURE are applied with the texture setters, not stored directly.
  bool texture_setter = false;
};

// The members of a kind, in the order they are searched (position members first). `Kind::any` gives
// those of WALL, THING and ACTOR together.
std::span<const Member* const> members_of(Kind kind);
// The member of that name for a kind, or none. Used to choose among same-named objects ("-V308").
const Member* find_member(Kind kind, std::string_view name);
bool member_exists(Kind kind, std::string_view name);

// Predefined names outside the symbol table.
enum class SlotArray : std::uint8_t { each_sec, each_tick, layers, panels, texts };
enum class TargetWord : std::uint8_t {
  follow = 1,
  repel = 2,
  hold = 3,
  bullet = 4,
  move = 5,
  vertex,
  drop,
  place,
  stick
};

// Key states that have no key-table code.
inline constexpr int kKeyMouseLeft = 128;
inline constexpr int kKeyMouseRight = 129;
inline constexpr int kKeyMouseMiddle = 130;
inline constexpr int kKeyJoy4 = 131;
inline constexpr int kKeyAny = 132;

enum class OperandType : std::uint8_t {
  null,          // NULL
  object,        // an object named directly (`object`, `kind`)
  value,         // a cell: a SKILL's value, an engine variable, a member of a named object (`value`)
  flag,          // bits of a word: a flag member or a global flag (`flags`, `bit`)
  link,          // an object-link member of a named object (`member` on `object`)
  synonym,       // a SYNONYM (`synonym`, kind = its type): the object it stands for at run time
  member,        // a member reached through a SYNONYM (`synonym`, `member`): resolved at run time
  trigger,       // an IF_ trigger's ACTION slot (`trigger`)
  slot,          // a 16-slot array element (`slot_array`, `slot_index` 0 to 15, `kind`)
  target_word,   // a target word (`target_word`)
  player_sound,  // the player's SOUND
  key,           // a key state, read-only (`key`: scan code, or kKeyMouse*, kKeyJoy4, kKeyAny)
};

struct Operand {
  OperandType type = OperandType::null;
  Kind kind = Kind::none;  // the object's kind, or the link's kind for link members and slots
  Object* object = nullptr;
  Synonym* synonym = nullptr;
  const Member* member = nullptr;
  Fixed* value = nullptr;
  std::uint32_t* flags = nullptr;
  std::uint32_t bit = 0;
  bool read_only = false;
  Action** trigger = nullptr;
  SlotArray slot_array = SlotArray::each_sec;
  int slot_index = 0;
  TargetWord target_word = TargetWord::follow;
  int key = 0;
};

// What the compiler expects at the operand's place.
struct Expectation {
  Kind kind = Kind::none;  // with "-V308", names shared by kinds resolve to this kind first
  bool action = false;     // an unknown name becomes a forward ACTION
  bool target = false;     // target words are accepted
};

// A plain name. 1 done; -1 failed with one error counted.
Result resolve_name(ObjectModel& s, std::string_view name, Operand& out, const Expectation& expect = {});
// name.member (also MY_X and the like, rewritten to MY.X). 1 done; -1 failed with one error counted.
Result resolve_member(ObjectModel& s, std::string_view name, std::string_view member, Operand& out);
// A word as written: with a point it is a name.member pair, else a plain name (MY_ aliases included).
Result resolve(ObjectModel& s, std::string_view word, Operand& out, const Expectation& expect = {});

// A place an action stores into (the target of SET, RULE and the like): resolved as `resolve` does, then
// refused with one error when it is read-only (the read-only engine variables and members, key
// states) or names no place (NULL, an object named directly, a target word). 1 done; -1 failed.
Result resolve_store(ObjectModel& s, std::string_view word, Operand& out, const Expectation& expect = {});

// A number cell for a FEATUREn reference: the word must resolve to a value. Nothing when it does not
// (the error is counted).
Fixed* resolve_variable(ObjectModel& s, std::string_view word);

}  // namespace orbek::script
