/*
 * Runs compiled script actions by walking a linked chain of instruction records and dispatching
 * each one by opcode through a fixed table of handlers in Steps; each handler returns the record
 * to run next, or null to stop. Operands are first resolved into a Place, which says where the
 * value lives: a fixed cell, the record's own constant, a pointer slot, a member reached through
 * accessors, a TARGET word, or nowhere. Handlers then read or write through that Place. run sets
 * up the instruction budget and the log's running action, execute loops over the records, and
 * run_nested saves and restores the current action, program and record around CALL. WAIT, INKEY
 * and BRANCH decide where a later run resumes by rewriting the program's resume record, and world
 * changes, sounds and requests go out through the host.
 */
#include "actions/interpreter.h"

#include <algorithm>
#include <cctype>
#include <functional>

#include "actions/scheduler.h"
#include "actions/select_builtins.h"
#include "core/console.h"
#include "script/layers.h"
#include "script/members.h"

namespace orbek::actions {

using script::Kind;
using script::OperandType;

// The result borrows pointers into s's tables, so s must outlive this ActionWorld and any
// interpreter built from it. MY and THERE are looked up by name as synonyms.
ActionWorld action_world(script::ObjectModel& s) {
  ActionWorld w;
  w.variables = &s.variables;
  w.slots = &s.slots;
  w.triggers = &s.triggers;
  w.world = &s.world;
  w.my = s.lookup_as<script::Synonym>("MY", Kind::synonym);
  w.there = s.lookup_as<script::Synonym>("THERE", Kind::synonym);
  return w;
}

namespace {

// Where an operand lives at run time.
struct Place {
  enum class Form : std::uint8_t {
    scratch,       // a pointer on the way was null: reads give 0, stores are lost
    fixed,         // a fixed value (or a flag word read as one)
    inline_value,  // the record's own constant: a literal or an object's address
    pointer_slot,  // an ACTION, OVERLAY, PANEL or TEXT slot, a SYNONYM's target
    link,          // an object-link member, reached through its accessors
    target,        // an object's TARGET word
  };
  // The defaults are scratch with every pointer null, so the empty Place returned by each failed
  // lookup reads 0 and swallows stores.
  Form form = Form::scratch;
  // Used by the fixed form: the cell that is read and written directly.
  Fixed* cell = nullptr;
  // Used by the inline_value form: it points at the operand cell's extra word inside the record.
  const std::int64_t* value = nullptr;
  // Used by the pointer_slot form: the slot is read and written as an object address.
  void** slot = nullptr;
  // Used by the link form for its get and set accessors. It is also kept for the other member
  // forms, so that rule can tell that a flag member was the target.
  const script::Member* member = nullptr;
  script::Object* object = nullptr;  // the record that holds the place, when known
  bool holds_object = false;         // an inline value that is an object's address, not a number
};

// Builds the place of member m on object from the member's form. Number and feature members give a
// fixed cell through their accessor. Flag words are reinterpreted as Fixed cells. Object and
// action members become links. The ambient form reaches through the object's texture, and the
// target form applies to things and walls only. A missing accessor or texture gives scratch.
Place member_place(const script::Member& m, script::Object& object) {
  Place p;
  p.object = &object;
  p.member = &m;
  switch (m.form) {
    case script::MemberForm::number:
    case script::MemberForm::feature:
      p.cell = m.number ? m.number(object) : nullptr;
      p.form = p.cell ? Place::Form::fixed : Place::Form::scratch;
      break;
    case script::MemberForm::flag:
      p.cell = m.flags ? reinterpret_cast<Fixed*>(m.flags(object)) : nullptr;
      p.form = p.cell ? Place::Form::fixed : Place::Form::scratch;
      break;
    case script::MemberForm::object:
    case script::MemberForm::action:
      p.form = m.get ? Place::Form::link : Place::Form::scratch;
      break;
    case script::MemberForm::ambient: {
      // Objects with an ambient member are taken to be MapObjects; the cast itself checks nothing.
      auto& mo = static_cast<script::MapObject&>(object);
      p.cell = mo.texture ? &mo.texture->ambient : nullptr;
      p.form = p.cell ? Place::Form::fixed : Place::Form::scratch;
      break;
    }
    case script::MemberForm::target:
      p.form = (object.kind == Kind::thing || object.kind == Kind::wall) ? Place::Form::target : Place::Form::scratch;
      break;
  }
  return p;
}

// The member is chosen by its index in the list for kind. A null object or an index outside the
// list, such as -1, gives the empty scratch place.
Place member_number_place(script::Object* object, Kind kind, std::int64_t number) {
  if (!object) return {};
  const auto members = script::members_of(kind);
  if (number < 0 || static_cast<std::size_t>(number) >= members.size()) return {};
  return member_place(*members[static_cast<std::size_t>(number)], *object);
}

// The cell rules: direct, or through a pointer variable (a SYNONYM) and the member's number.
Place resolve(const OperandCell& c, bool through_variable) {
  // Through a variable, c.base is the SYNONYM itself and c.offset is a member number. The place
  // therefore follows whatever the synonym points at now, with the synonym's current type.
  if (through_variable) {
    auto* synonym = static_cast<script::Synonym*>(c.base);
    if (!synonym) return {};
    return member_number_place(synonym->target, synonym->type, c.offset);
  }
  Place p;
  // A base that points at the cell's own extra word marks a constant held in the record.
  // holds_object separates an object's address from a plain number.
  if (c.base == &c.extra) {
    p.form = Place::Form::inline_value;
    p.value = &c.extra;
    p.holds_object = c.resolved.type == OperandType::object;
    return p;
  }
  // A null base with no variable behind it stays scratch.
  if (!c.base) return p;
  p.object = c.resolved.object;
  switch (c.resolved.type) {
    case OperandType::value:
    case OperandType::key:
    case OperandType::flag:
      p.form = Place::Form::fixed;
      p.cell = static_cast<Fixed*>(c.base);
      break;
    case OperandType::trigger:
    case OperandType::slot:
    case OperandType::synonym:
      p.form = Place::Form::pointer_slot;
      p.slot = static_cast<void**>(c.base);
      break;
    // Link and member cells point at the object itself and keep the member number in offset, so
    // they resolve through the object's own kind.
    case OperandType::link:
    case OperandType::member: {
      auto* object = static_cast<script::Object*>(c.base);
      return member_number_place(object, object->kind, c.offset);
    }
    // A player sound leaves the form at scratch: reads give 0 and stores are lost, although the
    // object is recorded.
    case OperandType::player_sound:
      break;
    default:
      // A cell the compiler set without a name behind it (the MIN or MAX of IF_MIN and IF_MAX).
      p.form = Place::Form::fixed;
      p.cell = static_cast<Fixed*>(c.base);
      break;
  }
  return p;
}

// Answers a 64-bit integer whatever the form. Cells and constants give numbers, slots and links
// give the pointer's address bits, and a target gives the TargetKind number. Scratch gives 0.
std::int64_t read(const Place& p) {
  switch (p.form) {
    case Place::Form::fixed:
      return *p.cell;
    case Place::Form::inline_value:
      return *p.value;
    case Place::Form::pointer_slot:
      // Reading pointers as integers lets the comparison opcodes compare two object references by
      // address.
      return reinterpret_cast<std::intptr_t>(*p.slot);
    case Place::Form::link:
      return reinterpret_cast<std::intptr_t>(p.member->get(*p.object));
    case Place::Form::target:
      return static_cast<std::int64_t>(static_cast<script::MapObject*>(p.object)->target_kind);
    case Place::Form::scratch:
      break;
  }
  return 0;
}

// Narrows the 64-bit reading to Fixed, so an address read this way keeps only the bits that Fixed
// holds.
Fixed read_fixed(const Place& p) { return static_cast<Fixed>(read(p)); }

// Only inline constants marked as objects, pointer slots and links give an object. Fixed cells and
// target words give null even when they hold a nonzero number.
script::Object* read_object(const Place& p) {
  switch (p.form) {
    case Place::Form::inline_value:
      // A number written where an object belongs names no object.
      return p.holds_object ? reinterpret_cast<script::Object*>(static_cast<std::intptr_t>(*p.value)) : nullptr;
    case Place::Form::pointer_slot:
    case Place::Form::link:
      return reinterpret_cast<script::Object*>(static_cast<std::intptr_t>(read(p)));
    default:
      return nullptr;
  }
}

// Null unless the object's kind matches exactly, so callers only need to test for null before
// using the result as T.
template <class T>
T* read_as(const Place& p, Kind kind) {
  script::Object* o = read_object(p);
  return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}

// Only fixed cells and target words take numbers. A target store casts the number straight to
// TargetKind.
void write_fixed(const Place& p, Fixed v) {
  switch (p.form) {
    case Place::Form::fixed:
      *p.cell = v;
      break;
    case Place::Form::target:
      static_cast<script::MapObject*>(p.object)->target_kind = static_cast<script::TargetKind>(v);
      break;
    default:
      break;  // constants are read-only; lost stores go nowhere
  }
}

// Only pointer slots and links take objects. A link whose member has no set accessor drops the
// store.
void write_object(const Place& p, script::Object* o) {
  switch (p.form) {
    case Place::Form::pointer_slot:
      *p.slot = o;
      break;
    case Place::Form::link:
      if (p.member->set) p.member->set(*p.object, o);
      break;
    default:
      break;
  }
}

// The SKILL that holds a clamped cell: below MIN becomes MIN, above MAX becomes MAX.
void clamp(const Place& p) {
  if (p.form != Place::Form::fixed || !p.object || p.object->kind != Kind::skill) return;
  auto& skill = static_cast<script::Skill&>(*p.object);
  if (p.cell != &skill.value) return;
  skill.value = std::clamp(skill.value, skill.min, std::max(skill.min, skill.max));
}

// Applies the same rule as clamp on rule's fast path, working from the operand cell's resolved
// object instead of a Place. With MIN 5 and MAX 3, a value of 4 is below MIN and becomes 5, and a
// value of 9 becomes max(5, 3) = 5, just as clamp gives.
inline void clamp_skill(const OperandCell& c) {
  script::Object* o = c.resolved.object;
  if (!o || o->kind != Kind::skill) return;
  auto& skill = static_cast<script::Skill&>(*o);
  if (c.base != &skill.value) return;
  if (skill.value < skill.min)
    skill.value = skill.min;
  else if (skill.value > skill.max)
    skill.value = std::max(skill.min, skill.max);
}

// The rounded and truncated 64-bit products of ACCEL.
Fixed round_product(std::int64_t p) { return static_cast<Fixed>((p >> 10) + ((p >> 9) & 1)); }
// round_product above shifts right by 10 and adds bit 9, so halves round up: 1536 gives 1 + 1 = 2
// and 1535 gives 1 + 0 = 1. Here, adding 1023 before the arithmetic shift makes negative products
// from -2^32 up to -1 round toward zero: -1 gives 0, -1024 gives -1 and -1025 gives -1. Below
// -2^32 the shift rounds toward minus infinity.
Fixed trunc_product(std::int64_t p) {
  if (p < 0 && p >= -(std::int64_t{1} << 32)) p += 1023;
  return static_cast<Fixed>(p >> 10);
}

// Null and non-string objects give an empty view. The view points into the String's own text and
// is only good while that text is unchanged.
std::string_view text_of(script::Object* o) {
  if (!o || o->kind != Kind::string) return {};
  return static_cast<script::String*>(o)->text;
}

// Operands that are a direct fixed cell or the record's own constant, read without the general
// resolution: the common case of counters, comparisons and loops.
inline bool read_direct(const OperandCell& c, std::int64_t& v) {
  // This is the same test as resolve's inline-constant case.
  if (c.base == &c.extra) {
    v = c.extra;
    return true;
  }
  // Only plain value cells are read here. Key and flag cells, slots and members answer false,
  // which sends the caller to resolve.
  if (c.resolved.type == OperandType::value && c.base) {
    v = *static_cast<const Fixed*>(c.base);
    return true;
  }
  return false;
}

// A node that needs no walk: a literal or a direct cell, read-only or not.
[[gnu::always_inline]] inline bool leaf_value(const ExprNode* nodes, std::int32_t count, std::int32_t i, Fixed& out) {
  // Any index outside the node array answers false, which sends the caller to the general
  // evaluate.
  if (i < 0 || i >= count) return false;
  const ExprNode* n = &nodes[i];
  // A read-only wrapper is looked through once, to its operand.
  if (n->type == kNodeReadOnly) {
    if (n->left < 0 || n->left >= count) return false;
    n = &nodes[n->left];
  }
  if (n->type == kNodeLiteral) {
    out = n->constant;
    return true;
  }
  // A cell without a pointer is left to the general walk.
  if (n->type == kNodeCell && n->pointer) {
    out = *static_cast<const Fixed*>(n->pointer);
    return true;
  }
  return false;
}

// The shapes most scripts run in their loops, evaluated without the general walk and with its
// results: a comparison of two leaves, and a direct cell given a leaf, or the sum or difference of two
// leaves (ADD and SUB and their RULE forms). False for every other block.
[[gnu::always_inline]] inline bool evaluate_simple(const ExprBlock* block, Fixed& out) {
  const ExprNode* nodes = block->nodes();
  const std::int32_t count = block->count;
  const std::int32_t root = block->root;
  // A block without the expression tag, or with a root outside the node array, never takes the
  // fast path.
  if (block->tag != kExprTag || root < 0 || root >= count) return false;
  const ExprNode& n = nodes[root];
  Fixed l = 0, r = 0;
  const auto leaves = [&] { return leaf_value(nodes, count, n.left, l) && leaf_value(nodes, count, n.right, r); };
  switch (n.type) {
    // Comparisons give kFixedOne for true and 0 for false, the same truth values that if_op and
    // the compare opcodes test against zero.
    case kNodeLess:
      if (!leaves()) return false;
      out = l < r ? kFixedOne : 0;
      return true;
    case kNodeGreater:
      if (!leaves()) return false;
      out = l > r ? kFixedOne : 0;
      return true;
    case kNodeLessEqual:
      if (!leaves()) return false;
      out = l <= r ? kFixedOne : 0;
      return true;
    case kNodeGreaterEqual:
      if (!leaves()) return false;
      out = l >= r ? kFixedOne : 0;
      return true;
    case kNodeEqual:
      if (!leaves()) return false;
      out = l == r ? kFixedOne : 0;
      return true;
    case kNodeNotEqual:
      if (!leaves()) return false;
      out = l != r ? kFixedOne : 0;
      return true;
    case kNodeAssign: {
      // Both child indices are checked before indexing, and the assigned node must be a direct
      // cell with a pointer.
      if (n.left < 0 || n.left >= count || n.right < 0 || n.right >= count) return false;
      const ExprNode& target = nodes[n.left];
      if (target.type != kNodeCell || !target.pointer) return false;
      const ExprNode& v = nodes[n.right];
      Fixed value = 0;
      if (v.type == kNodeAdd || v.type == kNodeSubtract) {
        if (!leaf_value(nodes, count, v.left, l) || !leaf_value(nodes, count, v.right, r)) return false;
        // The sum and difference are done in unsigned 32-bit arithmetic, so that overflow wraps
        // modulo 2^32 instead of being undefined signed overflow.
        const auto a = static_cast<std::uint32_t>(l), b = static_cast<std::uint32_t>(r);
        value = static_cast<Fixed>(v.type == kNodeAdd ? a + b : a - b);
      } else if (!leaf_value(nodes, count, n.right, value)) {
        return false;
      }
      *static_cast<Fixed*>(target.pointer) = value;
      // The stored value is also the expression's result, which is what the caller stores or
      // tests.
      out = value;
      return true;
    }
    default:
      return false;
  }
}

// An operand's place: A and B directly or through a pointer variable; C through a pointer variable
// keeps its member number in the record's target field.
Place place_a(const Instruction& r) { return resolve(r.a, r.access & (kAccessAThroughVariable | kAccessASubRecord)); }
Place place_b(const Instruction& r) { return resolve(r.b, r.access & (kAccessBThroughVariable | kAccessBSubRecord)); }
// C has no sub-record bit. Through a variable, its member number comes from r.target instead of
// the cell's offset, and a copy of the cell is changed so the record stays as it is.
Place place_c(const Instruction& r) {
  if (r.access & kAccessCThroughVariable) {
    OperandCell c = r.c;
    c.offset = r.target;
    return resolve(c, true);
  }
  return resolve(r.c, false);
}

}  // namespace

// The opcodes' handlers. Each runs one record and answers the record to run next; none ends the run,
// and EXIT ends it through `exit_run`.
struct Steps {
  // Setting exited_ makes execute return RunEnd::exited, and execute clears the flag again. The
  // null return stops execute's loop.
  static const Instruction* exit_run(Interpreter& in) {
    in.exited_ = true;
    return nullptr;
  }
  // Mouse or joystick look owns the view: the script's stores into it are skipped.
  static bool guarded(const Interpreter& in, const Place& a) {
    // Only the PLAYER_ANGLE and PLAYER_TILT cells are guarded, and only while the look option is
    // on. enter fills in cells_ at the start of each run.
    return in.options_.look_owns_view && a.form == Place::Form::fixed && a.cell &&
           (a.cell == in.cells_.angle || a.cell == in.cells_.tilt);
  }
  // Shared by every conditional opcode: a true test follows the record's jump and a false one
  // falls through to next.
  static const Instruction* jump_if(const Instruction& r, bool taken) { return taken ? r.jump : r.next; }

