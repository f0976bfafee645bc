// The engine core's state: one object that a run (or a test) creates fresh.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/errors.h"
#include "core/fixed.h"
#include "core/options.h"
#include "core/services.h"
#include "core/engine_variables.h"

namespace orbek::core {

// What a script instruction asks the frame to do between ticks; at most one is pending.
enum class RequestKind : std::uint8_t {
  none,
  exit,
  save_game,
  load_game,
  save_info,  // the extra state
  load_info,
  save_demo,   // save a game and record a demo tape named like it, with the extension "rec"
  play_demo,   // load a game and replay a demo tape
  load_level,  // LEVEL: a new script (and its map) by name, with an archive as the second name
  load_map,    // MAP: another map under the running script
  restart_level,
  reload_world,
};

struct Request {
  RequestKind kind = RequestKind::none;
  char name[64] = {};  // the file or level name the instruction gave
  char second[64] = {};  // LEVEL: the archive, when the instruction named one
  int number = 0;      // a slot number, where the instruction gave one
};

inline bool is_game_load(RequestKind kind) { return kind == RequestKind::load_game || kind == RequestKind::play_demo; }

// The input state one tick works on, as the deterministic clock latches it between ticks.
struct LatchedInput {
  std::array<std::uint8_t, 128> pressed{};
  bool any_key = false;
  std::uint8_t mouse_buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  int last_key = 0;
};

struct InputLatch {
  LatchedInput input;
  std::int64_t mickey_x = 0;  // accumulated MICKEY_X of the frames since the last tick
  std::int64_t mickey_y = 0;
};

// The deterministic simulation clock; time in 1/16384 s.
struct SimClock {
  std::uint64_t last_ns = 0;         // the previous frame's reading; 0 before the first
  std::uint64_t ns_remainder = 0;    // 0 to 999,999,999
  int tick_carry = 0;                // 0 to tick length - 1
  int ms_carry = 0;                  // remainder of the simulated-milliseconds division
  std::uint32_t simulated_ms = 0;    // this frame's, offered to the FLIC player; 0 when frame-locked
  std::uint64_t timer_start_ms = 0;  // the frame's millisecond timer
};

struct Interpolation {
  bool active = false;                             // deterministic mode with -INTERP, as of the last tick
  bool valid = false;                              // the snapshot below was captured
  Fixed x = 0, y = 0, z = 0, angle = 0, tilt = 0;  // previous tick
  bool shown = false;                              // interpolated values are on show
  Fixed cur_x = 0, cur_y = 0, cur_z = 0, cur_angle = 0, cur_tilt = 0;  // the tick's own, meanwhile
};

struct HereCheck {
  std::uint32_t steps = 0;
  int checked = 0;
  int crossings = 0;
  int settled = 0;
  int mismatch = 0;       // ticks the current mismatch has lasted
  bool reported = false;  // printed, and the check stopped
  bool ran = false;
  RegionRef last_geometric;
  bool have_last = false;
  // Where the player was before this tick's move.
  Fixed from_x = 0, from_y = 0, from_z = 0;
  RegionRef from_region;
  std::string report;  // the report built on the first tick of a mismatch
  // The regions the map has put the player in, by region number: how much of the map a run covered.
  std::vector<bool> seen;
  int regions_seen = 0;
};

struct FuzzWalk {
  bool seeded = false;
  std::uint32_t state = 0;
  int ticks_left = 0;
  Fixed forward = 0, side = 0, turn = 0;  // PLAYER_VX, PLAYER_VY, PLAYER_VROT
  // Exploring. Where the last tick left the player, and for how many ticks in a row a move has been
  // stopped; the point beyond an opening that the walker heads for, with the region it leads out of
  // and the speed it goes at; the ticks of a jump left.
  bool have_last = false;
  Fixed last_x = 0, last_y = 0;
  int stopped = 0;
  bool aiming = false;
  Fixed aim_x = 0, aim_y = 0;
  RegionRef aim_from;
  Fixed aim_speed = 0;
  int jump_left = 0;
};

struct CoreState {
  Options options;
  ErrorLog errors;
  // The engine variables' slots (the object model's), set when the variables are created.
  const VariableSlots* variables = nullptr;
  // The slots, all empty before the variables exist.
  const VariableSlots& vars() const { return variables ? *variables : kNoVariables; }
  Clock* clock = nullptr;  // the system clock unless a test or --headless chose another

  bool running = false;
  bool console_attached = false;
  bool known_game = false;
  bool game_folder_entered = false;  // a game named with its path: its folder became the current one
  bool loading = false;
  bool shutting_down = false;
  bool stereo_on = false;
  bool timer_started = false;
  bool mouse_present = false;
  bool joystick_present = false;
  Request request;
  int last_request_result = 0;
  std::uint64_t frames_run = 0;
  std::uint64_t free_memory_kb = 0;  // the last measurement

  char settings_path[1024] = "orbek.cfg";
  char program_path[260] = "ORBEK.EXE";

  SimClock sim;
  InputLatch latch;
  Interpolation interp;
  HereCheck herecheck;
  FuzzWalk fuzz;

  CoreState();
  CoreState(const CoreState&) = delete;  // the clock may point into this object
  CoreState& operator=(const CoreState&) = delete;

 private:
  SystemClock system_clock_;
  VirtualClock virtual_clock_;

 public:
  // --headless: the virtual clock replaces the system clock (a clock a test injected stays).
  void use_virtual_clock() {
    if (clock == &system_clock_) clock = &virtual_clock_;
  }
};

}  // namespace orbek::core
