/*
 * Compiles infix arithmetic text into a flat array of nodes and evaluates it later against live
 * values. prepare_text strips whitespace and caps the length. A recursive-descent Parser then uses
 * kOperatorTable levels for precedence and links children by index, resolving each name once to a
 * cell pointer, a literal or a SYNONYM member index. store_block copies the nodes into an 8-byte
 * aligned area after an ExprBlock header, and evaluate walks that block recursively from its root.
 * Add, subtract and negate wrap at 32 bits, division by zero logs a notice and gives 0, and tests
 * give one unit or 0.
 */
#include "actions/expr.h"

#include <cctype>
#include <new>

#include "core/result.h"
#include "script/members.h"
#include "script/script.h"
#include "script/world_records.h"

namespace orbek::actions {

namespace {

constexpr std::string_view kWhitespace = " \n\t\f\b\r\a";
// Characters that end an operand word.
constexpr std::string_view kWordEnd = "-*+/()<>=!~&|^%";
// Characters that end a rule's target name.
constexpr std::string_view kTargetEnd = "=+-*|&^~%/";

// The node types that address a stored value; only these, or a flag test over one, may be
// assigned.
bool is_cell(const ExprNode& n) {
  return n.type == kNodeCell || n.type == kNodeCellThroughVariable || n.type == kNodeCellThroughSubRecord;
}

// The members that a cell through a variable may name: those that hold a 32-bit value in the object.
bool member_has_cell(const script::Member& m) {
  // number and feature members need an accessor and flags need a flag accessor; ambient is reached
  // through the map object's texture at evaluation.
  switch (m.form) {
    case script::MemberForm::number:
    case script::MemberForm::feature:
      return m.number != nullptr;
    case script::MemberForm::flag:
      return m.flags != nullptr;
    case script::MemberForm::ambient:
      return true;
    default:
      return false;  // object and ACTION links, target modes: not fixed values
  }
}

class Parser {
 public:
  Parser(const ExprSources& sources, std::string_view text, CompiledExpr& out, bool assignments)
      : sources_(sources), text_(text), out_(out), assignments_allowed_(assignments) {}

  Result run() {
    out_.nodes.clear();
    out_.assignments = 0;
    // Parsing starts at level 1, the lowest, so the whole text forms one expression.
    out_.root = parse(1);
    // "1)2" stops at ")" with text left over, which fails.
    if (!failed_ && pos_ != text_.size()) fail();  // text left over, or a ")" without its "("
    if (failed_) {
      out_.nodes.clear();
      // A failed parse keeps no partial tree: nodes are emptied and root is -1.
      out_.root = -1;
      return Result::failed;
    }
    return Result::done;
  }

 private:
  const ExprSources& sources_;
  std::string_view text_;
  CompiledExpr& out_;
  bool assignments_allowed_;
  std::size_t pos_ = 0;
  bool failed_ = false;
  // Depth of open "(" and prefix operators, capped at kNestingMax so deep text cannot recurse
  // without end.
  int nesting_ = 0;

  // One level deeper for a "(" or a prefix operator; false (and the error counted) beyond the limit.
  bool descend() {
    if (nesting_ >= kNestingMax) {
      fail();
      return false;
    }
    ++nesting_;
    return true;
  }

  void fail() {
    // Only the first error is reported, so one bad expression counts one error.
    if (failed_) return;
    failed_ = true;
    sources_.script.log.report();
  }

  // Past the end reads '\0', which matches no operator, so lookahead never reads outside the text.
  char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

  std::int32_t add(const ExprNode& n) {
    std::vector<ExprNode>& t = out_.nodes;
    // Capacity grows by kNodeGrowth at a time; children are linked by index because the vector may
    // move.
    if (t.size() == t.capacity()) t.reserve(t.capacity() + kNodeGrowth);
    t.push_back(n);
    return static_cast<std::int32_t>(t.size() - 1);
  }
  const ExprNode& node(std::int32_t i) const { return out_.nodes[static_cast<std::size_t>(i)]; }

