/*
 * Runs the engine's process from entry to exit: process_entry completes the services, derives the
 * settings path and installs the crash filter, and with only the program word builds the command
 * line from a game found beside the program or from the launcher; engine_main then parses options,
 * opens the window and runs engine_startup, outer_loop and engine_shutdown in that order. Start-up
 * resets state, reads settings, command line and profiles, starts devices and reads the world
 * description in stages, stopping at the first check where the error log counts errors and
 * printing a summary through stop_with. Every step reaches the platform and subsystems only
 * through EngineServices ports, which complete() fills with static default instances.
 */
#include "core/engine.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "core/console.h"
#include "core/crash.h"
#include "core/frame_loop.h"
#include "core/keys.h"

namespace orbek::core {
namespace {

// The most bytes free_memory_kb reports; larger amounts are clamped to this value before
// conversion.
constexpr std::uint64_t kMemoryCap = 0x7FFFFFFF;
// Assumed when the host cannot tell the available memory.
constexpr std::uint64_t kMemoryUnknown = 0x4000000;  // 64 MiB
constexpr std::uint32_t kStartupPauseMs = 3000;
// Longest word built for a game found beside the program: "-WDL" plus a 20-character name is 24
// characters and is cut to 23.
constexpr std::size_t kBuiltWordMax = 23;

// Copies at most size-1 bytes and always terminates, so size must be at least 1; e.g. size 4 and
// "abcdef" give "abc".
void copy_cut(char* out, std::size_t size, std::string_view text) {
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Stops start-up with the error summary under the given head; start-up then returns not-started.
void stop_with(CoreState& s, EngineServices& sv, const char* head) {
  // The check has listed every error as it came and prints its own summary.
  if (s.options.check) {
    // Objects are released here too, as the summary path does through its callback.
    sv.script->release_all_objects(kReleaseAll);
    return;
  }
  // The summary reaches free memory, the error box and object release only through these values
  // and callbacks, which capture sv by reference.
  SummaryServices summary;
  summary.free_memory_kb = free_memory_kb(*sv.host);
  summary.show_error_box = [&sv](const char* title, const char* text) { sv.video->show_error_box(title, text); };
  summary.release_all_objects = [&sv] { sv.script->release_all_objects(kReleaseAll); };
  print_error_summary(s.errors, head, summary);
}

void choose_clock(CoreState& s) {
  // Only headless runs switch clocks; otherwise the current clock is kept.
  if (s.options.headless) s.use_virtual_clock();
}

}  // namespace

// Folder of the running executable, with its trailing slash, from /proc/self/exe; empty if the
// link cannot be read or holds no slash.
std::string HostPort::base_path() {
  char path[4096];
  // readlink does not terminate the text, so the string is built from the returned length n.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string full(path, static_cast<std::size_t>(n));
  const std::size_t slash = full.rfind('/');
  // For example "/opt/game/orbek" gives "/opt/game/".
  return slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
}

// The working directory is process-wide, so every later relative path resolves from the new
// folder.
bool HostPort::change_directory(const std::string& folder) { return chdir(folder.c_str()) == 0; }

// Prefers MemAvailable from /proc/meminfo, given in kB and so multiplied by 1024; falls back to
// sysinfo's free RAM, and to no value when both fail.
std::optional<std::uint64_t> HostPort::available_memory() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t value = 0;
  std::string unit;
  while (meminfo >> key >> value) {
    // Consumes the rest of the line, the unit, so the next read starts at the next key.
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") return value * 1024;
  }
  struct sysinfo info {};
  // freeram counts units of mem_unit bytes.
  if (sysinfo(&info) == 0) return static_cast<std::uint64_t>(info.freeram) * info.mem_unit;
  return std::nullopt;
}

// Points each port left null at a function-local static default, so callers can use any port
// without a null check; ports already set are kept, so calling it again changes nothing. The
// defaults are shared by every EngineServices.
EngineServices& EngineServices::complete() {
  static VideoPort null_video;
  static RenderPort null_render;
  static InputPort null_input;
  static AudioPort null_audio;
  static ScriptPort null_script;
  static WorldPort null_world;
  static ResourcePort null_resources;
  static SavesPort null_saves;
  static FrontendPort null_frontend;
  static HostPort host_default;
  if (!video) video = &null_video;
  if (!render) render = &null_render;
  if (!input) input = &null_input;
  if (!audio) audio = &null_audio;
  if (!script) script = &null_script;
  if (!world) world = &null_world;
  if (!resources) resources = &null_resources;
  if (!saves) saves = &null_saves;
  if (!frontend) frontend = &null_frontend;
  if (!host) host = &host_default;
  return *this;
}

// Starts on the system clock; choose_clock moves headless runs to the virtual one.
CoreState::CoreState() { clock = &system_clock_; }

// Bytes to KB after the cap: an unknown amount gives 64 MiB >> 10 = 65536 KB.
std::uint64_t free_memory_kb(HostPort& host) {
  std::uint64_t bytes = host.available_memory().value_or(kMemoryUnknown);
  if (bytes > kMemoryCap) bytes = kMemoryCap;
  return bytes >> 10;
}

// The settings file lives in the folder of the word the program was started by, or in the
// executable's folder when that word has no slash or backslash; e.g. "games/orbek" gives
// "games/orbek.cfg".
void derive_settings_path(CoreState& s, std::string_view first_word, HostPort& host) {
  std::string folder;
  const std::size_t last = first_word.find_last_of("/\\");
  if (last != std::string_view::npos)
    folder = std::string(first_word.substr(0, last + 1));
  else
    folder = host.base_path();  // started through the search path: the program's own folder
  const std::string_view name = "orbek.cfg";
  // Strictly less, so the terminator fits; a path too long falls back to the bare name, found
  // relative to the working directory.
  if (folder.size() + name.size() < sizeof s.settings_path)
    copy_cut(s.settings_path, sizeof s.settings_path, folder + std::string(name));
  else
    copy_cut(s.settings_path, sizeof s.settings_path, name);
}

// Any word matched against -CONSOLE with equal_no_case turns the console on, wherever it stands.
bool wants_console(const Args& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& w) { return equal_no_case(w, "-CONSOLE"); });
}

