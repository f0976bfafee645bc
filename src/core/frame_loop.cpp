#include "core/frame_loop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/console.h"

namespace orbek::core {
namespace {

Fixed clamp_fixed(std::int64_t v, std::int64_t lo, std::int64_t hi) {
  return static_cast<Fixed>(std::clamp(v, lo, hi));
}

void slot_add(Fixed* slot, Fixed amount) {
  if (slot) *slot = static_cast<Fixed>(static_cast<std::uint32_t>(*slot) + static_cast<std::uint32_t>(amount));
}

// Deterministic mode, between ticks: the input step's presses are ORed into the latch, so a tick that
// comes several frames later still sees every press and every motion.
void latch_input(CoreState& s, InputPort& input) {
  s.latch.mickey_x += s.vars().get(var::MICKEY_X);
  s.latch.mickey_y += s.vars().get(var::MICKEY_Y);
  if (const LatchedInput* live = input.live_input()) {
    for (std::size_t k = 0; k < live->pressed.size(); ++k) s.latch.input.pressed[k] |= live->pressed[k];
    if (live->any_key) s.latch.input.any_key = true;
    s.latch.input.mouse_buttons |= live->mouse_buttons;
    if (live->last_key) s.latch.input.last_key = live->last_key;
  }
}

void release_latch(CoreState& s, InputPort& input) {
  s.vars().set(var::MICKEY_X, clamp_fixed(s.latch.mickey_x, INT32_MIN, INT32_MAX));
  s.vars().set(var::MICKEY_Y, clamp_fixed(s.latch.mickey_y, INT32_MIN, INT32_MAX));
  s.latch.mickey_x = s.latch.mickey_y = 0;
  if (LatchedInput* live = input.live_input()) *live = s.latch.input;
  s.latch.input = {};
}

// How many ticks are due this frame in deterministic mode.
int count_ticks(CoreState& s, EngineServices& sv, int length) {
  latch_input(s, *sv.input);
  const bool replaying = sv.saves->demo_replaying();
  std::int64_t units = -1;
  if (!replaying) {
    const std::uint64_t now = s.clock->now_ns();
    if (now != 0 && s.sim.last_ns != 0 && now > s.sim.last_ns) {
      // Five ticks are at most five seconds: a longer gap is a stall whatever the rate (and the
      // products below stay within 64 bits).
      const std::uint64_t elapsed = now - s.sim.last_ns;
      s.sim.last_ns = now;
      std::uint64_t whole = std::uint64_t{kMaxTicksPerFrame} * length + 1;
      if (elapsed <= 10'000'000'000u) {
        const std::uint64_t scaled = elapsed * kUnitsPerSecond + s.sim.ns_remainder;
        whole = scaled / 1'000'000'000u;
        s.sim.ns_remainder = scaled % 1'000'000'000u;
      }
      units = static_cast<std::int64_t>(whole);
      // After a stall only one tick runs; catching up would stall again.
      if (whole > std::uint64_t{kMaxTicksPerFrame} * length) {
        units = length;
        s.sim.ns_remainder = 0;
      }
    } else if (now != 0) {
      s.sim.last_ns = now;
    }
  }
  if (units < 0) units = s.options.fuzzwalk && !replaying ? length : s.vars().get(var::TIME_CORR, length);
  if (units < 0) units = 0;
  const std::int64_t total = std::min<std::int64_t>(std::int64_t{kMaxTicksPerFrame} * length, units + s.sim.tick_carry);
  s.sim.tick_carry = static_cast<int>(total % length);
  return static_cast<int>(total / length);
}

void capture_player(CoreState& s) {
  const VariableSlots& sl = s.vars();
  s.interp.x = sl.get(var::PLAYER_X);
  s.interp.y = sl.get(var::PLAYER_Y);
  s.interp.z = sl.get(var::PLAYER_Z);
  s.interp.angle = sl.get(var::PLAYER_ANGLE);
  s.interp.tilt = sl.get(var::PLAYER_TILT);
  s.interp.valid = true;
}

bool jumped(Fixed a, Fixed b) {
  const std::int64_t d = static_cast<std::int64_t>(b) - a;
  return d > kInterpJumpLimit || d < -kInterpJumpLimit;
}

// Shows the player (and the moving objects) between the last two ticks, by the time left in the carry.
void show_interpolated(CoreState& s, EngineServices& sv, int length) {
  Interpolation& in = s.interp;
  const VariableSlots& sl = s.vars();
  const int f = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{s.sim.tick_carry} * 1024 / length, 0, 1024));
  in.cur_x = sl.get(var::PLAYER_X);
  in.cur_y = sl.get(var::PLAYER_Y);
  in.cur_z = sl.get(var::PLAYER_Z);
  in.cur_angle = sl.get(var::PLAYER_ANGLE);
  in.cur_tilt = sl.get(var::PLAYER_TILT);
  if (jumped(in.x, in.cur_x) || jumped(in.y, in.cur_y) || jumped(in.z, in.cur_z)) return;
  sl.set(var::PLAYER_X, interpolate(in.x, in.cur_x, f));
  sl.set(var::PLAYER_Y, interpolate(in.y, in.cur_y, f));
  sl.set(var::PLAYER_Z, interpolate(in.z, in.cur_z, f));
  sl.set(var::PLAYER_TILT, interpolate(in.tilt, in.cur_tilt, f));
  sl.set(var::PLAYER_ANGLE, interpolate_angle(in.angle, in.cur_angle, f));
  in.shown = true;
  sv.world->show_interpolated_objects(f);
}

