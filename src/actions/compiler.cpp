// The statement dispatch of the action compiler: each statement of a body to its form, the records it
// appends, and one reported error for a statement that is dropped.
#include "actions/compiler.h"

#include <memory>

#include "actions/compiler_internal.h"
#include "core/text.h"

namespace orbek::actions::detail {

using core::equal_no_case;
using script::Kind;
using script::OperandType;

namespace {

// "<", a word and ">" become one word flagged angle, so "< a.wav >" is the file name "a.wav"; an
// "<" without a ">" two words later stays a word of its own, and string tokens are flagged quoted.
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

// Words joined with single spaces; this text is what an error reports and what the length limit is
// checked against.
std::string statement_text(const script::StoredStatement& st) {
  std::string text;
  for (const auto& w : st.words) {
    if (!text.empty()) text += ' ';
    text += w.text;
  }
  return text;
}

}  // namespace

// The arithmetic text of a statement: its words from `from` on, joined without spaces.
std::string joined(const script::StoredStatement& st, std::size_t from) {
  std::string text;
  // Words "X", "=", "Y", "+", "1" from 0 give "X=Y+1".
  for (std::size_t i = from; i < st.words.size(); ++i) text += st.words[i].text;
  return text;
}

void Compiler::publish(int line) {
  // The log keeps a pointer into text_; the destructor calls forget_position so the log does not
  // hold it after the compiler is gone.
  s_.log.set_script_position(core::ScriptPosition{options_.file, line, text_.c_str()});
}

Result Compiler::run() {
  out_.records.clear();
  out_.resume = nullptr;
  // Success is judged by the log's count, so errors that lookups report themselves are counted
  // too.
  const int errors_at_start = s_.log.count();
  for (const auto& st : action_.body) statement(st);
  // finish resolves jumps and labels over the whole body, so it must come after the last
  // statement; resume is set only after it.
  finish();
  out_.resume = out_.head();
  return s_.log.count() == errors_at_start ? Result::done : Result::failed;
}

void Compiler::report_error() {
  // reported_ is reset at each statement, so a statement reports at most once however many of its
  // steps fail.
  if (!reported_) s_.log.report();
  reported_ = true;
}

Result Compiler::fail() {
  report_error();
  return Result::failed;
}

Result Compiler::failed_lookup() {
  // The lookup already reported, so only the flag is set and no second error is counted.
  reported_ = true;
  return Result::failed;
}

Instruction& Compiler::append(Opcode opcode) {
  auto rec = std::make_unique<Instruction>();
  rec->opcode = opcode;
  rec->line = line_;
  out_.records.push_back(std::move(rec));
  // pending_ grows with records, so a record's index is also the index of its jump data.
  pending_.emplace_back();
  return *out_.records.back();
}

Instruction* Compiler::at(long index) const {
  // A negative index reads as the first record; one past the end gives null.
  if (index < 0) index = 0;
  return index < static_cast<long>(out_.records.size()) ? out_.records[static_cast<std::size_t>(index)].get() : nullptr;
}

void Compiler::statement(const script::StoredStatement& st) {
  // Text and line are set and published before anything is compiled, so any error points at this
  // statement.
  text_ = statement_text(st);
  line_ = st.line;
  publish(st.line);
  reported_ = false;
  // closed_if_ is cleared for every statement, so an ELSE pairs only with an IF block closed by
  // the statement just before it.
  const int closed_if = closed_if_;
  closed_if_ = -1;
  if (st.closes_block) {
    // A closing brace does nothing else, even if the statement has words.
    close_block();
    return;
  }
  if (st.words.empty()) {
    if (st.opens_block) push(-1);  // a bare brace: a block without a statement
    return;
  }
  const std::size_t before = out_.records.size();
  const int depth_before = depth_;
  Result r = Result::done;
  // Text over kExprTextMax is refused whole.
  if (text_.size() > kExprTextMax) {
    r = fail();
  } else {
    r = dispatch(st, closed_if);
  }
  if (r != Result::done) {
    // The statement is dropped; a record it had begun stays as a no-operation.
    if (out_.records.size() > before) {
      // Records past the statement's first are removed and the first becomes a default
      // Instruction, so a dropped statement leaves at most one record.
      out_.records.resize(before + 1);
      pending_.resize(before + 1);
      *out_.records[before] = Instruction{};
      out_.records[before]->line = line_;
      pending_[before] = Pending{};
    }
    // Restoring depth keeps a block opened by the dropped statement from staying open.
    depth_ = depth_before;
  }
  // A brace after a statement that opened no block of its own still needs its closing partner.
  if (st.opens_block && depth_ == depth_before) push(-1);
}

// clang-format off
const Compiler::StatementForm Compiler::kStatementForms[] = {
    {"IF", [](Compiler& c, const Statement& s) { return c.condition(s.st, Opcode::if_op); }},
    {"WHILE", [](Compiler& c, const Statement& s) { return c.condition(s.st, Opcode::while_op); }},
    {"ELSE", [](Compiler& c, const Statement& s) { return c.else_block(s.st, s.closed_if); }},
    {"CONTINUE", [](Compiler& c, const Statement&) { return c.loop_jump(false); }},
    {"BREAK", [](Compiler& c, const Statement&) { return c.loop_jump(true); }},
    {"SET", [](Compiler& c, const Statement& s) { return c.set(s.words, false); }},
    {"SET_ALL", [](Compiler& c, const Statement& s) { return c.set(s.words, true); }},
    {"IF_MIN", [](Compiler& c, const Statement& s) { return c.if_limit(s.words, false); }},
    {"IF_MAX", [](Compiler& c, const Statement& s) { return c.if_limit(s.words, true); }},
    {"SKIP", [](Compiler& c, const Statement& s) { return c.skip(s.words); }},
    {"GOTO", [](Compiler& c, const Statement& s) { return c.skip(s.words); }},
    {"WAIT", [](Compiler& c, const Statement& s) { return c.wait(s.words, Opcode::wait); }},
    {"WAIT_TICKS", [](Compiler& c, const Statement& s) { return c.wait(s.words, Opcode::wait_ticks); }},
    {"WAITT", [](Compiler& c, const Statement& s) { return c.wait(s.words, Opcode::wait_ticks); }},
    {"PLAY_SOUND", [](Compiler& c, const Statement& s) { return c.play_sound(s.words); }},
    {"PLAY_SOUNDFILE", [](Compiler& c, const Statement& s) { return c.play_soundfile(s.words); }},
    {"PLAY_SONG", [](Compiler& c, const Statement& s) { return c.play_song(s.words, false); }},
    {"PLAY_SONG_ONCE", [](Compiler& c, const Statement& s) { return c.play_song(s.words, true); }},
    {"LEVEL", [](Compiler& c, const Statement& s) { return c.level(s.words, kRequestLevel); }},
    {"MAP", [](Compiler& c, const Statement& s) { return c.level(s.words, kRequestMap); }},
    {"FREEZE", [](Compiler& c, const Statement& s) { return c.freeze(s.words); }},
    {"SELECT", [](Compiler& c, const Statement& s) { return c.select(s.words, 0); }},
    {"OR_SELECT", [](Compiler& c, const Statement& s) { return c.select(s.words, 1); }},
    {"AND_SELECT", [](Compiler& c, const Statement& s) { return c.select(s.words, 2); }},
    {"UNSELECT", [](Compiler& c, const Statement& s) { return c.select(s.words, 3); }},
    {"EXIT", [](Compiler& c, const Statement& s) { return c.exit(s.words); }},
    {"RULE", [](Compiler& c, const Statement& s) { return c.rule(joined(s.st, 1)); }},
};
// clang-format on

Result Compiler::dispatch(const script::StoredStatement& st, int closed_if) {
  // A label statement defines its label from the first word; its other words are not compiled.
  if (!st.words.empty() && st.words[0].mark == script::TokenMark::label) return define_label(st.words[0].text);
  // In a RULES body every statement is compiled as an expression.
  if (action_.rules) return rule(joined(st, 0));
  const std::vector<Word> words = split_words(st);
  const std::string& kw = words[0].text;
  for (const StatementForm& form : kStatementForms)
    if (equal_no_case(kw, form.name)) return form.compile(*this, Statement{st, words, closed_if});
  // Words that are not statement forms are looked up in the instruction table; an unknown word
  // fails.
  if (const std::size_t row = row_index(kw); row != kNoRow) return table_row(words, row);
  return fail();
}

}  // namespace orbek::actions::detail

namespace orbek::actions {

Result compile_action(script::ObjectModel& s, const script::Action& action, Program& out,
                      const CompileOptions& options) {
  // A fresh Compiler per body, so stack, labels and pending data never carry over between bodies.
  return detail::Compiler(s, action, out, options).run();
}

Result compile_actions(script::ObjectModel& s, ActionPrograms& out, const CompileOptions& options) {
  Result r = Result::done;
  out.programs.clear();
  // By index: a body that names an ACTION not declared yet creates it, which grows the list.
  const auto& actions = s.list(script::Kind::action);
  for (std::size_t i = 0; i < actions.size(); ++i) {
    const auto& action = static_cast<const script::Action&>(*actions[i]);
    // Actions named but never given a body are skipped.
    if (!action.defined) continue;
    // Bodies come from several files (the internal script, INCLUDEs): each reports under its own.
    CompileOptions own = options;
    // own.file points into action.file, which lives as long as the action.
    if (!action.file.empty()) own.file = action.file.c_str();
    // operator[] makes the program entry; one failed body marks the result failed, but the rest
    // are still compiled.
    if (compile_action(s, action, out.programs[&action], own) != Result::done) r = Result::failed;
  }
  return r;
}

}  // namespace orbek::actions
