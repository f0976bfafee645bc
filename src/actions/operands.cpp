// Operands: one word resolved to a cell of the record (a constant, a SKILL's value, a member reached
// through a SYNONYM, an event slot, a literal file name).
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>

#include "actions/compiler_internal.h"
#include "core/text.h"

namespace orbek::actions::detail {

using core::equal_no_case;
using script::Kind;
using script::OperandType;

bool is_number(std::string_view w) {
  if (w.empty()) return false;
  std::size_t i = (w[0] == '-' || w[0] == '+') ? 1 : 0;
  return i < w.size() && (std::isdigit(static_cast<unsigned char>(w[i])) || w[i] == '.');
}

bool is_identifier(std::string_view w) {
  if (w.empty() || std::isdigit(static_cast<unsigned char>(w[0]))) return false;
  return std::all_of(w.begin(), w.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

bool object_valued(OperandKind k) {
  switch (k.object_kind()) {
    case Kind::any:
    case Kind::wall:
    case Kind::thing:
    case Kind::region:
    case Kind::texture:
    case Kind::text:
    case Kind::string:
    case Kind::action:
    case Kind::font:
    case Kind::way:
    case Kind::sound:
    case Kind::overlay:
    case Kind::panel:
      return true;
    default:
      return false;
  }
}

namespace {

Fixed number_value(const std::string& w) {
  const double value = std::strtod(w.c_str(), nullptr) * 1024.0;
  // Out-of-range numbers saturate, as the script reader's numbers do.
  if (value >= 2147483647.0) return 2147483647;
  if (value <= -2147483648.0) return -2147483647 - 1;
  return static_cast<Fixed>(value);  // truncated toward zero
}

OperandKind member_kind(const script::Member& m) {
  switch (m.form) {
    case script::MemberForm::flag:
      return OperandKind::flag;
    case script::MemberForm::object:
      return OperandKind(m.link_kind);
    case script::MemberForm::action:
      return Kind::action;
    case script::MemberForm::target:
      return OperandKind::target;
    default:
      return OperandKind::number;
  }
}

OperandKind value_kind(const script::Operand& op) {
  switch (op.type) {
    case OperandType::null:
      return OperandKind::any;
    case OperandType::object:
      return op.object ? OperandKind(op.object->kind) : OperandKind(op.kind);
    case OperandType::value:
    case OperandType::key:
      return OperandKind::number;
    case OperandType::flag:
      return OperandKind::flag;
    case OperandType::link:
    case OperandType::member:
      return op.member ? member_kind(*op.member) : OperandKind::number;
    case OperandType::synonym:
      return op.synonym ? OperandKind(op.synonym->type) : OperandKind::object;
    case OperandType::trigger:
      return Kind::action;
    case OperandType::slot:
      return OperandKind(op.kind);
    case OperandType::target_word:
      return OperandKind::target;
    case OperandType::player_sound:
      return Kind::sound;
  }
  return OperandKind::none;
}

bool accepts(OperandKind want, const Descriptor& d) {
  const OperandKind have = d.kind;
  if (want == OperandKind::any || want == have || have == OperandKind::any || want == OperandKind::target) return true;
  if (want == Kind::texture && d.texture_valued) return true;
  if (want == OperandKind::object && (have == Kind::wall || have == Kind::thing)) return true;
  if ((want == Kind::wall || want == Kind::thing) && have == OperandKind::object) return true;
  return false;
}

int member_place(Kind kind, const script::Member* m) {
  const auto members = script::members_of(kind);
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i] == m) return static_cast<int>(i);
  return -1;
}

}  // namespace

// One operand word to its descriptor; the requested kind guides the lookup and is checked.
Result Compiler::parse(const std::string& word, OperandKind want, Descriptor& d) {
  d = Descriptor{};
  if (word.empty()) return fail();
  if (is_number(word)) {
    d.literal = true;
    d.constant = number_value(word);
    d.kind = want == OperandKind::flag ? OperandKind::flag : OperandKind::number;
    d.read_only = true;
    return Result::done;
  }
  script::Expectation e;
  if (object_valued(want) || want == Kind::palette || want == Kind::flic || want == Kind::dataview ||
      want == Kind::bmap)
    e.kind = want == OperandKind::object ? Kind::thing : want.object_kind();
  if (want == OperandKind::number) e.kind = Kind::skill;
  e.action = want == Kind::action;
  e.target = want == OperandKind::target;
  if (script::resolve(s_, word, d.op, e) != Result::done) return failed_lookup();
  d.kind = value_kind(d.op);
  d.texture_valued = d.op.member && d.op.member->texture_setter;
  switch (d.op.type) {
    case OperandType::null:
    case OperandType::object:
    case OperandType::target_word:
    case OperandType::key:
      d.read_only = true;
      break;
    default:
      d.read_only = d.op.read_only;
      break;
  }
  if (d.op.type == OperandType::value && word.find('.') == std::string::npos) {
    auto* skill = s_.lookup_as<script::Skill>(word, Kind::skill);
    if (skill && d.op.value == &skill->value) d.skill = skill;
  }
  if (d.kind == OperandKind::flag)
    d.constant = static_cast<Fixed>(d.op.bit ? d.op.bit : (d.op.member ? d.op.member->bit : 0));
  if (d.op.type == OperandType::target_word) d.constant = static_cast<Fixed>(d.op.target_word);
  if (!accepts(want, d)) return fail();
  return Result::done;
}

// Fills operand `which` (0 A, 1 B, 2 C) of the record from its descriptor.
Result Compiler::fill(Instruction& rec, int which, const Descriptor& d) {
  OperandCell& cell = which == 0 ? rec.a : which == 1 ? rec.b : rec.c;
  cell = OperandCell{};
  cell.resolved = d.op;
  const script::Operand& o = d.op;
  if (d.literal) {
    cell.extra = d.constant;
    cell.base = &cell.extra;
  } else {
    switch (o.type) {
      case OperandType::null:
        cell.base = &cell.extra;
        break;
      case OperandType::object:
        cell.extra = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(o.object));
        cell.base = &cell.extra;
        break;
      case OperandType::value:
        cell.base = o.value;
        break;
      case OperandType::flag:
        cell.base = o.flags;
        cell.extra = d.constant;
        break;
      case OperandType::link:
        // A link of a named object: reached by the member's accessors on that object.
        cell.base = o.object;
        cell.offset = member_place(o.object ? o.object->kind : Kind::none, o.member);
        break;
      case OperandType::synonym:
        cell.base = o.synonym ? &o.synonym->target : nullptr;
        break;
      case OperandType::member: {
        if (!o.synonym) {
          // A member of a named object whose record has no cell for it yet (TEXT, OVERLAY, PANEL):
          // kept as object and member number, like a link.
          cell.base = o.object;
          cell.offset = member_place(o.object ? o.object->kind : Kind::none, o.member);
          break;
        }
        const int place = member_place(o.synonym ? o.synonym->type : Kind::none, o.member);
        if (place < 0) return fail();
        cell.base = o.synonym;
        cell.offset = place;
        if (which == 2) {
          rec.access |= kAccessCThroughVariable;
          rec.target = place;
        } else {
          rec.access |= which == 0 ? kAccessAThroughVariable : kAccessBThroughVariable;
        }
        break;
      }
      case OperandType::trigger:
        cell.base = o.trigger;
        break;
      case OperandType::slot:
        cell.base = slot_cell(o);
        break;
      case OperandType::target_word:
        cell.extra = d.constant;
        cell.base = &cell.extra;
        break;
      case OperandType::player_sound:
        break;  // the player's SOUND has no cell here: the interpreter takes it from `resolved`
      case OperandType::key:
        if (!options_.key_states) return fail();
        cell.base = &options_.key_states[o.key];
        break;
    }
  }
  if (object_valued(d.kind) && !d.literal) rec.wide |= static_cast<std::uint8_t>(1u << which);
  return Result::done;
}

