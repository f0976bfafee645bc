// The action interpreter: runs one ACTION's compiled records from its resume point until the action
// ends, waits, or jumps into another action. Operands were resolved to cells by the compiler; the
// interpreter only follows pointer variables (MY, THERE and the other SYNONYMs) at run time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "actions/compiler.h"
#include "actions/math.h"
#include "actions/script_files.h"
#include "core/errors.h"
#include "core/options.h"
#include "core/fixed.h"
#include "script/engine_vars.h"
#include "script/script.h"

namespace orbek::world {
struct WorldState;
}

namespace orbek::actions {

class Scheduler;
struct Steps;

// The parts of the object model that running actions read and write. Filled once the script is read;
// every pointer may be null (a test world), and what is missing is skipped.
struct ActionWorld {
  script::VariableSlots* variables = nullptr;
  script::ScriptSlots* slots = nullptr;
  script::Triggers* triggers = nullptr;
  script::WorldLists* world = nullptr;
  script::Synonym* my = nullptr;     // MY: the map object an action runs for
  script::Synonym* there = nullptr;  // THERE: the region an action runs under
};

// The same surface taken from a read script.
ActionWorld action_world(script::ObjectModel& model);

// The waiting mark of an EACH_TICK action that counts a WAIT down in place: in its first record.
inline constexpr std::uint8_t kAccessWaiting = 0x40;

// Request flags of opcode 45 and EXIT, as the frame loop reads them.
inline constexpr std::uint32_t kRequestExit = 0x40;

// The request a script instruction leaves for the frame loop (at most one at a time).
struct PendingRequest {
  std::uint32_t flags = 0;
  std::string name;    // the file or level name
  std::string second;  // LEVEL: the archive
  Fixed number = 0;
  std::string exit_text;
  bool has_exit_text = false;
};

// What actions reach outside the object model: sound, music, FLICs, textures, the world's placement
// and behaviours, the map transform. The defaults do nothing, so actions run headless and in tests;
// the engine wires the real subsystems.
class ActionHost {
 public:
  virtual ~ActionHost() = default;
  virtual void play_sound(script::Sound* sound, Fixed volume, Fixed balance) {}
  virtual void play_sound_at(script::Sound* sound, Fixed volume, script::MapObject* source) {}
  virtual void play_sound_file(std::string_view file, Fixed volume, Fixed balance) {}
  virtual void play_song(script::Sound* music, Fixed volume, Fixed once) {}
  // STOP_SOUND: every sound effect stops (the handler sets MUSIC_VOL to 0 itself).
  virtual void stop_sounds() {}
  // PLAY_CD: CD audio by whole track numbers; cd_status gives the track playing, 0 for none.
  virtual void cd_play(int track) {}
  virtual void cd_pause() {}
  virtual void cd_resume() {}
  virtual int cd_status() { return 0; }
  virtual void play_flic_file(std::string_view file) {}
  virtual void play_flic(script::Flic* flic) {}  // PLAY_FLIC; null when the operand named no FLIC
  virtual void stop_flic() {}
  // SET of FLOOR_TEX (1), CEIL_TEX (2) or an object's TEXTURE (3).
  virtual void set_texture(int setter, script::Object& object, script::Texture* texture) {}
  virtual void place_object(script::MapObject& object) {}
  // A TARGET set to DROP, PLACE or STICK.
  virtual void target_behaviour(script::TargetWord word, script::MapObject& object) {}
  virtual Fixed find_way(script::Way* way, script::MapObject* goal) { return 0; }
  virtual void shift_region(script::Region* region, Fixed dx, Fixed dy) {}
  virtual void to_map(Fixed& x, Fixed& y) {}
  virtual void freeze(const void* bmap, Fixed factor) {}
  // SAVE, SAVE_INFO and LOAD_INFO are carried out at once.
  virtual void carry_out_now(const PendingRequest& request) {}
  // The text input mode of the input layer (INKEY).
  virtual void text_input_mode(bool on) {}

  // --- selection, texts and palettes (select_builtins) ---
  // FADE_PAL: the palette fade toward `palette` by `level` (below 1.0 a blend, from 1.0 on a switch).
  virtual void fade_palette(script::Palette& palette, Fixed level) {}

  // --- the instructions that act on the world (world_builtins.cpp) ---------------------------------
  // The running world; none before one is built, and the world's instructions then do nothing.
  virtual world::WorldState* world_state() { return nullptr; }
  // SHOOT: the view's hit test at frame pixel (x, y), no farther than `range`. False when the ray meets
  // nothing or no view was drawn; `object` stays none for a floor or a ceiling.
  virtual bool view_hit(int x, int y, Fixed range, script::MapObject*& object, Fixed& distance) { return false; }
};

struct InterpreterOptions {
  bool look_owns_view = false;  // -ML or -JL: scripts cannot assign PLAYER_ANGLE or PLAYER_TILT
  bool v308 = false;            // WAIT always resumes in place
  // Instructions one run of an action may execute (nested runs included) before it is stopped as a
  // runaway. A script that waits or ends never comes near it.
  std::int64_t instruction_budget = 4'000'000;
};

// The interpreter's view of the options, made in this one place.
InterpreterOptions interpreter_options(const core::Options& options);

inline constexpr int kNestingLimit = 256;
inline constexpr std::size_t kTextInputMax = 8000;

// How a run ended.
enum class RunEnd : std::uint8_t { finished, exited };

class Interpreter final : public core::ActionProbe {
 public:
  Interpreter(const ActionWorld& world, ActionPrograms& programs, core::ErrorLog& log, MathState& math,
              ActionHost& host, const InterpreterOptions& options = {});

