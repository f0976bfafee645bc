// The scheduler: everything that starts or resumes an action. The timed queue behind WAIT, WAITT and
// INKEY, the per-tick trigger pass (keys, mouse, joystick, EACH_TICK, EACH_SEC), the MY and THERE
// context, EXCLUSIVE, and the immediate event dispatch the world uses for object and region events.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "actions/interpreter.h"
#include "core/state.h"

namespace orbek::actions {

// What the tick pass reads from the input layer, so that actions do not depend on the platform.
class TriggerInput {
 public:
  virtual ~TriggerInput() = default;
  // The tick's marks: keys pressed this tick, the any-key mark, mouse clicks. None: no input triggers.
  virtual core::LatchedInput* tick_input() { return nullptr; }
  // A mark of joystick button 4 pressed this tick (read and cleared).
  virtual bool take_joy4() { return false; }
  // The next key typed since the last call: the key code in the high byte and the character in the
  // low byte; 0 when none. Text input reads it.
  virtual int typed_key() { return 0; }
};

struct QueueEntry {
  script::Action* action = nullptr;  // none: an empty entry
  Program* program = nullptr;        // the action's body, when known at queueing
  const Instruction* wait = nullptr;  // the WAIT or INKEY record that suspended it
  Instruction* resume = nullptr;
  std::int64_t counter = 0;  // ticks left in 1024 units
  script::String* typing = nullptr;  // INKEY: the STRING being typed into
  std::string old_text;              // INKEY: its text when input began
  int cursor = 0;                    // INKEY: the typing position
  script::Object* my = nullptr;
  script::Object* there = nullptr;
};

inline constexpr int kQueueEntries = 499;
inline constexpr Fixed kSecondUnits = 0x4000;  // 16.0: one second of TIME_CORR

class Scheduler {
 public:
  Scheduler(Interpreter& interpreter, TriggerInput& input);

  // Appends to the filling buffer; a full buffer reports the overflow and replaces its last entry.
  // Refused without an ACTION.
  void queue(script::Action* action, const Instruction* wait, Instruction* resume, std::int64_t counter,
             script::Object* my, script::Object* there, Program* program = nullptr);
  // Queued at its resume record for the next tick (panel buttons, click areas), with MY and THERE when
  // given (a touched object's IF_TOUCH and IF_RELEASE).
  void start_action(script::Action* action, script::Object* my = nullptr, script::Object* there = nullptr);
  // Runs the ACTION at once: with an object, MY becomes the object and THERE its REGION; with only a
  // region, THERE becomes the region. Context and the in-tick mark come back afterwards.
  void dispatch_event(script::MapObject* object, script::Region* region, script::Action* action);
  // Clears the queued entries of the running action's MY, else its THERE, else the ACTION.
  void exclusive(script::Action* current);
  // INKEY: the action resumes after `inkey` once the text is entered.
  void begin_text_input(script::Action* action, const Instruction& inkey, script::String* string);

  // Once per simulation tick, from the frame loop.
  void tick();
  // IF_START: runs once at the beginning of the next frame, then the slot is cleared.
  void run_start();
  // IF_LOAD: after a game was loaded.
  void run_load();

  bool in_tick() const { return in_tick_; }
  int occupied() const;  // queued entries in the filling buffer (tests, the benchmark)

  // Saved games: the queue as it stands (the filling buffer's entries, then those of the working
  // buffer the pass has not reached yet) and the second accumulator. A restore puts every entry into
  // the filling buffer, the working ones (queued earlier) first, so all of them are seen on the next
  // tick.
  struct Snapshot {
    std::vector<QueueEntry> filling;
    std::vector<QueueEntry> working;
    Fixed second = 0;
    bool in_tick = false;
  };
  Snapshot snapshot() const;
  void restore(const Snapshot& snapshot);

 private:
  QueueEntry& slot_for(const script::Action* action, const script::Object* my);
  void run_queue();
  // MOVE_MODE at this moment: below -0.5 the queue and the time slots stand still.
  bool actions_moving() const;
  void run_slot(script::Action* action);
  bool text_input_step(QueueEntry& entry);
  std::array<QueueEntry, kQueueEntries>& filling() { return buffers_[filling_]; }

  Interpreter& interpreter_;
  TriggerInput& input_;
  std::array<std::array<QueueEntry, kQueueEntries>, 2> buffers_{};
  int filling_ = 0;
  int end_ = 0;  // the filling buffer's end pointer
  // The pass over the working buffer: EXCLUSIVE clears entries not reached yet.
  std::array<QueueEntry, kQueueEntries>* working_ = nullptr;
  int working_at_ = 0;
  int working_end_ = 0;
  Fixed second_ = 0;
  bool in_tick_ = false;
};

}  // namespace orbek::actions