  const OperatorEntry* next_operator() const {
    const std::string_view rest = text_.substr(pos_);
    // The first table entry that prefixes the rest wins, so a longer operator must be listed
    // before any operator that is its prefix.
    for (const OperatorEntry& op : kOperatorTable)
      if (rest.starts_with(op.text)) return &op;
    return nullptr;
  }

  // Operators of `min_level` and above; equal levels group to the left, assignments to the right.
  std::int32_t parse(int min_level) {
    // Precedence climbing: "1-2-3" parses 2 with level+1, stops at the second "-", builds (1-2),
    // then loops to ((1-2)-3), so equal levels group to the left.
    std::int32_t left = unary();
    while (!failed_) {
      const OperatorEntry* op = next_operator();
      if (!op || op->level < min_level) break;
      pos_ += op->text.size();
      if (op->node == kNodeAssign) {
        const ExprNode& target = node(left);
        const bool flag_target = target.type == kNodeFlagTest && is_cell(node(target.left));
        // A read-only operand is wrapped in a kNodeReadOnly node, which is not a cell, so
        // assigning to it fails here; a second assignment in one expression also fails.
        if (!assignments_allowed_ || out_.assignments > 0 || !(is_cell(target) || flag_target)) {
          fail();
          break;
        }
        ++out_.assignments;
        // The right side is parsed from level 1, so an assignment takes everything after it.
        const std::int32_t right = parse(1);
        if (failed_) break;
        const std::int32_t value =
            op->combined != NodeType{} ? add({op->combined, 0, left, right, nullptr}) : right;
        left = add({kNodeAssign, 0, left, value, nullptr});
      } else {
        const std::int32_t right = parse(op->level + 1);
        if (failed_) break;
        left = add({op->node, 0, left, right, nullptr});
      }
    }
    return failed_ ? -1 : left;
  }

  std::int32_t unary() {
    const char c = at(pos_);
    // "!=" is left as an operator; "!" alone compiles to the same complement node as "~".
    if (c == '-' || c == '~' || (c == '!' && at(pos_ + 1) != '=')) {
      ++pos_;
      if (!descend()) return -1;
      const std::int32_t operand = unary();
      --nesting_;
      if (failed_) return -1;
      return add({c == '-' ? kNodeNegate : kNodeComplement, 0, -1, operand, nullptr});
    }
    return primary();
  }

  std::int32_t primary() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && kWordEnd.find(text_[pos_]) == std::string_view::npos) ++pos_;
    const std::string_view word = text_.substr(start, pos_ - start);
    if (at(pos_) == '(') {
      ++pos_;
      const MathFunctionEntry* function = nullptr;
      // A word before "(" must name a math function; an empty word means plain grouping, and "(X)"
      // returns X's node with no extra node.
      if (!word.empty() && !(function = find_math_function(word))) {
        fail();
        return -1;
      }
      if (!descend()) return -1;
      const std::int32_t inner = parse(1);
      --nesting_;
      if (failed_) return -1;
      if (at(pos_) != ')') {
        fail();  // unbalanced
        return -1;
      }
      ++pos_;
      if (!function) return inner;
      return add({kNodeCall, 0, -1, inner, const_cast<MathFunctionEntry*>(function)});
    }
    if (word.empty()) {
      fail();  // an operator where an operand belongs
      return -1;
    }
    return operand(word);
  }

  std::int32_t read_only(std::int32_t inner, bool wrap) {
    // The wrapper changes no value; it only keeps the operand from being an assignment target.
    return wrap ? add({kNodeReadOnly, 0, inner, -1, nullptr}) : inner;
  }

