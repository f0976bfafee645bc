// The object model: the live game that the scripts describe and the engine runs. One `ObjectModel`
// is made by the engine for the whole run; a script or map read fills it through a short-lived
// `ScriptReader` (script.h), a level change or reload releases and refills it through `release`, and a
// new game empties it with `clear`. It is never replaced, so whatever holds a reference to it (the
// world, the view, the engine core's variable slots) stays valid.
//
// Who changes what:
// - records are created only by `declare` (and `action_reference`) and dropped only by `release` and
//   `clear`: the per-kind lists are read-only from outside;
// - the definitions of a reader, and later the interpreter, change the records, settings, slots,
//   triggers and variables;
// - the map reader and the world build fill `world`; the renderer only reads (it takes the model
//   const).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/fixed.h"
#include "script/engine_vars.h"
#include "script/lexer.h"
#include "script/objects.h"
#include "script/symbols.h"
#include "script/world_records.h"

namespace orbek::script {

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

// The command line's rules that the model follows after reading too: naming by the script version
// (declaring, finding) and the texture DELAY rule (every texture change).
struct ModelRules {
  bool v308 = false;  // names shared by kinds; the higher-ranked kind shadows the others
  bool v368 = false;  // long names
  bool fcd = false;   // "-FCD": a texture DELAY of 0 counts as 1
};

struct DeclareResult {
  enum class Status : std::uint8_t { created, exists, persistent, failed };
  Status status = Status::failed;
  Object* object = nullptr;
  Symbol* symbol = nullptr;
  bool ok() const { return status != Status::failed; }
};

class ObjectModel {
 public:
  explicit ObjectModel(core::ErrorLog& log);
  ~ObjectModel();
  ObjectModel(const ObjectModel&) = delete;
  ObjectModel& operator=(const ObjectModel&) = delete;

  core::ErrorLog& log;
  ModelRules rules;  // taken by each reader from its options before it reads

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
  // Adds a record made outside `declare` (an unnamed one, a copy sharing a name) at the back of its
  // kind's list, which owns it from now on.
  template <class T>
  T* adopt(std::unique_ptr<T> record) {
    T* raw = record.get();
    lists_[static_cast<int>(raw->kind)].push_back(std::move(record));
    return raw;
  }
  // Per-kind list access (newest at the back).
  const std::vector<std::unique_ptr<Object>>& list(Kind kind) const { return lists_[static_cast<int>(kind)]; }
  void set_persistent(std::string_view name, Kind kind, bool on);
  // Releases every object of the groups in the mask.
  void release(std::uint32_t mask);
  // Drops the symbol entries of the world and script objects (not SKILL and STRING); the objects stay
  // and lose their names.
  void drop_world_names();
  // A "-D name[,value]" define of the command line: a name without a value stands for itself. It
  // stays for the run (a release keeps it; a script's DEFINE cannot replace it).
  void define_command_line(std::string_view name, std::string_view value);
  // Empties the model for a new game: every object, name, define, setting, slot, trigger and variable
  // goes. The engine's wiring (`hooks`) stays.
  void clear();

  SymbolTable symbols;
  // The DATABASE row whose objects are being declared and found (their own generation); 0 outside one.
  int generation = 0;

  // --- the game's state -----------------------------------------------------------------------------
  ScriptSettings settings;
  ScriptSlots slots;
  Triggers triggers;
  WorldLists world;         // the map's lists, templates and REGION definitions
  VariableSlots variables;  // the engine variables' value slots
  // Preprocessor names: the command line's stay for the run, a script's until the world is released.
  Defines defines;
  std::string exit_message;  // left by EXIT, printed when the world objects are released

  WorldHooks* hooks = nullptr;  // not owned; none: the hooks do nothing

 private:
  int next_number(Kind kind) const;
  Symbol* find_symbol(std::string_view name, Kind kind);

  std::array<std::vector<std::unique_ptr<Object>>, kKindSlots> lists_;  // per kind code, newest at the back
};

// The name of an object for error reports: its name, or "(unnamed)".
const char* object_name(const Object* object);

}  // namespace orbek::script