  static const Instruction* nop(Interpreter&, const Instruction& r) { return r.next; }
  // A null return stops execute, which reports finished unless an EXIT set exited_.
  static const Instruction* end(Interpreter&, const Instruction&) { return nullptr; }
  static const Instruction* jump(Interpreter&, const Instruction& r) { return r.jump; }

  static const Instruction* set(Interpreter& in, const Instruction& r) {
    const Place a = place_a(r);
    // A guarded store returns before B is even resolved.
    if (guarded(in, a)) return r.next;
    const Place b = place_b(r);
    // Bit 0 of wide chooses an object store from B over a numeric one.
    if (r.wide & 0x01)
      write_object(a, read_object(b));
    else
      write_fixed(a, read_fixed(b));
    // Clamping runs after the store, so an out-of-range SKILL value never outlasts this step.
    if (r.marks & kMarkClampSkill) clamp(a);
    return r.next;
  }

  static const Instruction* set_texture(Interpreter& in, const Instruction& r) {
    const Place a = place_a(r);
    // The host needs the object that holds A. A scratch place, or one with no known object, is
    // skipped. A B that is not a TEXTURE passes null to the host.
    if (a.form == Place::Form::scratch || !a.object) return r.next;
    in.host_.set_texture(r.texture_setter, *a.object, read_as<script::Texture>(place_b(r), Kind::texture));
    return r.next;
  }