void restore_interpolated(CoreState& s, EngineServices& sv) {
  Interpolation& in = s.interp;
  if (!in.shown) return;
  const VariableSlots& sl = s.vars();
  sl.set(var::PLAYER_X, in.cur_x);
  sl.set(var::PLAYER_Y, in.cur_y);
  sl.set(var::PLAYER_Z, in.cur_z);
  sl.set(var::PLAYER_ANGLE, in.cur_angle);
  sl.set(var::PLAYER_TILT, in.cur_tilt);
  in.shown = false;
  sv.world->restore_interpolated_objects();
}

// Frame-locked mode and after each frame: the frame's real time becomes TIME_CORR.
void measure_frame_time(CoreState& s, EngineServices& sv) {
  const VariableSlots& sl = s.vars();
  Fixed time_total = 0;
  Fixed time_corr = kFixedOne;
  if (s.options.timer) {
    // The millisecond timer runs with a period of 2000 ms; the time used of the period is the frame's.
    const std::uint64_t elapsed = s.clock->now_ms() - s.sim.timer_start_ms;
    time_total = static_cast<Fixed>((elapsed % 2000) * 1024);
    sv.saves->demo_frame_time(time_total);
    time_corr = time_total / 64;
  }
  sl.set(var::TIME_TOTAL, time_total);
  sl.set(var::TIME_CORR, std::clamp(time_corr, kTimeCorrMin, kTimeCorrMax));
}

Fixed wrap_angle(std::int64_t angle) { return static_cast<Fixed>((angle + kAngleBias) % kFullTurn); }

void append_region(std::string& out, const RegionRef& r) {
  char text[96];
  if (r.index < 0)
    format_into(text, sizeof text, "(none)");
  else if (!r.name || !*r.name)
    format_into(text, sizeof text, "#%d", r.index);
  else
    format_into(text, sizeof text, "#%d %s", r.index, r.name);
  out += text;
}

std::string region_text(const RegionRef& r) {
  std::string out;
  append_region(out, r);
  return out;
}

constexpr std::size_t kHereReportMax = 8192;

void append_cut(std::string& out, const char* text) {
  const std::size_t room = kHereReportMax > out.size() ? kHereReportMax - out.size() : 0;
  out.append(text, std::min(room, std::char_traits<char>::length(text)));
}

