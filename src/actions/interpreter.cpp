#include "actions/interpreter.h"

#include <algorithm>
#include <cctype>

#include "actions/scheduler.h"
#include "actions/select_builtins.h"
#include "core/console.h"
#include "script/layers.h"
#include "script/members.h"

namespace orbek::actions {

using script::Kind;
using script::OperandType;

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
  Form form = Form::scratch;
  Fixed* cell = nullptr;
  const std::int64_t* value = nullptr;
  void** slot = nullptr;
  const script::Member* member = nullptr;
  script::Object* object = nullptr;  // the record that holds the place, when known
  bool holds_object = false;         // an inline value that is an object's address, not a number
};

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

Place member_number_place(script::Object* object, Kind kind, std::int64_t number) {
  if (!object) return {};
  const auto members = script::members_of(kind);
  if (number < 0 || static_cast<std::size_t>(number) >= members.size()) return {};
  return member_place(*members[static_cast<std::size_t>(number)], *object);
}

// The cell rules: direct, or through a pointer variable (a SYNONYM) and the member's number.
Place resolve(const OperandCell& c, bool through_variable) {
  if (through_variable) {
    auto* synonym = static_cast<script::Synonym*>(c.base);
    if (!synonym) return {};
    return member_number_place(synonym->target, synonym->type, c.offset);
  }
  Place p;
  if (c.base == &c.extra) {
    p.form = Place::Form::inline_value;
    p.value = &c.extra;
    p.holds_object = c.resolved.type == OperandType::object;
    return p;
  }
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
    case OperandType::link:
    case OperandType::member: {
      auto* object = static_cast<script::Object*>(c.base);
      return member_number_place(object, object->kind, c.offset);
    }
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

std::int64_t read(const Place& p) {
  switch (p.form) {
    case Place::Form::fixed:
      return *p.cell;
    case Place::Form::inline_value:
      return *p.value;
    case Place::Form::pointer_slot:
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

Fixed read_fixed(const Place& p) { return static_cast<Fixed>(read(p)); }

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

template <class T>
T* read_as(const Place& p, Kind kind) {
  script::Object* o = read_object(p);
  return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}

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
Fixed trunc_product(std::int64_t p) {
  if (p < 0 && p >= -(std::int64_t{1} << 32)) p += 1023;
  return static_cast<Fixed>(p >> 10);
}

std::string_view text_of(script::Object* o) {
  if (!o || o->kind != Kind::string) return {};
  return static_cast<script::String*>(o)->text;
}

// Operands that are a direct fixed cell or the record's own constant, read without the general
// resolution: the common case of counters, comparisons and loops.
inline bool read_direct(const OperandCell& c, std::int64_t& v) {
  if (c.base == &c.extra) {
    v = c.extra;
    return true;
  }
  if (c.resolved.type == OperandType::value && c.base) {
    v = *static_cast<const Fixed*>(c.base);
    return true;
  }
  return false;
}

// A node that needs no walk: a literal or a direct cell, read-only or not.
[[gnu::always_inline]] inline bool leaf_value(const ExprNode* nodes, std::int32_t count, std::int32_t i, Fixed& out) {
  if (i < 0 || i >= count) return false;
  const ExprNode* n = &nodes[i];
  if (n->type == kNodeReadOnly) {
    if (n->left < 0 || n->left >= count) return false;
    n = &nodes[n->left];
  }
  if (n->type == kNodeLiteral) {
    out = n->constant;
    return true;
  }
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
  if (block->tag != kExprTag || root < 0 || root >= count) return false;
  const ExprNode& n = nodes[root];
  Fixed l = 0, r = 0;
  const auto leaves = [&] { return leaf_value(nodes, count, n.left, l) && leaf_value(nodes, count, n.right, r); };
  switch (n.type) {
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
      if (n.left < 0 || n.left >= count || n.right < 0 || n.right >= count) return false;
      const ExprNode& target = nodes[n.left];
      if (target.type != kNodeCell || !target.pointer) return false;
      const ExprNode& v = nodes[n.right];
      Fixed value = 0;
      if (v.type == kNodeAdd || v.type == kNodeSubtract) {
        if (!leaf_value(nodes, count, v.left, l) || !leaf_value(nodes, count, v.right, r)) return false;
        const auto a = static_cast<std::uint32_t>(l), b = static_cast<std::uint32_t>(r);
        value = static_cast<Fixed>(v.type == kNodeAdd ? a + b : a - b);
      } else if (!leaf_value(nodes, count, n.right, value)) {
        return false;
      }
      *static_cast<Fixed*>(target.pointer) = value;
      out = value;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

InterpreterOptions interpreter_options(const core::Options& options) {
  InterpreterOptions out;
  out.look_owns_view = options.mouse_look || options.joy_look;
  out.v308 = options.v308;
  return out;
}

Interpreter::Interpreter(const ActionWorld& world, ActionPrograms& programs, core::ErrorLog& log, MathState& math,
                         ActionHost& host, const InterpreterOptions& options)
    : world_(world), programs_(programs), log_(log), math_(math), host_(host), options_(options) {
  for (const auto& [action, program] : programs_.programs)
    if (action && !action->name.empty()) names_.emplace(action, action->name);
}

const char* Interpreter::name_of(const script::Action* action) const {
  if (!action) return nullptr;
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
    return RunEnd::finished;
  }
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
  const bool outermost = !running_;
  if (outermost) {
    budget_left_ = options_.instruction_budget;
    budget_reported_ = false;
    nesting_counted_ = false;
  }
  const core::ActionProbe* const saved_probe = log_.running_action();
  log_.set_running_action(this);
  running_ = true;
  const RunEnd end = execute(action, program);
  if (outermost) running_ = false;
  log_.set_running_action(saved_probe);
  return end;
}

void Interpreter::runaway(const Instruction& rec) {
  if (budget_reported_) return;
  budget_reported_ = true;
  ++runaways_;
  const char* name = name_of(action_);
  core::console_print("\nWDL: action %s ran %lld instructions without waiting, near line %d -- stopped",
                      name && *name ? name : "(unnamed)",
                      static_cast<long long>(options_.instruction_budget), rec.line);
  log_.report();
}

RunEnd Interpreter::execute(script::Action* action, Program* program) {
  action_ = action;
  reporting_ = action;
  program_ = program ? program : program_of(action);
  if (!program_) return RunEnd::finished;
  const Instruction* rec = program_->resume;
  program_->resume = program_->head();

  const script::VariableSlots* vars = world_.variables;
  Fixed* const time_corr = vars ? (*vars)[script::var::TIME_CORR] : nullptr;
  Fixed* const move_mode = vars ? (*vars)[script::var::MOVE_MODE] : nullptr;
  Fixed* const angle = vars ? (*vars)[script::var::PLAYER_ANGLE] : nullptr;
  Fixed* const tilt = vars ? (*vars)[script::var::PLAYER_TILT] : nullptr;

  while (rec) {
    if (--budget_left_ < 0) {
      runaway(*rec);
      return RunEnd::finished;
    }
    instruction_ = rec;
    const Instruction& r = *rec;
    const Instruction* next = r.next;
    const auto place_a = [&] { return resolve(r.a, r.access & (kAccessAThroughVariable | kAccessASubRecord)); };
    const auto place_b = [&] { return resolve(r.b, r.access & (kAccessBThroughVariable | kAccessBSubRecord)); };
    const auto place_c = [&] {
      if (r.access & kAccessCThroughVariable) {
        OperandCell c = r.c;
        c.offset = r.target;
        return resolve(c, true);
      }
      return resolve(r.c, false);
    };
    // Mouse or joystick look owns the view: the script's stores into it are skipped.
    const auto guarded = [&](const Place& a) {
      return options_.look_owns_view && a.form == Place::Form::fixed && a.cell && (a.cell == angle || a.cell == tilt);
    };
    const auto jump_if = [&](bool taken) {
      if (taken) next = r.jump;
    };
    // Two plain operands compared: no places needed.
    const auto compare_direct = [&](auto compare) {
      std::int64_t x, y;
      if (r.access & (kAccessAThroughVariable | kAccessASubRecord | kAccessBThroughVariable | kAccessBSubRecord) ||
          !read_direct(r.a, x) || !read_direct(r.b, y))
        return false;
      if (compare(x, y)) next = r.jump;
      return true;
    };

    switch (r.opcode) {
      case Opcode::set: {
        const Place a = place_a();
        if (guarded(a)) break;
        const Place b = place_b();
        if (r.wide & 0x01)
          write_object(a, read_object(b));
        else
          write_fixed(a, read_fixed(b));
        if (r.marks & kMarkClampSkill) clamp(a);
        break;
      }
      case Opcode::set_texture: {
        const Place a = place_a();
        if (a.form == Place::Form::scratch || !a.object) break;
        auto* texture = read_as<script::Texture>(place_b(), Kind::texture);
        host_.set_texture(r.texture_setter, *a.object, texture);
        break;
      }
      case Opcode::set_text_index:
      case Opcode::set_text_string: {
        const Place a = place_a();
        if (guarded(a)) break;
        const Place b = place_b();
        if (r.opcode == Opcode::set_text_string)
          write_object(a, read_object(b));
        else
          write_fixed(a, read_fixed(b));
        // A new INDEX shows its slot.
        if (r.opcode == Opcode::set_text_index && a.object && a.object->kind == Kind::text)
          script::show_text_index(static_cast<script::Text&>(*a.object).record);
        break;
      }
      case Opcode::and_op: {
        const Place a = place_a();
        if (guarded(a)) break;
        write_fixed(a, read_fixed(a) & read_fixed(place_b()));
        break;
      }
      case Opcode::accel: {
        const Place a = place_a();
        if (guarded(a)) break;
        const std::int64_t friction = variable(script::var::FRICTION);
        const std::int64_t t = time_corr ? *time_corr : 0;
        std::int64_t inertia = variable(script::var::INERTIA, kFixedOne);
        if (inertia == 0) inertia = kFixedOne;
        const std::int64_t b = read_fixed(place_b());
        const std::int64_t f = static_cast<std::int64_t>(round_product(friction * t)) * 1024 / inertia;
        exchange_ = static_cast<std::int32_t>(f);
        Fixed v;
        if (f < kFixedOne) {
          v = static_cast<Fixed>(static_cast<std::int64_t>(trunc_product(b * t)) * 1024 / inertia +
                                 trunc_product((kFixedOne - f) * read_fixed(a)));
        } else {
          std::int64_t g = round_product(inertia * f);
          if (g == 0) g = kFixedOne;
          v = static_cast<Fixed>(static_cast<std::int64_t>(trunc_product(b * t)) * 1024 / g);
        }
        write_fixed(a, v);
        break;
      }
      case Opcode::if_above:
        if (!compare_direct([](std::int64_t x, std::int64_t y) { return x > y; }))
          jump_if(read(place_a()) > read(place_b()));
        break;
      case Opcode::if_below:
        if (!compare_direct([](std::int64_t x, std::int64_t y) { return x < y; }))
          jump_if(read(place_a()) < read(place_b()));
        break;
      case Opcode::if_equal:
        if (!compare_direct([](std::int64_t x, std::int64_t y) { return x == y; }))
          jump_if(read(place_a()) == read(place_b()));
        break;
      case Opcode::if_not_equal:
        if (!compare_direct([](std::int64_t x, std::int64_t y) { return x != y; }))
          jump_if(read(place_a()) != read(place_b()));
        break;
      case Opcode::if_min:
        if (!compare_direct([](std::int64_t x, std::int64_t y) { return x <= y; }))
          jump_if(read(place_a()) <= read(place_b()));
        break;
      case Opcode::if_max:
        if (!compare_direct([](std::int64_t x, std::int64_t y) { return x >= y; }))
          jump_if(read(place_a()) >= read(place_b()));
        break;
      case Opcode::if_flag_set:
        jump_if((static_cast<std::uint32_t>(read(place_a())) & r.aux) != 0);
        break;
      case Opcode::if_flag_clear:
        jump_if((static_cast<std::uint32_t>(read(place_a())) & r.aux) == 0);
        break;
      case Opcode::rule: {
        // A counter or an assignment of the simple shapes into a plain SKILL or engine variable.
        Fixed simple = 0;
        if (r.expr && !(r.access & (kAccessAThroughVariable | kAccessASubRecord)) &&
            r.a.resolved.type == OperandType::value && !options_.look_owns_view &&
            r.a.base != static_cast<const void*>(move_mode) && evaluate_simple(r.expr, simple)) {
          *static_cast<Fixed*>(r.a.base) = simple;
          if (r.marks & kMarkClampSkill) clamp_skill(r.a);
          break;
        }
        const Place a = place_a();
        if (guarded(a)) break;
        const bool into_move_mode = a.form == Place::Form::fixed && a.cell && a.cell == move_mode;
        const Fixed v = r.expr ? evaluate(r.expr, Evaluation{math_, log_, time_corr, into_move_mode}) : 0;
        // A flag target was set or cleared by the expression itself.
        const bool flag = r.a.resolved.type == OperandType::flag ||
                          (a.member && a.member->form == script::MemberForm::flag);
        if (!flag) write_fixed(a, v);
        if (r.marks & kMarkClampSkill) clamp(a);
        break;
      }
      case Opcode::if_op: {
        if (!r.expr) return RunEnd::finished;
        Fixed truth = 0;
        if (!evaluate_simple(r.expr, truth)) truth = evaluate(r.expr, Evaluation{math_, log_, time_corr, false});
        if (truth == 0) next = r.jump;
        break;
      }
      case Opcode::while_op:
      case Opcode::break_op:
        break;
      case Opcode::else_op:
      case Opcode::goto_op:
        next = r.jump;
        break;
      case Opcode::branch: {
        auto* target = read_as<script::Action>(place_a(), Kind::action);
        if (!target) break;
        Program* program = program_of(target);
        action_ = target;
        reporting_ = target;
        program_ = program;
        if (!program) return RunEnd::finished;
        next = program->resume;
        program->resume = program->head();
        break;
      }
      case Opcode::call: {
        auto* target = read_as<script::Action>(place_a(), Kind::action);
        if (target && run_nested(target) == RunEnd::exited) return RunEnd::exited;
        break;
      }
      case Opcode::set_all_objects:
      case Opcode::set_all_regions:
        set_all(r);
        break;
      case Opcode::play_sound: {
        auto* sound = read_as<script::Sound>(place_a(), Kind::sound);
        const Fixed volume = read_fixed(place_b());
        if (r.access & kAccessSoundAtObject) {
          script::Object* o = read_object(place_c());
          host_.play_sound_at(sound, volume,
                              o && (o->kind == Kind::wall || o->kind == Kind::thing) ? static_cast<script::MapObject*>(o)
                                                                                      : nullptr);
        } else {
          host_.play_sound(sound, volume, std::clamp(read_fixed(place_c()), -kFixedOne, kFixedOne));
        }
        break;
      }
      case Opcode::play_sound_file:
        host_.play_sound_file(text_of(read_object(place_a())), read_fixed(place_b()), read_fixed(place_c()));
        break;
      case Opcode::play_song:
        host_.play_song(read_as<script::Sound>(place_a(), Kind::sound), read_fixed(place_b()),
                        static_cast<Fixed>(r.aux));
        break;
      case Opcode::play_flic_file:
        host_.play_flic_file(text_of(read_object(place_a())));
        break;
      case Opcode::flag_set:
      case Opcode::flag_clear: {
        const Place a = place_a();
        if (a.form == Place::Form::fixed) set_flag(a.cell, a.object, r.aux, r.opcode == Opcode::flag_set);
        break;
      }
      case Opcode::wait:
      case Opcode::wait_ticks: {
        const WaitOutcome w = wait(const_cast<Instruction&>(r), read_fixed(place_a()), time_corr);
        if (w == WaitOutcome::suspend) return RunEnd::finished;
        break;
      }
      case Opcode::inport: {
        const Place a = place_a();
        write_fixed(a, 0);  // there are no ports: the port reads 0
        if (r.marks & kMarkClampSkill) clamp(a);
        break;
      }
      case Opcode::outport:
      case Opcode::midi_com:
      case Opcode::loadbank:
      case Opcode::floadvoice:
      case Opcode::delvoice:
      case Opcode::gfx_string:
        break;
      case Opcode::select: {
        auto* view = read_as<script::Dataview>(place_a(), Kind::dataview);
        script::Object* s = read_object(place_b());
        (void)select_entries(view, static_cast<SelectRoutine>(r.aux), static_cast<int>(r.target),
                             s && s->kind == Kind::string ? static_cast<script::String*>(s) : nullptr);
        break;
      }
      case Opcode::place_sel: {
        auto* view = read_as<script::Dataview>(place_a(), Kind::dataview);
        script::Object* o = read_object(place_b());
        const int entry = place_at_selected(view, o, read_fixed(place_c()) / kFixedOne);
        if (entry > 0) host_.place_object(static_cast<script::MapObject&>(*o));
        set_variable(script::var::RESULT, entry > 0 ? entry * kFixedOne : -kFixedOne);
        break;
      }
      case Opcode::shift:
        host_.shift_region(read_as<script::Region>(place_a(), Kind::region), read_fixed(place_b()),
                           read_fixed(place_c()));
        break;
      case Opcode::inkey: {
        script::Object* s = read_object(place_a());
        if (s && s->kind == Kind::string && !text_input_ && scheduler_) {
          auto* string = static_cast<script::String*>(s);
          text_buffer_.assign(string->text.size() < kTextInputMax ? string->text : std::string{});
          scheduler_->begin_text_input(action_, r, string);
          text_input_ = true;
          host_.text_input_mode(true);
        }
        return RunEnd::finished;
      }
      case Opcode::setmidi: {
        const Fixed n = read_fixed(place_b()) / kFixedOne;
        exchange_ = n == 0 ? 1 : n == 1 ? 2 : n == 2 ? 4 : n;
        break;
      }
      case Opcode::getmidi:
        write_fixed(place_b(), -kFixedOne);
        break;
      case Opcode::request:
        leave_request(r, read_object(place_a()), read_object(place_b()), read_fixed(place_b()));
        break;
      case Opcode::screenshot:
        (void)screenshot_name(*this, text_of(read_object(place_a())), read_fixed(place_b()));
        break;
      case Opcode::find_way:
        set_variable(script::var::RESULT, host_.find_way(read_as<script::Way>(place_a(), Kind::way),
                                                         static_cast<script::MapObject*>(read_object(place_b()))));
        break;
      case Opcode::exclusive:
        if (scheduler_) scheduler_->exclusive(action_);
        break;
      case Opcode::to_map: {
        const Place a = place_a();
        const Place b = place_b();
        Fixed x = read_fixed(a), y = read_fixed(b);
        host_.to_map(x, y);
        write_fixed(a, x);
        write_fixed(b, y);
        break;
      }
      case Opcode::target_way:
      case Opcode::target_object:
      case Opcode::target_behaviour:
      case Opcode::target_vertex: {
        const Place a = place_a();
        if (a.object && (a.object->kind == Kind::thing || a.object->kind == Kind::wall))
          set_target(r.opcode, static_cast<script::MapObject&>(*a.object), read_object(place_b()), r.aux);
        break;
      }
      case Opcode::freeze: {
        const Fixed factor = read_fixed(place_a());
        host_.freeze(r.target_object, std::max<Fixed>(factor, kFixedOne));
        break;
      }
      case Opcode::function:
        set_variable(script::var::RESULT, read_fixed(place_a()) / kFixedOne == 1 ? kFixedOne : 0);
        break;
      case Opcode::handler0:
      case Opcode::handler_a:
      case Opcode::handler_into_a:
      case Opcode::handler_into_ab:
      case Opcode::handler_ab:
        call_builtin(r);
        break;
      case Opcode::exit:
        request_.flags |= kRequestExit;
        request_.has_exit_text = r.target_object != nullptr;
        request_.exit_text = r.target_object ? static_cast<const char*>(r.target_object) : "";
        return RunEnd::exited;
      case Opcode::end:
        return RunEnd::finished;
      default:
        break;  // no operation
    }
    rec = next;
  }
  return RunEnd::finished;
}

// WAIT, WAIT_TICKS and WAITT. An EACH_TICK action is started again every tick, so its WAIT counts down
// in the record itself and the action comes back to it; anywhere else the action is queued.
Interpreter::WaitOutcome Interpreter::wait(Instruction& rec, Fixed n, const Fixed* time_corr) {
  const Fixed step = rec.opcode == Opcode::wait ? kFixedOne : (time_corr ? *time_corr : kFixedOne);
  const bool in_place = options_.v308 || (scheduler_ && scheduler_->in_tick());
  if (in_place) {
    Instruction* head = program_ ? program_->head() : nullptr;
    if (!head) return WaitOutcome::go_on;
    if (!(head->access & kAccessWaiting)) {
      rec.target = n;
      head->access |= kAccessWaiting;
    }
    program_->resume = &rec;
    if (rec.target >= kFixedOne) {
      rec.target -= step;
      return WaitOutcome::suspend;
    }
    program_->resume = head;
    head->access &= static_cast<std::uint8_t>(~kAccessWaiting);
    return WaitOutcome::go_on;
  }
  if (n < kFixedOne) return WaitOutcome::go_on;
  if (scheduler_)
    scheduler_->queue(action_, &rec, rec.next, static_cast<std::int64_t>(n) - step, my(), there(), program_);
  return WaitOutcome::suspend;
}

// Flags: only the bits change, except GROUND of a THING or ACTOR: an object taken off the ground is
// placed again by the world. (The base height that GROUND moves into HEIGHT has no field in the
// object records yet; the world build keeps it when it has one.)
void Interpreter::set_flag(Fixed* word, script::Object* owner, std::uint32_t mask, bool on) {
  auto& bits = *reinterpret_cast<std::uint32_t*>(word);
  const bool was_set = (bits & mask) != 0;
  if (on)
    bits |= mask;
  else
    bits &= ~mask;
  if (mask != script::kObjGround || !owner || owner->kind != Kind::thing || !(bits & script::kObjThing)) return;
  auto& object = static_cast<script::MapObject&>(*owner);
  if (!on && was_set) host_.place_object(object);
}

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
  const script::Object* named = rec.a.resolved.object;
  const script::Member* member = rec.a.resolved.member;
  if (!named || !member || !world_.world) return;
  const auto store_opcode = static_cast<Opcode>(rec.target);
  const Place b = resolve(rec.b, rec.access & (kAccessBThroughVariable | kAccessBSubRecord));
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
        if (o.kind == Kind::thing || o.kind == Kind::wall)
          set_target(store_opcode, static_cast<script::MapObject&>(o), read_object(b), rec.aux);
        break;
    }
  };
  // The definition's objects: the names are dropped after start-up, so they are found by membership.
  const auto apply_all = [&](auto& by_name) {
    for (auto& [name, list] : by_name) {
      if (std::find(list.begin(), list.end(), named) == list.end()) continue;
      for (auto* o : list) apply(*o);
      return true;
    }
    return false;
  };
  const bool regions = rec.opcode == Opcode::set_all_regions;
  const bool found = regions ? apply_all(world_.world->regions_by_name) : apply_all(world_.world->objects_by_name);
  if (!found) apply(const_cast<script::Object&>(*named));
}

void Interpreter::leave_request(const Instruction& rec, script::Object* name, script::Object* second, Fixed number) {
  request_.flags = rec.aux;
  request_.name.clear();
  request_.second.clear();
  request_.number = 0;
  if (name && name->kind == Kind::string) request_.name = static_cast<script::String*>(name)->text;
  if (rec.aux & (kRequestScan | kRequestMap)) return;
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

std::int64_t Interpreter::operand_value(const Instruction& rec, int which) const {
  const OperandCell& c = which == 0 ? rec.a : rec.b;
  const std::uint8_t through = which == 0 ? (kAccessAThroughVariable | kAccessASubRecord)
                                          : (kAccessBThroughVariable | kAccessBSubRecord);
  return read(resolve(c, rec.access & through));
}

void Interpreter::store_into_a(const Instruction& rec, Fixed value) const {
  const Place a = resolve(rec.a, rec.access & (kAccessAThroughVariable | kAccessASubRecord));
  write_fixed(a, value);
  if (rec.marks & kMarkClampSkill) clamp(a);
}

// The row's own handler, else one installed at run time; without either the built-in is a seam that
// does nothing.
void Interpreter::call_builtin(const Instruction& rec) {
  if (rec.row < 0 || static_cast<std::size_t>(rec.row) >= kInstructionTable.size()) return;
  const auto row = static_cast<std::size_t>(rec.row);
  const Handler handler = kInstructionTable[row].handler ? kInstructionTable[row].handler : builtins_[row];
  if (handler) (void)handler(*this, rec);
}

}  // namespace orbek::actions