  static const Instruction* set_text_index(Interpreter& in, const Instruction& r) {
    const Place a = place_a(r);
    if (guarded(in, a)) return r.next;
    write_fixed(a, read_fixed(place_b(r)));
    // A new INDEX shows its slot.
    if (a.object && a.object->kind == Kind::text) script::show_text_index(static_cast<script::Text&>(*a.object).record);
    return r.next;
  }

  // Stores B's object into A with no change to the text's index or shown slot.
  static const Instruction* set_text_string(Interpreter& in, const Instruction& r) {
    const Place a = place_a(r);
    if (guarded(in, a)) return r.next;
    write_object(a, read_object(place_b(r)));
    return r.next;
  }

  // A bitwise AND of A with B, stored back into A. A scratch A reads 0, and the store is lost.
  static const Instruction* and_op(Interpreter& in, const Instruction& r) {
    const Place a = place_a(r);
    if (guarded(in, a)) return r.next;
    write_fixed(a, read_fixed(a) & read_fixed(place_b(r)));
    return r.next;
  }

  // Moves A toward B under FRICTION, TIME_CORR and INERTIA. f is the friction for this step: with
  // FRICTION 512, TIME_CORR 1024 and INERTIA 1024, friction*t is 524288, round_product gives 512,
  // and f is 512*1024/1024 = 512. Below one unit, the old A keeps a share of (one - f) and B adds
  // trunc(B*t) scaled by INERTIA. At or above one unit, the old A is dropped and the B term is
  // divided by round(INERTIA*f) instead.
  static const Instruction* accel(Interpreter& in, const Instruction& r) {
    const Place a = place_a(r);
    if (guarded(in, a)) return r.next;
    const std::int64_t friction = in.variables().get(script::var::FRICTION);
    const std::int64_t t = in.cells_.time_corr ? *in.cells_.time_corr : 0;
    std::int64_t inertia = in.variables().get(script::var::INERTIA);
    // Zero INERTIA is taken as one unit, so the divisions below never divide by zero.
    if (inertia == 0) inertia = kFixedOne;
    const std::int64_t b = read_fixed(place_b(r));
    const std::int64_t f = static_cast<std::int64_t>(round_product(friction * t)) * 1024 / inertia;
    // f is also left in exchange_, the same field that SETMIDI writes.
    in.exchange_ = static_cast<std::int32_t>(f);
    Fixed v;
    if (f < kFixedOne) {
      v = static_cast<Fixed>(static_cast<std::int64_t>(trunc_product(b * t)) * 1024 / inertia +
                             trunc_product((kFixedOne - f) * read_fixed(a)));
    } else {
      std::int64_t g = round_product(inertia * f);
      // The same guard applies to g: a product that rounds to zero becomes one unit.
      if (g == 0) g = kFixedOne;
      v = static_cast<Fixed>(static_cast<std::int64_t>(trunc_product(b * t)) * 1024 / g);
    }
    write_fixed(a, v);
    return r.next;
  }