std::string build_here_report(const CoreState& s, WorldPort& world, const RegionRef& geometric, const RegionRef& here) {
  const HereCheck& hc = s.herecheck;
  const VariableSlots& sl = s.vars();
  const Fixed x = sl.get(var::PLAYER_X), y = sl.get(var::PLAYER_Y), z = sl.get(var::PLAYER_Z);
  std::string out;
  char line[1024];
  format_into(line, sizeof line,
              "herecheck: DESYNC at step %u\n  from (%d, %d, z %d) in %s\n  to   (%d, %d, z %d)  delta (%d, %d)  v "
              "(%d, %d)\n  HERE says %s, the map says %s\n",
              hc.steps, hc.from_x, hc.from_y, hc.from_z, region_text(hc.from_region).c_str(), x, y, z,
              static_cast<int>(static_cast<std::int64_t>(x) - hc.from_x),
              static_cast<int>(static_cast<std::int64_t>(y) - hc.from_y), sl.get(var::PLAYER_VX),
              sl.get(var::PLAYER_VY), region_text(here).c_str(), region_text(geometric).c_str());
  append_cut(out, line);
  const int walls = world.wall_count();
  for (int i = 0; i < walls && out.size() < kHereReportMax; ++i) {
    WallInfo w;
    if (!world.wall(i, w)) continue;
    const std::int64_t near = 8192;
    const bool close = x >= std::min(w.x1, w.x2) - near && x <= std::max(w.x1, w.x2) + near &&
                       y >= std::min(w.y1, w.y2) - near && y <= std::max(w.y1, w.y2) + near;
    const bool borders = geometric.index >= 0 && (w.left == geometric || w.right == geometric);
    if (!close && !borders) continue;
    format_into(line, sizeof line, "  wall #%d (%d,%d)-(%d,%d) L %s R %s flags %08x\n", w.index, w.x1, w.y1, w.x2, w.y2,
                region_text(w.left).c_str(), region_text(w.right).c_str(), static_cast<unsigned>(w.flags));
    append_cut(out, line);
  }
  return out;
}

// Region numbers past this are not told apart (the map's own limit is far lower).
constexpr int kSeenRegionsMax = 1 << 20;

void note_region_seen(HereCheck& hc, const RegionRef& r) {
  if (r.index < 0 || r.index >= kSeenRegionsMax) return;
  const auto i = static_cast<std::size_t>(r.index);
  if (i >= hc.seen.size()) hc.seen.resize(i + 1, false);
  if (hc.seen[i]) return;
  hc.seen[i] = true;
  ++hc.regions_seen;
}

int here_check_steps(const Options& o) {
  if (o.herecheck > 0) return o.herecheck;
  return o.fuzzwalk ? 32 : 0;  // the fuzz walk switches the check on
}

}  // namespace

void mouse_look(CoreState& s) {
  if (!s.options.mouse_look) return;
  const VariableSlots& sl = s.vars();
  const Fixed mx = sl.get(var::MICKEY_X);
  const Fixed my = sl.get(var::MICKEY_Y);
  if (mx != 0)
    sl.set(var::PLAYER_ANGLE, wrap_angle(sl.get(var::PLAYER_ANGLE) - std::int64_t{s.options.mlx} * mx / 20480));
  if (my != 0)
    sl.set(var::PLAYER_TILT,
           clamp_fixed(sl.get(var::PLAYER_TILT) + std::int64_t{s.options.mly} * my / 20480, -kTiltLimit, kTiltLimit));
}