// The cell of an element of EACH_SEC, EACH_TICK, LAYERS, PANELS, TEXTS or MESSAGES.
void* Compiler::slot_cell(const script::Operand& o) {
  auto& slots = s_.slots;
  const auto i = static_cast<std::size_t>(o.slot_index);
  switch (o.slot_array) {
    case script::SlotArray::each_sec:
      return &slots.each_sec[i];
    case script::SlotArray::each_tick:
      return &slots.each_tick[i];
    case script::SlotArray::layers:
      return &slots.layers[i];
    case script::SlotArray::panels:
      return &slots.panels[i];
    case script::SlotArray::texts:
      return &slots.messages[i];
  }
  return nullptr;
}

// Parses and fills in one step.
Result Compiler::operand(Instruction& rec, int which, const std::string& word, OperandKind want, Descriptor& d) {
  if (parse(word, want, d) != Result::done) return Result::failed;
  return fill(rec, which, d);
}

// A literal file name (stored inline as a STRING) for operand A or B; `stored` is false when the word
// is not one.
Result Compiler::file_name(Instruction& rec, int which, const Word& w, bool& stored) {
  stored = false;
  if (!w.quoted && !w.angle) return Result::done;
  if (w.text.size() > kFileNameMax || w.text.empty()) return fail();
  auto name = std::make_unique<script::String>();
  name->text = w.text;
  OperandCell& cell = which == 0 ? rec.a : rec.b;
  cell = OperandCell{};
  cell.extra = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(name.get()));
  cell.base = &cell.extra;
  cell.resolved.type = OperandType::object;
  cell.resolved.kind = Kind::string;
  cell.resolved.object = name.get();
  rec.wide |= static_cast<std::uint8_t>(1u << which);
  rec.file_names[static_cast<std::size_t>(which)] = std::move(name);
  stored = true;
  return Result::done;
}

// A file-name operand: a literal name, or a STRING.
Result Compiler::file_or_string(Instruction& rec, int which, Word w, bool plain_literal) {
  if (plain_literal) w.quoted = true;
  bool stored = false;
  if (file_name(rec, which, w, stored) != Result::done) return Result::failed;
  if (stored) return Result::done;
  Descriptor d;
  return operand(rec, which, w.text, Kind::string, d);
}

// A store into a SKILL keeps it within its MIN and MAX.
void Compiler::clamp_if_skill(Instruction& rec, const Descriptor& d) {
  if (d.skill) rec.marks |= kMarkClampSkill;
}

}  // namespace orbek::actions::detail