  // IF_ABOVE and the other comparisons of A with B: two plain operands are compared without places.
  template <class Compare>
  static const Instruction* compare(Interpreter&, const Instruction& r) {
    // The fast path needs no through-variable or sub-record bit on A or B, and both operands
    // plain. Otherwise both are resolved and read, so objects compare by address and missing
    // places compare as 0.
    std::int64_t x, y;
    if (!(r.access & (kAccessAThroughVariable | kAccessASubRecord | kAccessBThroughVariable | kAccessBSubRecord)) &&
        read_direct(r.a, x) && read_direct(r.b, y))
      return jump_if(r, Compare{}(x, y));
    return jump_if(r, Compare{}(read(place_a(r)), read(place_b(r))));
  }

  static const Instruction* if_flag_set(Interpreter&, const Instruction& r) {
    // aux holds the mask. Only the low 32 bits of A are tested, and the jump is taken when any
    // masked bit is set.
    return jump_if(r, (static_cast<std::uint32_t>(read(place_a(r))) & r.aux) != 0);
  }
  static const Instruction* if_flag_clear(Interpreter&, const Instruction& r) {
    // The jump is taken when every masked bit of A is clear.
    return jump_if(r, (static_cast<std::uint32_t>(read(place_a(r))) & r.aux) == 0);
  }

  static const Instruction* rule(Interpreter& in, const Instruction& r) {
    // A counter or an assignment of the simple shapes into a plain SKILL or engine variable.
    Fixed simple = 0;
    // The fast path needs all of these: an expression, a plain value cell for A, the look option
    // off (so guarded can never apply), an A that is not MOVE_MODE, and an expression shape that
    // evaluate_simple accepts.
    if (r.expr && !(r.access & (kAccessAThroughVariable | kAccessASubRecord)) &&
        r.a.resolved.type == OperandType::value && !in.options_.look_owns_view &&
        r.a.base != static_cast<const void*>(in.cells_.move_mode) && evaluate_simple(r.expr, simple)) {
      *static_cast<Fixed*>(r.a.base) = simple;
      if (r.marks & kMarkClampSkill) clamp_skill(r.a);
      return r.next;
    }
    const Place a = place_a(r);
    if (guarded(in, a)) return r.next;
    // The general walk is told when the store goes into MOVE_MODE. This is also why MOVE_MODE is
    // kept off the fast path.
    const bool into_move_mode = a.form == Place::Form::fixed && a.cell && a.cell == in.cells_.move_mode;
    // A RULE without an expression stores 0.
    const Fixed v = r.expr ? evaluate(r.expr, Evaluation{in.math_, in.log_, in.cells_.time_corr, into_move_mode}) : 0;
    // A flag target was set or cleared by the expression itself.
    const bool flag =
        r.a.resolved.type == OperandType::flag || (a.member && a.member->form == script::MemberForm::flag);
    // For a flag target the expression's own store stands; writing v here would replace the whole
    // flag word with the expression's result.
    if (!flag) write_fixed(a, v);
    if (r.marks & kMarkClampSkill) clamp(a);
    return r.next;
  }

  static const Instruction* if_op(Interpreter& in, const Instruction& r) {
    // An IF without an expression ends the run.
    if (!r.expr) return nullptr;
    Fixed truth = 0;
    if (!evaluate_simple(r.expr, truth)) truth = evaluate(r.expr, Evaluation{in.math_, in.log_, in.cells_.time_corr, false});
    // Zero is false and takes the jump, normally past the IF's body. Any other value goes on to
    // the next record.
    return truth == 0 ? r.jump : r.next;
  }

  // DO and BRANCH: the run goes on in the other action, from its resume record.
  static const Instruction* branch(Interpreter& in, const Instruction& r) {
    // An A that is not an ACTION leaves BRANCH doing nothing, and the run goes on.
    auto* target = read_as<script::Action>(place_a(r), Kind::action);
    if (!target) return r.next;
    // The target becomes the current action, so later WAITs and resumes refer to it. Unlike CALL
    // nothing is saved, and the branching action does not come back.
    Program* program = in.program_of(target);
    in.action_ = target;
    in.reporting_ = target;
    in.program_ = program;
    // A target with no program ends the run here, with action_ already pointing at it.
    if (!program) return nullptr;
    // As in enter, the resume record is taken and then reset to the head, so the next run starts
    // from the top unless a WAIT sets it again.
    const Instruction* next = program->resume;
    program->resume = program->head();
    return next;
  }

  static const Instruction* call(Interpreter& in, const Instruction& r) {
    const Instruction* next = r.next;
    auto* target = read_as<script::Action>(place_a(r), Kind::action);
    // An EXIT inside the called action also ends this run, so it stops the whole chain of calls. A
    // call skipped at the nesting limit reports finished and the caller goes on.
    if (target && in.run_nested(target) == RunEnd::exited) return exit_run(in);
    return next;
  }

  static const Instruction* set_all(Interpreter& in, const Instruction& r) {
    in.set_all(r);
    return r.next;
  }

  static const Instruction* play_sound(Interpreter& in, const Instruction& r) {
    auto* sound = read_as<script::Sound>(place_a(r), Kind::sound);
    const Fixed volume = read_fixed(place_b(r));
    // With kAccessSoundAtObject, C names the object the sound comes from, and only walls and
    // things are passed on. Otherwise C is a number clamped to between -kFixedOne and kFixedOne.
    if (r.access & kAccessSoundAtObject) {
      script::Object* o = read_object(place_c(r));
      in.host_.play_sound_at(sound, volume,
                             o && (o->kind == Kind::wall || o->kind == Kind::thing) ? static_cast<script::MapObject*>(o)
                                                                                     : nullptr);
    } else {
      in.host_.play_sound(sound, volume, std::clamp(read_fixed(place_c(r)), -kFixedOne, kFixedOne));
    }
    return r.next;
  }

  static const Instruction* play_sound_file(Interpreter& in, const Instruction& r) {
    in.host_.play_sound_file(text_of(read_object(place_a(r))), read_fixed(place_b(r)), read_fixed(place_c(r)));
    return r.next;
  }