void gamepad_look(CoreState& s, InputPort& input) {
  if (!s.options.joy_look) return;
  const Options& o = s.options;
  const VariableSlots& sl = s.vars();
  std::int16_t axes[32] = {};
  const int count = std::clamp(input.read_gamepad_axes(axes, 32), 0, 32);
  const int rx = o.jlax < count ? axes[o.jlax] : 0;
  const int ry = o.jlay < count ? axes[o.jlay] : 0;
  const std::int64_t x = gamepad_axis_value(rx, o.jldz);
  const std::int64_t y = gamepad_axis_value(ry, o.jldz);
  const std::int64_t t = sl.cell(var::TIME_CORR) ? std::clamp<Fixed>(sl.get(var::TIME_CORR), 0, 8192) : kFixedOne;
  sl.set(var::PLAYER_ANGLE, wrap_angle(sl.get(var::PLAYER_ANGLE) - o.jlx * x * t / 262144));
  if (sl.cell(var::PLAYER_TILT)) {
    const std::int64_t p = o.jly * y * t / 262144;
    sl.set(var::PLAYER_TILT, clamp_fixed(sl.get(var::PLAYER_TILT) + (o.joy_look_invert ? p : -p), -kTiltLimit, kTiltLimit));
  }
}

void pointer_lock(CoreState& s, VideoPort& video) {
  if (!s.options.cursor_lock) return;
  const VariableSlots& sl = s.vars();
  int plane_w = 0, plane_h = 0;
  video.plane_size(plane_w, plane_h);
  const std::int64_t w = sl.get(var::SCREEN_WIDTH) > 0 ? sl.get(var::SCREEN_WIDTH) : std::int64_t{plane_w} * 1024;
  const std::int64_t h = sl.get(var::SCREEN_HGT) > 0 ? sl.get(var::SCREEN_HGT) : std::int64_t{plane_h} * 1024;
  sl.set(var::MOUSE_X, static_cast<Fixed>(sl.get(var::SCREEN_X) + w / 2));
  sl.set(var::MOUSE_Y, static_cast<Fixed>(sl.get(var::SCREEN_Y) + h / 2));
}

namespace {

// A move that asked for a quarter unit a time unit or more and went less than a sixteenth of that (an
// eighth of a free tick's way at 32 ticks a second), this many ticks in a row, has been stopped by a
// wall, a step or a thing. Four, so that a move still lasts its first four ticks whatever happens.
constexpr int kStoppedTicks = 4;
// Aimed moves go at 1.5 to 3.0 units a time unit, fast enough to cross a room before the next turn.
constexpr Fixed kAimSpeedMin = 1536;
// A jump: four ticks of rising at a quarter unit per time unit, then the game's own fall.
constexpr int kJumpTicks = 4;
constexpr Fixed kJumpSpeed = 256;

// The random move: a spread (none in one draw of eight), two values within it, a turn and a duration.
void random_move(FuzzWalk& fw) {
  const std::uint32_t draw = xorshift(fw.state);
  const std::uint32_t spread = (draw & 7) == 0 ? 0 : draw % 3073;  // one move in eight stands still
  const std::uint32_t width = 2 * spread + 1;
  fw.forward = static_cast<Fixed>(xorshift(fw.state) % width) - static_cast<Fixed>(spread);
  fw.side = static_cast<Fixed>(xorshift(fw.state) % width) - static_cast<Fixed>(spread);
  fw.turn = static_cast<Fixed>(xorshift(fw.state) % 401) - 200;
  fw.ticks_left = static_cast<int>(xorshift(fw.state) % 60) + 4;
}

// A new move. Stopped, the walker goes back the way it came and off to a side; otherwise three moves
// in four head for an opening out of the region it stands in, the others wander. One in eight jumps.
void next_move(FuzzWalk& fw, WorldPort& world, bool stopped) {
  const Fixed old_x = fw.forward, old_y = fw.side;
  random_move(fw);
  fw.aiming = false;
  const std::uint32_t plan = xorshift(fw.state);
  if ((plan >> 8) % 8 == 0) fw.jump_left = kJumpTicks;
  if (stopped) {
    // Turned away from what stopped it: never again towards it, and never standing still.
    if (std::int64_t{fw.forward} * old_x + std::int64_t{fw.side} * old_y > 0) {
      fw.forward = -fw.forward;
      fw.side = -fw.side;
    }
    if (std::abs(fw.forward) + std::abs(fw.side) < kAimSpeedMin) {
      fw.forward = old_x > 0 ? -kAimSpeedMin : kAimSpeedMin;
      fw.side = (plan & 1) ? kAimSpeedMin : -kAimSpeedMin;
    }
    return;
  }
  if (plan % 4 == 0) return;
  Fixed x = 0, y = 0;
  if (!world.opening(xorshift(fw.state), x, y)) return;
  fw.aiming = true;
  fw.aim_x = x;
  fw.aim_y = y;
  fw.aim_from = world.here_region();
  fw.aim_speed = kAimSpeedMin + static_cast<Fixed>(plan % 1537);
  fw.ticks_left += 60;  // time to get there
}

// Heading for the aim: straight at it, at the move's speed; on through the opening for a few ticks once
// the region changed.
void steer(FuzzWalk& fw, WorldPort& world, Fixed x, Fixed y) {
  if (!(world.here_region() == fw.aim_from)) {
    fw.aiming = false;
    fw.ticks_left = std::min(fw.ticks_left, 6);
    return;
  }
  const double dx = static_cast<double>(fw.aim_x) - x, dy = static_cast<double>(fw.aim_y) - y;
  const double dist = std::hypot(dx, dy);
  if (dist < 128) {  // there, and still in the same region: the opening led nowhere
    fw.aiming = false;
    fw.ticks_left = 0;
    return;
  }
  fw.forward = static_cast<Fixed>(std::lround(dx / dist * fw.aim_speed));
  fw.side = static_cast<Fixed>(std::lround(dy / dist * fw.aim_speed));
}

}  // namespace