// Makes standard error unbuffered so each message shows at once; only the first call acts.
void attach_console(CoreState& s) {
  if (s.console_attached) return;
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  s.console_attached = true;
}

std::string_view about_text() {
  static constexpr std::string_view kAbout =
      "\nBRESKO Runner version 0.2"
      "\nA runtime for the games of the BRESKO 3 family."
      "\nThis program comes with no warranty. The games it runs belong to their authors."
      "\nLibraries used:"
      "\n  SDL2 - zlib licence"
      "\n  SDL2_mixer - zlib licence"
      "\n  FluidSynth - LGPL-2.1+"
      "\n  Dear ImGui - MIT licence"
      "\n  GTK 3 and gtkmm - LGPL-2.1+"
      "\n  libepoxy - MIT licence"
      "\n  OpenSSL - Apache-2.0"
      "\n  libpng - libpng licence"
      "\n  elfutils libdw - LGPL-3.0+ or GPL-2.0+"
      "\n";
  return kAbout;
}

// Written raw to standard error with fwrite, with no format parsing of the text.
void print_about() { std::fwrite(about_text().data(), 1, about_text().size(), stderr); }

// Reports a fatal failure on the console and in an error box, and gives exit code 1 for the caller
// to return.
int fatal_stop(EngineServices& sv, const char* message) {
  console_print("orbek: fatal: %s\n", message);
  sv.video->show_error_box("BRESKO Runner", message);
  return 1;
}

// Copies argv into Args and runs the engine on a local CoreState that lives for the whole run.
int process_entry(int argc, char** argv, EngineServices& services) {
  Args args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i]);
  CoreState state;
  return process_entry(state, std::move(args), services);
}

