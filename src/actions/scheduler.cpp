/*
 * Keeps suspended actions in two buffers of entries and resumes them on later ticks. Each pass of
 * run_queue swaps the buffers: the old filling buffer becomes the working buffer it walks, and the
 * emptied other buffer collects both new queueing and entries that are not yet due. Due entries
 * run with their MY and THERE set. tick then fires the input triggers and the EACH_SEC and
 * EACH_TICK slots, and refreshes RANDOM. working_ and working_at_ let exclusive and snapshot see
 * how far a pass has got.
 */
#include "actions/scheduler.h"

#include <algorithm>

#include "core/console.h"

namespace orbek::actions {

using script::Kind;

namespace {

// Actions are frozen (MOVE_MODE below -0.5): queued actions and the time slots stand still.
constexpr Fixed kFrozenBelow = -511;

// Keys that text input handles besides printable characters.
constexpr int kKeyEscape = 1;
// Compared with the high byte of the value typed_key returns.
constexpr int kKeyBackspace = 14;
constexpr int kKeyEnter = 28;
constexpr int kKeyUp = 72;
constexpr int kKeyPageUp = 73;
constexpr int kKeyLeft = 75;
constexpr int kKeyRight = 77;
constexpr int kKeyDown = 80;
constexpr int kKeyPageDown = 81;
constexpr int kKeyDelete = 83;

// A null wait record counts as no INKEY, so such an entry runs on its counter.
bool is_inkey(const Instruction* r) { return r && r->opcode == Opcode::inkey; }

}  // namespace

bool Scheduler::actions_moving() const {
  // In 1024 units, -512 (exactly -0.5) already counts as frozen, while -511 still moves.
  return interpreter_.variables().get(script::var::MOVE_MODE) >= kFrozenBelow;
}

Scheduler::Scheduler(Interpreter& interpreter, TriggerInput& input) : interpreter_(interpreter), input_(input) {
  interpreter_.set_scheduler(this);
}

// The place for a new entry in the filling buffer; a full buffer reports the overflow and gives its
// last entry.
QueueEntry& Scheduler::slot_for(const script::Action* action, const script::Object* my) {
  auto& buffer = filling();
  constexpr int kLast = kQueueEntries - 1;
  // Appending while end_ is below 498. The entry at the new end_ is emptied because run_queue
  // walks end_+1 entries, and that one is among them.
  if (end_ < kLast) {
    QueueEntry& e = buffer[static_cast<std::size_t>(end_++)];
    buffer[static_cast<std::size_t>(end_)].action = nullptr;
    return e;
  }
  // Once end_ reaches kLast, any emptied entry is reused, such as holes left by exclusive or index
  // 498 itself.
  for (int i = 0; i <= kLast; ++i)
    if (!buffer[static_cast<std::size_t>(i)].action) return buffer[static_cast<std::size_t>(i)];
  // These counts only feed the overflow message.
  int same_action = 0, total = 0, same_my = 0;
  for (const QueueEntry& e : buffer) {
    if (!e.action) continue;
    ++total;
    if (e.action == action) ++same_action;
    if (e.my == my) ++same_my;
  }
  core::console_print("action %s %d times (%d total, %d by %s %d) - scheduler overflow\n",
                      script::object_name(action), same_action, total, same_my,
                      my ? script::object_name(my) : "NULL", my ? my->number : 0);
  // The action that sat in the last entry is lost, overwritten by the caller.
  return buffer[kLast];
}

void Scheduler::queue(script::Action* action, const Instruction* wait, Instruction* resume, std::int64_t counter,
                      script::Object* my, script::Object* there, Program* program) {
  if (!action) return;
  QueueEntry& e = slot_for(action, my);
  e.action = action;
  e.program = program;
  e.wait = wait;
  e.resume = resume;
  e.counter = counter;
  // A reused entry may still hold an earlier INKEY's typing state, so it is reset field by field.
  e.typing = nullptr;
  e.old_text.clear();
  e.cursor = 0;
  e.my = my;
  e.there = there;
}

void Scheduler::start_action(script::Action* action, script::Object* my, script::Object* there) {
  Program* program = interpreter_.program_of(action);
  // A counter of 0 is below kFixedOne, so the entry is due on the very next pass. Without a
  // program, run_queue looks the program up again.
  queue(action, program ? program->resume : nullptr, program ? program->resume : nullptr, 0, my, there, program);
}

void Scheduler::begin_text_input(script::Action* action, const Instruction& inkey, script::String* string) {
  if (!action) return;
  QueueEntry& e = slot_for(action, interpreter_.my());
  e = QueueEntry{};
  e.action = action;
  e.program = interpreter_.current_program();
  // An INKEY wait record routes the entry to text_input_step, and the action resumes at the record
  // after INKEY.
  e.wait = &inkey;
  e.resume = inkey.next;
  e.my = interpreter_.my();
  e.there = interpreter_.there();
  e.typing = string;
  // Kept so that Escape and the cursor keys can put the text back, and so that it bounds the
  // typing length.
  e.old_text = string->text;
}

void Scheduler::dispatch_event(script::MapObject* object, script::Region* region, script::Action* action) {
  if (!action) return;
  script::Object* const my = interpreter_.my();
  script::Object* const there = interpreter_.there();
  // The nested run never sees in_tick() true; the caller's value is put back afterwards.
  const bool in_tick = in_tick_;
  in_tick_ = false;
  if (object) {
    interpreter_.set_my(object);
    // A thing's THERE is its region1; any other map object takes the region argument.
    interpreter_.set_there(object->kind == Kind::thing ? static_cast<script::Object*>(object->region1) : region);
  } else if (region) {
    interpreter_.set_there(region);
  }
  (void)interpreter_.run_nested(action);
  interpreter_.set_my(my);
  interpreter_.set_there(there);
  in_tick_ = in_tick;
}

void Scheduler::exclusive(script::Action* current) {
  script::Object* const my = interpreter_.my();
  script::Object* const there = interpreter_.there();
  // Matching goes by MY first, then by THERE, and only with neither by the action itself. With MY
  // set, the same action queued for another MY survives.
  const auto matches = [&](const QueueEntry& e) {
    if (!e.action) return false;
    if (my) return e.my == my;
    if (there) return e.there == there;
    return e.action == current;
  };
  for (QueueEntry& e : filling())
    if (matches(e)) e.action = nullptr;
  // Entries before working_at_ have already been moved or run. The one at working_at_ is the
  // running entry, already emptied.
  if (working_)
    for (int i = working_at_; i < kQueueEntries; ++i) {
      QueueEntry& e = (*working_)[static_cast<std::size_t>(i)];
      if (matches(e)) e.action = nullptr;
    }
}

int Scheduler::occupied() const {
  const auto& buffer = buffers_[static_cast<std::size_t>(filling_)];
  return static_cast<int>(std::count_if(buffer.begin(), buffer.end(), [](const QueueEntry& e) { return e.action; }));
}

Scheduler::Snapshot Scheduler::snapshot() const {
  Snapshot s;
  for (const QueueEntry& e : buffers_[static_cast<std::size_t>(filling_)])
    if (e.action) s.filling.push_back(e);
  if (working_)
    for (int i = working_at_ + 1; i < working_end_; ++i)
      if ((*working_)[static_cast<std::size_t>(i)].action) s.working.push_back((*working_)[static_cast<std::size_t>(i)]);
  s.second = second_;
  s.in_tick = in_tick_;
  return s;
}

void Scheduler::restore(const Snapshot& s) {
  for (auto& buffer : buffers_)
    for (QueueEntry& e : buffer) e = QueueEntry{};
  end_ = 0;
  // A working_end_ of 0 stops run_queue's loop after its current iteration.
  if (working_) working_end_ = 0;  // a load in the middle of a pass ends the pass
  // Both lists are appended from end_ 0, working first, so the older entries keep their lead.
  // Beyond 498 entries the overflow rule of slot_for applies.
  for (const auto* list : {&s.working, &s.filling})
    for (const QueueEntry& e : *list) {
      if (!e.action) continue;
      slot_for(e.action, e.my) = e;
    }
  second_ = s.second;
  in_tick_ = s.in_tick;
}

// One step of INKEY's text input; true when the input has ended.
bool Scheduler::text_input_step(QueueEntry& e) {
  script::String* s = e.typing;
  if (!s) return true;
  s->changed = true;
  std::string& text = s->text;
  // A STRING has room for two characters more than its declared text; typing keeps three free.
  const std::size_t limit = e.old_text.size() + 2 >= 3 ? e.old_text.size() + 2 - 3 : 0;
  // Enter keeps the typed text minus trailing spaces, which Right may have added. The other
  // endings restore the old text, but only if it is shorter than kTextInputMax. STR_LEN is stored
  // in 1024 units.
  const auto finish = [&](Fixed result, bool restore) {
    if (restore && e.old_text.size() < kTextInputMax) text = e.old_text;
    if (!restore)
      while (!text.empty() && text.back() == ' ') text.pop_back();
    interpreter_.variables().set(script::var::RESULT, result);
    interpreter_.variables().set(script::var::STR_LEN, static_cast<Fixed>(text.size()) * kFixedOne);
    interpreter_.set_text_input_active(false);
    interpreter_.host().text_input_mode(false);
    return true;
  };
  for (int key; (key = input_.typed_key()) != 0;) {
    const int code = (key >> 8) & 0xFF;
    const char c = static_cast<char>(key & 0xFF);
    // Clamped on every key, since the text may have changed length since the cursor was set.
    const auto cursor = static_cast<std::size_t>(std::clamp<int>(e.cursor, 0, static_cast<int>(text.size())));
    switch (code) {
      case kKeyEnter:
        return finish(0, false);
      case kKeyEscape:
        return finish(-kFixedOne, true);
      case kKeyUp:
      case kKeyPageUp:
      case kKeyDown:
      case kKeyPageDown:
        // RESULT is the key code as a whole number; Up, for example, gives 72.0.
        return finish(code * kFixedOne, true);
      case kKeyBackspace:
        if (cursor > 0) {
          text.erase(cursor - 1, 1);
          e.cursor = static_cast<int>(cursor) - 1;
        }
        continue;
      case kKeyLeft:
        e.cursor = std::max(0, static_cast<int>(cursor) - 1);
        continue;
      case kKeyRight:
        // At the end of the text, Right pads with a space while below the limit, so the cursor can
        // move past the text.
        if (cursor >= text.size() && text.size() < limit) text.push_back(' ');
        e.cursor = static_cast<int>(std::min(cursor + 1, text.size()));
        continue;
      case kKeyDelete:
        if (cursor < text.size()) text.erase(cursor, 1);
        continue;
      default:
        break;
    }
    // Control characters and DEL are ignored, and nothing is inserted once the cursor reaches the
    // limit.
    if (static_cast<unsigned char>(c) < 32 || c == 127 || cursor >= limit) continue;
    text.insert(cursor, 1, c);
    // An insertion inside the text can push past the limit. With a limit of 4, "abcd" with X at
    // cursor 1 becomes "aXbc".
    if (text.size() > limit) text.resize(limit);
    e.cursor = static_cast<int>(std::min(cursor + 1, limit));
  }
  // No more keys this tick, so run_queue requeues the entry.
  return false;
}

void Scheduler::run_queue() {
  // Entries queued during the pass go to the other buffer and are seen on the next tick.
  working_ = &buffers_[static_cast<std::size_t>(filling_)];
  // The +1 covers the emptied entry past the end. The cap at 499 also covers holes filled by
  // slot_for's scan when end_ sits at kLast.
  working_end_ = std::min(end_ + 1, kQueueEntries);
  filling_ ^= 1;
  for (QueueEntry& e : filling()) e.action = nullptr;
  end_ = 0;
  in_tick_ = false;
  const Fixed time_corr = interpreter_.variables().get(script::var::TIME_CORR);
  for (working_at_ = 0; working_at_ < working_end_; ++working_at_) {
    QueueEntry& e = (*working_)[static_cast<std::size_t>(working_at_)];
    if (!e.action) continue;
    const bool inkey = is_inkey(e.wait);
    // A WAIT entry with counter 3072 (3.0) goes 3072, 2048, 1024, 0 and runs on the fourth pass.
    const bool due = inkey ? text_input_step(e) : e.counter < kFixedOne;
    if (!due) {
      // A WAITT counts down by TIME_CORR, read once per pass; everything else counts down by 1.0.
      if (!inkey) e.counter -= e.wait && e.wait->opcode == Opcode::wait_ticks ? time_corr : kFixedOne;
      // A requeued entry lands in the filling buffer and is looked at again on the next tick.
      QueueEntry& kept = slot_for(e.action, e.my);
      kept = std::move(e);
      e.action = nullptr;
      continue;
    }
    script::Action* action = e.action;
    // Emptied before the run, so exclusive and snapshot skip the running entry.
    e.action = nullptr;
    Program* program = e.program ? e.program : interpreter_.program_of(action);
    // start_action reads program->resume as the starting record, so the entry's resume record is
    // stored there before the run.
    if (program) program->resume = e.resume;
    interpreter_.set_my(e.my);
    interpreter_.set_there(e.there);
    (void)interpreter_.run_nested(action, program);
    // MY and THERE are cleared after each run, not restored.
    interpreter_.set_my(nullptr);
    interpreter_.set_there(nullptr);
  }
  // With no pass running, exclusive and snapshot look only at the filling buffer.
  working_ = nullptr;
}

void Scheduler::run_slot(script::Action* action) {
  if (action) (void)interpreter_.run_nested(action);
}

void Scheduler::tick() {
  const ActionWorld& w = interpreter_.world();
  // When frozen, only the queue and the time slots stop; input triggers still fire.
  if (actions_moving()) run_queue();
  script::Triggers* triggers = w.triggers;
  if (triggers) {
    // IF_MSTOP fires on every tick while MOUSE_MOVING is zero, not once per stop.
    if (w.variables && w.variables->cell(script::var::MOUSE_MOVING) &&
        *w.variables->cell(script::var::MOUSE_MOVING) == 0)
      run_slot(triggers->mstop);
    if (core::LatchedInput* in = input_.tick_input()) {
      for (std::size_t code = 0; code < in->pressed.size(); ++code) {
        if (!in->pressed[code]) continue;
        // Each mark is cleared as it is consumed, so one press fires its key's slot once.
        in->pressed[code] = 0;
        run_slot(triggers->keys[code]);
      }
      if (in->any_key) {
        run_slot(triggers->any_key);
        in->any_key = false;
      }
      if (in->mouse_buttons & 0x1) run_slot(triggers->left);
      if (in->mouse_buttons & 0x4) run_slot(triggers->middle);
      if (in->mouse_buttons & 0x2) run_slot(triggers->right);
    }
    if (input_.take_joy4()) run_slot(triggers->joy4);
  }
  // Asked again: a key or IF_MSTOP action of this tick may have frozen or thawed the game.
  if (actions_moving() && w.slots) {
    // With TIME_CORR at 1.0 (1024), 16 ticks make one second. Any excess over 16.0 is dropped when
    // the accumulator resets.
    second_ += interpreter_.variables().get(script::var::TIME_CORR);
    if (second_ >= kSecondUnits) {
      second_ = 0;
      if (Fixed* secs = w.variables ? w.variables->cell(script::var::SECS) : nullptr) *secs += kFixedOne;
      for (script::Action* a : w.slots->each_sec) run_slot(a);
    }
    // in_tick() is true only while the EACH_TICK slots run.
    in_tick_ = true;
    for (script::Action* a : w.slots->each_tick) run_slot(a);
    in_tick_ = false;
  }
  // RANDOM takes 17 bits of a fresh draw each tick, ranging from 0 to 131071.
  if (w.variables && w.variables->cell(script::var::RANDOM))
    *w.variables->cell(script::var::RANDOM) = (random_draw(interpreter_.math()) >> 5) & 0x1FFFF;
}

void Scheduler::run_start() {
  script::Triggers* triggers = interpreter_.world().triggers;
  if (!triggers || !triggers->start) return;
  script::Action* action = triggers->start;
  // The slot is emptied before the run, so IF_START runs once even if the action triggers the
  // start path again.
  triggers->start = nullptr;
  run_slot(action);
}

void Scheduler::run_load() {
  script::Triggers* triggers = interpreter_.world().triggers;
  // Unlike IF_START, the IF_LOAD slot stays set and runs after every load.
  if (triggers) run_slot(triggers->load);
}

}  // namespace orbek::actions
