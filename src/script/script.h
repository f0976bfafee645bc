// The script front end: reads WDL scripts (lexer, preprocessor, declaration parser) into an
// `ObjectModel` (object_model.h). A `ScriptReader` exists only while one script or map is read: it holds
// the lexer, the open block and the definition scratch, and the model it fills outlives it.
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
#include "core/result.h"
#include "script/engine_vars.h"
#include "script/lexer.h"
#include "script/object_model.h"
#include "script/objects.h"
#include "script/symbols.h"
#include "script/world_records.h"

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

class ScriptReader;
using PropertyReader = Result (*)(ScriptReader&);
using BlockEnd = Result (*)(ScriptReader&);

// What every reader of one game is made with: the options, where files and pictures come from, and
// the world's part of a DATABASE row. The engine keeps one for the run; tests make their own.
struct ReadSetup {
  ParseOptions options;
  FileSource* files = nullptr;        // not owned
  PictureLoader* pictures = nullptr;  // not owned; none: pictures keep their file and rectangle only
  // Builds a DATABASE row's BUILDING fragment when the row is read (the world build does it); failed
  // or fatal when the fragment fails. Unset: the fragment is only kept in the row.
  std::function<Result(ScriptReader&, Database&, DatabaseRow&)> build_row;

  // Reads a file through `files`: nothing when it is missing or empty.
  std::optional<std::vector<std::uint8_t>> read_file(std::string_view name) const;
};

// The reader of one script or map text (and the texts it includes). Made for one read and dropped
// after it; everything that must outlive the read is in the model.
class ScriptReader {
 public:
  // Takes the setup's naming rules into the model, which declares and finds by them.
  ScriptReader(ObjectModel& model, const ReadSetup& setup);
  ~ScriptReader();
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;

  ObjectModel& model;
  core::ErrorLog& log;
  const ReadSetup& setup;
  const ParseOptions& options;
  FileSource* const files;
  PictureLoader* const pictures;

  Lexer lexer;  // over the model's defines
  BlockState block = BlockState::top;
  PropertyReader property_reader = nullptr;
  BlockEnd block_end = nullptr;
  Object* current = nullptr;       // the definition whose block is open
  DefinitionScratch definition;    // the open WALL, THING, ACTOR, REGION or TEXTURE block
  int action_depth = 0;            // nested blocks inside an action body
  bool ignore_block = false;       // the open block is read without effect
  bool fatal = false;
  int include_depth = 0;
  bool first_pass = false;         // only MAPFILE counts
  bool first_pass_found = false;
  std::string current_keyword;

  std::optional<std::vector<std::uint8_t>> read_file(std::string_view name) const { return setup.read_file(name); }
};

// Parses a whole text (the main script, an INCLUDE, the internal script). Done when read to its end;
// fatal when the parse stopped because errors were counted or a handler answered fatal.
Result parse_text(ScriptReader& reader, std::string_view text, std::string_view file_name);
// Reads and parses a script file; a missing file is an error (failed).
Result read_script(ScriptReader& reader, std::string_view file_name);
// The first pass: only finds the first MAPFILE (into settings.map_name). Done, or failed after an error.
Result first_pass(ScriptReader& reader, std::string_view file_name);
// The predefined synonyms (REGION1 ... COMMAND_LINE).
Result create_predefined_synonyms(ObjectModel& model);

}  // namespace orbek::script