// Order matters: services are completed before any port is used, the console is attached before
// print_about so its text is unbuffered, and the crash filter reads s.errors until each return
// clears the log.
int process_entry(CoreState& s, Args args, EngineServices& sv) {
  sv.complete();
  // With no words at all, "ORBEK.EXE" is used for the settings path and the built command line.
  const std::string program = args.empty() ? std::string("ORBEK.EXE") : args.front();
  derive_settings_path(s, program, *sv.host);
  if (wants_console(args)) attach_console(s);
  install_crash_filter(&s.errors);
  print_about();

  // Only the program word: the game beside the program, or else the launcher, supplies the words.
  if (args.size() <= 1) {
    const std::string folder = sv.host->base_path();
    const KnownGames::Found game = sv.resources->find_in_folder(folder);
    if (game.found) {
      console_print("orbek: known game found beside the program\n");
      s.known_game = true;
      if (!sv.host->change_directory(folder)) console_print("orbek: cannot enter the game folder\n");
      Args built{program};
      // An empty archive name adds no -WRS word; the -WDL word is always added.
      if (!game.archive.empty()) built.push_back(("-WRS" + game.archive).substr(0, kBuiltWordMax));
      built.push_back(("-WDL" + game.script).substr(0, kBuiltWordMax));
      args = std::move(built);
    } else {
      FrontendPort::Launch launch = sv.frontend->run_launcher(program.c_str());
      // The launcher's words replace the current ones; if they ask for the console and it was off,
      // it is attached and the about text printed again.
      if (launch.args) {
        args = std::move(*launch.args);
        if (!s.console_attached && wants_console(args)) {
          attach_console(s);
          print_about();
        }
      } else if (launch.count == 0) {
        set_crash_log(nullptr);
        return 0;  // the user closed the launcher
      }
    }
  }
  const int code = engine_main(s, args, sv);
  // The report must not read the log once the state that owns it can go away.
  set_crash_log(nullptr);
  return code;
}

// "orbek path/to/GAME.WDL": the game's files are found relative to its folder, as when it is started
// from there. Entered once; the later parses of the same words find the same folder.
static void enter_game_folder(CoreState& s, EngineServices& sv) {
  // The flag keeps later parses from changing directory again, which would apply a relative folder
  // a second time.
  if (s.game_folder_entered || s.options.game_folder.empty()) return;
  s.game_folder_entered = true;
  if (!sv.host->change_directory(s.options.game_folder)) console_print("orbek: cannot enter the game folder\n");
}

