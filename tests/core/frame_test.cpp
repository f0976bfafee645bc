/*
 * Drives run_frame and its helpers against fake ports and a fake clock. The tests check three
 * kinds of timing: deterministic with a tick carry, a headless virtual clock, and frame-locked
 * from the frame timer. They also check the order of subsystem calls, request handling, input
 * latching, interpolation, the look controls, the fuzz walk and the here-check. Rig builds a core
 * state whose variables are bound to SlotValues fields, and counts ticks through the scheduler
 * hook, recording TIME_CORR and TIME_FAC as each tick sees them. Each test sets options and fake
 * answers, moves the clock, runs frames and reads back the variables, the sim counters and the
 * shared call log.
 */
#include "core/frame_loop.h"

#include <gtest/gtest.h>

#include <set>

#include "core/fakes.h"

namespace orbek::core {
namespace {

using testing_support::FakeClock;
using testing_support::Fakes;
using testing_support::SlotValues;

// A core state with bound slots, a fake clock and fake ports.
struct Rig {
  // Declared before fakes, so that Fakes' constructor can take state.errors.
  CoreState state;
  SlotValues v;
  FakeClock clock;
  Fakes fakes{state};
  int ticks_run = 0;
  std::vector<Fixed> tick_time_corr, tick_time_fac;

