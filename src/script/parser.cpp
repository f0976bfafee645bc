// The declaration parser: hands each statement to the code that owns its keyword.
#include <array>
#include <memory>
#include <span>

#include "core/console.h"
#include "core/result.h"
#include "script/handlers.h"

namespace orbek::script {
namespace {

using Handler = Result (*)(ScriptReader&, std::string_view);

// dispatch_definition calls each handler of a table in order and takes the first answer other than
// Result::nothing, so each handler decides for itself whether the keyword is its own; the keywords
// span is not read there.
struct KeywordHandler {
  Handler handler;
  std::span<const std::string_view> keywords;  // the readable names of what the handler accepts
};

// --- Block definitions, consulted in block state 1, in this order -----------------------------------
constexpr std::string_view kSkillWords[] = {"SKILL"};
constexpr std::string_view kMapObjectWords[] = {"WALL", "ACTOR", "THING"};
constexpr std::string_view kRegionWords[] = {"REGION"};
// dispatch_first_pass also matches a block's keyword against this list: ACTION or RULES put the
// block in action state, so the lexer reads its body as action text even though no handler runs in
// that pass.
constexpr std::string_view kActionWords[] = {"ACTION", "RULES"};
constexpr std::string_view kTextureWords[] = {"TEXTURE"};
constexpr std::string_view kPaletteWords[] = {"PALETTE"};
constexpr std::string_view kPanelWords[] = {"PANEL"};
constexpr std::string_view kOverlayWords[] = {"OVERLAY"};
constexpr std::string_view kTextWords[] = {"TEXT"};
constexpr std::string_view kSynonymWords[] = {"SYNONYM"};
constexpr std::string_view kDatabaseWords[] = {"DATABASE", "DATAVIEW"};
constexpr std::string_view kViewWords[] = {"VIEW"};
constexpr std::string_view kWindowWords[] = {"WINDOW"};

// Order matters: the first handler that answers anything but nothing ends the search, so a handler
// placed earlier can take a keyword away from a later one.
constexpr KeywordHandler kBlockDefinitions[] = {
    {block_skill, kSkillWords},     {block_map_object, kMapObjectWords}, {block_region, kRegionWords},
    {block_action, kActionWords},   {block_texture, kTextureWords},      {block_palette, kPaletteWords},
    {block_panel, kPanelWords},     {block_overlay, kOverlayWords},      {block_text, kTextWords},
    {block_synonym, kSynonymWords}, {block_database, kDatabaseWords},    {block_view, kViewWords},
    {block_window, kWindowWords},
};
// The table may hold at most 13 entries; adding a block type means raising this bound.
static_assert(std::size(kBlockDefinitions) <= 13);

// --- One-statement definitions, consulted in block state 0, in this order ----------------------------
constexpr std::string_view kBmapWords[] = {"BMAP"};
constexpr std::string_view kSoundWords[] = {"SOUND", "MUSIC", "MIDI_PITCH", "DRUMBANK", "IBANK", "WBANK"};
constexpr std::string_view kLayersWords[] = {"LAYERS", "OVLY", "MSPRITE", "BACKDROP"};
constexpr std::string_view kPanelsWords[] = {"PANELS", "DISPLAY_PANEL"};
constexpr std::string_view kStringWords[] = {"STRING"};
constexpr std::string_view kFontWords[] = {"FONT"};
constexpr std::string_view kEachWords[] = {"EACH_SEC", "EACH_TICK"};
constexpr std::string_view kSenseWords[] = {"ASPECT", "KEY_SENSE", "MOUSE_SENSE", "JOY_SENSE", "FLAGS"};
constexpr std::string_view kFlicWords[] = {"FLIC"};
constexpr std::string_view kModelWords[] = {"MODEL"};
constexpr std::string_view kMessagesWords[] = {"MESSAGES", "TEXTS"};
constexpr std::string_view kTriggerWords[] = {"IF_LOAD"};  // and every other IF_ trigger

// Read with the same first-answer rule as the block table, and only while no block is open.
constexpr KeywordHandler kStatementDefinitions[] = {
    {statement_bmap, kBmapWords},     {statement_sound, kSoundWords},       {statement_layers, kLayersWords},
    {statement_panels, kPanelsWords}, {statement_string, kStringWords},     {statement_font, kFontWords},
    {statement_each, kEachWords},     {statement_sense, kSenseWords},       {statement_flic, kFlicWords},
    {statement_model, kModelWords},   {statement_messages, kMessagesWords}, {statement_trigger, kTriggerWords},
};
// The table may hold at most 12 entries; adding a statement type means raising this bound.
static_assert(std::size(kStatementDefinitions) <= 12);

// --- Top-level settings, consulted last in state 0 ---------------------------------------------------
Result setting_path(ScriptReader& s, std::string_view);
Result setting_include(ScriptReader& s, std::string_view);
Result setting_mapfile(ScriptReader& s, std::string_view);
Result setting_nexus(ScriptReader& s, std::string_view);
Result setting_dither(ScriptReader& s, std::string_view);
Result setting_clip_dist(ScriptReader& s, std::string_view);
Result setting_light_angle(ScriptReader& s, std::string_view);
Result setting_way(ScriptReader& s, std::string_view);
Result setting_video(ScriptReader& s, std::string_view);
Result setting_bind(ScriptReader& s, std::string_view);
Result setting_savedir(ScriptReader& s, std::string_view);

// Unlike the handler tables, a setting is chosen by comparing its keyword without case, and only
// after no statement handler has claimed the keyword.
struct TopLevelSetting {
  std::string_view keyword;
  Handler handler;
};
// The four path keywords share setting_path, so BMAP_PATH, SOUND_PATH and MUSIC_PATH all feed the
// one search list that PATH fills.
constexpr TopLevelSetting kTopLevelSettings[] = {
    {"PATH", setting_path},
    {"BMAP_PATH", setting_path},
    {"SOUND_PATH", setting_path},
    {"MUSIC_PATH", setting_path},
    {"INCLUDE", setting_include},
    {"MAPFILE", setting_mapfile},
    {"NEXUS", setting_nexus},
    {"DITHER", setting_dither},
    {"CLIP_DIST", setting_clip_dist},
    {"LIGHT_ANGLE", setting_light_angle},
    {"WAY", setting_way},
    {"VIDEO", setting_video},
    {"BIND", setting_bind},
    {"SAVEDIR", setting_savedir},
};

// setting_video compares these names without case; a name not in kVideoModes is reported and
// leaves the video setting unchanged.
struct VideoName {
  std::string_view name;
  VideoMode mode;
};
constexpr VideoName kVideoModes[] = {
    {"320x200", {320, 200, 13}},  {"X320x240", {320, 240, 1}},   {"X320x400", {320, 400, 5}},
    {"S640x480", {640, 480, 25}}, {"S800x600", {800, 600, 259}},
};

// Scripts may nest INCLUDEs; a file that includes itself must not exhaust the stack.
constexpr int kMaxIncludeDepth = 32;
// A MAPFILE name of exactly 12 characters is accepted; 13 or more is reported.
constexpr std::size_t kMapNameMax = 12;
// setting_savedir rejects a size of 127 or more, so the longest folder accepted has 126
// characters.
constexpr std::size_t kSaveDirMax = 127;

// A folder already in the list, compared without case, is a quiet success: it is neither added
// again nor passed to the file source a second time.
Result setting_path(ScriptReader& s, std::string_view) {
  auto folder = demand_text(s);
  if (!folder) return Result::failed;
  for (const std::string& p : s.model.settings.search_paths)
    if (equal_no_case(p, *folder)) return Result::done;
  s.model.settings.search_paths.push_back(*folder);
  // files may be null, as in a reader made without a file source; the model's list is filled
  // either way.
  if (s.files) s.files->add_search_path(*folder);
  return Result::done;
}

// The included text is parsed through parse_text as if it stood in place of this statement; the
// depth check comes before the file is read.
Result setting_include(ScriptReader& s, std::string_view) {
  auto file = demand_text(s);
  if (!file) return Result::failed;
  // The main text runs at depth 0, so with a limit of 32 at most 32 INCLUDEs can be open at once;
  // the next one is reported and fails.
  if (s.include_depth >= kMaxIncludeDepth) {
    s.log.report();
    return Result::failed;
  }
  auto bytes = s.read_file(*file);
  if (!bytes) return Result::done;  // a missing file does nothing
  // The depth is raised around the nested parse and lowered on every way out of it, so sibling
  // INCLUDEs each start from the same depth.
  ++s.include_depth;
  const Result r = parse_text(s, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), *file);
  --s.include_depth;
  // A nested parse that stopped fatal without counting an error would otherwise be forgotten here,
  // since this handler answers done; setting s.fatal makes the outer parse_text loop stop too.
  if (r == Result::fatal && s.log.count() == 0) s.fatal = true;
  return Result::done;
}

Result setting_mapfile(ScriptReader& s, std::string_view) {
  auto file = demand_text(s);
  if (!file) return Result::failed;
  // The length check comes before the first-pass rule below, so an overlong name is reported even
  // when a map is already set.
  if (file->size() > kMapNameMax) {
    s.log.report();
    return Result::failed;
  }
  // The first pass sets the map; a map given on the command line then replaces it.
  if (s.model.settings.map_name.empty()) s.model.settings.map_name = *file;
  return Result::done;
}

Result setting_nexus(ScriptReader& s, std::string_view) {
  int n = 0;
  if (!s.lexer.read_int(n)) return Result::failed;
  // Zero and negative counts become 1: NEXUS -5 stores 1, NEXUS 40 stores 40.
  s.model.settings.nexus = n <= 0 ? 1 : n;
  return Result::done;
}

Result setting_dither(ScriptReader& s, std::string_view) {
  int n = 0;
  if (!s.lexer.read_int(n)) return Result::failed;
  // Stored as read, with no range check.
  s.model.settings.dither = n;
  return Result::done;
}

// read_fixed writes straight into the setting, so a failed read may leave whatever it wrote there.
Result setting_clip_dist(ScriptReader& s, std::string_view) {
  return s.lexer.read_fixed(s.model.settings.clip_dist) ? Result::done : Result::failed;
}

Result setting_light_angle(ScriptReader& s, std::string_view) {
  return s.lexer.read_fixed(s.model.settings.light_angle) ? Result::done : Result::failed;
}

// A WAY that already exists is a quiet success; only a new name is declared, and a failed declare
// fails the statement.
Result setting_way(ScriptReader& s, std::string_view) {
  auto name = demand_text(s);
  if (!name) return Result::failed;
  if (s.model.lookup(*name, Kind::way)) return Result::done;
  return s.model.declare(*name, Kind::way).ok() ? Result::done : Result::failed;
}

Result setting_video(ScriptReader& s, std::string_view) {
  auto name = demand_text(s);
  if (!name) return Result::failed;
  for (const VideoName& v : kVideoModes)
    if (equal_no_case(v.name, *name)) {
      s.model.settings.video = v.mode;
      s.model.settings.video_set = true;
      return Result::done;
    }
  s.log.report();
  return Result::failed;
}

// BIND only requires one text argument and then drops it; nothing is stored.
Result setting_bind(ScriptReader& s, std::string_view) { return demand_text(s) ? Result::done : Result::failed; }

Result setting_savedir(ScriptReader& s, std::string_view) {
  auto folder = demand_text(s);
  if (!folder) return Result::failed;
  // The -DIR check comes before the length check, so an overlong SAVEDIR is not reported when -DIR
  // was given.
  if (s.options.save_dir_given) return Result::done;  // "-DIR" wins
  if (folder->size() >= kSaveDirMax) {
    s.log.report();
    return Result::failed;
  }
  s.model.settings.save_dir = *folder;
  return Result::done;
}

// --- Dispatch -----------------------------------------------------------------------------------------

void drop_open_definition(ScriptReader& s) {
  // Forgets the open definition without calling its block_end; close_block calls block_end before
  // coming here. Neither the block state nor the definition scratch is touched.
  s.property_reader = nullptr;
  s.block_end = nullptr;
  s.current = nullptr;
  s.ignore_block = false;
}

// The error is counted in every case; the explaining text is printed only with -WDLERR.
void claimed_by_nothing(ScriptReader& s, std::string_view keyword) {
  s.log.report();
  if (!s.options.print_errors) return;
  const std::string kw(keyword);
  core::console_print("\r\n  claimed by nothing: no handler and no top-level keyword answers to \"%s\"", kw.c_str());
  // The statement's text crosses a newline, which usually means a missing ';' joined two
  // statements into one.
  if (s.lexer.copy_has_newline())
    core::console_print(
        "\r\n  ...and it runs past the end of its line: a statement ends at ';' and not at a newline, so this one "
        "has taken the statement that followed it");
}

// One statement in state 0 or 1.
void dispatch_definition(ScriptReader& s, std::string_view keyword) {
  // Right after a `{` the keyword names a block type, so only the block table is read and
  // top-level settings are never tried.
  const bool opened = s.block == BlockState::opened;
  std::span<const KeywordHandler> table = opened ? std::span<const KeywordHandler>(kBlockDefinitions)
                                                 : std::span<const KeywordHandler>(kStatementDefinitions);
  for (const KeywordHandler& h : table) {
    const Result answer = h.handler(s, keyword);
    if (answer == Result::nothing) continue;
    // A handler that succeeded but left words unread gets an error counted; its work is kept. A
    // failed answer adds nothing here.
    if (answer == Result::done && s.lexer.tokens_left()) s.log.report();
    if (answer == Result::fatal) s.fatal = true;
    return;
  }
  // Settings are tried only in state top, after every statement handler has answered nothing.
  if (!opened)
    for (const TopLevelSetting& t : kTopLevelSettings)
      if (equal_no_case(t.keyword, keyword)) {
        const Result answer = t.handler(s, keyword);
        if (answer == Result::done && s.lexer.tokens_left()) s.log.report();
        if (answer == Result::fatal) s.fatal = true;
        return;
      }
  claimed_by_nothing(s, keyword);
}

// The first pass only follows the block structure and takes the first MAPFILE.
void dispatch_first_pass(ScriptReader& s, std::string_view keyword) {
  // In the first pass no handler runs: an opened block becomes action state for ACTION or RULES
  // and skill state for any other keyword, only so that the lexer splits the block's body as the
  // full pass would.
  if (s.block == BlockState::opened) {
    s.block = keyword_index(keyword, kActionWords) >= 0 ? BlockState::action : BlockState::skill;
    return;
  }
  // Only a MAPFILE at top level counts, and only until one has been taken.
  if (s.block != BlockState::top || !equal_no_case(keyword, "MAPFILE") || s.first_pass_found) return;
  // A MAPFILE that fails, such as an overlong name, leaves first_pass_found unset, so a later
  // MAPFILE can still be taken.
  if (setting_mapfile(s, keyword) == Result::done) s.first_pass_found = true;
}

// Runs on each `}`. Inside an action body a `}` that closes a nested block only lowers
// action_depth and stores a closing marker for the action compiler; the action itself stays open.
void close_block(ScriptReader& s) {
  if (s.block == BlockState::action && s.action_depth > 0) {
    --s.action_depth;
    // When current is null or not an Action, as in an ignored block, no marker is stored but the
    // depth still drops.
    if (auto* a = dynamic_cast<Action*>(s.current)) {
      StoredStatement close;
      close.line = s.lexer.line();
      close.closes_block = true;
      a->body.push_back(std::move(close));
    }
    return;
  }
  // block_end finishes the definition with what its properties collected; it is skipped in the
  // first pass, where no definition is built.
  if (s.block_end && !s.first_pass) {
    const Result r = s.block_end(s);
    if (r == Result::fatal) s.fatal = true;
  }
  drop_open_definition(s);
  // Leaving a block always returns to top, whatever depth the action had reached.
  s.block = BlockState::top;
  s.action_depth = 0;
}

// Returns false when the parse must stop at once.
bool dispatch_statement(ScriptReader& s) {
  // Takes one statement the lexer has split: a `{` that ends it opens a state first, then the
  // keyword is dispatched, and a `}` that ends it closes the block last.
  Lexer& lx = s.lexer;
  const bool skipping = lx.skipping();
  const StatementEnd end = lx.statement_end();
  // Braces count only while the lexer is not skipping text, so a brace in skipped text does not
  // change the block state.
  if (end == StatementEnd::open_brace && !skipping) {
    if (s.block == BlockState::action) {
      ++s.action_depth;
    } else if (s.block == BlockState::top) {
      s.block = BlockState::opened;
    } else {
      // The open definition is dropped without its block_end, so what it collected is not
      // finished, and the new block starts in opened state.
      s.log.report();  // a `{` while a definition is open
      drop_open_definition(s);
      s.block = BlockState::opened;
    }
  }
  bool stop = false;
  auto kw = lx.keyword();
  if (kw && !kw->text.empty()) {
    const std::string_view keyword = kw->text;
    // When preprocess answers true, the lexer has taken the statement itself and it is not
    // dispatched.
    if (!lx.preprocess(keyword)) {
      // Kept so that the handlers and property readers can see the keyword of the statement they
      // are reading.
      s.current_keyword.assign(keyword);
      if (s.first_pass) {
        dispatch_first_pass(s, keyword);
      } else if (s.block == BlockState::top || s.block == BlockState::opened) {
        dispatch_definition(s, keyword);
      } else if (s.property_reader) {
        const Result answer = s.property_reader(s);
        if (answer == Result::done) {
          if (lx.tokens_left()) s.log.report();
        } else if (answer == Result::fatal) {
          s.fatal = true;
          // Only a fatal property answer stops the parse at once; other fatal answers set s.fatal,
          // which the parse_text loop checks after the statement.
          stop = true;
        } else if (answer == Result::nothing) {
          s.log.report();  // a property the definition does not know
        }
      } else {
        // A block state with no property reader: every statement in the block is counted as an
        // error.
        s.log.report();
      }
    }
  } else if (!skipping && end == StatementEnd::open_brace && s.block == BlockState::action && !s.first_pass) {
    // A bare `{` inside an action body still opens a block for the action compiler.
    if (auto* a = dynamic_cast<Action*>(s.current)) {
      StoredStatement open;
      open.line = lx.line();
      open.opens_block = true;
      a->body.push_back(std::move(open));
    }
  }
  // The `}` is handled after the keyword, so a statement that ends in `}` still belongs to the
  // block it closes.
  if (end == StatementEnd::close_brace && !skipping) close_block(s);
  lx.reset_demand();
  return !stop;
}

}  // namespace