int engine_main(CoreState& s, const Args& args, EngineServices& sv) {
  sv.complete();
  copy_cut(s.program_path, sizeof s.program_path, args.empty() ? std::string_view("ORBEK.EXE") : args.front());
  // Parsed once before the window exists, so that it is created with the options.
  parse_options(s.options, args, sv.resources);
  // Entered before the check and the window, so every file read afterwards is found relative to
  // the game's folder.
  enter_game_folder(s, sv);
  // The check mode opens no window and returns check_game's code.
  if (s.options.check) return check_game(s, args, sv);
  if (s.options.headless) {
    // Set before the video port starts, so SDL picks its dummy drivers and needs no display or
    // sound device.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  choose_clock(s);
  // A failed window returns 1; once it exists, every path runs the shutdown below and returns 0.
  if (!sv.video->start(s.options)) return fatal_stop(sv, "Cannot create the main window.");

  // A failed start-up still runs the same shutdown steps as a finished game.
  if (engine_startup(s, args, sv)) {
    s.running = true;
    sv.script->end_text_input();
    sv.input->set_game_keyboard();
    outer_loop(s, sv);
  }
  engine_shutdown(s, sv);
  sv.video->shutdown();
  here_check_summary(s);
  return 0;
}

// Runs until a quit or until frame_limit frames have run, where a negative limit means none; e.g.
// with limit 3 the pass after the third frame stops the loop.
void outer_loop(CoreState& s, EngineServices& sv) {
  while (s.running) {
    if (s.options.frame_limit >= 0 && s.frames_run >= static_cast<std::uint64_t>(s.options.frame_limit)) {
      s.running = false;
      break;
    }
    const VideoPort::Poll poll = sv.video->poll_events();
    // A quit still takes the continue below, and the loop condition then ends the run.
    if (poll.quit) s.running = false;
    // A pass that handled an event runs no frame: the queue is drained first.
    if (poll.handled_event || poll.quit) continue;
    run_frame(s, sv);
    ++s.frames_run;
  }
}

// Resets all state for a fresh start and builds the game step by step; each failing step prints
// its message and returns false, leaving the shutdown to engine_main.
bool engine_startup(CoreState& s, const Args& args, EngineServices& sv) {
  sv.complete();
  Options& o = s.options;
  o.fullscreen = true;
  s.loading = true;

  // Options are reset and parsed again here, so only what the settings file, these words and the
  // profiles set takes effect.
  o = Options{};
  sv.script->reset();
  s.errors.reset();
  sv.world->reset();
  sv.input->clear_all();

  o.sound_request = kSoundRequest;
  o.music_request = kMusicRequest;
  // A fixed seed makes runs repeat; device_start and the step after it seed again with the same
  // value.
  sv.script->seed_random(1);

  // The settings file first, then the command line over it, then an enforced game profile over both.
  sv.frontend->apply_settings_file(s);
  parse_options(o, args, sv.resources);
  if (o.profile) sv.resources->apply_profiles(s);
  s.errors.set_print_errors(o.print_errors);
  // Chosen again because the settings file or a profile may have turned headless on.
  choose_clock(s);

  // No game words, a help word as the first argument or the help option print the usage and stop
  // start-up.
  if (args.size() <= 1 || is_help_word(args[1]) || o.help) {
    std::fwrite(usage_text().data(), 1, usage_text().size(), stderr);
    return false;
  }

  // 4095 KB or less stops start-up; 4096 KB passes.
  if (free_memory_kb(*sv.host) <= 4095) {
    console_print("\nInsufficient memory or disk space... Program shutdown\n");
    return false;
  }

  if (!device_start(s, sv)) return false;

  sv.script->seed_random(1);
  // s.free_memory_kb was stored by device_start just before.
  console_print("\nInitializing nexus - %u KB virtual memory left\n", static_cast<unsigned>(s.free_memory_kb));

  sv.audio->adopt_device_result();
  sv.script->drop_object_names();
  // Any error counted so far stops start-up with the database summary.
  if (s.errors.count() > 0) {
    stop_with(s, sv, "\nRodiroz failed - invalid database file");
    return false;
  }

  // The family pauses here before opening the game screen. The pause goes through the injected clock,
  // so that tests and headless runs do not wait in real time.
  s.clock->sleep_ms(kStartupPauseMs);
  // A failed game screen releases all script objects before stopping.
  if (!sv.render->open_game_screen()) {
    console_print("\nNexus malfunction - out of memory or disk space!");
    sv.script->release_all_objects(kReleaseAll);
    return false;
  }

  sv.video->show_loading("Building the level");
  const Result built = sv.world->build_level();
  s.free_memory_kb = free_memory_kb(*sv.host);
  s.loading = false;
  // A negative result code from building the level stops start-up with no message of its own here.
  if (result_code(built) < 0) return false;
  if (!sv.render->activate_first_palette()) {
    s.errors.report();  // a game without a PALETTE cannot show anything
    return false;
  }
  // The player start is recorded only once the level is built and the palette active.
  sv.world->record_player_start();

  if (o.timer) s.timer_started = true;  // the frame measures its time against the 2000 ms period

  sv.input->input_tick();
  // The engine variables hold a view report before the first frame runs.
  store_view_report(s.vars(), sv.render->compose_views());

  // A recording or replay begins on the first frame.
  sv.saves->demo_read_frame();
  sv.saves->demo_write_frame();
  return true;
}

// Detects input devices, starts audio when the timer option is on, opens the archive and reads the
// world description; the free-memory figure stored here is the one start-up later prints.
bool device_start(CoreState& s, EngineServices& sv) {
  sv.complete();
  const Options& o = s.options;
  sv.script->seed_random(1);
  if (o.record_demo) console_print("\nRecord Mode active");
  if (o.replay_demo) console_print("\nReplay Mode active");

  const InputDevices devices = sv.input->detect_devices(o);
  s.mouse_present = devices.mouse;
  s.joystick_present = devices.joystick;
  if (devices.mouse) console_print("\nMouse found");
  if (devices.joystick) console_print("\nJoystick found");

  // Without the timer option no audio is started at all.
  if (o.timer) {
    const AudioStart audio = sv.audio->start(o.sound_request | o.music_request);
    // A negative audio result ends start-up; a missing sound or music device only turns that part
    // off.
    if (audio.result < 0) {
      sv.script->release_all_objects(kReleaseAll);
      console_print("\nSound device malfunction - out of memory or disk space!");
      return false;
    }
    if (audio.sound_device)
      console_print("\n%s activated for polyphonic sound", audio.sound_device);
    else if (o.sound_request != kSoundRequestOff)
      console_print("\nNo sound device found - sound shutdown");
    if (audio.music_device) {
      console_print("\n%s activated for music", audio.music_device);
    } else if (o.music_request != kMusicRequestOff) {
      console_print("\nNo music device found - music shutdown");
      if (audio.music_reason) console_print("\n%s", audio.music_reason);
    }
  } else {
    console_print("\nTest run without sound, music, CD audio & timer");
  }
  if (o.stereo) console_print("\nStereoscopic mode activated");

  sv.video->prepare_loading_screen();
  sv.video->show_loading("Opening the world");

  const int resources = sv.resources->open_archive(o.archive_name.c_str());
  const std::uint64_t kb = free_memory_kb(*sv.host);
  // Fewer than 3 resources prints the script's name instead of a count.
  if (resources < 3)
    console_print("\nWorld definition %s opened... %d KB virtual memory free\n", o.script_name.c_str(),
                  static_cast<int>(kb));
  else
    console_print("\nNexus opened - %d resources found - %d KB virtual memory free\n", resources, static_cast<int>(kb));

  if (!read_world_description(s, sv)) return false;

  s.free_memory_kb = free_memory_kb(*sv.host);
  // 1023 KB or less stops start-up; 1024 KB passes.
  if (s.free_memory_kb <= 1023) {
    console_print("\nOut of memory or disk space - engine shutdown\n");
    sv.script->release_all_objects(kReleaseAll);
    return false;
  }
  return true;
}

// Reads the world in stages with an error-count check after each: first pass, then engine
// variables and map, then the internal and named scripts and the action compile; each reader runs
// only while no error is counted.
bool read_world_description(CoreState& s, EngineServices& sv) {
  const Options& o = s.options;
  // The reader's errors are counted: the count decides.
  static_cast<void>(sv.script->read_first_pass(o.script_name.c_str()));
  if (s.errors.count() > 0) {
    stop_with(s, sv, "\nRodiroz failed - invalid WDL file");
    return false;
  }

  sv.script->create_predefined_objects();
  const Result variables = sv.script->create_engine_variables(s.variables);
  // NODE gets o.node as a fixed-point value: node 2 becomes 2 << kFixedShift.
  s.vars().set(var::NODE, static_cast<Fixed>(static_cast<std::uint32_t>(o.node) << kFixedShift));
  // The map is read only when the engine variables were created; a fatal map read is counted as
  // one error.
  if (succeeded(variables)) {
    // A map named on the command line replaces the script's MAPFILE.
    if (sv.world->read_map(o.map_name.empty() ? nullptr : o.map_name.c_str()) == Result::fatal) s.errors.report();
  }
  if (s.errors.count() > 0) {
    stop_with(s, sv, "\nRodiroz failed - invalid WMP file");
    return false;
  }

  sv.saves->network_setup();

  console_print("\r\nRodiroz - scanning world description...");
  sv.video->show_loading("Scanning world description");
  // The readers' errors are counted: the count decides.
  if (o.internal_wdl) static_cast<void>(sv.script->read_internal_script());
  if (s.errors.count() == 0) static_cast<void>(sv.script->read_script(o.script_name.c_str()));
  // Actions compile once the whole script is read: a body may name objects declared after it.
  if (s.errors.count() == 0 && failed(sv.script->compile_actions()) && s.errors.count() == 0)
    s.errors.report();  // a failed compile that counted nothing still stops the start
  // Defines are dropped whether or not reading failed, before the final check.
  sv.script->drop_script_defines();
  if (s.errors.count() > 0) {
    stop_with(s, sv, "\nRodiroz failed - invalid database file");
    return false;
  }

  // The world is linked only when no error was counted.
  sv.world->link_world();
  return true;
}

// Stops audio, releases all script objects, and prints the exit message and any runtime error
// summary; runs after a finished game and after a failed start-up alike.
void engine_shutdown(CoreState& s, EngineServices& sv) {
  sv.complete();
  s.shutting_down = true;
  sv.audio->stop_all();

  // The EXIT instruction's message lives in a script object: copied before the release.
  char exit_message[kConsoleMessageMax] = {};
  if (const char* message = sv.script->exit_message()) copy_cut(exit_message, sizeof exit_message, message);
  sv.script->release_all_objects(kReleaseAll);
  if (exit_message[0]) console_print("\n%s", exit_message);

  // Only the results -5 and -6 print the bell and the abort notice; for every other result
  // box_unwanted is set before the summary below.
  if (s.last_request_result == -5 || s.last_request_result == -6) {
    console_print("\a");
    console_print("\nEngine abort - memory overrun or corrupt file at level %s\n\n", s.options.script_name.c_str());
  } else {
    s.errors.box_unwanted = true;
  }
  console_print("\n");
  // The runtime summary is printed only when the log counted errors.
  if (s.errors.count() > 0) stop_with(s, sv, "\nRuntime errors\n");
}

}  // namespace orbek::core
