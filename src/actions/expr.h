// Arithmetic in actions: RULE statements, IF and WHILE conditions and the math instruction forms are
// compiled into a table of nodes, stored as an expression block inside the instruction record, and
// evaluated when the interpreter reaches the record.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/math.h"
#include "core/errors.h"
#include "core/fixed.h"
#include "core/result.h"

namespace orbek::script {
class ObjectModel;
}

namespace orbek::actions {

// Node types. Values are what the stored blocks carry.
enum NodeType : std::int32_t {
  kNodeAdd = 1,
  kNodeSubtract = 2,
  kNodeComplement = 3,
  kNodeNegate = 4,
  kNodeDivide = 5,
  kNodeMultiply = 7,
  kNodeCall = 8,
  kNodeLiteral = 9,
  kNodeCell = 10,                 // pointer: the cell
  kNodeCellThroughVariable = 11,  // pointer: the SYNONYM; left: the member's place in its kind's list
  kNodeCellThroughSubRecord = 12,
  kNodeReadOnly = 13,  // left: the wrapped node
  kNodeLess = 14,
  kNodeGreater = 15,
  kNodeLessEqual = 16,
  kNodeGreaterEqual = 17,
  kNodeEqual = 18,
  kNodeNotEqual = 19,
  kNodeLogicalAnd = 20,
  kNodeLogicalOr = 21,
  kNodeBitAnd = 22,
  kNodeBitXor = 23,
  kNodeBitOr = 24,
  kNodeRemainder = 25,
  kNodeAssign = 26,    // left: the target (a cell node, or a flag test wrapping one); right: the value
  kNodeFlagTest = 27,  // left: the flag word's cell node; constant: the mask
};

struct NodeTypeInfo {
  NodeType type;
  std::string_view meaning;
};
inline constexpr std::array<NodeTypeInfo, 26> kNodeTypes = {{
    {kNodeAdd, "add"},
    {kNodeSubtract, "subtract"},
    {kNodeComplement, "complement"},
    {kNodeNegate, "negate"},
    {kNodeDivide, "divide"},
    {kNodeMultiply, "multiply"},
    {kNodeCall, "function call"},
    {kNodeLiteral, "literal"},
    {kNodeCell, "direct cell"},
    {kNodeCellThroughVariable, "cell through a pointer variable"},
    {kNodeCellThroughSubRecord, "cell through a sub-record"},
    {kNodeReadOnly, "read-only wrapper"},
    {kNodeLess, "less"},
    {kNodeGreater, "greater"},
    {kNodeLessEqual, "less or equal"},
    {kNodeGreaterEqual, "greater or equal"},
    {kNodeEqual, "equal"},
    {kNodeNotEqual, "not equal"},
    {kNodeLogicalAnd, "logical and"},
    {kNodeLogicalOr, "logical or"},
    {kNodeBitAnd, "bitwise and"},
    {kNodeBitXor, "bitwise exclusive or"},
    {kNodeBitOr, "bitwise or"},
    {kNodeRemainder, "remainder"},
    {kNodeAssign, "assignment"},
    {kNodeFlagTest, "flag test"},
}};

// One node as stored: 24 bytes. Index -1 means none.
struct ExprNode {
  std::int32_t type = 0;
  std::int32_t constant = 0;  // a literal's value or a flag mask
  std::int32_t left = -1;     // node index; for cell nodes through a variable, the member's place
  std::int32_t right = -1;    // node index; for the sub-record form, the sub-record's place
  void* pointer = nullptr;    // a cell, a SYNONYM, or the math function's table entry
};
static_assert(sizeof(ExprNode) == 24);

// Binary operators, matched at the current position in this order (two-character ones first).
struct OperatorEntry {
  std::string_view text;
  int level;        // 2 assignment .. 11 multiplicative; 12 is the unary level
  NodeType node;
  NodeType combined;  // compound assignments: the operation applied before the store; 0 plain
};
inline constexpr std::array<OperatorEntry, 25> kOperatorTable = {{
    {"||", 3, kNodeLogicalOr, NodeType{}},
    {"&&", 4, kNodeLogicalAnd, NodeType{}},
    {"!=", 8, kNodeNotEqual, NodeType{}},
    {"==", 8, kNodeEqual, NodeType{}},
    {"<=", 9, kNodeLessEqual, NodeType{}},
    {">=", 9, kNodeGreaterEqual, NodeType{}},
    {"+=", 2, kNodeAssign, kNodeAdd},
    {"-=", 2, kNodeAssign, kNodeSubtract},
    {"*=", 2, kNodeAssign, kNodeMultiply},
    {"/=", 2, kNodeAssign, kNodeDivide},
    {"&=", 2, kNodeAssign, kNodeBitAnd},
    {"|=", 2, kNodeAssign, kNodeBitOr},
    {"^=", 2, kNodeAssign, kNodeBitXor},
    {"%=", 2, kNodeAssign, kNodeRemainder},
    {"=", 2, kNodeAssign, NodeType{}},
    {"|", 5, kNodeBitOr, NodeType{}},
    {"^", 6, kNodeBitXor, NodeType{}},
    {"&", 7, kNodeBitAnd, NodeType{}},
    {"<", 9, kNodeLess, NodeType{}},
    {">", 9, kNodeGreater, NodeType{}},
    {"+", 10, kNodeAdd, NodeType{}},
    {"-", 10, kNodeSubtract, NodeType{}},
    {"*", 11, kNodeMultiply, NodeType{}},
    {"/", 11, kNodeDivide, NodeType{}},
    {"%", 11, kNodeRemainder, NodeType{}},
}};
inline constexpr int kUnaryLevel = 12;

inline constexpr std::uint32_t kExprTag = 0x45585052;  // "EXPR"
inline constexpr std::size_t kExprTextMax = 7999;
inline constexpr std::size_t kTargetNameMax = 64;
inline constexpr std::size_t kNodeGrowth = 128;
// Parentheses, function calls and prefix operators nest at most this deep: the compiler descends once
// per level, and a statement of 7999 "(" must end in a script error rather than off the stack.
inline constexpr int kNestingMax = 256;

// The stored block: header, then `count` nodes. Lives 8-byte aligned in the record's inline area.
struct ExprBlock {
  std::uint32_t tag = kExprTag;
  std::int32_t root = -1;
  std::int32_t count = 0;
  std::int32_t reserved = 0;  // keeps the nodes 8-byte aligned
  const ExprNode* nodes() const { return reinterpret_cast<const ExprNode*>(this + 1); }
  ExprNode* nodes() { return reinterpret_cast<ExprNode*>(this + 1); }
};
static_assert(sizeof(ExprBlock) == 16);

// Key states read by KEY_ names (scan codes and the kKey* codes of the script's members).
inline constexpr int kKeyStateCount = 133;

// What a compile needs from the engine.
struct ExprSources {
  script::ObjectModel& script;
  // The key state cells (kKeyStateCount of them), owned by the input code; none: KEY_ names are errors.
  Fixed* key_states = nullptr;
};

// A compiled expression before it is stored: the parse table and, for rules, the target name.
struct CompiledExpr {
  std::vector<ExprNode> nodes;
  std::int32_t root = -1;
  int assignments = 0;
  std::string target;  // rules: the name before the first operator, upper-case
  // Bytes that `store_block` needs (plus up to 7 for alignment inside the area).
  std::size_t block_size() const { return sizeof(ExprBlock) + nodes.size() * sizeof(ExprNode); }
};

// IF and WHILE: no assignment allowed. Failed with one script error counted.
Result compile_condition(const ExprSources& sources, std::string_view text, CompiledExpr& out);
// RULE, RULES bodies and the math forms: at most one assignment; `out.target` names the target.
Result compile_rule(const ExprSources& sources, std::string_view text, CompiledExpr& out);
// The statement text with the whitespace removed, at most 7999 characters kept.
std::string prepare_text(std::string_view text);

// Writes the block at the first 8-byte boundary of `area` and releases the parse table. Nothing when
// the area is too small (the table is kept then).
ExprBlock* store_block(CompiledExpr& expr, std::span<std::byte> area);

// What an evaluation reads besides the block.
struct Evaluation {
  MathState& math;
  core::ErrorLog& log;             // the division report
  const Fixed* time_corr = nullptr;  // TIME_CORR's cell: small time-scaled steps never round to 0
  bool into_move_mode = false;     // the statement stores into MOVE_MODE: no such correction
};

// The value of a stored block; a block with another tag gives 0.
Fixed evaluate(const ExprBlock* block, const Evaluation& ev);

}  // namespace orbek::actions