void fuzz_walk(CoreState& s, WorldPort& world) {
  if (!s.options.fuzzwalk) return;
  FuzzWalk& fw = s.fuzz;
  const VariableSlots& v = s.vars();
  if (!fw.seeded) {
    fw.state = s.options.fuzzwalk;
    fw.seeded = true;
  }
  const Fixed x = v.get(var::PLAYER_X), y = v.get(var::PLAYER_Y);
  if (fw.have_last) {
    const std::int64_t asked = std::abs(std::int64_t{fw.forward}) + std::abs(std::int64_t{fw.side});
    const std::int64_t moved = std::abs(std::int64_t{x} - fw.last_x) + std::abs(std::int64_t{y} - fw.last_y);
    fw.stopped = asked >= 256 && moved * 16 < asked ? fw.stopped + 1 : 0;
  }
  fw.have_last = true;
  fw.last_x = x;
  fw.last_y = y;
  const bool stopped = fw.stopped >= kStoppedTicks;
  if (stopped) fw.stopped = 0;
  if (fw.aiming && !stopped) steer(fw, world, x, y);
  if (fw.ticks_left <= 0 || stopped) {
    next_move(fw, world, stopped);
    if (fw.aiming) steer(fw, world, x, y);
  }
  v.set(var::PLAYER_VX, fw.forward);
  v.set(var::PLAYER_VY, fw.side);
  v.set(var::PLAYER_VROT, fw.turn);
  if (fw.jump_left > 0) {
    v.set(var::PLAYER_VZ, kJumpSpeed);
    --fw.jump_left;
  }
  --fw.ticks_left;
}

