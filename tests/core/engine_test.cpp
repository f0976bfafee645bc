/*
 * Tests for the engine's start-up, check mode, shut-down, process entry and outer loop, run
 * against the fakes in core/fakes.h instead of real devices. Each fake call is appended to a
 * shared log. A test can therefore check which steps ran, in what order, and which were never
 * reached after a failure. The Engine helper ties one CoreState to a fake clock and those fakes.
 * It captures standard error around engine_startup or process_entry, so the console text can be
 * compared whole.
 */
#include "core/engine.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/fakes.h"

namespace orbek::core {
namespace {

using testing_support::FakeClock;
using testing_support::Fakes;
using testing_support::Log;
using testing_support::SlotValues;

// Member order matters: state is declared before fakes, so it exists when fakes{state} is built.
// The constructor points state.clock at the fake clock, so the start-up's waits are counted in
// clock.slept_ms.
struct Engine {
  CoreState state;
  FakeClock clock;
  Fakes fakes{state};
  std::string console;
  Engine() { state.clock = &clock; }

  bool startup(const Args& args) {
    testing::internal::CaptureStderr();
    const bool started = engine_startup(state, args, fakes.services);
    console = testing::internal::GetCapturedStderr();
    return started;
  }
  // Standard error is captured only around the call, so console holds exactly what process_entry
  // printed, and the call's exit code is returned.
  int entry(const Args& args) {
    testing::internal::CaptureStderr();
    const int code = process_entry(state, args, fakes.services);
    console = testing::internal::GetCapturedStderr();
    return code;
  }
};

// With no options every step runs once, in this order. script.seed_random 1 appears three times:
// after the resets, after the profiles and after the world is linked.
TEST(Startup, RunsEverySubsystemInItsPlace) {
  Engine e;
  ASSERT_TRUE(e.startup({"orbek", "GAME"}));
  EXPECT_EQ(e.fakes.log, (Log{"script.reset",
                              "world.reset",
                              "input.clear_all",
                              "script.seed_random 1",
                              "frontend.apply_settings_file",
                              "resources.apply_profiles",
                              "script.seed_random 1",
                              "input.detect_devices",
                              "audio.start",
                              "video.prepare_loading_screen",
                              "video.show_loading Opening the world",
                              "resources.open_archive GAME.WRS",
                              "script.read_first_pass GAME.WDL",
                              "script.create_predefined_objects",
                              "script.create_engine_variables",
                              "world.read_map (script's)",
                              "saves.network_setup",
                              "video.show_loading Scanning world description",
                              "script.read_internal_script",
                              "script.read_script GAME.WDL",
                              "script.compile_actions",
                              "script.drop_script_defines",
                              "world.link_world",
                              "script.seed_random 1",
                              "audio.adopt_device_result",
                              "script.drop_object_names",
                              "render.open_game_screen",
                              "video.show_loading Building the level",
                              "world.build_level",
                              "render.activate_first_palette",
                              "world.record_player_start",
                              "input.tick",
                              "render.compose_views",
                              "saves.demo_read_frame",
                              "saves.demo_write_frame"}));
  // The fakes offer no sound or music device, so both shutdown lines come first, before the world
  // definition and nexus lines.
  EXPECT_EQ(e.console,
            "\nNo sound device found - sound shutdown"
            "\nNo music device found - music shutdown"
            "\nWorld definition GAME.WDL opened... 524288 KB virtual memory free\n"
            "\r\nRodiroz - scanning world description..."
            "\nInitializing nexus - 524288 KB virtual memory left\n");
  // The start-up waits 3000 ms in all, counted by the fake clock instead of slept.
  EXPECT_EQ(e.clock.slept_ms, 3000u);
  EXPECT_EQ(e.fakes.audio.requested, kSoundRequest | kMusicRequest);
  EXPECT_FALSE(e.state.loading);
  EXPECT_TRUE(e.state.timer_started);
}

TEST(Startup, TheCommandLineOverridesTheSettingsFile) {
  Engine e;
  // The settings file's words are applied first and the command line's after, so -RESW1280 wins
  // over -RESW800. -WND, given only in the file, still makes the game windowed. The first word
  // stands where the program name would.
  e.fakes.frontend.settings_words = {"orbek.cfg", "-RESW800", "-WND", "-WMPother.wmp"};
  // -WMP names the map that is read, -NIWDL drops the internal script and -NOPROFILE drops the
  // profiles, so neither dropped step is logged.
  ASSERT_TRUE(e.startup({"orbek", "GAME", "-RESW1280", "-WMPLEVEL2.WMP", "-NIWDL", "-NOPROFILE"}));
  EXPECT_EQ(e.state.options.res_w, 1280);
  EXPECT_FALSE(e.state.options.fullscreen);
  EXPECT_EQ(e.fakes.count("world.read_map LEVEL2.WMP"), 1);
  EXPECT_EQ(e.fakes.count("script.read_internal_script"), 0);
  EXPECT_EQ(e.fakes.count("resources.apply_profiles"), 0);
}

TEST(Startup, DeviceMessages) {
  Engine e;
  // Sound answers with a device name and a note but no music device, so the note follows the music
  // shutdown line.
  e.fakes.audio.answer = {1, "SDL mixer", nullptr, "no SoundFont"};
  e.fakes.input.devices = {true, true};
  e.fakes.resources.resources = 42;
  // -R turns on record mode and -3D_SIMEYE adds the stereoscopic line; the 42 resources appear in
  // the nexus line.
  ASSERT_TRUE(e.startup({"orbek", "GAME", "-R", "-3D_SIMEYE"}));
  EXPECT_TRUE(
      e.console.starts_with("\nRecord Mode active\nMouse found\nJoystick found"
                            "\nSDL mixer activated for polyphonic sound"
                            "\nNo music device found - music shutdown\nno SoundFont"
                            "\nStereoscopic mode activated"
                            "\nNexus opened - 42 resources found - 524288 KB virtual memory free\n"))
      << e.console;
  Engine off;
  off.fakes.audio.answer = {1, nullptr, "FluidSynth", nullptr};
  // -OS asks for sound off, so the request carries kSoundRequestOff and only the music device is
  // announced.
  ASSERT_TRUE(off.startup({"orbek", "GAME", "-OS"}));
  EXPECT_TRUE(off.console.starts_with("\nFluidSynth activated for music\nWorld definition")) << off.console;
  EXPECT_EQ(off.fakes.audio.requested, kSoundRequestOff | kMusicRequest);
}

TEST(Startup, WithoutTheTimerNoAudioStarts) {
  Engine e;
  // -OT runs without the timer, and then no audio starts at all and timer_started stays false.
  ASSERT_TRUE(e.startup({"orbek", "GAME", "-OT"}));
  EXPECT_TRUE(e.console.starts_with("\nTest run without sound, music, CD audio & timer\nWorld definition"));
  EXPECT_EQ(e.fakes.count("audio.start"), 0);
  EXPECT_FALSE(e.state.timer_started);
}

TEST(Startup, UsageForNoGameOrAHelpWord) {
  // A help word counts wherever it stands, before or after the game, and no game at all prints the
  // same usage text; the start-up then returns false before audio.
  for (const Args& args : {Args{"orbek"}, Args{"orbek", "/?"}, Args{"orbek", "-?", "GAME"}, Args{"orbek", "?"},
                           Args{"orbek", "GAME", "--help"}}) {
    Engine e;
    EXPECT_FALSE(e.startup(args));
    EXPECT_EQ(e.console, usage_text()) << args.size();
    EXPECT_EQ(e.fakes.count("audio.start"), 0);
  }
}

TEST(Startup, ErrorsStopWithTheirMessage) {
  struct Case {
    std::function<void(Fakes&)> arrange;
    const char* head;
    const char* not_reached;
  };
  // Each case fails one reading step. A bad script and a failed compile give the same database
  // message, and the step named in not_reached never runs.
  const Case cases[] = {
      {[](Fakes& f) { f.script.fail_first_pass = true; }, "\nRodiroz failed - invalid WDL file",
       "script.create_predefined_objects"},
      {[](Fakes& f) { f.world.map_result = Result::fatal; }, "\nRodiroz failed - invalid WMP file", "saves.network_setup"},
      {[](Fakes& f) { f.script.fail_script = true; }, "\nRodiroz failed - invalid database file", "world.link_world"},
      {[](Fakes& f) { f.script.fail_compile = true; }, "\nRodiroz failed - invalid database file", "world.link_world"},
  };
  for (const Case& c : cases) {
    Engine e;
    c.arrange(e.fakes);
    EXPECT_FALSE(e.startup({"orbek", "GAME"}));
    // Every failure prints its head line and then the error list with one entry, the error count
    // with the shutdown line. It also shows a box with the engine's title and releases the objects
    // once.
    EXPECT_NE(e.console.find(std::string(c.head) + "\n Error reports, oldest first:\n  #1 "), std::string::npos)
        << e.console;
    EXPECT_NE(e.console.find("\n1 Errors - 524288 KB free - engine shutdown"), std::string::npos);
    EXPECT_EQ(e.fakes.video.box_title, "BRESKO Runner");
    EXPECT_EQ(e.fakes.count("script.release_all_objects 303"), 1);
    EXPECT_EQ(e.fakes.count(c.not_reached), 0) << c.head;
  }
}

// A failed script read stops the start-up before script.compile_actions, so a bad script never
// reaches the compiler.
TEST(Startup, ActionsAreNotCompiledAfterABadScript) {
  Engine e;
  e.fakes.script.fail_script = true;
  EXPECT_FALSE(e.startup({"orbek", "GAME"}));
  EXPECT_EQ(e.fakes.count("script.compile_actions"), 0);
}

// --check runs the reading half of the start-up and the world build, and nothing that needs a window,
// a device or a frame.
TEST(Check, ReadsAndBuildsWithoutDevices) {
  Engine e;
  EXPECT_EQ(e.entry({"orbek", "--check", "GAME.WDL"}), 0);
  // Check mode drops input, audio, the random seeds, networking and every video or render step
  // except the palette. It adds a script_exists probe before reading and releases the objects at
  // the end.
  EXPECT_EQ(e.fakes.log, (Log{"script.reset",
                              "world.reset",
                              "frontend.apply_settings_file",
                              "resources.apply_profiles",
                              "resources.open_archive .WRS",
                              "script.script_exists GAME.WDL",
                              "script.read_first_pass GAME.WDL",
                              "script.create_predefined_objects",
                              "script.create_engine_variables",
                              "world.read_map (script's)",
                              "script.read_internal_script",
                              "script.read_script GAME.WDL",
                              "script.compile_actions",
                              "script.drop_script_defines",
                              "world.link_world",
                              "script.drop_object_names",
                              "world.build_level",
                              "render.activate_first_palette",
                              "script.release_all_objects 303"}));
  EXPECT_NE(e.console.find("\norbek: check: 0 errors in GAME.WDL\n"), std::string::npos) << e.console;
}

TEST(Check, ExitCodes) {
  struct Case {
    void (*arrange)(Fakes&);
    Args args;
    int code;
    const char* says;
  };
  // Exit code 2 means nothing could be checked, because no game was named or the script was not
  // found. Exit code 1 means the script was read with errors, counted in the check's own line.
  // --check counts wherever it stands.
  const Case cases[] = {
      {[](Fakes&) {}, {"orbek", "--check"}, 2, "\norbek: check: no game named"},
      {[](Fakes& f) { f.script.script_missing = true; }, {"orbek", "--check", "NONE.WDL"}, 2,
       "\norbek: check: cannot find NONE.WDL\n"},
      {[](Fakes& f) { f.script.fail_compile = true; }, {"orbek", "GAME.WDL", "--check"}, 1,
       "\norbek: check: 1 error in GAME.WDL\n"},
      {[](Fakes& f) { f.script.fail_first_pass = true; }, {"orbek", "--check", "GAME.WDL"}, 1,
       "\norbek: check: 1 error in GAME.WDL\n"},
  };
  for (const Case& c : cases) {
    Engine e;
    c.arrange(e.fakes);
    EXPECT_EQ(e.entry(c.args), c.code) << c.says;
    EXPECT_NE(e.console.find(c.says), std::string::npos) << e.console;
    EXPECT_EQ(e.console.find("Rodiroz failed"), std::string::npos) << e.console;  // the check's own list instead
    // No check case builds the level or starts video, whatever its exit code.
    EXPECT_EQ(e.fakes.count("world.build_level"), 0) << c.says;
    EXPECT_EQ(e.fakes.count("video.start"), 0) << c.says;
  }
}

// Without a usable palette the start-up records exactly one error and stops before the player's
// start is recorded.
TEST(Startup, AScriptWithoutPaletteFails) {
  Engine e;
  e.fakes.render.palette_ok = false;
  EXPECT_FALSE(e.startup({"orbek", "GAME"}));
  EXPECT_EQ(e.state.errors.count(), 1);
  EXPECT_EQ(e.fakes.count("world.record_player_start"), 0);
}

// A missing game screen ends with the nexus message, releases the objects once and never builds
// the level.
TEST(Startup, NoGameScreen) {
  Engine e;
  e.fakes.render.screen_ok = false;
  EXPECT_FALSE(e.startup({"orbek", "GAME"}));
  EXPECT_TRUE(e.console.ends_with("\nNexus malfunction - out of memory or disk space!"));
  EXPECT_EQ(e.fakes.count("script.release_all_objects 303"), 1);
  EXPECT_EQ(e.fakes.count("world.build_level"), 0);
}

TEST(Startup, TooLittleMemory) {
  Engine e;
  // 4095 << 10 bytes is 4095 KB free, too little to start: only the shutdown line is printed, and
  // the start-up stops before looking for input devices.
  e.fakes.host.memory = std::uint64_t{4095} << 10;
  EXPECT_FALSE(e.startup({"orbek", "GAME"}));
  EXPECT_EQ(e.console, "\nInsufficient memory or disk space... Program shutdown\n");
  EXPECT_EQ(e.fakes.count("input.detect_devices"), 0);
}

TEST(FreeMemory, IsCappedAndDefaulted) {
  testing_support::FakeHost host;
  // 8 GB is capped at 0x7FFFFFFF bytes, that is 0x7FFFFFFF >> 10 = 2097151 KB. An unknown amount
  // reads as 65536 KB, and the real host must report some free memory.
  host.memory = std::uint64_t{8} << 30;
  EXPECT_EQ(free_memory_kb(host), 0x7FFFFFFFu >> 10);
  host.memory.reset();
  EXPECT_EQ(free_memory_kb(host), 65536u);
  HostPort real;
  EXPECT_GT(free_memory_kb(real), 0u);
}

// An ordinary end prints the script's exit text and then the runtime errors. It stops audio first,
// releases the objects next, and shows no box.
TEST(Shutdown, OrdinaryEndPrintsTheErrorsWithoutABox) {
  Engine e;
  e.fakes.script.exit_text = "Thanks for playing";
  e.state.errors.report();
  testing::internal::CaptureStderr();
  engine_shutdown(e.state, e.fakes.services);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(out.starts_with("\nThanks for playing\n\nRuntime errors\n\n Error reports, oldest first:")) << out;
  EXPECT_EQ(e.fakes.video.box_title, "");
  EXPECT_EQ(e.fakes.log.front(), "audio.stop_all");
  EXPECT_EQ(e.fakes.log.at(1), "script.release_all_objects 303");
}

TEST(Shutdown, ABrokenLoadAbortsWithTheBell) {
  Engine e;
  e.state.options.script_name.assign("GAME.WDL");
  // A last request result of -6 makes the shut-down ring the bell and name the script as the level
  // in the abort line.
  e.state.last_request_result = -6;
  testing::internal::CaptureStderr();
  engine_shutdown(e.state, e.fakes.services);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "\a\nEngine abort - memory overrun or corrupt file at level GAME.WDL\n\n\n");
  // A second shut-down, now with an error in the log, shows the box; its output is captured only
  // to keep it out of the test's output.
  e.state.errors.report();
  testing::internal::CaptureStderr();
  engine_shutdown(e.state, e.fakes.services);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(e.fakes.video.box_title, "BRESKO Runner");  // the box is wanted after an abort
}

TEST(ProcessEntry, NoArgumentsAndTheLauncherClosed) {
  Engine e;
  // A launcher that gives back no words ends with code 0 after the about text, before video
  // starts. The resources are looked for once, in the folder the fake host gives.
  e.fakes.frontend.launch.count = 0;
  EXPECT_EQ(e.entry({"/usr/games/orbek"}), 0);
  EXPECT_EQ(e.console, about_text());
  EXPECT_EQ(e.fakes.count("video.start"), 0);
  EXPECT_EQ(e.fakes.only("resources.find_in_folder"), Log{"resources.find_in_folder /games/quest/"});
}

// With the fake launcher's default answer, the usage follows the about text and video is shut down
// once.
TEST(ProcessEntry, NoArgumentsAndNoLauncherPrintsTheUsage) {
  Engine e;
  EXPECT_EQ(e.entry({"orbek"}), 0);
  EXPECT_EQ(e.console, std::string(about_text()) + std::string(usage_text()) + "\n");
  EXPECT_EQ(e.fakes.count("video.shutdown"), 1);
}

TEST(ProcessEntry, TheLaunchersArguments) {
  Engine e;
  // The launcher's words replace the empty command line: -console attaches the console, GAME
  // becomes GAME.WDL, and the about text appears twice in a row.
  e.fakes.frontend.launch.args = Args{"orbek", "-console", "GAME", "--frames=0"};
  EXPECT_EQ(e.entry({"orbek"}), 0);
  EXPECT_TRUE(e.state.console_attached);
  EXPECT_TRUE(e.console.starts_with(std::string(about_text()) + std::string(about_text())));
  EXPECT_EQ(e.state.options.script_name.view(), "GAME.WDL");
}

TEST(ProcessEntry, AKnownGameBesideTheProgram) {
  Engine e;
  // A known game found beside the program supplies both names. The failed change into the game
  // folder is reported but does not stop the run, and the launcher is not run.
  e.fakes.resources.known = {true, "QUEST.WRS", "MAIN.WDL"};
  e.fakes.host.chdir_ok = false;
  e.fakes.frontend.settings_words = {"orbek.cfg", "--frames=0"};
  EXPECT_EQ(e.entry({"orbek"}), 0);
  EXPECT_TRUE(e.state.known_game);
  EXPECT_NE(e.console.find("orbek: known game found beside the program\norbek: cannot enter the game folder\n"),
            std::string::npos);
  EXPECT_EQ(e.fakes.count("host.change_directory /games/quest/"), 1);
  EXPECT_EQ(e.state.options.archive_name.view(), "QUEST.WRS");
  EXPECT_EQ(e.state.options.script_name.view(), "MAIN.WDL");
  EXPECT_EQ(e.fakes.count("frontend.run_launcher orbek"), 0);

  Engine script_only;
  // A known game with an empty archive name leaves the archive as .WRS while the script becomes
  // SOLO.WDL.
  script_only.fakes.resources.known = {true, "", "SOLO.WDL"};
  script_only.fakes.frontend.settings_words = {"orbek.cfg", "--frames=0"};
  EXPECT_EQ(script_only.entry({"orbek"}), 0);
  EXPECT_EQ(script_only.state.options.script_name.view(), "SOLO.WDL");
  EXPECT_EQ(script_only.state.options.archive_name.view(), ".WRS");
}

TEST(ProcessEntry, AMissingWindowIsFatal) {
  Engine e;
  // Without a window the entry returns 1 and shows the same message on standard error and in a
  // box. It skips the shut-down, so audio is never stopped.
  e.fakes.video.start_ok = false;
  EXPECT_EQ(e.entry({"orbek", "GAME"}), 1);
  EXPECT_TRUE(e.console.ends_with("orbek: fatal: Cannot create the main window.\n"));
  EXPECT_EQ(e.fakes.video.box_title, "BRESKO Runner");
  EXPECT_EQ(e.fakes.video.box_text, "Cannot create the main window.");
  EXPECT_EQ(e.fakes.count("audio.stop_all"), 0);  // no shut-down
}

TEST(ProcessEntry, ConsoleWordIsWholeAndWithoutCase) {
  EXPECT_TRUE(wants_console({"orbek", "GAME", "-console"}));
  // -CONSOLEX is refused though it starts with the word, while -Console with a capital is accepted
  // and attaches the console.
  EXPECT_FALSE(wants_console({"orbek", "-CONSOLEX"}));
  Engine e;
  e.entry({"orbek", "-Console", "--frames=0", "GAME"});
  EXPECT_TRUE(e.state.console_attached);
}

TEST(SettingsPath, BesideTheProgram) {
  CoreState s;
  testing_support::FakeHost host;
  // The settings path keeps the program's folder and replaces the file name, whatever its case or
  // extension, with orbek.cfg. Both slash kinds end the folder, and a bare name uses the fake
  // host's folder.
  derive_settings_path(s, "/opt/orbek/bin/orbek", host);
  EXPECT_STREQ(s.settings_path, "/opt/orbek/bin/orbek.cfg");
  derive_settings_path(s, "C:\\Games\\ORBEK.EXE", host);
  EXPECT_STREQ(s.settings_path, "C:\\Games\\orbek.cfg");
  derive_settings_path(s, "orbek", host);  // found through the search path
  EXPECT_STREQ(s.settings_path, "/games/quest/orbek.cfg");
  // 1013 letters plus the slash make a 1014-character folder; with the 9 characters of orbek.cfg
  // the path is 1023 long and is kept.
  std::string fits(1013, 'a');
  fits += "/orbek";
  derive_settings_path(s, fits, host);
  EXPECT_EQ(std::string(s.settings_path), fits.substr(0, 1014) + "orbek.cfg");
  // One more letter makes 1024 characters, which no longer fit, so the path falls back to the bare
  // orbek.cfg.
  std::string too_long(1014, 'a');
  too_long += "/orbek";
  derive_settings_path(s, too_long, host);
  EXPECT_STREQ(s.settings_path, "orbek.cfg");
}

TEST(OuterLoop, EventsDelayFramesAndQuitEnds) {
  Engine e;
  e.state.running = true;
  // Of the five polls, the two with the first flag set run no frame and the two with neither flag
  // run frames 1 and 2. The last, with its second flag set, ends the loop and leaves running
  // false.
  e.fakes.video.polls = {{true, false}, {false, false}, {true, false}, {false, false}, {false, true}};
  outer_loop(e.state, e.fakes.services);
  EXPECT_EQ(e.state.frames_run, 2u);
  EXPECT_FALSE(e.state.running);
}

TEST(OuterLoop, AnExitRequestEndsTheGame) {
  Engine e;
  SlotValues v;
  v.bind(e.state.variables);
  e.state.running = true;
  int ticks = 0;
  // The scheduler hook asks for an exit on its third call, so three frames run and the exit's
  // result is recorded as 4.
  e.fakes.script.on_scheduler = [&] {
    if (++ticks == 3) e.state.request.kind = RequestKind::exit;
  };
  outer_loop(e.state, e.fakes.services);
  EXPECT_EQ(e.state.frames_run, 3u);
  EXPECT_EQ(e.state.last_request_result, 4);
}

TEST(Headless, RunsAFixedNumberOfFramesOnTheVirtualClock) {
  CoreState state;
  Fakes fakes(state);
  SlotValues v;
  // Each scheduler call binds the TIME_CORR slot and hands the table to state.variables, so the
  // frame loop finds it once frames are running.
  fakes.script.on_scheduler = [&] {
    v.slots.bind(var::TIME_CORR, &v.time_corr);
    state.variables = &v.slots;
  };
  testing::internal::CaptureStderr();
  // --headless sets the dummy SDL video and audio drivers and swaps in a VirtualClock; --frames=5
  // runs and presents exactly five frames.
  const int code = process_entry(state, {"orbek", "GAME", "--headless", "--frames=5", "-SIMHZ64"}, fakes.services);
  const std::string out = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(state.frames_run, 5u);
  EXPECT_EQ(std::string(std::getenv("SDL_VIDEODRIVER")), "dummy");
  EXPECT_EQ(std::string(std::getenv("SDL_AUDIODRIVER")), "dummy");
  EXPECT_NE(dynamic_cast<VirtualClock*>(state.clock), nullptr);
  EXPECT_EQ(fakes.count("video.present"), 5);
}

}  // namespace
}  // namespace orbek::core