  std::int32_t operand(std::string_view word) {
    const auto first = static_cast<unsigned char>(word.front());
    // A word starting with a digit or "." must parse whole as a number, or the expression fails.
    if (std::isdigit(first) || first == '.') {
      Fixed v = 0;
      if (!script::parse_number(word, false, v)) {
        fail();
        return -1;
      }
      return add({kNodeLiteral, v, -1, -1, nullptr});
    }
    script::Operand op;
    script::Expectation expect;
    expect.kind = script::Kind::skill;
    if (script::resolve(sources_.script, word, op, expect) != Result::done) {
      // The lookup has already reported, so failed_ is set without a second report.
      failed_ = true;  // counted by the lookup
      return -1;
    }
    switch (op.type) {
      case script::OperandType::null:
        return add({kNodeLiteral, 0, -1, -1, nullptr});
      case script::OperandType::value:
        if (!op.value) break;
        return read_only(add({kNodeCell, 0, -1, -1, op.value}), op.read_only);
      case script::OperandType::flag: {
        if (!op.flags) break;
        const std::int32_t word_cell = read_only(add({kNodeCell, 0, -1, -1, op.flags}), op.read_only);
        // constant holds the member's bit value, used as the mask on the word's cell.
        return add({kNodeFlagTest, static_cast<std::int32_t>(op.bit), word_cell, -1, nullptr});
      }
      case script::OperandType::member: {
        // A member of whatever the SYNONYM holds when the expression runs.
        if (!op.synonym || !op.member || !member_has_cell(*op.member)) break;
        const auto members = script::members_of(op.synonym->type);
        std::int32_t place = -1;
        // The member's index in its type's list is stored, not a pointer, and is looked up again
        // on the SYNONYM's target at each evaluation.
        for (std::size_t i = 0; i < members.size(); ++i)
          if (members[i] == op.member) place = static_cast<std::int32_t>(i);
        if (place < 0) break;
        const std::int32_t cell =
            read_only(add({kNodeCellThroughVariable, 0, place, -1, op.synonym}), op.read_only);
        if (op.member->form != script::MemberForm::flag) return cell;
        return add({kNodeFlagTest, static_cast<std::int32_t>(op.member->bit), cell, -1, nullptr});
      }
      case script::OperandType::key:
        if (!sources_.key_states || op.key < 0 || op.key >= kKeyStateCount) break;
        // Key states are always read-only and are refused when no table is given or the key is out
        // of range.
        return read_only(add({kNodeCell, 0, -1, -1, &sources_.key_states[op.key]}), true);
      default:
        break;  // objects, links, slots, triggers: not fixed values
    }
    fail();
    return -1;
  }
};

Result compile(const ExprSources& sources, std::string_view text, CompiledExpr& out, bool assignments) {
  const std::string prepared = prepare_text(text);
  return Parser(sources, prepared, out, assignments).run();
}

// Evaluation over a stored block.
class Evaluator {
 public:
  Evaluator(const ExprBlock& block, const Evaluation& ev) : nodes_(block.nodes()), count_(block.count), ev_(ev) {}