void here_check(CoreState& s, WorldPort& world) {
  const int limit = here_check_steps(s.options);
  HereCheck& hc = s.herecheck;
  if (limit <= 0 || hc.reported) return;
  hc.ran = true;
  ++hc.steps;
  const Fixed x = s.vars().get(var::PLAYER_X), y = s.vars().get(var::PLAYER_Y);
  const RegionRef geometric = world.region_at(x, y);
  if (hc.have_last && !(geometric == hc.last_geometric)) ++hc.crossings;
  hc.last_geometric = geometric;
  hc.have_last = true;
  note_region_seen(hc, geometric);
  // A point outside every region (a gap in the map) has nothing to be compared with.
  if (geometric.index < 0) return;
  ++hc.checked;
  const RegionRef here = world.here_region();
  if (here == geometric) {
    if (hc.mismatch > 0) ++hc.settled;
    hc.mismatch = 0;
    return;
  }
  if (hc.mismatch == 0) hc.report = build_here_report(s, world, geometric, here);
  ++hc.mismatch;
  if (hc.mismatch >= limit) {
    std::fputs(hc.report.c_str(), stderr);
    console_print("  still lost %d steps later, at (%d, %d) in %s\n", hc.mismatch, x, y,
                  region_text(geometric).c_str());
    hc.reported = true;
  }
}

void here_check_summary(const CoreState& s) {
  const HereCheck& hc = s.herecheck;
  if (hc.ran && !hc.reported)
    console_print("herecheck: ok, %u steps, %d checked, %d crossings, %d settled\n", hc.steps, hc.checked, hc.crossings,
                  hc.settled);
  if (hc.ran && s.options.fuzzwalk) console_print("fuzzwalk: %d regions visited\n", hc.regions_seen);
}

Fixed request_result(int outcome) {
  return to_fixed(outcome == -3 ? -1 : outcome);
}

int request_step(CoreState& s, EngineServices& sv) {
  const VariableSlots& vars = s.vars();
  if (sv.script->text_input_active()) {
    s.request = {};
    vars.set(var::RESULT, request_result(-1));
    return 3;
  }
  if (s.request.kind == RequestKind::exit) return 4;
  if (sv.resources->flic_about_to_start()) {
    s.request = {};
    vars.set(var::RESULT, request_result(-1));
    return 3;
  }
  if (s.request.kind == RequestKind::none) return 0;
  sv.render->palette_animation_step(s.vars().get(var::TIME_CORR));
  sv.audio->stop_cd_and_music();
  const Request request = s.request;
  s.request = {};  // handled; the request may leave a new one
  const int outcome = sv.saves->carry_out_request(request);
  sv.audio->restart_music();  // a load may have changed it
  if (outcome == 0) return 0;
  vars.set(var::RESULT, request_result(outcome));
  switch (outcome) {
    case 1:
    case -1:
    case -2:
    case -3:
    case -8:
      return 3;
    default:
      return outcome;
  }
}

