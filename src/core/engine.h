// Process entry, the engine's start-up and shut-down, and the outer loop.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/services.h"
#include "core/state.h"

namespace orbek::core {

using Args = std::vector<std::string>;

// The whole program: console, crash filter, about text, the choice of arguments and the engine main.
// Returns the process exit code: 0 on every ordinary path (failed start-up and a closed launcher
// included), 1 after a fatal stop.
int process_entry(CoreState& state, Args args, EngineServices& services);
int process_entry(int argc, char** argv, EngineServices& services);

// Runs the engine with final arguments: options, window, start-up, outer loop, shut-down.
int engine_main(CoreState& state, const Args& args, EngineServices& services);

// The steps that engine_main runs; exposed for tests.
bool engine_startup(CoreState& state, const Args& args, EngineServices& services);
bool device_start(CoreState& state, EngineServices& services);
// The device start's reading half: the script's first pass, the engine variables, the map, the
// internal script, the game's script with its actions compiled, and the world's links. Stops with
// the family's message when errors were counted.
bool read_world_description(CoreState& state, EngineServices& services);
void outer_loop(CoreState& state, EngineServices& services);
void engine_shutdown(CoreState& state, EngineServices& services);

// --check: reads the game as the start-up does (without window, devices or frames), builds its
// world, lists every error with its file and line and a one-line summary. Returns the exit code: 0
// clean, 1 with errors, 2 when no game was named or its script cannot be found.
int check_game(CoreState& state, const Args& args, EngineServices& services);

// "orbek: fatal: %s\n", the error box; the caller returns exit code 1 without shut-down.
int fatal_stop(EngineServices& services, const char* message);

// The settings file beside the program: the first argument's folder (up to and including its last
// separator) followed by "orbek.cfg", or the bare name when that would not fit in 1024 characters.
void derive_settings_path(CoreState& state, std::string_view first_word, HostPort& host);

// "-CONSOLE" (without regard to case, whole word) among the words.
bool wants_console(const Args& args);
// Standard error is already there: it is made unbuffered, once.
void attach_console(CoreState& state);

// The product name, version, notices and libraries with their licences.
std::string_view about_text();
void print_about();

// The platform's available physical memory in KB: capped at 2^31 - 1 bytes, 64 MiB when unknown.
std::uint64_t free_memory_kb(HostPort& host);

}  // namespace orbek::core
