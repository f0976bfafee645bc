// The script front end: reads WDL scripts (lexer, preprocessor, declaration parser) into the symbol
// table and the per-kind object lists of one `ScriptState`.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/fixed.h"
#include "script/engine_vars.h"
#include "script/lexer.h"
#include "script/objects.h"
#include "script/symbols.h"
#include "script/world.h"

namespace orbek::script {

// Where the script reader gets its files (the engine wires the file lookup; tests use memory).
class FileSource {
 public:
  virtual ~FileSource() = default;
  // The whole file, or nothing when it cannot be found.
  virtual std::optional<std::vector<std::uint8_t>> read(std::string_view name) = 0;
  // A folder that a PATH statement (or BMAP_PATH, SOUND_PATH, MUSIC_PATH) adds to the search list.
  virtual void add_search_path(std::string_view folder) {}
};

// Files held in memory, names compared without case.
class MemoryFileSource : public FileSource {
 public:
  void add(std::string_view name, std::string_view text);
  void add(std::string_view name, std::vector<std::uint8_t> bytes);
  std::optional<std::vector<std::uint8_t>> read(std::string_view name) override;

 private:
  std::map<std::string, std::vector<std::uint8_t>> files_;
};

// Loads pictures (PCX, LBM/BBM, TX) for BMAP, FONT and OVLY; the engine wires the image loaders.
class PictureLoader {
 public:
  virtual ~PictureLoader() = default;
  virtual std::optional<Picture> load(std::string_view file) = 0;
};

// What the parser takes from the command line and from the level loader.
struct ParseOptions {
  bool print_errors = false;  // "-WDLERR"
  bool v308 = false;          // names shared by kinds; SOUND, PANEL, OVERLAY, TEXT declared again
  bool v356 = false;          // texture DELAY before BMAPS
  bool v368 = false;          // long names; sound and FLIC extensions anywhere in the name
  bool save_dir_given = false;  // "-DIR": SAVEDIR statements do nothing
  std::vector<std::pair<std::string, std::string>> defines;  // "-D name[,value]"
  // Modes of the level loader.
  bool level_restart = false;      // resources stay loaded; SKILL blocks are ignored
  bool world_reload = false;       // existing records are reset and filled again
  bool keep_local_skills = false;  // a level change that keeps LOCAL skills

  // A level change that keeps the engine variables.
  bool keep_engine_variables = false;
  // Options the definitions follow.
  bool fcd = false;  // "-FCD": a texture DELAY of 0 counts as 1
  int node = 0;      // "-NODE": this machine's network node
  bool node_given = false;
};

// Block states of the dispatcher.
enum class BlockState : std::uint8_t {
  top = 0,
  opened = 1,
  actor = 2,
  wall = 3,
  thing = 4,
  texture = 5,
  text = 6,
  action = 7,
  region = 8,
  skill = 9,
  panel = 11,
  palette = 12,
  synonym = 13,
  database = 14,
  overlay = 15,
  view = 16,
};

struct VideoMode {
  int width = 320;
  int height = 200;
  int mode = 13;
};

// The largest clip distance the world build keeps (67108863, just under 65536 map units). It is also
// CLIP_DIST's default: a script that never sets it, or sets it only after its REGION blocks, sees its
// whole world instead of a black view.
inline constexpr Fixed kClipDistMax = 0x3FFFFFF;

// Top-level settings of the script.
struct ScriptSettings {
  std::vector<std::string> search_paths;
  std::string map_name;  // MAPFILE
  int nexus = 1;
  int dither = 0;
  Fixed clip_dist = kClipDistMax;
  Fixed light_angle = 0;
  bool video_set = false;
  VideoMode video;
  std::string save_dir;
  bool aspect_set = false;
  Fixed aspect = 1024;
  Fixed key_sense = 1024, mouse_sense = 1024, joy_sense = 1024;
  std::uint32_t global_flags = 0;  // FLAG1 0x1000 ... FLAG8 0x80000, CLIPPED 0x800000
  int midi_pitch = 0;
};

// The 16-slot arrays that the script fills and actions index as NAME.n.
struct ScriptSlots {
  std::array<Action*, 16> each_tick{};
  std::array<Action*, 16> each_sec{};
  std::array<Overlay*, 16> layers{};
  std::array<Panel*, 16> panels{};
  std::array<Text*, 16> messages{};  // also TEXTS
  Overlay* mouse_sprite = nullptr;   // MSPRITE
  Texture* backdrop = nullptr;       // BACKDROP
};

// Event triggers bound by IF_ statements; binding again keeps the last action.
struct Triggers {
  Action* start = nullptr;
  Action* load = nullptr;
  std::array<Action*, 128> keys{};  // by key code
  Action* left = nullptr;
  Action* middle = nullptr;
  Action* right = nullptr;
  Action* any_key = nullptr;  // IF_TAST, IF_ANYKEY
  Action* joy4 = nullptr;
  Action* klick = nullptr;
  Action* mstop = nullptr;
};

// Release groups.
inline constexpr std::uint32_t kReleaseFinal = 0x01;
inline constexpr std::uint32_t kReleaseLocalSkills = 0x02;
inline constexpr std::uint32_t kReleaseGlobalSkills = 0x04;
inline constexpr std::uint32_t kReleaseWorld = 0x08;
inline constexpr std::uint32_t kReleasePlayerSkills = 0x20;
inline constexpr std::uint32_t kReleaseResources = 0x100;
inline constexpr std::uint32_t kReleaseAll = 0x12F;

class ScriptState;
using PropertyReader = int (*)(ScriptState&);
using BlockEnd = int (*)(ScriptState&);

struct DeclareResult {
  enum class Status : std::uint8_t { created, exists, persistent, failed };
  Status status = Status::failed;
  Object* object = nullptr;
  Symbol* symbol = nullptr;
  bool ok() const { return status != Status::failed; }
};

class ScriptState {
 public:
  ScriptState(core::ErrorLog& log, ParseOptions options = {});
  ~ScriptState();
  ScriptState(const ScriptState&) = delete;
  ScriptState& operator=(const ScriptState&) = delete;