  Fixed value(std::int32_t i) const {
    // Any index out of range, such as a missing child's -1, reads as 0.
    if (i < 0 || i >= count_) return 0;
    const ExprNode& n = nodes_[i];
    switch (n.type) {
      case kNodeAdd:
        // Summed as unsigned so overflow wraps instead of being undefined: the largest Fixed plus
        // 1 gives the smallest.
        return wrap(static_cast<std::uint32_t>(value(n.left)) + static_cast<std::uint32_t>(value(n.right)));
      case kNodeSubtract:
        return wrap(static_cast<std::uint32_t>(value(n.left)) - static_cast<std::uint32_t>(value(n.right)));
      case kNodeComplement:
        return ~value(n.right);
      case kNodeNegate:
        return wrap(0u - static_cast<std::uint32_t>(value(n.right)));
      case kNodeDivide: {
        const Fixed a = value(n.left);
        const Fixed b = value(n.right);
        if (b == 0) return divided_by_zero();
        return fixed_div(a, b);
      }
      case kNodeMultiply:
        return multiply(n);
      case kNodeCall: {
        const Fixed arg = value(n.right);
        const auto* entry = static_cast<const MathFunctionEntry*>(n.pointer);
        return entry && entry->function ? entry->function(ev_.math, arg) : 0;
      }
      case kNodeLiteral:
        return n.constant;
      case kNodeCell:
      case kNodeCellThroughVariable:
      case kNodeCellThroughSubRecord: {
        const Fixed* c = cell(n);
        return c ? *c : 0;
      }
      case kNodeReadOnly:
        return value(n.left);
      case kNodeLess:
        return truth(value(n.left) < value(n.right));
      case kNodeGreater:
        return truth(value(n.left) > value(n.right));
      case kNodeLessEqual:
        return truth(value(n.left) <= value(n.right));
      case kNodeGreaterEqual:
        return truth(value(n.left) >= value(n.right));
      case kNodeEqual:
        return truth(value(n.left) == value(n.right));
      case kNodeNotEqual:
        return truth(value(n.left) != value(n.right));
      case kNodeLogicalAnd: {
        const Fixed a = value(n.left);
        const Fixed b = value(n.right);
        // Both sides are always evaluated, so a divide-by-zero notice on the right still happens
        // when the left is 0.
        return truth(a != 0 && b != 0);
      }
      case kNodeLogicalOr: {
        const Fixed a = value(n.left);
        const Fixed b = value(n.right);
        return truth((a | b) != 0);
      }
      case kNodeBitAnd:
        return value(n.left) & value(n.right);
      case kNodeBitXor:
        return value(n.left) ^ value(n.right);
      case kNodeBitOr:
        return value(n.left) | value(n.right);
      case kNodeRemainder: {
        // The left side is taken unsigned: -1 % 3 is 4294966272 % 3072, which is 0.
        const auto a = static_cast<std::int64_t>(static_cast<std::uint32_t>(value(n.left)));
        const Fixed b = value(n.right);
        if (b == 0) return divided_by_zero();
        return static_cast<Fixed>(a % b);
      }
      case kNodeAssign:
        return assign(n);
      case kNodeFlagTest:
        // Non-zero when any bit of the mask is set in the word.
        return truth((value(n.left) & n.constant) != 0);
      default:
        return 0;
    }
  }

 private:
  const ExprNode* nodes_;
  std::int32_t count_;
  const Evaluation& ev_;

  static Fixed wrap(std::uint32_t v) { return static_cast<Fixed>(v); }
  static Fixed truth(bool b) { return b ? kFixedOne : 0; }

  Fixed divided_by_zero() const {
    ev_.log.division_by_zero_notice();
    return 0;
  }

  const ExprNode* at(std::int32_t i) const { return i >= 0 && i < count_ ? &nodes_[i] : nullptr; }

  Fixed* cell(const ExprNode& n) const {
    switch (n.type) {
      case kNodeCell:
        return static_cast<Fixed*>(n.pointer);
      case kNodeCellThroughVariable: {
        const auto* variable = static_cast<const script::Synonym*>(n.pointer);
        // A SYNONYM holding no object gives no cell: it reads 0 and writes are skipped.
        if (!variable || !variable->target) return nullptr;
        script::Object& object = *variable->target;
        const auto members = script::members_of(variable->type);
        if (n.left < 0 || static_cast<std::size_t>(n.left) >= members.size()) return nullptr;
        const script::Member& m = *members[static_cast<std::size_t>(n.left)];
        switch (m.form) {
          case script::MemberForm::number:
          case script::MemberForm::feature:
            return m.number ? m.number(object) : nullptr;
          case script::MemberForm::flag:
            // The flag word read as a signed value of the same width.
            return m.flags ? reinterpret_cast<Fixed*>(m.flags(object)) : nullptr;
          case script::MemberForm::ambient: {
            auto& mo = static_cast<script::MapObject&>(object);
            return mo.texture ? &mo.texture->ambient : nullptr;
          }
          default:
            return nullptr;
        }
      }
      default:
        // Sub-record members are reached by their accessors, so the compiler writes type 11 for them.
        return nullptr;
    }
  }

  bool is_time_corr(std::int32_t i) const {
    const ExprNode* n = at(i);
    if (n && n->type == kNodeReadOnly) n = at(n->left);
    // Matches only a plain cell at the TIME_CORR address, looking through one read-only wrapper.
    return n && n->type == kNodeCell && ev_.time_corr && n->pointer == ev_.time_corr;
  }