  static const Instruction* play_song(Interpreter& in, const Instruction& r) {
    // aux goes to the host as the third argument, converted to Fixed.
    in.host_.play_song(read_as<script::Sound>(place_a(r), Kind::sound), read_fixed(place_b(r)), static_cast<Fixed>(r.aux));
    return r.next;
  }

  static const Instruction* play_flic_file(Interpreter& in, const Instruction& r) {
    in.host_.play_flic_file(text_of(read_object(place_a(r))));
    return r.next;
  }

  static const Instruction* flag_set(Interpreter& in, const Instruction& r) {
    const Place a = place_a(r);
    // Serves both FLAG_SET and FLAG_CLEAR, with the opcode choosing on or off. Only fixed places
    // take flags, so a flag member with no accessor does nothing.
    if (a.form == Place::Form::fixed) in.set_flag(a.cell, a.object, r.aux, r.opcode == Opcode::flag_set);
    return r.next;
  }

  // WAIT and WAIT_TICKS.
  static const Instruction* wait(Interpreter& in, const Instruction& r) {
    // The const_cast is needed because an in-place wait counts down in the record's own target
    // field. A suspended action ends this run with null.
    const Interpreter::WaitOutcome w = in.wait(const_cast<Instruction&>(r), read_fixed(place_a(r)), in.cells_.time_corr);
    return w == Interpreter::WaitOutcome::suspend ? nullptr : r.next;
  }

  static const Instruction* inport(Interpreter&, const Instruction& r) {
    const Place a = place_a(r);
    write_fixed(a, 0);  // there are no ports: the port reads 0
    if (r.marks & kMarkClampSkill) clamp(a);
    return r.next;
  }

  static const Instruction* select(Interpreter&, const Instruction& r) {
    // aux chooses the select routine and target is passed as an int. B is passed only when it is a
    // STRING, and the answer is dropped.
    auto* view = read_as<script::Dataview>(place_a(r), Kind::dataview);
    script::Object* s = read_object(place_b(r));
    (void)select_entries(view, static_cast<SelectRoutine>(r.aux), static_cast<int>(r.target),
                         s && s->kind == Kind::string ? static_cast<script::String*>(s) : nullptr);
    return r.next;
  }

  static const Instruction* place_sel(Interpreter& in, const Instruction& r) {
    auto* view = read_as<script::Dataview>(place_a(r), Kind::dataview);
    script::Object* o = read_object(place_b(r));
    // C is turned into a whole number by dividing by kFixedOne. A positive entry means the object
    // was placed and is handed to the host. RESULT is then the entry in fixed units, so entry 3
    // gives 3*kFixedOne; any other answer gives minus one unit.
    const int entry = place_at_selected(view, o, read_fixed(place_c(r)) / kFixedOne);
    if (entry > 0) in.host_.place_object(static_cast<script::MapObject&>(*o));
    in.variables().set(script::var::RESULT, entry > 0 ? entry * kFixedOne : -kFixedOne);
    return r.next;
  }

  static const Instruction* shift(Interpreter& in, const Instruction& r) {
    // An A that is not a REGION passes null to the host.
    in.host_.shift_region(read_as<script::Region>(place_a(r), Kind::region), read_fixed(place_b(r)),
                          read_fixed(place_c(r)));
    return r.next;
  }

  // INKEY: the action waits for the text input to end.
  static const Instruction* inkey(Interpreter& in, const Instruction& r) {
    // Text input starts only for a STRING, only when no input is running already, and only when a
    // scheduler exists.
    script::Object* s = read_object(place_a(r));
    if (s && s->kind == Kind::string && !in.text_input_ && in.scheduler_) {
      auto* string = static_cast<script::String*>(s);
      // A string of kTextInputMax characters or more starts the buffer empty.
      in.text_buffer_.assign(string->text.size() < kTextInputMax ? string->text : std::string{});
      in.scheduler_->begin_text_input(in.action_, r, string);
      in.text_input_ = true;
      in.host_.text_input_mode(true);
    }
    // The run ends here in every case, even when no input was started.
    return nullptr;
  }

  static const Instruction* setmidi(Interpreter& in, const Instruction& r) {
    // B is divided by kFixedOne, so the division drops any fraction. Then 0 maps to 1, 1 to 2 and
    // 2 to 4, and any other whole number is kept: 3*kFixedOne gives 3.
    const Fixed n = read_fixed(place_b(r)) / kFixedOne;
    in.exchange_ = n == 0 ? 1 : n == 1 ? 2 : n == 2 ? 4 : n;
    return r.next;
  }

  static const Instruction* getmidi(Interpreter&, const Instruction& r) {
    // Always stores minus one unit into B.
    write_fixed(place_b(r), -kFixedOne);
    return r.next;
  }

  static const Instruction* request(Interpreter& in, const Instruction& r) {
    // B is read twice, once as an object and once as a number. leave_request uses whichever one
    // the request's flags call for.
    in.leave_request(r, read_object(place_a(r)), read_object(place_b(r)), read_fixed(place_b(r)));
    return r.next;
  }

  static const Instruction* screenshot(Interpreter& in, const Instruction& r) {
    (void)screenshot_name(in, text_of(read_object(place_a(r))), read_fixed(place_b(r)));
    return r.next;
  }

  static const Instruction* find_way(Interpreter& in, const Instruction& r) {
    // RESULT takes the host's answer directly.
    in.variables().set(script::var::RESULT, in.host_.find_way(read_as<script::Way>(place_a(r), Kind::way),
                                                           static_cast<script::MapObject*>(read_object(place_b(r)))));
    return r.next;
  }

  static const Instruction* exclusive(Interpreter& in, const Instruction& r) {
    // Without a scheduler this does nothing.
    if (in.scheduler_) in.scheduler_->exclusive(in.action_);
    return r.next;
  }

  static const Instruction* to_map(Interpreter& in, const Instruction& r) {
    const Place a = place_a(r);
    const Place b = place_b(r);
    // Both coordinates are read before the host converts them in place, then both are written
    // back. The look guard is not applied here.
    Fixed x = read_fixed(a), y = read_fixed(b);
    in.host_.to_map(x, y);
    write_fixed(a, x);
    write_fixed(b, y);
    return r.next;
  }

  // The TARGET words: a way, an object, a vertex or a behaviour.
  static const Instruction* target(Interpreter& in, const Instruction& r) {
    const Place a = place_a(r);
    // Only a place whose known object is a thing or a wall takes a target, and aux is passed on
    // for behaviours.
    if (a.object && (a.object->kind == Kind::thing || a.object->kind == Kind::wall))
      in.set_target(r.opcode, static_cast<script::MapObject&>(*a.object), read_object(place_b(r)), r.aux);
    return r.next;
  }

  static const Instruction* freeze(Interpreter& in, const Instruction& r) {
    // The time given to the host is never less than one unit.
    in.host_.freeze(r.target_object, std::max<Fixed>(read_fixed(place_a(r)), kFixedOne));
    return r.next;
  }

