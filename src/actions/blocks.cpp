// Blocks, labels and jumps: IF, WHILE and ELSE blocks on the block stack, BREAK and CONTINUE, labels,
// SKIP and GOTO, and the pass at the end of the body that resolves every jump.
#include <cstdlib>

#include "actions/compiler_internal.h"
#include "core/text.h"

namespace orbek::actions::detail {

using core::equal_no_case;
using script::Kind;
using script::OperandType;

namespace {

// The opposite test of a comparison, for the form without a label that guards one instruction.
Opcode inverted(Opcode test) {
  switch (test) {
    case Opcode::if_above:
      return Opcode::if_min;
    case Opcode::if_below:
      return Opcode::if_max;
    case Opcode::if_equal:
      return Opcode::if_not_equal;
    case Opcode::if_not_equal:
      return Opcode::if_equal;
    case Opcode::if_min:
      return Opcode::if_above;
    case Opcode::if_max:
      return Opcode::if_below;
    case Opcode::if_flag_set:
      return Opcode::if_flag_clear;
    case Opcode::if_flag_clear:
      return Opcode::if_flag_set;
    default:
      return test;
  }
}

}  // namespace

// Opens a block: its IF, WHILE or ELSE record (or -1 for a bare brace) goes on the block stack.
void Compiler::push(int index) {
  if (depth_ >= kBlockSlots - 1) {
    ++overflow_;  // reported at the end of the body
    return;
  }
  stack_[static_cast<std::size_t>(depth_++)] = index;
}

// A label names the record that the next statement writes.
Result Compiler::define_label(const std::string& name) {
  if (!is_identifier(name) || name.size() > kLabelMax) return fail();
  for (const Label& l : labels_)
    if (equal_no_case(l.name, name)) return fail();
  labels_.push_back(Label{name, out_.records.size()});
  return Result::done;
}

// The jump word of SKIP, GOTO and the comparison forms: a label, or a count of records.
Result Compiler::jump_word(const Word& w) {
  Pending& p = pending_.back();
  p.has_label = true;
  if (is_number(w.text)) {
    p.numeric = true;
    p.number = std::strtol(w.text.c_str(), nullptr, 10);
    return Result::done;
  }
  if (!is_identifier(w.text) || w.text.size() > kLabelMax) return fail();
  p.label = w.text;
  return Result::done;
}

// SKIP n and GOTO label.
Result Compiler::skip(const std::vector<Word>& w) {
  append(Opcode::goto_op).marks |= kMarkResolve;
  if (w.size() != 2) return fail();
  return jump_word(w[1]);
}

// IF and WHILE: the condition is compiled now, the jump past the block is resolved at its end.
Result Compiler::condition(const script::StoredStatement& st, Opcode opcode) {
  if (!st.opens_block) return fail();
  CompiledExpr ce;
  if (compile_condition(ExprSources{s_, options_.key_states}, joined(st, 1), ce) != Result::done)
    return failed_lookup();
  Instruction& rec = append(opcode);
  rec.marks |= kMarkResolve;
  if (store_expr(rec, ce) != Result::done) return Result::failed;
  push(last());
  return Result::done;
}

// ELSE right after the closing brace of an IF block: the IF now jumps into the ELSE block.
Result Compiler::else_block(const script::StoredStatement& st, int closed_if) {
  if (closed_if < 0 || !st.opens_block) return fail();
  Instruction& rec = append(Opcode::else_op);
  rec.marks |= kMarkResolve;
  pending_[static_cast<std::size_t>(closed_if)].stored = last();  // moved one further: past the ELSE
  push(last());
  return Result::done;
}

// A closing brace: IF and ELSE remember their last record; a WHILE becomes an IF with a jump back.
void Compiler::close_block() {
  if (overflow_ > 0) {
    --overflow_;
    return;
  }
  if (depth_ == 0) {
    report_error();
    return;
  }
  const int index = stack_[static_cast<std::size_t>(--depth_)];
  if (index < 0) return;
  Instruction& rec = *out_.records[static_cast<std::size_t>(index)];
  if (rec.opcode == Opcode::if_op || rec.opcode == Opcode::else_op) {
    pending_[static_cast<std::size_t>(index)].stored = last();
    if (rec.opcode == Opcode::if_op) closed_if_ = index;
  } else if (rec.opcode == Opcode::while_op) {
    rec.opcode = Opcode::if_op;
    Instruction& back = append(Opcode::goto_op);
    back.jump = &rec;
    pending_[static_cast<std::size_t>(index)].stored = last();
  }
}

// The innermost WHILE still open, for BREAK and CONTINUE; -1 when there is none.
int Compiler::open_while() const {
  for (int i = depth_ - 1; i >= 0; --i) {
    const int index = stack_[static_cast<std::size_t>(i)];
    if (index >= 0 && out_.records[static_cast<std::size_t>(index)]->opcode == Opcode::while_op) return index;
  }
  return -1;
}

// CONTINUE goes back to the WHILE test; BREAK leaves the loop once the WHILE is resolved.
Result Compiler::loop_jump(bool is_break) {
  const int loop = open_while();
  if (loop < 0) return fail();
  Instruction& rec = append(is_break ? Opcode::break_op : Opcode::goto_op);
  if (is_break) {
    rec.marks |= kMarkResolve;
    pending_.back().stored = loop;
  } else {
    rec.jump = out_.records[static_cast<std::size_t>(loop)].get();
  }
  return Result::done;
}

// The record a label names, -1 when it is not defined.
long Compiler::label_position(const std::string& name) const {
  for (const Label& l : labels_)
    if (equal_no_case(l.name, name)) return static_cast<long>(l.position);
  return -1;
}

// The end of the body: links the records and resolves every marked jump in one pass.
void Compiler::finish() {
  auto& records = out_.records;
  for (std::size_t i = 0; i + 1 < records.size(); ++i) records[i]->next = records[i + 1].get();
  for (std::size_t i = 0; i < records.size(); ++i) {
    Instruction& rec = *records[i];
    if (!(rec.marks & kMarkResolve)) continue;
    rec.marks &= static_cast<std::uint8_t>(~kMarkResolve);
    const Pending& p = pending_[i];
    const long self = static_cast<long>(i);
    if ((rec.opcode >= Opcode::if_above && rec.opcode <= Opcode::if_flag_clear) || rec.opcode == Opcode::goto_op) {
      if (p.has_label && p.numeric) {
        rec.jump = at(p.number >= 0 ? self + 1 + p.number : self + p.number);
      } else if (p.has_label) {
        const long position = label_position(p.label);
        if (position < 0) {
          reported_ = false;
          line_ = rec.line;
          text_ = "undefined label " + p.label;
          publish(rec.line);
          report_error();
          continue;
        }
        rec.jump = at(position);
      } else {
        rec.opcode = inverted(rec.opcode);
        rec.jump = at(self + 2);
      }
    } else if (rec.opcode == Opcode::if_op || rec.opcode == Opcode::else_op) {
      rec.jump = at(p.stored + 1);
    } else if (rec.opcode == Opcode::break_op) {
      rec.opcode = Opcode::goto_op;
      rec.jump = records[static_cast<std::size_t>(p.stored)]->jump;
    }
  }
  if (depth_ > 0 || overflow_ > 0 || records.empty()) {
    reported_ = false;
    publish(line_);
    report_error();
  }
  labels_.clear();
  pending_.clear();
}

}  // namespace orbek::actions::detail