  Fixed multiply(const ExprNode& n) const {
    const Fixed a = value(n.left);
    const Fixed b = value(n.right);
    const Fixed p = fixed_mul(a, b);
    // A small speed times TIME_CORR never rounds to standstill: a raw step of 1/1024 remains.
    if (p == 0 && a != 0 && b != 0 && !ev_.into_move_mode && (is_time_corr(n.left) || is_time_corr(n.right)))
      return (a < 0) == (b < 0) ? 1 : -1;
    return p;
  }

  Fixed assign(const ExprNode& n) const {
    const Fixed v = value(n.right);
    const ExprNode* target = at(n.left);
    if (!target) return v;
    if (target->type == kNodeFlagTest) {
      const ExprNode* word_node = at(target->left);
      Fixed* word = word_node ? cell(*word_node) : nullptr;
      if (!word) return v;
      const auto mask = static_cast<std::uint32_t>(target->constant);
      auto bits = static_cast<std::uint32_t>(*word);
      // A non-zero value sets the mask bits and 0 clears them; the result is the whole new word,
      // not the value assigned.
      bits = v != 0 ? bits | mask : bits & ~mask;
      *word = static_cast<Fixed>(bits);
      return *word;
    }
    Fixed* c = cell(*target);
    // Without a cell the write is skipped, but the value is still returned.
    if (c) *c = v;
    return v;
  }
};

}  // namespace

std::string prepare_text(std::string_view text) {
  std::string out;
  out.reserve(std::min(text.size(), kExprTextMax));
  for (char c : text) {
    // Whitespace is removed everywhere, even inside words, so "MY X" becomes "MYX"; only
    // kExprTextMax characters are kept.
    if (kWhitespace.find(c) != std::string_view::npos) continue;
    if (out.size() == kExprTextMax) break;
    out.push_back(c);
  }
  return out;
}

Result compile_condition(const ExprSources& sources, std::string_view text, CompiledExpr& out) {
  out.target.clear();
  // Conditions may not assign, and they carry no target name.
  return compile(sources, text, out, false);
}

Result compile_rule(const ExprSources& sources, std::string_view text, CompiledExpr& out) {
  const std::string prepared = prepare_text(text);
  // "score += 2" is prepared as "score+=2", so the target is "score", capped at kTargetNameMax and
  // upper-cased to "SCORE"; the whole text is still parsed.
  const std::size_t end = std::min(prepared.find_first_of(kTargetEnd), prepared.size());
  out.target.assign(prepared, 0, std::min(end, kTargetNameMax));
  for (char& c : out.target) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return Parser(sources, prepared, out, true).run();
}

ExprBlock* store_block(CompiledExpr& expr, std::span<std::byte> area) {
  const auto address = reinterpret_cast<std::uintptr_t>(area.data());
  // An area starting at an address ending in 5 (mod 8) skips 3 bytes, so the header and nodes are
  // 8-byte aligned.
  const std::size_t skip = (8 - address % 8) % 8;
  // When the block does not fit, null is returned and expr keeps its nodes.
  if (skip + expr.block_size() > area.size()) return nullptr;
  auto* block = new (area.data() + skip) ExprBlock{};
  block->root = expr.root;
  block->count = static_cast<std::int32_t>(expr.nodes.size());
  auto* nodes = reinterpret_cast<std::byte*>(block + 1);
  for (std::size_t i = 0; i < expr.nodes.size(); ++i) new (nodes + i * sizeof(ExprNode)) ExprNode(expr.nodes[i]);
  // After a successful copy the vector's memory is released, so expr no longer holds the nodes.
  std::vector<ExprNode>().swap(expr.nodes);
  return block;
}

Fixed evaluate(const ExprBlock* block, const Evaluation& ev) {
  // A null block, or one without kExprTag, evaluates to 0.
  if (!block || block->tag != kExprTag) return 0;
  return Evaluator(*block, ev).value(block->root);
}

}  // namespace orbek::actions