  static const Instruction* function(Interpreter& in, const Instruction& r) {
    // A is truncated to whole units, so anything from 1 up to just under 2 units gives RESULT one
    // unit, and anything else gives 0.
    in.variables().set(script::var::RESULT, read_fixed(place_a(r)) / kFixedOne == 1 ? kFixedOne : 0);
    return r.next;
  }

  // The handler opcodes: the native handler of the record's instruction-table row.
  static const Instruction* builtin(Interpreter& in, const Instruction& r) {
    // next is taken before the handler runs and is returned whatever the handler answers. A row
    // outside the table skips the call.
    const Instruction* next = r.next;
    if (r.row >= 0 && static_cast<std::size_t>(r.row) < kInstructionTable.size())
      (void)kInstructionTable[static_cast<std::size_t>(r.row)].handler(in, r);
    return next;
  }

  static const Instruction* exit(Interpreter& in, const Instruction& r) {
    // The exit flag is added to any flags already in the request. The record's target_object, when
    // set, is read as the exit text's C string.
    in.request_.flags |= kRequestExit;
    in.request_.has_exit_text = r.target_object != nullptr;
    in.request_.exit_text = r.target_object ? static_cast<const char*>(r.target_object) : "";
    return exit_run(in);
  }
};

namespace {

using Step = const Instruction* (*)(Interpreter&, const Instruction&);

// Pairs an opcode with its handler. Rows need not be in opcode order, because the table below is
// indexed by number.
struct OpcodeRow {
  Opcode opcode;
  Step step;
};

// Every opcode and its handler; the numbers the family gives no instruction do nothing.
// clang-format off
constexpr OpcodeRow kOpcodeRows[] = {
    {Opcode::nop, Steps::nop},
    {Opcode::set, Steps::set},
    {Opcode::set_texture, Steps::set_texture},
    {Opcode::set_text_index, Steps::set_text_index},
    {Opcode::set_text_string, Steps::set_text_string},
    {Opcode::and_op, Steps::and_op},
    {Opcode::accel, Steps::accel},
    {Opcode::if_above, Steps::compare<std::greater<>>},
    {Opcode::if_below, Steps::compare<std::less<>>},
    {Opcode::if_equal, Steps::compare<std::equal_to<>>},
    {Opcode::if_not_equal, Steps::compare<std::not_equal_to<>>},
    {Opcode::if_min, Steps::compare<std::less_equal<>>},
    {Opcode::if_max, Steps::compare<std::greater_equal<>>},
    {Opcode::if_flag_set, Steps::if_flag_set},
    {Opcode::if_flag_clear, Steps::if_flag_clear},
    {Opcode::rule, Steps::rule},
    {Opcode::if_op, Steps::if_op},
    {Opcode::while_op, Steps::nop},
    {Opcode::break_op, Steps::nop},
    {Opcode::else_op, Steps::jump},
    {Opcode::goto_op, Steps::jump},
    {Opcode::branch, Steps::branch},
    {Opcode::call, Steps::call},
    {Opcode::set_all_objects, Steps::set_all},
    {Opcode::set_all_regions, Steps::set_all},
    {Opcode::play_sound, Steps::play_sound},
    {Opcode::play_sound_file, Steps::play_sound_file},
    {Opcode::play_song, Steps::play_song},
    {Opcode::play_flic_file, Steps::play_flic_file},
    {Opcode::flag_set, Steps::flag_set},
    {Opcode::flag_clear, Steps::flag_set},
    {Opcode::wait, Steps::wait},
    {Opcode::wait_ticks, Steps::wait},
    {Opcode::inport, Steps::inport},
    {Opcode::outport, Steps::nop},  // no ports
    {Opcode::select, Steps::select},
    {Opcode::place_sel, Steps::place_sel},
    {Opcode::shift, Steps::shift},
    {Opcode::inkey, Steps::inkey},
    {Opcode::midi_com, Steps::nop},  // no MIDI device: the MIDI words do nothing
    {Opcode::setmidi, Steps::setmidi},
    {Opcode::getmidi, Steps::getmidi},
    {Opcode::loadbank, Steps::nop},
    {Opcode::floadvoice, Steps::nop},
    {Opcode::delvoice, Steps::nop},
    {Opcode::request, Steps::request},
    {Opcode::screenshot, Steps::screenshot},
    {Opcode::find_way, Steps::find_way},
    {Opcode::exclusive, Steps::exclusive},
    {Opcode::gfx_string, Steps::nop},  // no graphics page
    {Opcode::to_map, Steps::to_map},
    {Opcode::target_way, Steps::target},
    {Opcode::target_object, Steps::target},
    {Opcode::target_behaviour, Steps::target},
    {Opcode::target_vertex, Steps::target},
    {Opcode::freeze, Steps::freeze},
    {Opcode::function, Steps::function},
    {Opcode::handler0, Steps::builtin},
    {Opcode::handler_a, Steps::builtin},
    {Opcode::handler_into_a, Steps::builtin},
    {Opcode::handler_into_ab, Steps::builtin},
    {Opcode::handler_ab, Steps::builtin},
    {Opcode::exit, Steps::exit},
    {Opcode::end, Steps::end},
};
// clang-format on

// The handlers by opcode number, for the dispatch: a power of two, so that a number is brought into
// the table by a mask rather than a test.
constexpr std::size_t kStepCount = 128;
// The opcode numbers must fit under the mask used in execute.
static_assert(static_cast<std::size_t>(Opcode::end) < kStepCount);
// Every number starts as nop, so an opcode number without a row does nothing.
constexpr auto kSteps = [] {
  std::array<Step, kStepCount> steps{};
  steps.fill(Steps::nop);
  for (const OpcodeRow& row : kOpcodeRows) steps[static_cast<std::size_t>(row.opcode)] = row.step;
  return steps;
}();

// Each opcode has one row.
static_assert([] {
  // The build fails when an opcode has two rows, or when a number up to end has no row other than
  // 62 and 63.
  std::array<int, kSteps.size()> rows{};
  for (const OpcodeRow& row : kOpcodeRows) ++rows[static_cast<std::size_t>(row.opcode)];
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i] > 1 || (rows[i] == 0 && i != 62 && i != 63 && i <= static_cast<std::size_t>(Opcode::end)))
      return false;
  return true;
}());

}  // namespace

// Look owns the view when either mouse look or joystick look is on. Any field not set here keeps
// InterpreterOptions' own default.
InterpreterOptions interpreter_options(const core::Options& options) {
  InterpreterOptions out;
  out.look_owns_view = options.mouse_look || options.joy_look;
  out.v308 = options.v308;
  return out;
}

Interpreter::Interpreter(const ActionWorld& world, ActionPrograms& programs, core::ErrorLog& log, MathState& math,
                         ActionHost& host, const InterpreterOptions& options)
    : world_(world), programs_(programs), log_(log), math_(math), host_(host), options_(options) {
  // Names are cached at construction, for actions that already have a non-empty name.
  for (const auto& [action, program] : programs_.programs)
    if (action && !action->name.empty()) names_.emplace(action, action->name);
}