  core::ErrorLog& log;
  ParseOptions options;
  FileSource* files = nullptr;      // not owned
  PictureLoader* pictures = nullptr;  // not owned; none: pictures keep their file and rectangle only

  SymbolTable symbols;
  std::array<std::vector<std::unique_ptr<Object>>, kKindSlots> lists;  // per kind code, newest at the back
  ScriptSettings settings;
  ScriptSlots slots;
  Triggers triggers;
  WorldLists world;              // the map's lists, templates and REGION definitions
  WorldHooks* hooks = nullptr;   // not owned; none: the hooks do nothing
  VariableSlots variables;       // the engine variables' value slots
  DefinitionScratch definition;  // the open WALL, THING, ACTOR, REGION or TEXTURE block
  std::string exit_message;  // left by EXIT, printed when the world objects are released
  // Builds a DATABASE row's BUILDING fragment when the row is read (the world build does it); negative
  // when the fragment fails. Unset: the fragment is only kept in the row.
  std::function<int(ScriptState&, Database&, DatabaseRow&)> build_row;

  // --- objects --------------------------------------------------------------------------------------
  // Declares a name with a kind: finds the entry or creates entry and record (with its defaults).
  // An existing record is returned with status `exists` (or `persistent`); the caller applies the
  // kind's redefinition rule. A bad name, or a name of another kind, is an error.
  DeclareResult declare(std::string_view name, Kind kind);
  // The object of that name and kind (kind none: any kind); a missing one, or one of another kind, is
  // an error. `lookup` does the same silently.
  Object* find(std::string_view name, Kind kind);
  Object* lookup(std::string_view name, Kind kind);
  template <class T>
  T* find_as(std::string_view name, Kind kind) {
    return static_cast<T*>(find(name, kind));
  }
  template <class T>
  T* lookup_as(std::string_view name, Kind kind) {
    return static_cast<T*>(lookup(name, kind));
  }
  // An ACTION by name, created empty when it does not exist yet (forward reference).
  Action* action_reference(std::string_view name);
  // Per-kind list access (newest at the back).
  const std::vector<std::unique_ptr<Object>>& list(Kind kind) const { return lists[static_cast<int>(kind)]; }
  void set_persistent(std::string_view name, Kind kind, bool on);
  // Releases every object of the groups in the mask.
  void release(std::uint32_t mask);
  // Drops the symbol entries of the world and script objects (not SKILL and STRING); the objects stay
  // and lose their names.
  void drop_world_names();

  // --- parser state (used by the definition handlers) ----------------------------------------------
  Lexer lexer;
  BlockState block = BlockState::top;
  PropertyReader property_reader = nullptr;
  BlockEnd block_end = nullptr;
  Object* current = nullptr;       // the definition whose block is open
  int action_depth = 0;            // nested blocks inside an action body
  bool ignore_block = false;       // the open block is read without effect
  bool fatal = false;
  int include_depth = 0;
  int generation = 0;              // the current DATABASE row while a data file is read
  bool first_pass = false;         // only MAPFILE counts
  bool first_pass_found = false;
  std::string current_keyword;

  // Reads a file through `files`: nothing when it is missing or empty.
  std::optional<std::vector<std::uint8_t>> read_file(std::string_view name);
};

// The name of an object for error reports: its name, or "(unnamed)".
const char* object_name(const Object* object);

// Parses a whole text (the main script, an INCLUDE, the internal script). 0 when read to its end;
// -2 when the parse stopped because errors were counted or a handler answered fatal.
int parse_text(ScriptState& state, std::string_view text, std::string_view file_name);
// Reads and parses a script file; a missing file is an error (-1).
int read_script(ScriptState& state, std::string_view file_name);
// The first pass: only finds the first MAPFILE (into settings.map_name). 0, or -1 after an error.
int first_pass(ScriptState& state, std::string_view file_name);
// The predefined synonyms (REGION1 ... COMMAND_LINE).
int create_predefined_synonyms(ScriptState& state);

}  // namespace orbek::script