  Rig() {
    v.bind(state.variables);
    state.clock = &clock;
    // run_scheduler runs once per tick, so this hook counts ticks and captures the time values
    // each tick sees.
    fakes.script.on_scheduler = [this] {
      ++ticks_run;
      tick_time_corr.push_back(v.time_corr);
      tick_time_fac.push_back(v.time_fac);
    };
  }
  // Clears the per-frame records, so each call's expectations cover that frame alone.
  int frame() {
    ticks_run = 0;
    tick_time_corr.clear();
    tick_time_fac.clear();
    return run_frame(state, fakes.services);
  }
};

TEST(Slots, AreBoundByTheirVariableIdentifiers) {
  VariableSlots slots;
  Fixed time_corr = 512;
  slots.bind(var::TIME_CORR, &time_corr);
  EXPECT_EQ(slots.cell(var::TIME_CORR), &time_corr);
  EXPECT_EQ(slots.cell(var::TIME_FAC), nullptr);  // an unbound slot is empty
  EXPECT_EQ(slots.get(var::TIME_FAC, 7), 7);      // read as the fallback
  EXPECT_FALSE(slots.set(var::TIME_FAC, 1));      // and takes nothing
  // kNoVariables binds nothing, so every read gives back its fallback.
  EXPECT_EQ(kNoVariables.get(var::TIME_CORR, 1024), 1024);
}

TEST(TickLength, FollowsTheRate) {
  // The length is 16384 divided by the rate, truncated: 16384 / 32 = 512 and 16384 / 240 = 68.
  EXPECT_EQ(tick_length(32), 512);
  EXPECT_EQ(tick_length(240), 68);
  EXPECT_EQ(tick_length(1), 16384);
  // 16384 / 100000 would be 0, and the result is held at 1.
  EXPECT_EQ(tick_length(100000), 1);
  Options o;
  const char* words[] = {"orbek", "-SIMHZ1000"};
  parse_options(o, 2, words);
  // -SIMHZ1000 yields 68, the same as 240, so the rate is capped at 240; -SIMHZ0 yields 16384, the
  // length for a rate of 1.
  EXPECT_EQ(tick_length(o.tick_rate()), 68);
  const char* zero[] = {"orbek", "-SIMHZ0"};
  parse_options(o, 2, zero);
  EXPECT_EQ(tick_length(o.tick_rate()), 16384);
  EXPECT_EQ(Options{}.tick_rate(), 32);
}

TEST(DeterministicClock, AHundredMillisecondFrameRunsThreeTicksAndCarries) {
  Rig r;
  r.state.options.deterministic = true;
  r.v.time_corr = 0;  // the first frame only stores the reading; TIME_CORR 0 gives it no ticks
  r.frame();
  EXPECT_EQ(r.ticks_run, 0);
  r.clock.ns += 100'000'000;
  r.frame();
  EXPECT_EQ(r.ticks_run, 3);  // 1638 units: 3 ticks of 512
  // 1638 - 3 × 512 = 102 stays in the carry for the next frame.
  EXPECT_EQ(r.state.sim.tick_carry, 102);
  EXPECT_EQ(r.tick_time_corr, (std::vector<Fixed>{512, 512, 512}));
  EXPECT_EQ(r.tick_time_fac, (std::vector<Fixed>{2048, 2048, 2048}));  // 1 / 0.5
  EXPECT_EQ(r.v.total_frames, 3 * 1024);
  EXPECT_EQ(r.v.total_time, 3 * 512);
  EXPECT_EQ(r.v.ticks, 3 * 512);
  EXPECT_EQ(r.state.sim.simulated_ms, 93u);  // 3000 / 32
  // 3000 / 32 is 93 with a remainder of 24, which is kept for the next frame.
  EXPECT_EQ(r.state.sim.ms_carry, 24);
}

TEST(DeterministicClock, AStallRunsOneTickAndKeepsTheCarry) {
  Rig r;
  r.state.options.deterministic = true;
  r.v.time_corr = 0;
  r.frame();
  r.clock.ns += 100'000'000;
  r.frame();
  ASSERT_EQ(r.state.sim.tick_carry, 102);
  r.clock.ns += 1'000'000'000;  // a one-second stall
  r.frame();
  // The stall is not caught up: one tick runs, and neither the carry nor the nanosecond remainder
  // grows.
  EXPECT_EQ(r.ticks_run, 1);
  EXPECT_EQ(r.state.sim.tick_carry, 102);
  EXPECT_EQ(r.state.sim.ns_remainder, 0u);
}

TEST(DeterministicClock, NoClockFallsBackToTimeCorrOrTheTickLength) {
  Rig r;
  r.state.options.deterministic = true;
  r.clock.ns = 0;  // a missing clock
  r.v.time_corr = 1024;
  r.frame();
  // With no clock reading, TIME_CORR 1024 gives 1024 / 512 = 2 ticks; with TIME_CORR unbound, the
  // tick length itself gives one tick.
  EXPECT_EQ(r.ticks_run, 2);
  r.v.slots.bind(var::TIME_CORR, nullptr);
  r.frame();
  EXPECT_EQ(r.ticks_run, 1);
  r.state.options.fuzzwalk = 9;  // the fuzz walk always steps one tick per frame
  r.v.time_corr = 4096;
  r.v.slots.bind(var::TIME_CORR, &r.v.time_corr);
  r.frame();
  EXPECT_EQ(r.ticks_run, 1);
}

TEST(DeterministicClock, RatesThatDoNotDivideASecondStillAddUp) {
  Rig r;
  r.state.options.deterministic = true;
  r.state.options.sim_hz = 60;  // tick length 273
  r.v.time_corr = 0;
  r.frame();
  int total = 0;
  for (int i = 0; i < 60; ++i) {
    // 1e9 / 60 ns per frame is not a whole number of units, so the carried remainders let 60
    // frames add up to 60 ticks.
    r.clock.ns += 1'000'000'000 / 60;
    r.frame();
    total += r.ticks_run;
  }
  EXPECT_EQ(total, 60);  // 16383 units and 3 left in the carry: 60 ticks in one second
}

TEST(HeadlessClock, RunsExactlyOneTickPerFrame) {
  for (int rate : {32, 35, 60, 240}) {
    Rig r;
    VirtualClock clock;
    r.state.clock = &clock;
    r.state.options.deterministic = true;
    r.state.options.sim_hz = rate;
    // Advancing the virtual clock before the first frame gives that frame a nonzero reading.
    clock.sleep_ms(3000);
    r.frame();  // stores the first reading and runs TIME_CORR's worth of ticks
    const int carry = r.state.sim.tick_carry;
    for (int i = 0; i < 500; ++i) {
      r.frame();
      ASSERT_EQ(r.ticks_run, 1) << "rate " << rate << " frame " << i;
    }
    // After the first frame, each frame runs exactly one tick and leaves the carry where the first
    // frame put it.
    EXPECT_EQ(r.state.sim.tick_carry, carry);
  }
}

TEST(FrameLockedClock, TimeComesFromTheFrameTimer) {
  Rig r;
  r.clock.frame_step_ns = 50'000'000;  // 50 ms pass inside the frame
  r.frame();
  EXPECT_EQ(r.ticks_run, 1);
  EXPECT_EQ(r.v.time_total, 50 * 1024);
  // 50 ms gives TIME_CORR 800, which is 16 per millisecond, and TIME_FAC is its fixed reciprocal,
  // 1024 × 1024 / 800.
  EXPECT_EQ(r.v.time_corr, 800);
  EXPECT_EQ(r.v.time_fac, 1048576 / 800);
  EXPECT_EQ(r.v.total_frames, 1024);
  EXPECT_EQ(r.v.total_time, 800);
  r.frame();
  EXPECT_EQ(r.tick_time_corr, std::vector<Fixed>{800});  // the tick sees the previous frame's time
  // Two frames of 800 each add up to TICKS 1600.
  EXPECT_EQ(r.v.ticks, 1600);
}

TEST(FrameLockedClock, TimeCorrIsClamped) {
  Rig r;
  r.clock.frame_step_ns = 1'000'000;
  r.frame();
  // 1 ms would give 16, but TIME_CORR is raised to 51; 900 ms would give 14400, but it is held at
  // 8192.
  EXPECT_EQ(r.v.time_corr, 51);
  r.clock.frame_step_ns = 900'000'000;
  r.frame();
  EXPECT_EQ(r.v.time_corr, 8192);
}

TEST(FrameLockedClock, WithoutTheTimerTimeCorrIsOne) {
  Rig r;
  r.state.options.timer = false;
  r.clock.frame_step_ns = 50'000'000;
  r.frame();
  EXPECT_EQ(r.v.time_total, 0);
  EXPECT_EQ(r.v.time_corr, 1024);
  EXPECT_EQ(r.v.time_fac, 1024);
  // With the timer off, the frame also skips audio.follow_volume.
  EXPECT_EQ(r.fakes.count("audio.follow_volume"), 0);
}

TEST(Frame, RunsTheSubsystemsInOrder) {
  Rig r;
  // A nonzero EYE_DIST turns stereo on at the start of the frame.
  r.v.eye_dist = 5;
  r.frame();
  EXPECT_EQ(r.fakes.log,
            (testing_support::Log{"video.stereo on", "saves.demo_before_frame", "script.run_if_start", "input.tick",
                                  "script.run_scheduler", "world.move_objects", "audio.follow_volume",
                                  "world.move_player", "render.compose_views", "render.gl_world_pass",
                                  "render.end_of_view", "render.draw_panels", "render.draw_layers", "video.present",
                                  "saves.network_exchange", "saves.demo_after_frame"}));
  // The frame zeroes the three TIME_ counters that SlotValues starts at 7.
  EXPECT_EQ(r.v.time_actions, 0);
  EXPECT_EQ(r.v.time_targets, 0);
  EXPECT_EQ(r.v.time_objects, 0);
}

TEST(Frame, CtrlAltDelStopsAtOnce) {
  Rig r;
  r.state.running = true;
  // An input tick that reports 1 makes run_frame return 1 and stop before any tick or present.
  r.fakes.input.tick_report = 1;
  EXPECT_EQ(r.frame(), 1);
  EXPECT_FALSE(r.state.running);
  EXPECT_EQ(r.ticks_run, 0);
  EXPECT_EQ(r.fakes.count("video.present"), 0);
}

TEST(Frame, WithAFlicPlayingOnlyTheSchedulerAndTheRequestsRun) {
  Rig r;
  r.fakes.resources.flic_playing = true;
  // A pending save is still carried out while the flic plays, and the network exchange still runs.
  r.state.request.kind = RequestKind::save_game;
  r.frame();
  EXPECT_EQ(r.ticks_run, 1);
  EXPECT_EQ(r.fakes.count("saves.carry_out_request"), 1);
  EXPECT_EQ(r.fakes.count("world.move_objects"), 0);
  EXPECT_EQ(r.fakes.count("world.move_player"), 0);
  EXPECT_EQ(r.fakes.count("render.compose_views"), 0);
  EXPECT_EQ(r.fakes.count("video.present"), 0);
  EXPECT_EQ(r.fakes.count("saves.network_exchange"), 1);
}

TEST(Frame, RenderModeIsCappedAtOneHalf) {
  Rig r;
  // 2048 is cut to 512.
  r.v.render_mode = 2048;
  r.frame();
  EXPECT_EQ(r.v.render_mode, 512);
}

struct RequestCase {
  int outcome;
  Fixed result;
  int step;
};

class RequestOutcomes : public testing::TestWithParam<RequestCase> {};

TEST_P(RequestOutcomes, BecomeResultAndTheStepsValue) {
  Rig r;
  r.fakes.saves.outcome = GetParam().outcome;
  r.v.result = 77;
  r.state.request.kind = RequestKind::load_game;
  EXPECT_EQ(request_step(r.state, r.fakes.services), GetParam().step);
  EXPECT_EQ(r.v.result, GetParam().result);
  EXPECT_EQ(r.state.request.kind, RequestKind::none);
  EXPECT_EQ(r.fakes.only("audio."), (testing_support::Log{"audio.stop_cd_and_music", "audio.restart_music"}));
}

// RESULT becomes outcome × 1024, except that -3 gives -1024 and 0 leaves it at 77 and returns 0.
// Outcomes 1, -1, -2, -3 and -8 return step 3, while 2, -5 and 7 return themselves. Music is
// stopped and restarted around every request.
INSTANTIATE_TEST_SUITE_P(Table, RequestOutcomes,
                         testing::Values(RequestCase{1, 1024, 3}, RequestCase{-2, -2048, 3}, RequestCase{-8, -8192, 3},
                                         RequestCase{-1, -1024, 3}, RequestCase{-3, -1024, 3}, RequestCase{0, 77, 0},
                                         RequestCase{2, 2048, 2}, RequestCase{-5, -5120, -5}, RequestCase{7, 7168, 7}));

TEST(RequestStep, TextInputOrAStartingFlicDropTheRequest) {
  Rig r;
  r.state.request.kind = RequestKind::save_game;
  r.fakes.script.text_input = true;
  // Active text input drops the save: RESULT becomes -1024 and the request is cleared, and neither
  // this nor the starting flic below reaches carry_out_request.
  EXPECT_EQ(request_step(r.state, r.fakes.services), 3);
  EXPECT_EQ(r.v.result, -1024);
  EXPECT_EQ(r.state.request.kind, RequestKind::none);
  r.fakes.script.text_input = false;
  r.fakes.resources.flic_starting = true;
  r.state.request.kind = RequestKind::load_level;
  r.v.result = 0;
  EXPECT_EQ(request_step(r.state, r.fakes.services), 3);
  EXPECT_EQ(r.v.result, -1024);
  EXPECT_EQ(r.fakes.count("saves.carry_out_request"), 0);
  r.fakes.resources.flic_starting = false;
  EXPECT_EQ(request_step(r.state, r.fakes.services), 0);  // nothing pending
  r.state.request.kind = RequestKind::exit;
  EXPECT_EQ(request_step(r.state, r.fakes.services), 4);
}

TEST(Frame, ALoadThatReplacedTheLevelEndsTheFrameWithoutRendering) {
  Rig r;
  // Outcome 2 means the load replaced the level: if_load runs, but the frame ends before the
  // player moves or views are composed.
  r.fakes.saves.outcome = 2;
  r.state.request.kind = RequestKind::load_game;
  r.frame();
  EXPECT_EQ(r.fakes.count("script.run_if_load"), 1);
  EXPECT_EQ(r.fakes.count("world.move_player"), 0);
  EXPECT_EQ(r.fakes.count("render.compose_views"), 0);
  EXPECT_EQ(r.state.last_request_result, 2);
}

TEST(Frame, OnlyALoadThatWasDoneRunsIfLoad) {
  // Each pair is a saves outcome and its expected run_if_load count: only 3 runs it, -2, -1 and -4
  // do not, and none of them stops the engine.
  for (const auto& [outcome, runs] : {std::pair{3, 1}, std::pair{-2, 0}, std::pair{-1, 0}, std::pair{-4, 0}}) {
    Rig r;
    r.state.running = true;
    r.fakes.saves.outcome = outcome;
    r.state.request.kind = RequestKind::load_game;
    r.frame();
    EXPECT_EQ(r.fakes.count("script.run_if_load"), runs) << outcome;
    EXPECT_TRUE(r.state.running) << outcome;
  }
}

TEST(Frame, AWorldReloadRunsIfLoadAndTheTickGoesOn) {
  Rig r;
  r.fakes.saves.outcome = 1;
  r.state.request.kind = RequestKind::reload_world;
  r.frame();
  EXPECT_EQ(r.fakes.count("script.run_if_load"), 1);
  EXPECT_EQ(r.fakes.count("render.compose_views"), 1);
  r.state.request.kind = RequestKind::save_game;
  r.frame();
  EXPECT_EQ(r.fakes.count("script.run_if_load"), 1);  // a save is no load
}

TEST(Frame, ExitAndFailedLoadsStopTheEngine) {
  // 4 with an exit request, and -5 or -6 from a load, each clear running and the request and skip
  // composing.
  for (int outcome : {4, -5, -6}) {
    Rig r;
    r.state.running = true;
    r.fakes.saves.outcome = outcome;
    r.state.request.kind = outcome == 4 ? RequestKind::exit : RequestKind::load_game;
    r.frame();
    EXPECT_FALSE(r.state.running) << outcome;
    EXPECT_EQ(r.state.request.kind, RequestKind::none);
    EXPECT_EQ(r.fakes.count("render.compose_views"), 0);
  }
  Rig r;  // a load that failed and left the world as it was goes on
  r.state.running = true;
  r.fakes.saves.outcome = -1;
  r.state.request.kind = RequestKind::load_game;
  r.frame();
  EXPECT_TRUE(r.state.running);
  // Outcome -1 leaves running on and sets RESULT to -1024.
  EXPECT_EQ(r.v.result, -1024);
}

TEST(InputLatch, TicksSeeEveryPressSinceThePreviousTick) {
  Rig r;
  r.state.options.deterministic = true;
  r.fakes.input.has_live = true;
  std::vector<int> seen;
  // Each tick records the key-30 press plus ten times MICKEY_X, so both latched inputs show in one
  // number.
  r.fakes.script.on_scheduler = [&] { seen.push_back(r.fakes.input.live.pressed[30] + 10 * r.v.mickey_x); };
  r.v.time_corr = 0;
  r.fakes.input.live.pressed[30] = 1;  // pressed in a frame that runs no tick
  r.v.mickey_x = 3;
  r.frame();
  EXPECT_TRUE(seen.empty());
  r.fakes.input.live = {};
  r.v.mickey_x = 4;
  // 62.5 ms is 1024 units, two ticks of 512. The first tick sees the earlier press and mickey 3 +
  // 4 = 7, giving 1 + 70, and the second sees 0, so presses and motion go to one tick and are then
  // cleared.
  r.clock.ns += 62'500'000;  // two ticks: the first sees the press and all the motion
  r.frame();
  EXPECT_EQ(seen, (std::vector<int>{1 + 70, 0}));
}

TEST(Interpolation, ShowsThePlayerBetweenTicksAndRestoresAfterTheViews) {
  Rig r;
  r.state.options.deterministic = true;
  r.fakes.world.on_move_player = [&] {
    r.v.player_x += 1024;
    r.v.player_angle = (r.v.player_angle + 6000) % 6433;
  };
  Fixed shown_x = 0, shown_angle = 0;
  r.fakes.render.on_compose = [&] {
    shown_x = r.v.player_x;
    shown_angle = r.v.player_angle;
  };
  r.v.time_corr = 0;
  r.frame();
  // 46.875 ms is 768 units: one 512 tick runs and 256 stays in the carry, half a tick.
  r.clock.ns += 46'875'000;  // 768 units: one tick and half a tick in the carry
  r.frame();
  EXPECT_EQ(r.state.sim.tick_carry, 256);
  // Shown halfway between the tick's start at 0 and its end at 1024.
  EXPECT_EQ(shown_x, 512);
  EXPECT_EQ(shown_angle, interpolate_angle(0, 6000, 512));
  EXPECT_EQ(shown_angle, 6216);  // the shorter way, backwards through 0
  // After compose_views the stored position and angle are back.
  EXPECT_EQ(r.v.player_x, 1024);
  EXPECT_EQ(r.v.player_angle, 6000);
}

TEST(Interpolation, IsSkippedAfterAJumpAndWithoutInterp) {
  Rig r;
  r.state.options.deterministic = true;
  // A step of 0x40001 a tick counts as a jump, so the view shows the moved position rather than a
  // blend.
  Fixed step = 0x40001;
  r.fakes.world.on_move_player = [&] { r.v.player_x += step; };
  Fixed shown_x = -1;
  r.fakes.render.on_compose = [&] { shown_x = r.v.player_x; };
  r.v.time_corr = 0;
  r.frame();
  r.clock.ns += 46'875'000;
  r.frame();
  EXPECT_EQ(shown_x, 0x40001);
  r.state.options.interp = false;
  step = 1024;
  // 31.25 ms is 512 units, one more tick; with interp off the shown x equals the stored x.
  r.clock.ns += 31'250'000;
  r.frame();
  EXPECT_EQ(shown_x, r.v.player_x);
}

TEST(Interpolation, AnglesTurnTheShorterWay) {
  EXPECT_EQ(interpolate_angle(6400, 100, 512), 33);
  EXPECT_EQ(interpolate_angle(100, 6400, 512), 33);
  EXPECT_EQ(interpolate_angle(0, 3000, 1024), 3000);
  // A fraction of 0 returns the start angle, normalised into one turn.
  EXPECT_EQ(interpolate_angle(-100, 100, 0), 6333);
  // A fraction of 256 out of 1024 is a quarter of the way: 100 + 50 = 150 and 300 - 50 = 250.
  EXPECT_EQ(interpolate(100, 300, 256), 150);
  EXPECT_EQ(interpolate(300, 100, 256), 250);
}

TEST(Look, MouseLookTurnsAndTilts) {
  Rig r;
  r.state.options.mouse_look = true;
  r.v.player_angle = 5;
  r.v.mickey_x = 2048;  // 100 × 2048 / 20480 = 10
  r.v.mickey_y = 1024 * 300;
  mouse_look(r.state);
  // 5 - 10 wraps below zero to 6428.
  EXPECT_EQ(r.v.player_angle, 6428);
  EXPECT_EQ(r.v.player_tilt, 1434);
  // With mly set to 1, a mickey_y of -40960 moves the tilt from 1434 to 1432.
  r.state.options.mly = 1;
  r.v.mickey_x = 0;
  r.v.mickey_y = -40960;
  mouse_look(r.state);
  EXPECT_EQ(r.v.player_angle, 6428);
  EXPECT_EQ(r.v.player_tilt, 1432);
}

TEST(Look, GamepadAxesHaveADeadZoneAndASquaredResponse) {
  // Inside ±2621 the axis reads 0.
  EXPECT_EQ(gamepad_axis_value(2621, 8), 0);
  EXPECT_EQ(gamepad_axis_value(-2621, 8), 0);
  EXPECT_EQ(gamepad_axis_value(32767, 8), 1024);
  EXPECT_EQ(gamepad_axis_value(-32768, 8), -1024);
  // Past the dead zone the response is squared: 15073 is half of the 30146 between 2621 and 32767,
  // and half squared is a quarter of 1024, so 256.
  EXPECT_EQ(gamepad_axis_value(2621 + 15073, 8), 256);
  Rig r;
  r.state.options.joy_look = true;
  r.fakes.input.axes = {0, 0, 0, 32767, -32768};
  r.v.time_corr = 512;
  r.v.player_angle = 1000;
  gamepad_look(r.state, r.fakes.input);
  EXPECT_EQ(r.v.player_angle, 800);  // 100 × 1024 × 512 / 262144 = 200
  EXPECT_EQ(r.v.player_tilt, 200);   // - (-200)
  r.state.options.joy_look_invert = true;
  // The invert flag has no effect here because the axis chosen reads 0, so the tilt stays at 200.
  r.state.options.jlay = 9;  // beyond the axes read: 0
  gamepad_look(r.state, r.fakes.input);
  EXPECT_EQ(r.v.player_tilt, 200);
}

TEST(Look, PointerLockCentresTheMouse) {
  Rig r;
  r.state.options.cursor_lock = true;
  r.v.screen_x = 1024;
  r.v.screen_width = 0;  // not positive: the plane's width
  r.v.screen_hgt = 100 * 1024;
  pointer_lock(r.state, r.fakes.video);
  // A width of 0 falls back to the fake plane's 320, so the mouse sits at SCREEN_X plus half of
  // that; MOUSE_Y is half of SCREEN_HGT.
  EXPECT_EQ(r.v.mouse_x, 1024 + 160 * 1024);
  EXPECT_EQ(r.v.mouse_y, 50 * 1024);
}

TEST(FuzzWalk, MovesAreRepeatableAndLastTheirDuration) {
  auto run = [](std::uint32_t seed) {
    Rig r;
    r.state.options.fuzzwalk = seed;
    std::vector<Fixed> trail;
    for (int i = 0; i < 200; ++i) {
      fuzz_walk(r.state, r.fakes.world);
      trail.push_back(r.v.player_vx);
      EXPECT_LE(std::abs(r.v.player_vx), 3072);
      EXPECT_LE(std::abs(r.v.player_vy), 3072);
      EXPECT_LE(std::abs(r.v.player_vrot), 200);
    }
    return trail;
  };
  const std::vector<Fixed> a = run(12345);
  EXPECT_EQ(a, run(12345));
  // A different seed gives a different trail.
  EXPECT_NE(a, run(54321));
  // A move lasts at least 4 ticks.
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(a[i], a[0]);
}

// A row of eight rooms 16 units square, each open to the next by a doorway two units wide in the middle
// of the wall between them. The walker moves as asked (half its velocity a tick, as at 32 ticks a
// second) unless that takes it through a wall, where it stops. It explores: over 3000 ticks it goes
// through many doorways and sees most rooms, heading for the openings the world offers and turning away
// from the walls that stop it; without the openings it still gets about by turning away.
TEST(FuzzWalk, ExploresRoomsThroughTheirDoorways) {
  constexpr Fixed kRoom = 16 * 1024;
  const struct {
    std::uint32_t seed;
    bool openings;
    int min_crossings, min_rooms;
  } cases[] = {{1, true, 60, 8}, {5, true, 60, 8}, {9, true, 60, 8}, {5, false, 8, 4}};
  for (const auto& c : cases) {
    Rig r;
    r.state.options.fuzzwalk = c.seed;
    auto room_of = [&](Fixed x) { return static_cast<int>(x / kRoom); };
    r.v.player_x = kRoom / 2;
    r.v.player_y = kRoom / 2;
    r.fakes.world.here = RegionRef{0, nullptr};
    if (c.openings)
      r.fakes.world.openings = [&](std::uint32_t pick, Fixed& x, Fixed& y) {
        const int k = room_of(r.v.player_x);
        const bool east = (pick % 2 == 0 && k < 7) || k == 0;
        x = east ? (k + 1) * kRoom + 1536 : k * kRoom - 1536;
        y = kRoom / 2;
        return true;
      };
    int crossings = 0;
    std::set<int> rooms{0};
    for (int t = 0; t < 3000; ++t) {
      fuzz_walk(r.state, r.fakes.world);
      // Half the velocity is one tick's move.
      const Fixed x = r.v.player_x + r.v.player_vx / 2, y = r.v.player_y + r.v.player_vy / 2;
      const bool inside = x > 0 && x < 8 * kRoom && y > 0 && y < kRoom;
      const bool doorway = y > kRoom / 2 - 1024 && y < kRoom / 2 + 1024;
      // Leaving the row, or crossing into another room outside the two-unit doorway, counts as
      // hitting a wall, and the walker stays where it was.
      if (!inside || (room_of(x) != room_of(r.v.player_x) && !doorway)) continue;  // stopped by a wall
      if (room_of(x) != room_of(r.v.player_x)) {
        ++crossings;
        rooms.insert(room_of(x));
      }
      r.v.player_x = x;
      r.v.player_y = y;
      // HERE follows the room, so fuzz_walk sees its region change.
      r.fakes.world.here = RegionRef{room_of(x), nullptr};
    }
    EXPECT_GE(crossings, c.min_crossings) << "seed " << c.seed << (c.openings ? "" : " without openings");
    EXPECT_GE(static_cast<int>(rooms.size()), c.min_rooms) << "seed " << c.seed;
  }
}

TEST(HereCheck, ReportsALastingMismatchOnce) {
  Rig r;
  r.state.options.herecheck = 3;
  RegionRef hall{1, "hall"}, cellar{2, nullptr};
  // The map changes region at x = 10240; the walker starts at 7168 and moves 2048 each frame.
  r.fakes.world.geometry = [&](Fixed x, Fixed) { return x < 10 * 1024 ? hall : cellar; };
  r.fakes.world.here = hall;
  // Wall 7 stands at x 9216 between hall and cellar and appears in the report, while wall 8 lies
  // far off and does not.
  r.fakes.world.walls = {WallInfo{7, 9 * 1024, 0, 9 * 1024, 4096, hall, cellar, 0x10},
                         WallInfo{8, 90000, 90000, 99000, 99000, {}, {}, 0}};
  r.fakes.world.on_move_player = [&] { r.v.player_x += 2048; };
  r.v.player_x = 7 * 1024;
  r.v.player_vx = 5;
  testing::internal::CaptureStderr();
  // At step 2 x reaches 11264, past 10240, while HERE still says hall; with herecheck 3 the
  // still-lost line follows three steps later, and the desync is reported once.
  for (int i = 0; i < 6; ++i) r.frame();
  here_check_summary(r.state);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "herecheck: DESYNC at step 2\n"
            "  from (9216, 0, z 0) in #1 hall\n"
            "  to   (11264, 0, z 0)  delta (2048, 0)  v (5, 0)\n"
            "  HERE says #1 hall, the map says #2\n"
            "  wall #7 (9216,0)-(9216,4096) L #1 hall R #2 flags 00000010\n"
            "  still lost 3 steps later, at (15360, 0) in #2\n");
  EXPECT_EQ(r.state.herecheck.crossings, 1);
  EXPECT_TRUE(r.state.herecheck.reported);
}

TEST(HereCheck, SummarisesAtExitWhenAllWasWell) {
  Rig r;
  r.state.options.fuzzwalk = 3;  // switches the check on with 32 steps
  RegionRef hall{1, "hall"}, cellar{2, "cellar"};
  // Only the first frame, at x = -5, has HERE cellar disagree with the map's hall; from x = 5 they
  // agree, so the check settles and reports ok.
  r.fakes.world.geometry = [&](Fixed x, Fixed) { return x < 0 ? hall : cellar; };
  r.fakes.world.here = cellar;
  r.v.player_x = -5;
  r.frame();  // a one-tick mismatch
  r.v.player_x = 5;
  r.frame();
  r.frame();
  testing::internal::CaptureStderr();
  here_check_summary(r.state);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "herecheck: ok, 3 steps, 3 checked, 1 crossings, 1 settled\n"
            "fuzzwalk: 2 regions visited\n");
}

}  // namespace
}  // namespace orbek::core