const char* Interpreter::name_of(const script::Action* action) const {
  if (!action) return nullptr;
  // The action's live name comes first. The cache only answers when that name is empty, giving the
  // name the action had at construction.
  if (!action->name.empty()) return action->name.c_str();
  auto it = names_.find(action);
  return it == names_.end() ? nullptr : it->second.c_str();
}

Program* Interpreter::program_of(const script::Action* action) {
  if (!action) return nullptr;
  auto it = programs_.programs.find(action);
  return it == programs_.programs.end() ? nullptr : &it->second;
}

const char* Interpreter::action_name() const {
  return name_of(reporting_ ? reporting_ : action_);
}

// Counts the position of the current record from the program's head, starting at 1. The walk gives
// up after 100000 records, so a cycle or an overlong chain answers false instead of looping.
bool Interpreter::current_instruction(int& number, int& opcode) const {
  if (!program_ || !instruction_) return false;
  int n = 1;
  for (const Instruction* r = program_->head(); r && n <= 100000; r = r->next, ++n) {
    if (r == instruction_) {
      number = n;
      opcode = static_cast<int>(r->opcode);
      return true;
    }
  }
  return false;
}

RunEnd Interpreter::run_nested(script::Action* action, Program* program) {
  // kNestingLimit caps how deep CALLs can nest. The message is printed at most once while
  // nesting_reported_ stays set, but the error is counted once per outermost run, because run
  // clears nesting_counted_.
  if (depth_ >= kNestingLimit) {
    if (!nesting_reported_) {
      nesting_reported_ = true;
      core::console_print("\n action nesting past %d -- runaway stopped ", kNestingLimit);
    }
    // The message is said once per program run; every run that ran away counts, with the CALL that
    // went past the limit, so a second one does not pass unseen.
    if (!nesting_counted_) {
      nesting_counted_ = true;
      log_.report();
    }
    // Past the limit the call is skipped and reported as finished, so the caller goes on.
    return RunEnd::finished;
  }
  // The caller's action, program, record and reporting action are saved here and restored after
  // the nested run, so error reports and in-place WAITs refer to the caller again.
  script::Action* const saved_action = action_;
  Program* const saved_program = program_;
  const Instruction* const saved_instruction = instruction_;
  const script::Action* const saved_reporting = reporting_;
  ++depth_;
  const RunEnd end = run(action, program);
  --depth_;
  action_ = saved_action;
  program_ = saved_program;
  instruction_ = saved_instruction;
  reporting_ = saved_reporting;
  return end;
}

RunEnd Interpreter::run(script::Action* action, Program* program) {
  if (!action) return RunEnd::finished;
  // Only the outermost run resets the budget and the once-per-run reports, so nested CALLs draw on
  // the same budget as their caller.
  const bool outermost = !running_;
  if (outermost) {
    budget_left_ = options_.instruction_budget;
    budget_reported_ = false;
    nesting_counted_ = false;
  }
  // The log's running action is saved and restored, so a run started from somewhere else hands the
  // log back as it found it.
  const core::ActionProbe* const saved_probe = log_.running_action();
  log_.set_running_action(this);
  running_ = true;
  const RunEnd end = execute(action, program);
  if (outermost) running_ = false;
  log_.set_running_action(saved_probe);
  return end;
}

void Interpreter::runaway(const Instruction& rec) {
  // Reports at most once per outermost run, while runaways_ counts each report.
  if (budget_reported_) return;
  budget_reported_ = true;
  ++runaways_;
  const char* name = name_of(action_);
  core::console_print("\nWDL: action %s ran %lld instructions without waiting, near line %d -- stopped",
                      name && *name ? name : "(unnamed)",
                      static_cast<long long>(options_.instruction_budget), rec.line);
  log_.report();
}

// Where a run of `action` starts: its resume record, which goes back to the head for the next run.
const Instruction* Interpreter::enter(script::Action* action, Program* program) {
  // The action becomes both the current and the reporting action, and an explicit program
  // overrides the lookup.
  action_ = action;
  reporting_ = action;
  program_ = program ? program : program_of(action);
  if (!program_) return nullptr;
  const Instruction* first = program_->resume;
  // Resetting resume to the head means the next run starts from the top unless a WAIT sets it
  // again during this run.
  program_->resume = program_->head();
  const script::VariableSlots* vars = world_.variables;
  // The special cells are looked up again on every entry. Without a variable table they are all
  // null: guarded matches nothing, MOVE_MODE is never matched, and TIME_CORR reads as 0 in ACCEL.
  cells_.time_corr = vars ? vars->cell(script::var::TIME_CORR) : nullptr;
  cells_.move_mode = vars ? vars->cell(script::var::MOVE_MODE) : nullptr;
  cells_.angle = vars ? vars->cell(script::var::PLAYER_ANGLE) : nullptr;
  cells_.tilt = vars ? vars->cell(script::var::PLAYER_TILT) : nullptr;
  return first;
}

RunEnd Interpreter::execute(script::Action* action, Program* program) {
  const Instruction* rec = enter(action, program);
  while (rec) {
    // The budget is spent before each record, the first included. When it goes below zero the run
    // stops as finished, wherever it is.
    if (--budget_left_ < 0) {
      runaway(*rec);
      return RunEnd::finished;
    }
    // instruction_ is set before the handler runs, so current_instruction and error reports name
    // the record being run.
    instruction_ = rec;
    // The mask keeps any opcode value inside the table.
    rec = kSteps[static_cast<std::uint32_t>(rec->opcode) & (kStepCount - 1)](*this, *rec);
  }
  const bool exited = exited_;
  // exited_ is cleared here, so one EXIT never leaks into the next run.
  exited_ = false;
  return exited ? RunEnd::exited : RunEnd::finished;
}

// WAIT, WAIT_TICKS and WAITT. An EACH_TICK action is started again every tick, so its WAIT counts down
// in the record itself and the action comes back to it; anywhere else the action is queued.
Interpreter::WaitOutcome Interpreter::wait(Instruction& rec, Fixed n, const Fixed* time_corr) {
  // WAIT counts one unit per run. WAIT_TICKS and the other forms count TIME_CORR per run, or one
  // unit when there is no TIME_CORR cell.
  const Fixed step = rec.opcode == Opcode::wait ? kFixedOne : (time_corr ? *time_corr : kFixedOne);
  // The wait is done in place under the v308 option, or while the scheduler is running a tick.
  const bool in_place = options_.v308 || (scheduler_ && scheduler_->in_tick());
  if (in_place) {
    Instruction* head = program_ ? program_->head() : nullptr;
    if (!head) return WaitOutcome::go_on;
    // kAccessWaiting on the head marks a countdown in progress. The first arrival loads n into
    // rec.target, and later arrivals only count down. With n at 3 units and a step of one, the
    // target goes to 2, 1 and then 0 over three suspended runs, and the fourth arrival goes on.
    if (!(head->access & kAccessWaiting)) {
      rec.target = n;
      head->access |= kAccessWaiting;
    }
    // Each suspended run is made to resume at this record, not at the head.
    program_->resume = &rec;
    if (rec.target >= kFixedOne) {
      rec.target -= step;
      return WaitOutcome::suspend;
    }
    // When the countdown is done, resume goes back to the head and the mark is cleared, so the
    // next WAIT starts a fresh count.
    program_->resume = head;
    head->access &= static_cast<std::uint8_t>(~kAccessWaiting);
    return WaitOutcome::go_on;
  }
  // Less than one unit does not wait. Otherwise the action is queued to continue at next, with n
  // less one step still left and the current MY, THERE and program.
  if (n < kFixedOne) return WaitOutcome::go_on;
  if (scheduler_)
    scheduler_->queue(action_, &rec, rec.next, static_cast<std::int64_t>(n) - step, my(), there(), program_);
  return WaitOutcome::suspend;
}

