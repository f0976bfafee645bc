// Statement forms: SET and SET_ALL, the instruction table's rows, RULE and the math forms, and the
// statements with forms of their own (sounds, requests, FREEZE, SELECT, EXIT).
#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "actions/compiler_internal.h"
#include "core/text.h"

namespace orbek::actions::detail {

using core::equal_no_case;
using script::Kind;
using script::OperandType;

namespace {

// The rows whose file name may be a plain word in the 3.68 compatibility mode.
bool is_v368_file_row(std::string_view name) {
  return name == "LOAD" || name == "SAVE" || name == "SAVE_INFO" || name == "LOAD_INFO" || name == "SCREENSHOT";
}

// A DATABASE field as a script names it: the object columns by their own names, the others by their
// keyword.
std::string_view field_name(const script::DatabaseColumn& c) {
  switch (c.type) {
    case script::ColumnType::building:
      return "BUILDING";
    case script::ColumnType::pos_x:
      return "POS_X";
    case script::ColumnType::pos_y:
      return "POS_Y";
    default:
      return c.name;
  }
}

}  // namespace

// Copies the compiled expression into the record's tail.
Result Compiler::store_expr(Instruction& rec, CompiledExpr& ce) {
  rec.inline_area.resize(ce.block_size() + 8);
  rec.expr = store_block(ce, rec.inline_area);
  return rec.expr ? Result::done : fail();
}

// RULE text (and every statement of a RULES body): the value goes into the target named first.
Result Compiler::rule(const std::string& text) {
  CompiledExpr ce;
  if (compile_rule(ExprSources{s_, options_.key_states}, text, ce) != Result::done) return failed_lookup();
  Instruction& rec = append(Opcode::rule);
  if (!ce.target.empty()) {
    Descriptor d;
    if (parse(ce.target, OperandKind::any, d) != Result::done) return Result::failed;
    if (d.read_only) return fail();
    if (fill(rec, 0, d) != Result::done) return Result::failed;
    clamp_if_skill(rec, d);
  }
  return store_expr(rec, ce);
}

// SET A, B and SET_ALL A, B: the store is chosen by what A is (a TARGET, a flag, a texture, a TEXT).
Result Compiler::set(const std::vector<Word>& w, bool all) {
  Instruction& rec = append(Opcode::set);
  if (w.size() < 3) return fail();
  Descriptor a;
  if (parse(w[1].text, OperandKind::any, a) != Result::done) return Result::failed;
  if (a.read_only) return fail();
  if (fill(rec, 0, a) != Result::done) return Result::failed;
  clamp_if_skill(rec, a);
  OperandKind want_b = a.kind;
  if (a.texture_valued) {
    rec.opcode = Opcode::set_texture;
    const std::string_view m = a.op.member->name;
    rec.texture_setter = equal_no_case(m, "FLOOR_TEX") ? 1 : equal_no_case(m, "CEIL_TEX") ? 2 : 3;
    want_b = Kind::texture;
  } else if (a.op.member && a.op.member->form != script::MemberForm::flag &&
             (a.op.kind == Kind::text || (a.op.synonym && a.op.synonym->type == Kind::text) ||
              (a.op.object && a.op.object->kind == Kind::text))) {
    if (equal_no_case(a.op.member->name, "INDEX")) rec.opcode = Opcode::set_text_index;
    if (equal_no_case(a.op.member->name, "STRING")) rec.opcode = Opcode::set_text_string;
  }
  Descriptor b;
  if (parse(w[2].text, want_b, b) != Result::done) return Result::failed;
  if (a.kind == OperandKind::target) {
    if (b.op.type == OperandType::target_word) {
      switch (b.op.target_word) {
        case script::TargetWord::vertex:
          rec.opcode = Opcode::target_vertex;
          break;
        case script::TargetWord::drop:
        case script::TargetWord::place:
        case script::TargetWord::stick:
          rec.opcode = Opcode::target_behaviour;
          rec.aux = static_cast<std::uint32_t>(b.op.target_word);
          break;
        default:
          rec.opcode = Opcode::set;
          break;
      }
    } else if (b.kind == OperandKind::object || b.kind == Kind::wall || b.kind == Kind::thing) {
      rec.opcode = Opcode::target_object;
    } else if (b.kind == Kind::way) {
      rec.opcode = Opcode::target_way;
    } else if (b.kind == OperandKind::target) {
      rec.opcode = Opcode::set;
    } else {
      return fail();
    }
  } else if (a.kind == OperandKind::flag) {
    if (!b.literal || (b.constant != 0 && b.constant != kFixedOne)) return fail();
    rec.opcode = b.constant ? Opcode::flag_set : Opcode::flag_clear;
    rec.aux = static_cast<std::uint32_t>(a.constant);
  } else if (object_valued(a.kind) && rec.opcode == Opcode::set) {
    rec.wide |= 0x01;
  }
  if (fill(rec, 1, b) != Result::done) return Result::failed;
  if (a.kind == OperandKind::flag) rec.b = OperandCell{};
  if (all) {
    const script::Object* object = a.op.object;
    // Only an object named directly has a definition to share; a member reached through a SYNONYM
    // names no object until the action runs.
    if (!object || a.op.synonym || a.op.type == OperandType::synonym) return fail();
    if (object->kind == Kind::wall || object->kind == Kind::thing) {
      rec.target = static_cast<std::int64_t>(rec.opcode);
      rec.opcode = Opcode::set_all_objects;
    } else if (object->kind == Kind::region) {
      rec.target = static_cast<std::int64_t>(rec.opcode);
      rec.opcode = Opcode::set_all_regions;
    } else {
      return fail();
    }
  }
  return Result::done;
}

// A statement named in the instruction table.
Result Compiler::table_row(const std::vector<Word>& w, std::size_t index) {
  const int supplied = static_cast<int>(w.size()) - 1;
  const InstructionRow* row = &kInstructionTable[index];
  // Rows are chosen by operand count, except forms whose extra words mean something else.
  if (!has(row->flags, RowFlag::math | RowFlag::file_name | RowFlag::comparison)) {
    while (operands_taken(*row) < supplied) {
      if (++index >= kInstructionTable.size() || !equal_no_case(kInstructionTable[index].name, row->name)) {
        return fail();
      }
      row = &kInstructionTable[index];
    }
  }
  if (has(row->flags, RowFlag::math)) return math_form(w, *row);
  Instruction& rec = append(row->opcode);
  rec.row = static_cast<std::int16_t>(index);
  if (has(row->flags, RowFlag::comparison)) return comparison(rec, w);
  const bool handler = row->handler != nullptr;
  if (handler) {
    const int n = operands_taken(*row);
    const bool into_a = has(row->flags, RowFlag::stores_into_a);
    rec.opcode = n == 0   ? Opcode::handler0
                 : n == 1 ? (into_a ? Opcode::handler_into_a : Opcode::handler_a)
                          : (into_a ? Opcode::handler_into_ab : Opcode::handler_ab);
  }
  if (has(row->flags, RowFlag::file_name)) rec.aux = row->request;
  const std::array<OperandKind, 3> kinds = {row->a, row->b, row->c};
  const std::array<std::string_view, 3> defaults = {std::string_view{}, row->default_b, row->default_c};
  for (int k = 0; k < 3; ++k) {
    const OperandKind kind = kinds[static_cast<std::size_t>(k)];
    if (kind == OperandKind::none) continue;
    const bool use_default = handler && !defaults[static_cast<std::size_t>(k)].empty();
    if (!use_default && static_cast<std::size_t>(k + 1) >= w.size()) return fail();
    const Word word =
        use_default ? Word{std::string(defaults[static_cast<std::size_t>(k)])} : w[static_cast<std::size_t>(k + 1)];
    if (k == 0 && has(row->flags, RowFlag::file_name)) {
      const bool plain = s_.rules.v368 && !word.quoted && !word.angle && word.text.find('.') == std::string::npos &&
                         is_v368_file_row(row->name) && !s_.lookup(word.text, Kind::none);
      if (file_or_string(rec, 0, word, plain) != Result::done) return Result::failed;
      continue;
    }
    Descriptor d;
    if (operand(rec, k, word.text, kind, d) != Result::done) return Result::failed;
    if (handler && kind != OperandKind::number && kind != Kind::skill &&
        kind != OperandKind::flag)
      rec.wide |= static_cast<std::uint8_t>(1u << k);
    if (k == 0) {
      clamp_if_skill(rec, d);
      if (has(row->flags, RowFlag::stores_into_a) && d.read_only) return fail();
    }
  }
  return Result::done;
}

// ADD, SUB, SIN and the other math rows: formatted into expression text and compiled as a RULE.
Result Compiler::math_form(const std::vector<Word>& w, const InstructionRow& row) {
  if (w.size() != 3) return fail();
  std::string text;
  for (std::size_t i = 0; i < row.math.size(); ++i) {
    if (row.math[i] == '%' && i + 1 < row.math.size()) {
      text += row.math[i + 1] == 'a' ? w[1].text : w[2].text;
      ++i;
    } else {
      text += row.math[i];
    }
  }
  const Result r = rule(text);
  if (r == Result::done) out_.records.back()->row = static_cast<std::int16_t>(&row - kInstructionTable.data());
  return r;
}

// IF_ABOVE, IF_BELOW, IF_EQUAL and IF_NEQUAL; on a flag they become a bit test.
Result Compiler::comparison(Instruction& rec, const std::vector<Word>& w) {
  rec.marks |= kMarkResolve;
  if (w.size() < 3 || w.size() > 4) return fail();
  Descriptor a, b;
  if (operand(rec, 0, w[1].text, OperandKind::any, a) != Result::done) return Result::failed;
  const OperandKind want_b = a.texture_valued ? Kind::texture : a.kind;
  if (parse(w[2].text, want_b, b) != Result::done) return Result::failed;
  if (a.kind == OperandKind::flag) {
    if (!b.literal || (b.constant != 0 && b.constant != kFixedOne)) return fail();
    const bool one = b.constant == kFixedOne;
    // IF_ABOVE with 1 and IF_BELOW with 0 can never hold for one bit.
    std::optional<Opcode> opcode;
    switch (rec.opcode) {
      case Opcode::if_above:
        if (!one) opcode = Opcode::if_flag_set;
        break;
      case Opcode::if_below:
        if (one) opcode = Opcode::if_flag_clear;
        break;
      case Opcode::if_equal:
        opcode = one ? Opcode::if_flag_set : Opcode::if_flag_clear;
        break;
      default:
        opcode = one ? Opcode::if_flag_clear : Opcode::if_flag_set;
        break;
    }
    if (!opcode) return fail();
    rec.opcode = *opcode;
    rec.aux = static_cast<std::uint32_t>(a.constant);
  } else if (fill(rec, 1, b) != Result::done) {
    return Result::failed;
  }
  if (w.size() == 4) return jump_word(w[3]);
  return Result::done;
}

// IF_MIN and IF_MAX compare a SKILL with its own MIN or MAX.
Result Compiler::if_limit(const std::vector<Word>& w, bool max) {
  Instruction& rec = append(max ? Opcode::if_max : Opcode::if_min);
  rec.marks |= kMarkResolve;
  if (w.size() < 2 || w.size() > 3) return fail();
  Descriptor a;
  if (parse(w[1].text, OperandKind::number, a) != Result::done) return Result::failed;
  if (!a.skill) return fail();
  if (fill(rec, 0, a) != Result::done) return Result::failed;
  rec.b.base = max ? &a.skill->max : &a.skill->min;
  if (w.size() == 3) return jump_word(w[2]);
  return Result::done;
}

// WAIT, WAIT_TICKS and WAITT: the counter starts from the operand's value when compiled.
Result Compiler::wait(const std::vector<Word>& w, Opcode opcode) {
  Instruction& rec = append(opcode);
  if (w.size() != 2) return fail();
  Descriptor a;
  if (operand(rec, 0, w[1].text, OperandKind::number, a) != Result::done) return Result::failed;
  if (a.literal && a.constant < 0) return fail();
  if (a.literal)
    rec.target = a.constant;
  else if (!(rec.access & kAccessAThroughVariable) && rec.a.base)
    rec.target = *static_cast<const Fixed*>(rec.a.base);
  return Result::done;
}

// PLAY_SOUND s, v [, x]: x is a balance, or a map object for positional sound.
Result Compiler::play_sound(const std::vector<Word>& w) {
  Instruction& rec = append(Opcode::play_sound);
  if (w.size() < 3 || w.size() > 4) return fail();
  Descriptor d;
  if (options_.sound_off) s_.log.disarm();
  const Result r = operand(rec, 0, w[1].text, Kind::sound, d);
  if (options_.sound_off) s_.log.arm();
  if (r != Result::done) return Result::failed;
  if (operand(rec, 1, w[2].text, OperandKind::number, d) != Result::done) return Result::failed;
  const std::string x = w.size() == 4 ? w[3].text : "0";
  if (parse(x, OperandKind::any, d) != Result::done) return Result::failed;
  if (d.kind == OperandKind::object || d.kind == Kind::wall || d.kind == Kind::thing) {
    rec.access |= kAccessSoundAtObject;
  } else if (d.kind != OperandKind::number) {
    return fail();
  }
  return fill(rec, 2, d);
}

// PLAY_SOUNDFILE f, v [, x].
Result Compiler::play_soundfile(const std::vector<Word>& w) {
  Instruction& rec = append(Opcode::play_sound_file);
  if (w.size() < 3 || w.size() > 4) return fail();
  if (file_or_string(rec, 0, w[1], false) != Result::done) return Result::failed;
  Descriptor d;
  if (operand(rec, 1, w[2].text, OperandKind::number, d) != Result::done) return Result::failed;
  return operand(rec, 2, w.size() == 4 ? w[3].text : "0", OperandKind::number, d);
}

// PLAY_SONG m, v, PLAY_SONG OFF and PLAY_SONG_ONCE m, v.
Result Compiler::play_song(const std::vector<Word>& w, bool once) {
  Instruction& rec = append(Opcode::play_song);
  if (once) rec.aux = static_cast<std::uint32_t>(kFixedOne);
  if (!once && w.size() == 2 && equal_no_case(w[1].text, "OFF")) return Result::done;
  if (w.size() != 3) return fail();
  Descriptor d;
  if (operand(rec, 0, w[1].text, Kind::sound, d) != Result::done) return Result::failed;
  return operand(rec, 1, w[2].text, OperandKind::number, d);
}

// In the 3.08 mode a plain word with a point may be a file name for LEVEL and MAP.
bool Compiler::v308_literal(const Word& w) const {
  if (!s_.rules.v308 || w.quoted || w.angle) return false;
  const auto dot = w.text.find('.');
  if (dot == std::string::npos) return false;
  std::string upper = w.text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string_view tail = std::string_view(upper).substr(dot);
  if (tail == ".WDL" || tail == ".WRS" || tail == ".WMP") return true;
  const std::string head = upper.substr(0, dot);
  static constexpr std::array<std::string_view, 6> kSlotArrays = {"EACH_SEC", "EACH_TICK", "LAYERS",
                                                                  "PANELS",   "TEXTS",     "MESSAGES"};
  for (auto sa : kSlotArrays)
    if (head == sa) return false;
  return s_.lookup(head, Kind::none) == nullptr;
}

// LEVEL f [, m] and MAP [f]: literal names up to 12 characters, or STRINGs.
Result Compiler::level(const std::vector<Word>& w, std::uint32_t request) {
  Instruction& rec = append(Opcode::request);
  rec.aux = request;
  const std::size_t max_words = request == kRequestLevel ? 3 : 2;
  if (w.size() > max_words || (request == kRequestLevel && w.size() < 2)) return fail();
  // MAP without a name: operand A stays empty, meaning the engine's current map.
  for (std::size_t i = 1; i < w.size(); ++i)
    if (file_or_string(rec, static_cast<int>(i - 1), w[i], v308_literal(w[i])) != Result::done) return Result::failed;
  return Result::done;
}

// FREEZE b, n: the BMAP receives a copy of the next frame.
Result Compiler::freeze(const std::vector<Word>& w) {
  Instruction& rec = append(Opcode::freeze);
  if (w.size() != 3) return fail();
  auto* bmap = s_.find_as<script::Bmap>(w[1].text, Kind::bmap);
  if (!bmap) return failed_lookup();
  bmap->frozen = true;
  rec.target_object = bmap;
  Descriptor d;
  return operand(rec, 0, w[2].text, OperandKind::number, d);
}

// SELECT, OR_SELECT, AND_SELECT and UNSELECT d, field, s.
Result Compiler::select(const std::vector<Word>& w, std::uint32_t routine) {
  Instruction& rec = append(Opcode::select);
  rec.aux = routine;
  if (w.size() != 4) return fail();
  Descriptor d;
  if (operand(rec, 0, w[1].text, Kind::dataview, d) != Result::done) return Result::failed;
  const auto* view = static_cast<const script::Dataview*>(d.op.object);
  if (!view || !view->database) return fail();
  const auto& columns = view->database->columns;
  auto it = std::find_if(columns.begin(), columns.end(),
                         [&](const script::DatabaseColumn& c) { return equal_no_case(field_name(c), w[2].text); });
  if (it == columns.end()) return fail();
  rec.target = it - columns.begin();
  return operand(rec, 1, w[3].text, Kind::string, d);
}

// EXIT [text]: a quoted text or a STRING's text goes with the exit request.
Result Compiler::exit(const std::vector<Word>& w) {
  Instruction& rec = append(Opcode::exit);
  if (w.size() > 2) return fail();
  if (w.size() == 1) return Result::done;
  if (w[1].quoted) {
    auto text = std::make_unique<script::String>();
    text->text = w[1].text;
    rec.target_object = text->text.c_str();
    rec.file_names[0] = std::move(text);
    return Result::done;
  }
  auto* str = s_.find_as<script::String>(w[1].text, Kind::string);
  if (!str) return failed_lookup();
  rec.target_object = str->text.c_str();
  return Result::done;
}

}  // namespace orbek::actions::detail