  // Runs the ACTION from its resume record. Nothing without an ACTION or without a compiled body.
  // `program`, when the caller has it, saves looking the body up.
  RunEnd run(script::Action* action, Program* program = nullptr);
  // The runner: a run that keeps the current action, instruction and report context of the caller.
  // Past 256 nested runs it says so once per program run and does not run.
  RunEnd run_nested(script::Action* action, Program* program = nullptr);

  // --- state that the scheduler and built-ins share -------------------------------------------------
  const ActionWorld& world() const { return world_; }
  ActionHost& host() { return host_; }
  MathState& math() { return math_; }
  // The print file and where the script's files go.
  ScriptFiles& files() { return files_; }
  // For handlers: an operand (0 A, 1 B) as handlers receive it, the 32-bit fixed value sign-extended,
  // or the pointer for an object operand or a constant held in the record; and the store into A of the
  // rows that store their result, with the SKILL's clamping.
  std::int64_t operand_value(const Instruction& rec, int which) const;
  // An object operand as handlers receive it; none when it holds none.
  script::Object* operand_object(const Instruction& rec, int which) const {
    return reinterpret_cast<script::Object*>(static_cast<std::intptr_t>(operand_value(rec, which)));
  }
  void store_into_a(const Instruction& rec, Fixed value) const;
  PendingRequest& request() { return request_; }
  Program* program_of(const script::Action* action);
  Program* current_program() const { return program_; }
  void set_scheduler(Scheduler* scheduler) { scheduler_ = scheduler; }
  Scheduler* scheduler() const { return scheduler_; }
  script::Action* current_action() const { return action_; }
  const Instruction* current_instruction() const { return instruction_; }
  std::int32_t exchange_value() const { return exchange_; }
  int nesting_depth() const { return depth_; }
  bool text_input_active() const { return text_input_; }
  void set_text_input_active(bool on) { text_input_ = on; }
  std::string& text_input_buffer() { return text_buffer_; }
  // The engine variables (empty slots in a test world without them).
  const script::VariableSlots& variables() const {
    return world_.variables ? *world_.variables : core::kNoVariables;
  }
  script::Object* my() const { return world_.my ? world_.my->target : nullptr; }
  script::Object* there() const { return world_.there ? world_.there->target : nullptr; }
  void set_my(script::Object* o) const {
    if (world_.my) world_.my->target = o;
  }
  void set_there(script::Object* o) const {
    if (world_.there) world_.there->target = o;
  }
  // The runaway reports so far (tests).
  int runaways() const { return runaways_; }

  // core::ActionProbe: the error log asks who is running.
  const char* action_name() const override;
  bool current_instruction(int& number, int& opcode) const override;
  // One division notice per action, not per interpreter.
  const void* identity() const override { return reporting_ ? reporting_ : action_; }

 private:
  friend struct Steps;
  enum class WaitOutcome : std::uint8_t { go_on, suspend };
  // The engine variables' cells that the opcodes read on every run.
  struct RunCells {
    Fixed* time_corr = nullptr;
    Fixed* move_mode = nullptr;
    Fixed* angle = nullptr;
    Fixed* tilt = nullptr;
  };
  const Instruction* enter(script::Action* action, Program* program);
  RunEnd execute(script::Action* action, Program* program);
  void runaway(const Instruction& rec);
  WaitOutcome wait(Instruction& rec, Fixed n, const Fixed* time_corr);
  void set_all(const Instruction& rec);
  void set_flag(Fixed* word, script::Object* owner, std::uint32_t mask, bool on);
  void set_target(Opcode opcode, script::MapObject& object, script::Object* b, std::uint32_t aux);
  void leave_request(const Instruction& rec, script::Object* name, script::Object* second, Fixed number);
  const char* name_of(const script::Action* action) const;

  ActionWorld world_;
  ActionPrograms& programs_;
  core::ErrorLog& log_;
  MathState& math_;
  ActionHost& host_;
  InterpreterOptions options_;
  Scheduler* scheduler_ = nullptr;
  ScriptFiles files_;
  // The names of the compiled actions, kept for reports: the world's names are dropped after start-up.
  std::unordered_map<const script::Action*, std::string> names_;

  script::Action* action_ = nullptr;
  Program* program_ = nullptr;
  const Instruction* instruction_ = nullptr;
  const script::Action* reporting_ = nullptr;  // the action named in division reports
  int depth_ = 0;
  bool nesting_reported_ = false;
  bool nesting_counted_ = false;  // this outermost run went past the nesting limit
  std::int32_t exchange_ = 0;
  bool text_input_ = false;
  std::string text_buffer_;
  PendingRequest request_;
  RunCells cells_;
  bool exited_ = false;   // the run ends by EXIT
  bool running_ = false;  // a run is on the stack: nested runs share its instruction budget
  std::int64_t budget_left_ = 0;
  bool budget_reported_ = false;
  int runaways_ = 0;
};

}  // namespace orbek::actions