// Flags: only the bits change, except GROUND of a THING or ACTOR: an object taken off the ground is
// placed again by the world. (The base height that GROUND moves into HEIGHT has no field in the
// object records yet; the world build keeps it when it has one.)
void Interpreter::set_flag(Fixed* word, script::Object* owner, std::uint32_t mask, bool on) {
  // The flag word is reinterpreted as 32 bits and only the masked bits change.
  auto& bits = *reinterpret_cast<std::uint32_t*>(word);
  const bool was_set = (bits & mask) != 0;
  if (on)
    bits |= mask;
  else
    bits &= ~mask;
  // Only the exact GROUND mask on a THING whose word has kObjThing set goes any further.
  if (mask != script::kObjGround || !owner || owner->kind != Kind::thing || !(bits & script::kObjThing)) return;
  auto& object = static_cast<script::MapObject&>(*owner);
  // Only a change from set to clear asks the host to place the object again. Clearing a flag that
  // was already clear does nothing more.
  if (!on && was_set) host_.place_object(object);
}

// TARGET_WAY stores the way and sets waypoint to one unit. TARGET_OBJECT stores the object and
// marks it followed. TARGET_VERTEX changes the target kind and the followed mark but leaves the
// target pointer as it was. Behaviours go to the host with aux.
void Interpreter::set_target(Opcode opcode, script::MapObject& object, script::Object* b, std::uint32_t aux) {
  switch (opcode) {
    case Opcode::target_way:
      object.target_kind = script::TargetKind::way;
      object.target = b;
      object.waypoint = kFixedOne;
      break;
    case Opcode::target_object:
      object.target_kind = script::TargetKind::object;
      object.target = b;
      object.flags2 |= script::kObj2Followed;
      break;
    case Opcode::target_vertex:
      object.target_kind = static_cast<script::TargetKind>(11);
      object.flags2 |= script::kObj2Followed;
      break;
    case Opcode::target_behaviour:
      host_.target_behaviour(static_cast<script::TargetWord>(aux), object);
      break;
    default:
      break;
  }
}

// SET_ALL: the store applied to every object (or region) made from the same definition as A's.
void Interpreter::set_all(const Instruction& rec) {
  // Needs the object and member resolved at compile time. Without them, or without a world,
  // nothing is stored.
  const script::Object* named = rec.a.resolved.object;
  const script::Member* member = rec.a.resolved.member;
  if (!named || !member || !world_.world) return;
  // The record's target field holds the opcode of the store to apply.
  const auto store_opcode = static_cast<Opcode>(rec.target);
  const Place b = resolve(rec.b, rec.access & (kAccessBThroughVariable | kAccessBSubRecord));
  // B is resolved and read once, so every object gets the same value.
  const std::int64_t value = read(b);
  const auto apply = [&](script::Object& o) {
    const Place p = member_place(*member, o);
    switch (store_opcode) {
      case Opcode::set:
        if (rec.wide & 0x01)
          write_object(p, read_object(b));
        else
          write_fixed(p, static_cast<Fixed>(value));
        break;
      case Opcode::set_texture:
        host_.set_texture(rec.texture_setter, o, read_as<script::Texture>(b, Kind::texture));
        break;
      case Opcode::flag_set:
      case Opcode::flag_clear:
        if (p.form == Place::Form::fixed) set_flag(p.cell, &o, rec.aux, store_opcode == Opcode::flag_set);
        break;
      default:
        // Any other store opcode is treated as a TARGET word, for things and walls only.
        if (o.kind == Kind::thing || o.kind == Kind::wall)
          set_target(store_opcode, static_cast<script::MapObject&>(o), read_object(b), rec.aux);
        break;
    }
  };
  // The definition's objects: the names are dropped after start-up, so they are found by membership.
  const auto apply_all = [&](auto& by_name) {
    // The first list that contains the named object is applied, and the others are left alone.
    for (auto& [name, list] : by_name) {
      if (std::find(list.begin(), list.end(), named) == list.end()) continue;
      for (auto* o : list) apply(*o);
      return true;
    }
    return false;
  };
  const bool regions = rec.opcode == Opcode::set_all_regions;
  const bool found = regions ? apply_all(world_.world->regions_by_name) : apply_all(world_.world->objects_by_name);
  // An object that is in no list gets the store alone.
  if (!found) apply(const_cast<script::Object&>(*named));
}

void Interpreter::leave_request(const Instruction& rec, script::Object* name, script::Object* second, Fixed number) {
  // The flags are replaced with aux rather than added to, so this request takes the place of any
  // earlier one still in request_, an EXIT included.
  request_.flags = rec.aux;
  request_.name.clear();
  request_.second.clear();
  request_.number = 0;
  if (name && name->kind == Kind::string) request_.name = static_cast<script::String*>(name)->text;
  // Scan and map requests carry only the name.
  if (rec.aux & (kRequestScan | kRequestMap)) return;
  // A level request carries a second string and no number.
  if (rec.aux & kRequestLevel) {
    if (second && second->kind == Kind::string) request_.second = static_cast<script::String*>(second)->text;
    return;
  }
  request_.number = number;
  // Saving needs no new world: done at once, while the action still runs.
  if (rec.aux & (kRequestSave | kRequestSaveInfo | kRequestLoadInfo)) {
    host_.carry_out_now(request_);
    request_.flags = 0;
  }
}

// which 0 reads A and any other value reads B, with the same access bits as the handlers.
std::int64_t Interpreter::operand_value(const Instruction& rec, int which) const {
  const OperandCell& c = which == 0 ? rec.a : rec.b;
  const std::uint8_t through = which == 0 ? (kAccessAThroughVariable | kAccessASubRecord)
                                          : (kAccessBThroughVariable | kAccessBSubRecord);
  return read(resolve(c, rec.access & through));
}

// Stores through resolve without the look guard that the handlers apply, and clamps only when the
// record is marked for it.
void Interpreter::store_into_a(const Instruction& rec, Fixed value) const {
  const Place a = resolve(rec.a, rec.access & (kAccessAThroughVariable | kAccessASubRecord));
  write_fixed(a, value);
  if (rec.marks & kMarkClampSkill) clamp(a);
}

}  // namespace orbek::actions