int run_frame(CoreState& s, EngineServices& sv) {
  const Options& o = s.options;
  const VariableSlots& sl = s.vars();

  if (sl.cell(var::EYE_DIST)) {
    const bool want = *sl.cell(var::EYE_DIST) != 0;
    if (want != s.stereo_on) {
      s.stereo_on = want;
      sv.video->set_stereo(want);
    }
  }
  sv.saves->demo_before_frame();
  if (o.timer) s.sim.timer_start_ms = sv.saves->demo_timer_start(s.clock->now_ms());
  // A virtual clock moves on by one tick here, so that both the nanosecond reading of the tick count
  // and the frame timer see the frame's time pass.
  const bool deterministic = o.deterministic;
  const int length = tick_length(o.tick_rate());
  s.clock->frame_begin(length);
  sv.script->run_if_start();
  if (const int report = sv.input->input_tick()) {
    s.running = false;
    return report;
  }

  const int ticks = deterministic ? count_ticks(s, sv, length) : 1;

  if (deterministic && ticks > 0) {
    const std::int64_t ms = std::int64_t{ticks} * 1000 + s.sim.ms_carry;
    s.sim.simulated_ms = static_cast<std::uint32_t>(ms / o.tick_rate());
    s.sim.ms_carry = static_cast<int>(ms % o.tick_rate());
  } else {
    s.sim.simulated_ms = 0;
  }
  const bool flic = sv.resources->flic_step(s.sim.simulated_ms);

  for (int tick = 0; tick < ticks; ++tick) {
    const bool interp_on = deterministic && o.interp;
    const bool switched = interp_on != s.interp.active;
    if (switched) {
      s.interp.active = interp_on;
      s.interp.valid = false;
    }
    if (interp_on) capture_player(s);
    if (interp_on || switched) sv.world->interpolation_snapshot(interp_on, switched);

    if (deterministic) {
      sl.set(var::TIME_CORR, length);
      sl.set(var::TIME_TOTAL, length * 64);
      slot_add(sl.cell(var::TOTAL_FRAMES), kFixedOne);
      slot_add(sl.cell(var::TOTAL_TIME), length);
      slot_add(sl.cell(var::TICKS), length);
      sl.set(var::TIME_FAC, 0x100000 / length);
      release_latch(s, *sv.input);
    }

    sv.script->run_scheduler();
    sl.set(var::TIME_ACTIONS, 0);
    if (!flic) {
      sl.set(var::TIME_TARGETS, 0);
      sv.world->move_objects();
      sl.set(var::TIME_OBJECTS, 0);
    }
    if (o.timer && !flic) sv.audio->follow_volume();
    // The tick's sound follows its actions, so a sound started by this tick's instruction starts with
    // this tick's samples.
    if (o.timer) sv.audio->tick_elapsed(deterministic ? length : sl.get(var::TIME_CORR, length));

    const RequestKind kind = s.request.kind;
    const int step = request_step(s, sv);
    s.last_request_result = step;
    if (step == 2) {
      if (is_game_load(kind)) sv.script->run_if_load();
      s.request = {};
      return 0;  // the level or script was replaced: nothing of the old one is rendered
    }
    if (step == 3) {
      // Only a load that was done runs IF_LOAD: a refused one left the game as it was.
      const bool done = sl.get(var::RESULT, kFixedOne) > 0;
      if ((is_game_load(kind) || kind == RequestKind::reload_world) && done) sv.script->run_if_load();
      s.request = {};
    }
    if (step == 4 || step == -1 || step == -5 || step == -6) {
      s.running = false;
      s.request = {};
      return 0;
    }

    if (!flic) {
      mouse_look(s);
      gamepad_look(s, *sv.input);
      pointer_lock(s, *sv.video);
      fuzz_walk(s, *sv.world);
      s.herecheck.from_x = sl.get(var::PLAYER_X);
      s.herecheck.from_y = sl.get(var::PLAYER_Y);
      s.herecheck.from_z = sl.get(var::PLAYER_Z);
      if (here_check_steps(o) > 0 && !s.herecheck.reported) s.herecheck.from_region = sv.world->here_region();
      sv.world->move_player();
      here_check(s, *sv.world);
    }
  }

  if (!flic) {
    if (deterministic && o.interp && s.interp.valid) show_interpolated(s, sv, length);
    store_view_report(sl, sv.render->compose_views());
    sv.render->gl_world_pass();
    if (sl.cell(var::RENDER_MODE) && *sl.cell(var::RENDER_MODE) > 512) *sl.cell(var::RENDER_MODE) = 512;
    sv.render->end_of_view();
    restore_interpolated(s, sv);
    store_mouse_report(sl, sv.render->draw_panels());
    store_mouse_report(sl, sv.render->draw_layers());
    sv.video->present();
  }
  sv.saves->network_exchange();
  if (!deterministic) slot_add(sl.cell(var::TOTAL_FRAMES), kFixedOne);
  measure_frame_time(s, sv);
  if (!deterministic && sl.cell(var::TIME_CORR)) {
    const Fixed time_corr = *sl.cell(var::TIME_CORR);
    slot_add(sl.cell(var::TOTAL_TIME), time_corr);
    slot_add(sl.cell(var::TICKS), time_corr);
    sl.set(var::TIME_FAC, 0x100000 / time_corr);
  }
  sv.saves->demo_after_frame();
  return 0;
}

}  // namespace orbek::core
