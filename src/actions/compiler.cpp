#include "actions/compiler.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/result.h"
#include "core/text.h"

namespace orbek::actions {
namespace {

using script::Kind;
using script::OperandType;

using core::equal_no_case;

// One operand word as written: quoted text and names in angle brackets are file names.
struct Word {
  std::string text;
  bool quoted = false;
  bool angle = false;
};

std::vector<Word> split_words(const script::StoredStatement& st) {
  std::vector<Word> out;
  const auto& w = st.words;
  for (std::size_t i = 0; i < w.size(); ++i) {
    if (w[i].kind == script::TokenKind::open_angle && i + 2 < w.size() &&
        w[i + 2].kind == script::TokenKind::close_angle) {
      out.push_back(Word{w[i + 1].text, false, true});
      i += 2;
    } else {
      out.push_back(Word{w[i].text, w[i].kind == script::TokenKind::string, false});
    }
  }
  return out;
}

// The arithmetic text of a statement: its words from `from` on, joined without spaces.
std::string joined(const script::StoredStatement& st, std::size_t from) {
  std::string text;
  for (std::size_t i = from; i < st.words.size(); ++i) text += st.words[i].text;
  return text;
}

std::string statement_text(const script::StoredStatement& st) {
  std::string text;
  for (const auto& w : st.words) {
    if (!text.empty()) text += ' ';
    text += w.text;
  }
  return text;
}

bool is_number(std::string_view w) {
  if (w.empty()) return false;
  std::size_t i = (w[0] == '-' || w[0] == '+') ? 1 : 0;
  return i < w.size() && (std::isdigit(static_cast<unsigned char>(w[i])) || w[i] == '.');
}

Fixed number_value(const std::string& w) {
  return static_cast<Fixed>(std::strtod(w.c_str(), nullptr) * 1024.0);  // truncated toward zero
}

bool is_identifier(std::string_view w) {
  if (w.empty() || std::isdigit(static_cast<unsigned char>(w[0]))) return false;
  return std::all_of(w.begin(), w.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

OperandKind from_kind(Kind k) { return k == Kind::any ? OperandKind::object : static_cast<OperandKind>(k); }

bool object_valued(OperandKind k) {
  switch (k) {
    case OperandKind::object:
    case OperandKind::wall:
    case OperandKind::thing:
    case OperandKind::region:
    case OperandKind::texture:
    case OperandKind::text:
    case OperandKind::string:
    case OperandKind::action:
    case OperandKind::font:
    case OperandKind::way:
    case OperandKind::sound:
    case OperandKind::overlay:
    case OperandKind::panel:
      return true;
    default:
      return false;
  }
}

// The operand descriptor: what one operand word resolved to.
struct Descriptor {
  script::Operand op;
  OperandKind kind = OperandKind::none;  // the value kind
  bool literal = false;
  Fixed constant = 0;
  bool read_only = false;
  bool texture_valued = false;
  script::Skill* skill = nullptr;  // the SKILL whose value this is
};

OperandKind member_kind(const script::Member& m) {
  switch (m.form) {
    case script::MemberForm::flag:
      return OperandKind::flag;
    case script::MemberForm::object:
      return from_kind(m.link_kind);
    case script::MemberForm::action:
      return OperandKind::action;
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
      return op.object ? from_kind(op.object->kind) : from_kind(op.kind);
    case OperandType::value:
    case OperandType::key:
      return OperandKind::number;
    case OperandType::flag:
      return OperandKind::flag;
    case OperandType::link:
    case OperandType::member:
      return op.member ? member_kind(*op.member) : OperandKind::number;
    case OperandType::synonym:
      return op.synonym ? from_kind(op.synonym->type) : OperandKind::object;
    case OperandType::trigger:
      return OperandKind::action;
    case OperandType::slot:
      return from_kind(op.kind);
    case OperandType::target_word:
      return OperandKind::target;
    case OperandType::player_sound:
      return OperandKind::sound;
  }
  return OperandKind::none;
}

bool accepts(OperandKind want, const Descriptor& d) {
  const OperandKind have = d.kind;
  if (want == OperandKind::any || want == have || have == OperandKind::any || want == OperandKind::target) return true;
  if (want == OperandKind::texture && d.texture_valued) return true;
  if (want == OperandKind::object && (have == OperandKind::wall || have == OperandKind::thing)) return true;
  if ((want == OperandKind::wall || want == OperandKind::thing) && have == OperandKind::object) return true;
  return false;
}

int member_place(Kind kind, const script::Member* m) {
  const auto members = script::members_of(kind);
  for (std::size_t i = 0; i < members.size(); ++i)
    if (members[i] == m) return static_cast<int>(i);
  return -1;
}

struct Pending {
  bool has_label = false;
  bool numeric = false;
  long number = 0;
  std::string label;
  int stored = -1;  // IF/ELSE: the last record of the block; BREAK: its WHILE record
};

struct Label {
  std::string name;
  std::size_t position;  // the index of the labelled record
};

class Compiler {
 public:
  Compiler(script::ScriptState& s, const script::Action& action, Program& out, const CompileOptions& options)
      : s_(s), action_(action), out_(out), options_(options) {}

  int run() {
    out_.records.clear();
    out_.resume = nullptr;
    const int errors_at_start = s_.log.count();
    for (const auto& st : action_.body) statement(st);
    finish();
    out_.resume = out_.head();
    return s_.log.count() == errors_at_start ? result::done : result::failed;
  }

 private:
  script::ScriptState& s_;
  const script::Action& action_;
  Program& out_;
  const CompileOptions& options_;
  std::vector<Pending> pending_;
  std::vector<Label> labels_;
  std::array<int, kBlockSlots> stack_{};
  int depth_ = 0;
  int overflow_ = 0;
  int closed_if_ = -1;
  bool reported_ = false;
  std::string text_;
  int line_ = 0;

  // --- errors --------------------------------------------------------------------------------------
  int fail() {
    if (!reported_) s_.log.report();
    reported_ = true;
    return result::failed;
  }
  // A lookup that reported its own error.
  int failed_lookup() {
    reported_ = true;
    return result::failed;
  }
  void publish(int line) { s_.log.set_script_position(core::ScriptPosition{options_.file, line, text_.c_str()}); }

  // --- records -------------------------------------------------------------------------------------
  Instruction& append(std::int32_t opcode) {
    auto rec = std::make_unique<Instruction>();
    rec->opcode = opcode;
    rec->line = line_;
    out_.records.push_back(std::move(rec));
    pending_.emplace_back();
    return *out_.records.back();
  }
  int last() const { return static_cast<int>(out_.records.size()) - 1; }
  Instruction* at(long index) const {
    if (index < 0) index = 0;
    return index < static_cast<long>(out_.records.size()) ? out_.records[static_cast<std::size_t>(index)].get()
                                                          : nullptr;
  }

  void push(int index) {
    if (depth_ >= kBlockSlots - 1) {
      ++overflow_;  // reported at the end of the body
      return;
    }
    stack_[static_cast<std::size_t>(depth_++)] = index;
  }

  // --- statements ----------------------------------------------------------------------------------
  void statement(const script::StoredStatement& st) {
    text_ = statement_text(st);
    line_ = st.line;
    publish(st.line);
    reported_ = false;
    const int closed_if = closed_if_;
    closed_if_ = -1;
    if (st.closes_block) {
      close_block();
      return;
    }
    if (st.words.empty()) {
      if (st.opens_block) push(-1);  // a bare brace: a block without a statement
      return;
    }
    const std::size_t before = out_.records.size();
    const int depth_before = depth_;
    int r = result::done;
    if (text_.size() > kExprTextMax) {
      r = fail();
    } else {
      r = dispatch(st, closed_if);
    }
    if (r != result::done) {
      // The statement is dropped; a record it had begun stays as a no-operation.
      if (out_.records.size() > before) {
        out_.records.resize(before + 1);
        pending_.resize(before + 1);
        *out_.records[before] = Instruction{};
        out_.records[before]->line = line_;
        pending_[before] = Pending{};
      }
      depth_ = depth_before;
    }
    // A brace after a statement that opened no block of its own still needs its closing partner.
    if (st.opens_block && depth_ == depth_before) push(-1);
  }

  int dispatch(const script::StoredStatement& st, int closed_if) {
    if (!st.words.empty() && st.words[0].mark == script::TokenMark::label) return define_label(st.words[0].text);
    if (action_.rules) return rule(joined(st, 0));
    const std::vector<Word> words = split_words(st);
    const std::string& kw = words[0].text;
    if (equal_no_case(kw, "IF") || equal_no_case(kw, "WHILE")) return condition(st, equal_no_case(kw, "IF") ? op::kIf : op::kWhile);
    if (equal_no_case(kw, "ELSE")) return else_block(st, closed_if);
    if (equal_no_case(kw, "CONTINUE") || equal_no_case(kw, "BREAK")) return loop_jump(equal_no_case(kw, "BREAK"));
    if (equal_no_case(kw, "SET")) return set(words, false);
    if (equal_no_case(kw, "SET_ALL")) return set(words, true);
    for (std::size_t i = 0; i < kInstructionTable.size(); ++i)
      if (equal_no_case(kInstructionTable[i].name, kw)) return table_row(words, i);
    if (equal_no_case(kw, "IF_MIN") || equal_no_case(kw, "IF_MAX")) return if_limit(words, equal_no_case(kw, "IF_MAX"));
    if (equal_no_case(kw, "SKIP") || equal_no_case(kw, "GOTO")) return skip(words);
    if (equal_no_case(kw, "WAIT")) return wait(words, op::kWait);
    if (equal_no_case(kw, "WAIT_TICKS") || equal_no_case(kw, "WAITT")) return wait(words, op::kWaitTicks);
    if (equal_no_case(kw, "PLAY_SOUND")) return play_sound(words);
    if (equal_no_case(kw, "PLAY_SOUNDFILE")) return play_soundfile(words);
    if (equal_no_case(kw, "PLAY_SONG")) return play_song(words, false);
    if (equal_no_case(kw, "PLAY_SONG_ONCE")) return play_song(words, true);
    if (equal_no_case(kw, "LEVEL")) return level(words, kRequestLevel);
    if (equal_no_case(kw, "MAP")) return level(words, kRequestMap);
    if (equal_no_case(kw, "FREEZE")) return freeze(words);
    static constexpr std::array<std::string_view, 4> kSelects = {"SELECT", "OR_SELECT", "AND_SELECT", "UNSELECT"};
    for (std::size_t i = 0; i < kSelects.size(); ++i)
      if (equal_no_case(kw, kSelects[i])) return select(words, static_cast<std::uint32_t>(i));
    if (equal_no_case(kw, "EXIT")) return exit(words);
    if (equal_no_case(kw, "RULE")) return rule(joined(st, 1));
    return fail();
  }

  int define_label(const std::string& name) {
    if (!is_identifier(name) || name.size() > kLabelMax) return fail();
    for (const Label& l : labels_)
      if (equal_no_case(l.name, name)) return fail();
    labels_.push_back(Label{name, out_.records.size()});
    return result::done;
  }

  // --- operands ------------------------------------------------------------------------------------
  int parse(const std::string& word, OperandKind want, Descriptor& d) {
    d = Descriptor{};
    if (word.empty()) return fail();
    if (is_number(word)) {
      d.literal = true;
      d.constant = number_value(word);
      d.kind = want == OperandKind::flag ? OperandKind::flag : OperandKind::number;
      d.read_only = true;
      return result::done;
    }
    script::Expectation e;
    if (object_valued(want) || want == OperandKind::palette || want == OperandKind::flic ||
        want == OperandKind::dataview || want == OperandKind::bmap)
      e.kind = want == OperandKind::object ? Kind::thing : static_cast<Kind>(want);
    if (want == OperandKind::number) e.kind = Kind::skill;
    e.action = want == OperandKind::action;
    e.target = want == OperandKind::target;
    if (script::resolve(s_, word, d.op, e) != result::done) return failed_lookup();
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
    return result::done;
  }

  // Fills operand `which` (0 A, 1 B, 2 C) of the record from its descriptor.
  int fill(Instruction& rec, int which, const Descriptor& d) {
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
    return result::done;
  }

  void* slot_cell(const script::Operand& o) {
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

  int operand(Instruction& rec, int which, const std::string& word, OperandKind want, Descriptor& d) {
    if (parse(word, want, d) != result::done) return result::failed;
    return fill(rec, which, d);
  }

  // A literal file name (stored inline as a STRING) for operand A or B; false when the word is not one.
  int file_name(Instruction& rec, int which, const Word& w, bool& stored) {
    stored = false;
    if (!w.quoted && !w.angle) return result::done;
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
    return result::done;
  }

  // A file-name operand: a literal name, or a STRING.
  int file_or_string(Instruction& rec, int which, Word w, bool plain_literal) {
    if (plain_literal) w.quoted = true;
    bool stored = false;
    if (file_name(rec, which, w, stored) != result::done) return result::failed;
    if (stored) return result::done;
    Descriptor d;
    return operand(rec, which, w.text, OperandKind::string, d);
  }

  void clamp_if_skill(Instruction& rec, const Descriptor& d) {
    if (d.skill) rec.marks |= kMarkClampSkill;
  }

  // The jump word of SKIP, GOTO and the comparison forms.
  int jump_word(const Word& w) {
    Pending& p = pending_.back();
    p.has_label = true;
    if (is_number(w.text)) {
      p.numeric = true;
      p.number = std::strtol(w.text.c_str(), nullptr, 10);
      return result::done;
    }
    if (!is_identifier(w.text) || w.text.size() > kLabelMax) return fail();
    p.label = w.text;
    return result::done;
  }

  // --- expressions ---------------------------------------------------------------------------------
  int store_expr(Instruction& rec, CompiledExpr& ce) {
    rec.inline_area.resize(ce.block_size() + 8);
    rec.expr = store_block(ce, rec.inline_area);
    return rec.expr ? result::done : fail();
  }

  int rule(const std::string& text) {
    CompiledExpr ce;
    if (compile_rule(ExprSources{s_, options_.key_states}, text, ce) != result::done) return failed_lookup();
    Instruction& rec = append(op::kRule);
    if (!ce.target.empty()) {
      Descriptor d;
      if (parse(ce.target, OperandKind::any, d) != result::done) return result::failed;
      if (d.read_only) return fail();
      if (fill(rec, 0, d) != result::done) return result::failed;
      clamp_if_skill(rec, d);
    }
    return store_expr(rec, ce);
  }

  int condition(const script::StoredStatement& st, std::int32_t opcode) {
    if (!st.opens_block) return fail();
    CompiledExpr ce;
    if (compile_condition(ExprSources{s_, options_.key_states}, joined(st, 1), ce) != result::done)
      return failed_lookup();
    Instruction& rec = append(opcode);
    rec.marks |= kMarkResolve;
    if (store_expr(rec, ce) != result::done) return result::failed;
    push(last());
    return result::done;
  }

  int else_block(const script::StoredStatement& st, int closed_if) {
    if (closed_if < 0 || !st.opens_block) return fail();
    Instruction& rec = append(op::kElse);
    rec.marks |= kMarkResolve;
    pending_[static_cast<std::size_t>(closed_if)].stored = last();  // moved one further: past the ELSE
    push(last());
    return result::done;
  }

  void close_block() {
    if (overflow_ > 0) {
      --overflow_;
      return;
    }
    if (depth_ == 0) {
      fail();
      return;
    }
    const int index = stack_[static_cast<std::size_t>(--depth_)];
    if (index < 0) return;
    Instruction& rec = *out_.records[static_cast<std::size_t>(index)];
    if (rec.opcode == op::kIf || rec.opcode == op::kElse) {
      pending_[static_cast<std::size_t>(index)].stored = last();
      if (rec.opcode == op::kIf) closed_if_ = index;
    } else if (rec.opcode == op::kWhile) {
      rec.opcode = op::kIf;
      Instruction& back = append(op::kGoto);
      back.jump = &rec;
      pending_[static_cast<std::size_t>(index)].stored = last();
    }
  }

  int open_while() const {
    for (int i = depth_ - 1; i >= 0; --i) {
      const int index = stack_[static_cast<std::size_t>(i)];
      if (index >= 0 && out_.records[static_cast<std::size_t>(index)]->opcode == op::kWhile) return index;
    }
    return -1;
  }

  int loop_jump(bool is_break) {
    const int loop = open_while();
    if (loop < 0) return fail();
    Instruction& rec = append(is_break ? op::kBreak : op::kGoto);
    if (is_break) {
      rec.marks |= kMarkResolve;
      pending_.back().stored = loop;
    } else {
      rec.jump = out_.records[static_cast<std::size_t>(loop)].get();
    }
    return result::done;
  }

  // --- SET and SET_ALL -----------------------------------------------------------------------------
  int set(const std::vector<Word>& w, bool all) {
    Instruction& rec = append(op::kSet);
    if (w.size() < 3) return fail();
    Descriptor a;
    if (parse(w[1].text, OperandKind::any, a) != result::done) return result::failed;
    if (a.read_only) return fail();
    if (fill(rec, 0, a) != result::done) return result::failed;
    clamp_if_skill(rec, a);
    OperandKind want_b = a.kind;
    if (a.texture_valued) {
      rec.opcode = op::kSetTexture;
      const std::string_view m = a.op.member->name;
      rec.texture_setter = equal_no_case(m, "FLOOR_TEX") ? 1 : equal_no_case(m, "CEIL_TEX") ? 2 : 3;
      want_b = OperandKind::texture;
    } else if (a.op.member && a.op.member->form != script::MemberForm::flag &&
               (a.op.kind == Kind::text || (a.op.synonym && a.op.synonym->type == Kind::text) ||
                (a.op.object && a.op.object->kind == Kind::text))) {
      if (equal_no_case(a.op.member->name, "INDEX")) rec.opcode = op::kSetTextIndex;
      if (equal_no_case(a.op.member->name, "STRING")) rec.opcode = op::kSetTextString;
    }
    Descriptor b;
    if (parse(w[2].text, want_b, b) != result::done) return result::failed;
    if (a.kind == OperandKind::target) {
      if (b.op.type == OperandType::target_word) {
        switch (b.op.target_word) {
          case script::TargetWord::vertex:
            rec.opcode = op::kTargetVertex;
            break;
          case script::TargetWord::drop:
          case script::TargetWord::place:
          case script::TargetWord::stick:
            rec.opcode = op::kTargetBehaviour;
            rec.aux = static_cast<std::uint32_t>(b.op.target_word);
            break;
          default:
            rec.opcode = op::kSet;
            break;
        }
      } else if (b.kind == OperandKind::object || b.kind == OperandKind::wall || b.kind == OperandKind::thing) {
        rec.opcode = op::kTargetObject;
      } else if (b.kind == OperandKind::way) {
        rec.opcode = op::kTargetWay;
      } else if (b.kind == OperandKind::target) {
        rec.opcode = op::kSet;
      } else {
        return fail();
      }
    } else if (a.kind == OperandKind::flag) {
      if (!b.literal || (b.constant != 0 && b.constant != kFixedOne)) return fail();
      rec.opcode = b.constant ? op::kFlagSet : op::kFlagClear;
      rec.aux = static_cast<std::uint32_t>(a.constant);
    } else if (object_valued(a.kind) && rec.opcode == op::kSet) {
      rec.wide |= 0x01;
    }
    if (fill(rec, 1, b) != result::done) return result::failed;
    if (a.kind == OperandKind::flag) rec.b = OperandCell{};
    if (all) {
      const script::Object* object = a.op.object;
      if (!object || a.op.type == OperandType::member || a.op.type == OperandType::synonym) return fail();
      if (object->kind == Kind::wall || object->kind == Kind::thing) {
        rec.target = rec.opcode;
        rec.opcode = op::kSetAllObjects;
      } else if (object->kind == Kind::region) {
        rec.target = rec.opcode;
        rec.opcode = op::kSetAllRegions;
      } else {
        return fail();
      }
    }
    return result::done;
  }

  // --- table rows ----------------------------------------------------------------------------------
  static int operands_taken(const InstructionRow& r) {
    return (r.a != OperandKind::none) + (r.b != OperandKind::none) + (r.c != OperandKind::none);
  }

  int table_row(const std::vector<Word>& w, std::size_t index) {
    const int supplied = static_cast<int>(w.size()) - 1;
    const InstructionRow* row = &kInstructionTable[index];
    // Rows are chosen by operand count, except forms whose extra words mean something else.
    if (!(row->flags & (kRowMath | kRowFileName | kRowComparison))) {
      while (operands_taken(*row) < supplied) {
        if (++index >= kInstructionTable.size() || !equal_no_case(kInstructionTable[index].name, row->name)) {
          return fail();
        }
        row = &kInstructionTable[index];
      }
    }
    if (row->flags & kRowMath) return math_form(w, *row);
    Instruction& rec = append(row->opcode);
    rec.row = static_cast<std::int16_t>(index);
    if (row->flags & kRowComparison) return comparison(rec, w, *row);
    if (row->flags & kRowHandler) {
      const int n = operands_taken(*row);
      const bool into_a = row->flags & kRowStoresIntoA;
      rec.opcode = n == 0   ? op::kHandler0
                   : n == 1 ? (into_a ? op::kHandlerIntoA : op::kHandlerA)
                            : (into_a ? op::kHandlerIntoAB : op::kHandlerAB);
    }
    if (row->flags & kRowFileName) rec.aux = row->request;
    const std::array<OperandKind, 3> kinds = {row->a, row->b, row->c};
    const std::array<std::string_view, 3> defaults = {std::string_view{}, row->default_b, row->default_c};
    for (int k = 0; k < 3; ++k) {
      const OperandKind kind = kinds[static_cast<std::size_t>(k)];
      if (kind == OperandKind::none) continue;
      const bool use_default = (row->flags & kRowHandler) && !defaults[static_cast<std::size_t>(k)].empty();
      if (!use_default && static_cast<std::size_t>(k + 1) >= w.size()) return fail();
      const Word word =
          use_default ? Word{std::string(defaults[static_cast<std::size_t>(k)])} : w[static_cast<std::size_t>(k + 1)];
      if (k == 0 && (row->flags & kRowFileName)) {
        const bool plain = s_.options.v368 && !word.quoted && !word.angle && word.text.find('.') == std::string::npos &&
                           is_v368_file_row(row->name) && !s_.lookup(word.text, Kind::none);
        if (file_or_string(rec, 0, word, plain) != result::done) return result::failed;
        continue;
      }
      Descriptor d;
      if (operand(rec, k, word.text, kind, d) != result::done) return result::failed;
      if ((row->flags & kRowHandler) && kind != OperandKind::number && kind != OperandKind::skill &&
          kind != OperandKind::flag)
        rec.wide |= static_cast<std::uint8_t>(1u << k);
      if (k == 0) {
        clamp_if_skill(rec, d);
        if ((row->flags & kRowStoresIntoA) && d.read_only) return fail();
      }
    }
    return result::done;
  }

  static bool is_v368_file_row(std::string_view name) {
    return name == "LOAD" || name == "SAVE" || name == "SAVE_INFO" || name == "LOAD_INFO" || name == "SCREENSHOT";
  }

  int math_form(const std::vector<Word>& w, const InstructionRow& row) {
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
    const int r = rule(text);
    if (r == result::done) out_.records.back()->row = static_cast<std::int16_t>(&row - kInstructionTable.data());
    return r;
  }

  int comparison(Instruction& rec, const std::vector<Word>& w, const InstructionRow&) {
    rec.marks |= kMarkResolve;
    if (w.size() < 3 || w.size() > 4) return fail();
    Descriptor a, b;
    if (operand(rec, 0, w[1].text, OperandKind::any, a) != result::done) return result::failed;
    const OperandKind want_b = a.texture_valued ? OperandKind::texture : a.kind;
    if (parse(w[2].text, want_b, b) != result::done) return result::failed;
    if (a.kind == OperandKind::flag) {
      if (!b.literal || (b.constant != 0 && b.constant != kFixedOne)) return fail();
      const bool one = b.constant == kFixedOne;
      std::int32_t opcode = -1;
      switch (rec.opcode) {
        case op::kIfAbove:
          opcode = one ? -1 : op::kIfFlagSet;
          break;
        case op::kIfBelow:
          opcode = one ? op::kIfFlagClear : -1;
          break;
        case op::kIfEqual:
          opcode = one ? op::kIfFlagSet : op::kIfFlagClear;
          break;
        default:
          opcode = one ? op::kIfFlagClear : op::kIfFlagSet;
          break;
      }
      if (opcode < 0) return fail();
      rec.opcode = opcode;
      rec.aux = static_cast<std::uint32_t>(a.constant);
    } else if (fill(rec, 1, b) != result::done) {
      return result::failed;
    }
    if (w.size() == 4) return jump_word(w[3]);
    return result::done;
  }

  // --- the other statements ------------------------------------------------------------------------
  int if_limit(const std::vector<Word>& w, bool max) {
    Instruction& rec = append(max ? op::kIfMax : op::kIfMin);
    rec.marks |= kMarkResolve;
    if (w.size() < 2 || w.size() > 3) return fail();
    Descriptor a;
    if (parse(w[1].text, OperandKind::number, a) != result::done) return result::failed;
    if (!a.skill) return fail();
    if (fill(rec, 0, a) != result::done) return result::failed;
    rec.b.base = max ? &a.skill->max : &a.skill->min;
    if (w.size() == 3) return jump_word(w[2]);
    return result::done;
  }

  int skip(const std::vector<Word>& w) {
    append(op::kGoto).marks |= kMarkResolve;
    if (w.size() != 2) return fail();
    return jump_word(w[1]);
  }

  int wait(const std::vector<Word>& w, std::int32_t opcode) {
    Instruction& rec = append(opcode);
    if (w.size() != 2) return fail();
    Descriptor a;
    if (operand(rec, 0, w[1].text, OperandKind::number, a) != result::done) return result::failed;
    if (a.literal && a.constant < 0) return fail();
    if (a.literal)
      rec.target = a.constant;
    else if (!(rec.access & kAccessAThroughVariable) && rec.a.base)
      rec.target = *static_cast<const Fixed*>(rec.a.base);
    return result::done;
  }

  int play_sound(const std::vector<Word>& w) {
    Instruction& rec = append(op::kPlaySound);
    if (w.size() < 3 || w.size() > 4) return fail();
    Descriptor d;
    if (options_.sound_off) s_.log.disarm();
    const int r = operand(rec, 0, w[1].text, OperandKind::sound, d);
    if (options_.sound_off) s_.log.arm();
    if (r != result::done) return result::failed;
    if (operand(rec, 1, w[2].text, OperandKind::number, d) != result::done) return result::failed;
    const std::string x = w.size() == 4 ? w[3].text : "0";
    if (parse(x, OperandKind::any, d) != result::done) return result::failed;
    if (d.kind == OperandKind::object || d.kind == OperandKind::wall || d.kind == OperandKind::thing) {
      rec.access |= kAccessSoundAtObject;
    } else if (d.kind != OperandKind::number) {
      return fail();
    }
    return fill(rec, 2, d);
  }

  int play_soundfile(const std::vector<Word>& w) {
    Instruction& rec = append(op::kPlaySoundFile);
    if (w.size() < 3 || w.size() > 4) return fail();
    if (file_or_string(rec, 0, w[1], false) != result::done) return result::failed;
    Descriptor d;
    if (operand(rec, 1, w[2].text, OperandKind::number, d) != result::done) return result::failed;
    return operand(rec, 2, w.size() == 4 ? w[3].text : "0", OperandKind::number, d);
  }

  int play_song(const std::vector<Word>& w, bool once) {
    Instruction& rec = append(op::kPlaySong);
    if (once) rec.aux = static_cast<std::uint32_t>(kFixedOne);
    if (!once && w.size() == 2 && equal_no_case(w[1].text, "OFF")) return result::done;
    if (w.size() != 3) return fail();
    Descriptor d;
    if (operand(rec, 0, w[1].text, OperandKind::sound, d) != result::done) return result::failed;
    return operand(rec, 1, w[2].text, OperandKind::number, d);
  }

  // LEVEL f [, m] and MAP [f]: literal names up to 12 characters, or STRINGs.
  bool v308_literal(const Word& w) const {
    if (!s_.options.v308 || w.quoted || w.angle) return false;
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

  int level(const std::vector<Word>& w, std::uint32_t request) {
    Instruction& rec = append(op::kRequest);
    rec.aux = request;
    const std::size_t max_words = request == kRequestLevel ? 3 : 2;
    if (w.size() > max_words || (request == kRequestLevel && w.size() < 2)) return fail();
    // MAP without a name: operand A stays empty, meaning the engine's current map.
    for (std::size_t i = 1; i < w.size(); ++i)
      if (file_or_string(rec, static_cast<int>(i - 1), w[i], v308_literal(w[i])) != result::done) return result::failed;
    return result::done;
  }

  int freeze(const std::vector<Word>& w) {
    Instruction& rec = append(op::kFreeze);
    if (w.size() != 3) return fail();
    auto* bmap = s_.find_as<script::Bmap>(w[1].text, Kind::bmap);
    if (!bmap) return failed_lookup();
    bmap->frozen = true;
    rec.target_object = bmap;
    Descriptor d;
    return operand(rec, 0, w[2].text, OperandKind::number, d);
  }

  int select(const std::vector<Word>& w, std::uint32_t routine) {
    Instruction& rec = append(op::kSelect);
    rec.aux = routine;
    if (w.size() != 4) return fail();
    Descriptor d;
    if (operand(rec, 0, w[1].text, OperandKind::dataview, d) != result::done) return result::failed;
    const auto* view = static_cast<const script::Dataview*>(d.op.object);
    if (!view || !view->database) return fail();
    const auto& columns = view->database->columns;
    auto it = std::find_if(columns.begin(), columns.end(),
                           [&](const script::DatabaseColumn& c) { return equal_no_case(c.name, w[2].text); });
    if (it == columns.end()) return fail();
    rec.target = it - columns.begin();
    return operand(rec, 1, w[3].text, OperandKind::string, d);
  }

  int exit(const std::vector<Word>& w) {
    Instruction& rec = append(op::kExit);
    if (w.size() > 2) return fail();
    if (w.size() == 1) return result::done;
    if (w[1].quoted) {
      auto text = std::make_unique<script::String>();
      text->text = w[1].text;
      rec.target_object = text->text.c_str();
      rec.file_names[0] = std::move(text);
      return result::done;
    }
    auto* str = s_.find_as<script::String>(w[1].text, Kind::string);
    if (!str) return failed_lookup();
    rec.target_object = str->text.c_str();
    return result::done;
  }

  // --- the end of the body -------------------------------------------------------------------------
  long label_position(const std::string& name) const {
    for (const Label& l : labels_)
      if (equal_no_case(l.name, name)) return static_cast<long>(l.position);
    return -1;
  }

  void finish() {
    auto& records = out_.records;
    for (std::size_t i = 0; i + 1 < records.size(); ++i) records[i]->next = records[i + 1].get();
    for (std::size_t i = 0; i < records.size(); ++i) {
      Instruction& rec = *records[i];
      if (!(rec.marks & kMarkResolve)) continue;
      rec.marks &= static_cast<std::uint8_t>(~kMarkResolve);
      const Pending& p = pending_[i];
      const long self = static_cast<long>(i);
      if ((rec.opcode >= op::kIfAbove && rec.opcode <= op::kIfFlagClear) || rec.opcode == op::kGoto) {
        if (p.has_label && p.numeric) {
          rec.jump = at(p.number >= 0 ? self + 1 + p.number : self + p.number);
        } else if (p.has_label) {
          const long position = label_position(p.label);
          if (position < 0) {
            reported_ = false;
            line_ = rec.line;
            text_ = "undefined label " + p.label;
            publish(rec.line);
            fail();
            continue;
          }
          rec.jump = at(position);
        } else {
          static constexpr std::array<std::int32_t, 8> kInverse = {op::kIfMin,       op::kIfMax,    op::kIfNotEqual,
                                                                   op::kIfEqual,     op::kIfAbove,  op::kIfBelow,
                                                                   op::kIfFlagClear, op::kIfFlagSet};
          rec.opcode = kInverse[static_cast<std::size_t>(rec.opcode - op::kIfAbove)];
          rec.jump = at(self + 2);
        }
      } else if (rec.opcode == op::kIf || rec.opcode == op::kElse) {
        rec.jump = at(p.stored + 1);
      } else if (rec.opcode == op::kBreak) {
        rec.opcode = op::kGoto;
        rec.jump = records[static_cast<std::size_t>(p.stored)]->jump;
      }
    }
    if (depth_ > 0 || overflow_ > 0 || records.empty()) {
      reported_ = false;
      publish(line_);
      fail();
    }
    labels_.clear();
    pending_.clear();
  }
};

}  // namespace

int compile_action(script::ScriptState& s, const script::Action& action, Program& out, const CompileOptions& options) {
  return Compiler(s, action, out, options).run();
}

int compile_actions(script::ScriptState& s, ActionPrograms& out, const CompileOptions& options) {
  int r = result::done;
  out.programs.clear();
  for (const auto& object : s.list(Kind::action)) {
    const auto& action = static_cast<const script::Action&>(*object);
    if (!action.defined) continue;
    // Bodies come from several files (the internal script, INCLUDEs): each reports under its own.
    CompileOptions own = options;
    if (!action.file.empty()) own.file = action.file.c_str();
    if (compile_action(s, action, out.programs[&action], own) != result::done) r = result::failed;
  }
  return r;
}

}  // namespace orbek::actions
