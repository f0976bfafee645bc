// The action compiler's working state for one body, shared by its parts: the statement dispatch
// (compiler.cpp), operands (operands.cpp), statement forms (statements.cpp) and blocks, labels and jumps
// (blocks.cpp). Not for use outside src/actions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "actions/compiler.h"
#include "core/result.h"

namespace orbek::actions::detail {

// One operand word as written: quoted text and names in angle brackets are file names.
struct Word {
  std::string text;
  bool quoted = false;
  bool angle = false;
};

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

// What the end-of-body pass needs to resolve one record's jump.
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

// Word tests shared by operands and jumps.
bool is_number(std::string_view w);
bool is_identifier(std::string_view w);
// The arithmetic text of a statement: its words from `from` on, joined without spaces.
std::string joined(const script::StoredStatement& st, std::size_t from);
// Kinds whose values are object pointers: a SET between them copies the pointer.
bool object_valued(OperandKind k);

class Compiler {
 public:
  Compiler(script::ObjectModel& s, const script::Action& action, Program& out, const CompileOptions& options)
      : s_(s), action_(action), out_(out), options_(options) {}
  ~Compiler() { s_.log.forget_position(text_.c_str()); }
  Compiler(const Compiler&) = delete;
  Compiler& operator=(const Compiler&) = delete;

  Result run();

 private:
  script::ObjectModel& s_;
  const script::Action& action_;
  Program& out_;
  const CompileOptions& options_;
  std::vector<Pending> pending_;  // one per record
  std::vector<Label> labels_;
  std::array<int, kBlockSlots> stack_{};
  int depth_ = 0;
  int overflow_ = 0;
  int closed_if_ = -1;  // the IF whose block the previous statement closed, for an ELSE
  bool reported_ = false;
  std::string text_;
  int line_ = 0;

  // Errors and records (compiler.cpp).
  void report_error();     // once per statement
  Result fail();           // reports, and drops the statement
  Result failed_lookup();  // a lookup that reported its own error
  void publish(int line);
  Instruction& append(Opcode opcode);
  int last() const { return static_cast<int>(out_.records.size()) - 1; }
  Instruction* at(long index) const;
  void statement(const script::StoredStatement& st);
  Result dispatch(const script::StoredStatement& st, int closed_if);

  // A statement as the dispatch hands it to its form.
  struct Statement {
    const script::StoredStatement& st;
    const std::vector<Word>& words;
    int closed_if;
  };
  // The statement words that are not instructions of the table: blocks, jumps, stores and the forms
  // with words of their own (compiler.cpp).
  struct StatementForm {
    std::string_view name;
    Result (*compile)(Compiler&, const Statement&);
  };
  static const StatementForm kStatementForms[];

  // Operands (operands.cpp).
  Result parse(const std::string& word, OperandKind want, Descriptor& d);
  Result fill(Instruction& rec, int which, const Descriptor& d);
  void* slot_cell(const script::Operand& o);
  Result operand(Instruction& rec, int which, const std::string& word, OperandKind want, Descriptor& d);
  Result file_name(Instruction& rec, int which, const Word& w, bool& stored);
  Result file_or_string(Instruction& rec, int which, Word w, bool plain_literal);
  static void clamp_if_skill(Instruction& rec, const Descriptor& d);

  // Statement forms (statements.cpp).
  Result store_expr(Instruction& rec, CompiledExpr& ce);
  Result rule(const std::string& text);
  Result set(const std::vector<Word>& w, bool all);
  Result table_row(const std::vector<Word>& w, std::size_t index);
  Result math_form(const std::vector<Word>& w, const InstructionRow& row);
  Result comparison(Instruction& rec, const std::vector<Word>& w);
  Result if_limit(const std::vector<Word>& w, bool max);
  Result wait(const std::vector<Word>& w, Opcode opcode);
  Result play_sound(const std::vector<Word>& w);
  Result play_soundfile(const std::vector<Word>& w);
  Result play_song(const std::vector<Word>& w, bool once);
  bool v308_literal(const Word& w) const;
  Result level(const std::vector<Word>& w, std::uint32_t request);
  Result freeze(const std::vector<Word>& w);
  Result select(const std::vector<Word>& w, std::uint32_t routine);
  Result exit(const std::vector<Word>& w);

  // Blocks, labels and jumps (blocks.cpp).
  void push(int index);
  Result define_label(const std::string& name);
  Result jump_word(const Word& w);
  Result skip(const std::vector<Word>& w);
  Result condition(const script::StoredStatement& st, Opcode opcode);
  Result else_block(const script::StoredStatement& st, int closed_if);
  void close_block();
  int open_while() const;
  Result loop_jump(bool is_break);
  long label_position(const std::string& name) const;
  void finish();
};

}  // namespace orbek::actions::detail