// The text is copied so that the lexer can split it; on return the lexer is put back where the
// enclosing text left it.
Result parse_text(ScriptReader& s, std::string_view text, std::string_view file_name) {
  // The text is split in place; the copy carries a spare byte after it.
  std::vector<char> buffer(text.size() + 1, '\0');
  std::copy(text.begin(), text.end(), buffer.begin());
  const std::string name(file_name);
  // A nonzero saved position means another text is being read, as for INCLUDE; its statement is
  // kept here and restored after the nested text.
  const Lexer::Cursor saved = s.lexer.save();
  // A text read in the middle of another one (INCLUDE, a database row's fragment) acts as if it stood
  // in place of the statement that named it: that statement is kept for its caller.
  std::unique_ptr<Lexer::Statement> statement;
  if (saved.pos) {
    statement = std::make_unique<Lexer::Statement>();
    s.lexer.save_statement(*statement);
  }
  s.lexer.begin(buffer.data(), text.size(), name.c_str());
  // Every text starts at top level with no open definition and no action depth.
  s.block = BlockState::top;
  drop_open_definition(s);
  s.action_depth = 0;
  Result r = Result::done;
  // The lexer is told whether an action body is open, since it splits action text differently.
  while (s.lexer.next_statement(s.block == BlockState::action)) {
    if (!dispatch_statement(s)) {
      r = Result::fatal;
      break;
    }
    s.log.arm();
    // Any counted error ends the whole parse, so reading stops at the statement after the first
    // error.
    if (s.log.count() != 0 || s.fatal) {
      r = Result::fatal;
      break;
    }
  }
  // The first pass checks that every IFDEF found its ENDIF.
  if (s.first_pass && r == Result::done && s.include_depth == 0 && s.lexer.conditional_depth() != saved.conditional_depth)
    s.log.report();
  s.lexer.restore(saved);
  if (statement) s.lexer.restore_statement(*statement);
  return r;
}

// A missing or empty main script is reported and fails; conditionals start fresh before the text
// is read.
Result read_script(ScriptReader& s, std::string_view file_name) {
  auto bytes = s.read_file(file_name);
  if (!bytes) {
    s.log.report();
    return Result::failed;
  }
  s.lexer.reset_conditionals();
  return parse_text(s, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), file_name);
}

// The first pass reads the whole script for its block structure and its first MAPFILE; success is
// judged by the error count, not by the parse result.
Result first_pass(ScriptReader& s, std::string_view file_name) {
  auto bytes = s.read_file(file_name);
  if (!bytes) {
    s.log.report();
    return Result::failed;
  }
  // Defines made while the first pass reads are undone afterwards, so the full pass sees the same
  // defines it would have seen without a first pass.
  const Defines saved = s.model.defines;
  s.first_pass = true;
  s.first_pass_found = false;
  s.lexer.reset_conditionals();
  static_cast<void>(parse_text(s, std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), file_name));
  s.first_pass = false;
  s.lexer.reset_conditionals();
  s.model.defines = saved;
  return s.log.count() == 0 ? Result::done : Result::failed;
}

}  // namespace orbek::script
