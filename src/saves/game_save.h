// Saved games of the running game: the game save (every chunk of the state a level's run changes) and
// the info save (the TYPE LOCAL SKILLs, frozen BMAPs and changed STRINGs), written into the save folder
// and read back.
//
// A load never changes the running game before the whole file has been checked: the image is read
// once with every check and nothing stored, and only when that pass found nothing wrong is it read
// again storing. A damaged, truncated or foreign save is therefore refused with the game as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/actions.h"
#include "actions/scheduler.h"
#include "actions/script_files.h"
#include "saves/save_file.h"
#include "script/script.h"

namespace orbek::saves {

// The files of the running level, as a game save names them (12 characters each at most).
struct LevelNames {
  std::string script, map, archive;
};
// Whether two sets of names are one level, as far as a save keeps them (12 characters, any case).
bool same_level(const LevelNames& a, const LevelNames& b);

// The engine state a game save keeps that lives outside the object model: the palette in force and
// its fade, the music. The defaults keep nothing, for tests and headless tools.
class SaveHooks {
 public:
  virtual ~SaveHooks() = default;
  virtual script::Palette* palette_in_force() { return nullptr; }
  virtual Fixed fade_level() { return kFixedOne; }
  virtual script::Palette* fade_target() { return nullptr; }
  virtual void apply_palette(script::Palette* in_force, Fixed fade_level, script::Palette* toward) {}
  virtual script::Sound* music() { return nullptr; }
  virtual bool music_once() { return false; }
  virtual Fixed music_volume() { return 0; }
  virtual void restart_music(script::Sound* music, Fixed volume, bool once) {}
  // The engine words left to the program (eight): what player motion keeps between ticks. `restore`
  // runs only for a load that was checked whole.
  virtual void engine_words(std::span<std::int32_t, 8> words) {}
  virtual void restore_engine_words(std::span<const std::int32_t, 8> words) {}
};

// What one save or load works on. Everything but the model may be missing; what is missing is written
// empty and skipped when read.
struct SaveContext {
  explicit SaveContext(script::ObjectModel& m) : model(m) {}
  script::ObjectModel& model;
  actions::ActionPrograms* programs = nullptr;
  actions::Scheduler* scheduler = nullptr;
  actions::Interpreter* interpreter = nullptr;
  actions::MathState* math = nullptr;
  LevelNames level;
  SaveHooks* hooks = nullptr;
};

std::vector<std::uint8_t> write_game_image(SaveContext& ctx);
std::vector<std::uint8_t> write_info_image(SaveContext& ctx);

struct ReadOutcome {
  SaveCode code = SaveCode::bad_file;
  std::string why;  // what was wrong, for the message
  LevelNames level;  // the level the game save belongs to
};
// Checks the whole image and, when nothing is wrong, applies it and gives `loaded`. A game save of
// another level than `ctx.level` is refused with not_possible and changes nothing: the caller loads
// that level first (see `check_game_layout`).
ReadOutcome read_game_image(SaveContext& ctx, std::span<const std::uint8_t> image);
ReadOutcome read_info_image(SaveContext& ctx, std::span<const std::uint8_t> image);
// The same checks as `read_game_image`, storing nothing.
ReadOutcome check_game_image(SaveContext& ctx, std::span<const std::uint8_t> image);
// What a game save's image shows without a game to check it against: its magic, its level's names,
// every chunk beginning with its own offset and ending inside the image, and the end marker. Gives
// `loaded` and the level when all of that holds.
ReadOutcome check_game_layout(std::span<const std::uint8_t> image);

// The map-change snapshot: the screen elements, the VIEWs, the changed TEXTUREs and the DATAVIEW
// selections, taken before a MAP request frees the level and put back once the script is read again.
std::vector<std::uint8_t> write_map_snapshot(SaveContext& ctx);
ReadOutcome read_map_snapshot(SaveContext& ctx, std::span<const std::uint8_t> image);

// A save file read and unpacked: `loaded` with its image, or the code and why it cannot be read.
struct SaveFile {
  SaveCode code = SaveCode::bad_file;
  std::string why;
  std::filesystem::path path;
  std::vector<std::uint8_t> image;
};
SaveFile open_save(const actions::FileRules& rules, std::string_view name, Fixed number);
// The console line of a refused load, naming the file; counts one error.
void refuse_save(core::ErrorLog& log, const std::filesystem::path& path, const std::string& why);

// The four requests on files named by the saved-game rule ("%.5s%d.SAV" in the save folder). Each
// returns the request's code; a refused load says why on the console, naming the file, and counts an
// error. LOAD gives 3 for a game save of the running level, LOAD_INFO 2 on success.
int save_game(SaveContext& ctx, const actions::FileRules& rules, std::string_view name, Fixed number);
int load_game(SaveContext& ctx, const actions::FileRules& rules, std::string_view name, Fixed number);
int save_info(SaveContext& ctx, const actions::FileRules& rules, std::string_view name, Fixed number);
int load_info(SaveContext& ctx, const actions::FileRules& rules, std::string_view name, Fixed number);

// The save file's path by the saved-game rule.
std::filesystem::path save_path(const actions::FileRules& rules, std::string_view name, Fixed number);

}  // namespace orbek::saves
