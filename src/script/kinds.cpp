// The small kinds: SKILL, SYNONYM, STRING, BMAP, SOUND, FLIC, MODEL, FONT, OVLY, DATAVIEW; the slot
// statements and the trigger bindings.
#include <array>

#include "core/result.h"
#include "script/handlers.h"
#include "core/keys.h"

namespace orbek::script {
namespace {

using Status = DeclareResult::Status;

// The redefinition rule for records that a reload fills again: an error outside a reload.
// Returns false when the caller must stop (the error is reported).
bool allow_redefinition(ScriptReader& s, const DeclareResult& r) {
  // Only a record that already existed is checked. Created and persistent declarations pass, and
  // an existing one also passes during a world reload, where the caller fills it again.
  if (r.status != Status::exists) return true;
  if (s.options.world_reload) return true;
  s.log.report();
  return false;
}

// The optional "x, y, w, h" of BMAP and OVLY: all four numbers or none.
bool read_rectangle(ScriptReader& s, int& x, int& y, int& w, int& h) {
  // x = -1 with a zero size means "no rectangle", and load_picture then takes the whole picture.
  // These defaults stay in place when the statement has no more tokens or a number fails to read.
  x = -1;
  y = w = h = 0;
  if (!s.lexer.tokens_left()) return true;
  // The numbers go into a local array first, so a read that fails after two numbers still leaves
  // the outputs at their no-rectangle defaults.
  int v[4] = {};
  for (int& n : v)
    if (!s.lexer.read_int(n)) return false;
  x = v[0];
  y = v[1];
  w = v[2];
  h = v[3];
  return true;
}

// Loads a picture (or its sub-rectangle) through the picture loader. Without a loader nothing is
// loaded and nothing fails: the declaration keeps its file and rectangle.
bool load_picture(ScriptReader& s, const std::string& file, int x, int y, int w, int h, Picture& out, bool& loaded) {
  // Cleared first, so every early return leaves `loaded` false.
  loaded = false;
  if (!s.pictures) return true;
  auto picture = s.pictures->load(file);
  // The picture must have a positive size and exactly width × height pixels. The product is taken
  // in size_t, so large sizes do not wrap in int.
  if (!picture || picture->width <= 0 || picture->height <= 0 ||
      picture->pixels.size() != static_cast<std::size_t>(picture->width) * static_cast<std::size_t>(picture->height)) {
    s.log.report();
    return false;
  }
  // A negative x comes only from a statement without a rectangle: the whole picture is moved into
  // `out`.
  if (x < 0) {
    out = std::move(*picture);
  } else {
    // The sums are widened to long long so that x + w cannot overflow int. For example, on a 64×64
    // picture, x = 32 with w = 40 gives 72 > 64, which is reported. A negative x never reaches
    // this branch.
    if (w <= 0 || h <= 0 || y < 0 || static_cast<long long>(x) + w > picture->width ||
        static_cast<long long>(y) + h > picture->height) {
      s.log.report();
      return false;
    }
    out = picture->crop(x, y, w, h);
  }
  loaded = true;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// SKILL

namespace {

// This reads one property statement of a SKILL block. It answers nothing for a keyword it does not
// know, which leaves that keyword to the reader's other handling.
Result skill_property(ScriptReader& s) {
  auto& k = static_cast<Skill&>(*s.current);
  const std::string kw = s.current_keyword;
  // VAL and DEFAULT are the same property: both write the value.
  if (equal_no_case(kw, "VAL") || equal_no_case(kw, "DEFAULT")) return s.lexer.read_fixed(k.value) ? Result::done : Result::failed;
  if (equal_no_case(kw, "MIN")) return s.lexer.read_fixed(k.min) ? Result::done : Result::failed;
  if (equal_no_case(kw, "MAX")) return s.lexer.read_fixed(k.max) ? Result::done : Result::failed;
  if (equal_no_case(kw, "TYPE")) {
    auto t = s.lexer.demand();
    if (!t) return Result::failed;
    // Flags are OR'd in, so "TYPE PLAYER;" followed by "TYPE LOCAL;" leaves both bits set. Nothing
    // here ever clears a flag.
    if (equal_no_case(t->text, "PLAYER"))
      k.flags |= kSkillPlayer;
    else if (equal_no_case(t->text, "LOCAL"))
      k.flags |= kSkillLocal;
    else if (equal_no_case(t->text, "GLOBAL"))
      k.flags |= kSkillGlobal;
    else {
      s.log.report();
      return Result::failed;
    }
    return Result::done;
  }
  return Result::nothing;
}

}  // namespace

Result block_skill(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "SKILL")) return Result::nothing;
  auto name = demand_text(s);
  if (!name) return Result::failed;
  DeclareResult r = s.model.declare(*name, Kind::skill);
  if (!r.ok()) return Result::failed;
  auto& k = static_cast<Skill&>(*r.object);
  // Both exists and persistent count as existing, so a persistent SKILL is ignored by two of the
  // rules below.
  const bool existing = r.status != Status::created;
  // Declaring a SKILL again is allowed; the block keeps the old values in these cases.
  const bool ignore = r.status == Status::persistent || s.options.level_restart ||
                      (existing && (k.flags & kSkillGlobal)) ||
                      (existing && s.options.keep_local_skills && (k.flags & kSkillLocal));
  // During a world reload, an existing SKILL whose block will be read is reset before its
  // properties are applied again.
  if (!ignore && existing && s.options.world_reload) k.reset();
  s.block = BlockState::skill;
  s.current = &k;
  // An ignored block is still parsed statement by statement, but through read_ignored, so its VAL,
  // MIN, MAX and TYPE have no effect.
  s.property_reader = ignore ? read_ignored : skill_property;
  s.block_end = nullptr;
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------
// SYNONYM

namespace {

// This pairs a SYNONYM TYPE word with the kind of object the synonym may name.
struct SynonymType {
  std::string_view word;
  Kind kind;
};
// ACTOR and THING both map to Kind::thing, so either word gives the same synonym.
constexpr SynonymType kSynonymTypes[] = {
    {"WALL", Kind::wall},         {"THING", Kind::thing},   {"ACTOR", Kind::thing}, {"REGION", Kind::region},
    {"ACTION", Kind::action},     {"OVERLAY", Kind::overlay}, {"TEXT", Kind::text}, {"PANEL", Kind::panel},
    {"TEXTURE", Kind::texture},   {"STRING", Kind::string},
};

// TYPE must come before DEFAULT, because DEFAULT looks its target up by the synonym's kind. A
// later TYPE replaces an earlier one.
Result synonym_property(ScriptReader& s) {
  auto& syn = static_cast<Synonym&>(*s.current);
  const std::string kw = s.current_keyword;
  if (equal_no_case(kw, "TYPE")) {
    auto t = s.lexer.demand();
    if (!t) return Result::failed;
    for (const SynonymType& st : kSynonymTypes)
      if (equal_no_case(st.word, t->text)) {
        syn.type = st.kind;
        return Result::done;
      }
    s.log.report();
    return Result::failed;
  }
  if (equal_no_case(kw, "DEFAULT")) {
    auto t = s.lexer.demand();
    if (!t) return Result::failed;
    // A DEFAULT before any TYPE is an error, since there is no kind to search under.
    if (syn.type == Kind::none) {
      s.log.report();
      return Result::failed;
    }
    // The default's name is recorded before its lookup, so it is kept even when the lookup fails
    // and the statement fails.
    syn.has_default_name = true;
    syn.default_name = std::string(t->text);
    // DEFAULT NULL keeps the name but leaves the synonym without a target.
    if (is_null_word(*t)) {
      syn.target = nullptr;
      return Result::done;
    }
    Object* target = nullptr;
    // Actions are resolved through action_reference. Every other kind is looked up with find under
    // the synonym's own kind.
    if (syn.type == Kind::action) {
      target = s.model.action_reference(t->text);
    } else {
      target = s.model.find(t->text, syn.type);
      // A wall or thing named as a synonym default is marked kObj2BySynonym on the object itself.
      if (target && (syn.type == Kind::wall || syn.type == Kind::thing))
        static_cast<MapObject*>(target)->flags2 |= kObj2BySynonym;
    }
    if (!target) return Result::failed;
    syn.target = target;
    return Result::done;
  }
  return Result::nothing;
}

// This runs at the block's end and rejects a SYNONYM block that never set TYPE.
Result synonym_end(ScriptReader& s) {
  auto& syn = static_cast<Synonym&>(*s.current);
  if (syn.type == Kind::none) {
    s.log.report();
    return Result::failed;
  }
  return Result::done;
}

}  // namespace

// The block handler for SYNONYM. A persistent synonym's block is read without effect; any other
// declaration starts from an empty synonym.
Result block_synonym(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "SYNONYM")) return Result::nothing;
  auto name = demand_text(s);
  if (!name) return Result::failed;
  DeclareResult r = s.model.declare(*name, Kind::synonym);
  if (!r.ok()) return Result::failed;
  s.block = BlockState::synonym;
  s.current = r.object;
  // A persistent synonym keeps its type and target, and its block is skipped through read_ignored.
  if (r.status == Status::persistent) {
    s.property_reader = read_ignored;
    s.block_end = nullptr;
    return Result::done;
  }
  if (!allow_redefinition(s, r)) return Result::failed;
  auto& syn = static_cast<Synonym&>(*r.object);
  // The fields are cleared so that a synonym declared again during a world reload does not keep
  // its previous type or target.
  syn.type = Kind::none;
  syn.target = nullptr;
  syn.has_default_name = false;
  syn.default_name.clear();
  s.property_reader = synonym_property;
  s.block_end = synonym_end;
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------
// STRING

Result statement_string(ScriptReader& s, std::string_view keyword) {
  // The text must be a string literal or NULL, and it is checked before declaring, so a bad
  // statement declares nothing. NULL stores an empty text.
  if (!equal_no_case(keyword, "STRING")) return Result::nothing;
  auto name = demand_text(s);
  if (!name) return Result::failed;
  auto text = s.lexer.demand();
  if (!text) return Result::failed;
  if (text->kind != TokenKind::string && !is_null_word(*text)) {
    s.log.report();
    return Result::failed;
  }
  DeclareResult r = s.model.declare(*name, Kind::string);
  if (!r.ok()) return Result::failed;
  auto& str = static_cast<String&>(*r.object);
  // A persistent string keeps a text it already has; any other declaration replaces the text.
  if (r.status == Status::persistent && !str.text.empty()) return Result::done;
  str.text = text->kind == TokenKind::string ? std::string(text->text) : std::string();
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------
// BMAP and OVLY

Result statement_bmap(ScriptReader& s, std::string_view keyword) {
  // The name, file and optional rectangle are all read before the BMAP is declared, so a malformed
  // statement leaves no record.
  if (!equal_no_case(keyword, "BMAP")) return Result::nothing;
  auto name = demand_text(s);
  if (!name) return Result::failed;
  auto file = demand_text(s);
  if (!file) return Result::failed;
  int x, y, w, h;
  if (!read_rectangle(s, x, y, w, h)) return Result::failed;
  DeclareResult r = s.model.declare(*name, Kind::bmap);
  if (!r.ok()) return Result::failed;
  if (r.status == Status::persistent) return Result::done;
  auto& b = static_cast<Bmap&>(*r.object);
  // Outside a level restart, an existing BMAP is an error unless a world reload is in progress.
  if (r.status == Status::exists && !s.options.level_restart && !allow_redefinition(s, r)) return Result::failed;
  // On a level restart, an existing BMAP keeps its file and picture unchanged.
  if (s.options.level_restart && r.status == Status::exists) return Result::done;  // loaded the first time
  b.file = *file;
  b.x = x;
  b.y = y;
  b.w = w;
  b.h = h;
  b.loaded = false;
  b.picture = Picture{};
  // On a level restart, a new BMAP records its file and rectangle but loads no picture.
  if (s.options.level_restart) return Result::done;
  return load_picture(s, b.file, x, y, w, h, b.picture, b.loaded) ? Result::done : Result::failed;
}

namespace {

// OVLY follows the same pattern as BMAP. The picture goes into the mask, and width and height are
// copied from it only after a successful load.
Result statement_ovly(ScriptReader& s) {
  auto name = demand_text(s);
  if (!name) return Result::failed;
  auto file = demand_text(s);
  if (!file) return Result::failed;
  int x, y, w, h;
  if (!read_rectangle(s, x, y, w, h)) return Result::failed;
  DeclareResult r = s.model.declare(*name, Kind::ovly);
  if (!r.ok()) return Result::failed;
  if (r.status == Status::persistent) return Result::done;
  if (r.status == Status::exists && s.options.level_restart) return Result::done;
  if (!allow_redefinition(s, r)) return Result::failed;
  auto& o = static_cast<Ovly&>(*r.object);
  o.file = *file;
  o.x = x;
  o.y = y;
  o.w = w;
  o.h = h;
  o.loaded = false;
  o.mask = Picture{};
  // These stay zero when loading fails, and when the reader is in a level restart.
  o.width = o.height = 0;
  if (s.options.level_restart) return Result::done;
  if (!load_picture(s, o.file, x, y, w, h, o.mask, o.loaded)) return Result::failed;
  o.width = o.mask.width;
  o.height = o.mask.height;
  return Result::done;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// SOUND, MUSIC and the ignored sound statements

namespace {

// .WEX is accepted both as a sample and as a FLIC file.
constexpr std::string_view kSampleExtensions[] = {".VOC", ".WAV", ".WEX"};
constexpr std::string_view kMusicExtensions[] = {".MID", ".CMF"};
constexpr std::string_view kFlicExtensions[] = {".FLI", ".FLC", ".WEX"};

// This is a case-insensitive substring search. For example, "intro.wav.bak" contains ".WAV".
bool contains_nocase(std::string_view hay, std::string_view needle) {
  if (needle.size() > hay.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i)
    if (equal_no_case(hay.substr(i, needle.size()), needle)) return true;
  return false;
}

// The extension must be one of the list; "-V368" games may have it anywhere in the name.
bool extension_allowed(ScriptReader& s, std::string_view file, std::span<const std::string_view> allowed) {
  // extension_of starts at the first point, so "theme.v2.mid" gives ".v2.mid". That matches no
  // list, unless v368 mode finds ".MID" inside the name.
  const std::string_view ext = extension_of(file);
  for (std::string_view a : allowed) {
    if (!ext.empty() && equal_no_case(ext, a)) return true;
    if (s.options.v368 && contains_nocase(file, a)) return true;
  }
  return false;
}

}  // namespace

// The keyword's index in this list picks the handling: 0 is SOUND, 1 is MUSIC, 2 is MIDI_PITCH,
// and 3 to 5 are banks.
Result statement_sound(ScriptReader& s, std::string_view keyword) {
  const int which = keyword_index(keyword, std::array<std::string_view, 6>{"SOUND", "MUSIC", "MIDI_PITCH", "DRUMBANK",
                                                                          "IBANK", "WBANK"});
  if (which < 0) return Result::nothing;
  // MIDI_PITCH reads an integer straight into the model's settings.
  if (which == 2) return s.lexer.read_int(s.model.settings.midi_pitch) ? Result::done : Result::failed;
  // A bank statement reads one name and drops it.
  if (which >= 3) return demand_text(s) ? Result::done : Result::failed;
  const bool music = which == 1;
  auto name = demand_text(s);
  if (!name) return Result::failed;
  auto file = demand_text(s);
  if (!file) return Result::failed;
  // MUSIC accepts only the music extensions, and SOUND accepts only the sample extensions.
  if (!extension_allowed(s, *file, music ? std::span<const std::string_view>(kMusicExtensions)
                                         : std::span<const std::string_view>(kSampleExtensions))) {
    s.log.report();
    return Result::failed;
  }
  DeclareResult r = s.model.declare(*name, Kind::sound);
  if (!r.ok()) return Result::failed;
  if (r.status == Status::persistent) return Result::done;
  Sound* sound = static_cast<Sound*>(r.object);
  // An existing sound is kept unchanged on a level restart. With v308 outside a world reload, it
  // is replaced.
  if (r.status == Status::exists) {
    if (s.options.level_restart) return Result::done;
    if (s.options.v308 && !s.options.world_reload) {
      // 3.08 games declare a sound again: a new record at the head of the list takes the name.
      auto fresh = std::make_unique<Sound>();
      fresh->name = sound->name;
      const auto& list = s.model.list(Kind::sound);
      // The new record is numbered one past the last sound in the list: a last number of 7 gives
      // 8, and an empty list gives 1. The symbol is then repointed, so the name resolves to the
      // new record while the old one stays in the model.
      fresh->number = list.empty() ? 1 : list.back()->number + 1;
      sound = s.model.adopt(std::move(fresh));
      r.symbol->object = sound;
    } else if (!allow_redefinition(s, r)) {
      return Result::failed;
    }
  }
  // Only the file and the music flag are set here. Sample data and length are cleared.
  sound->file = *file;
  sound->music = music;
  sound->data.clear();
  sound->length = 0;
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------
// FLIC

Result statement_flic(ScriptReader& s, std::string_view keyword) {
  // Only the FLIC's file name is recorded here, after its extension is checked.
  if (!equal_no_case(keyword, "FLIC")) return Result::nothing;
  auto name = demand_text(s);
  if (!name) return Result::failed;
  auto file = demand_text(s);
  if (!file) return Result::failed;
  if (!extension_allowed(s, *file, kFlicExtensions)) {
    s.log.report();
    return Result::failed;
  }
  DeclareResult r = s.model.declare(*name, Kind::flic);
  if (!r.ok()) return Result::failed;
  if (r.status == Status::persistent) return Result::done;
  if (r.status == Status::exists && s.options.level_restart) return Result::done;
  if (!allow_redefinition(s, r)) return Result::failed;
  static_cast<Flic&>(*r.object).file = *file;
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------
// MODEL

Result statement_model(ScriptReader& s, std::string_view keyword) {
  // MODEL has no level-restart shortcut. Past the persistent and redefinition checks, the MDL file
  // is read and parsed right away, and a read or parse failure is reported.
  if (!equal_no_case(keyword, "MODEL")) return Result::nothing;
  auto name = demand_text(s);
  if (!name) return Result::failed;
  auto file = demand_text(s);
  if (!file) return Result::failed;
  DeclareResult r = s.model.declare(*name, Kind::model);
  if (!r.ok()) return Result::failed;
  if (r.status == Status::persistent) return Result::done;
  if (!allow_redefinition(s, r)) return Result::failed;
  auto& m = static_cast<Model&>(*r.object);
  m.file = *file;
  auto bytes = s.read_file(*file);
  if (!bytes || read_mdl(*bytes, m.mdl) != Result::done) {
    s.log.report();
    return Result::failed;
  }
  // The model's size is copied from the parsed MDL.
  m.height = m.mdl.height;
  m.width = m.mdl.width;
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------
// FONT

Result statement_font(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "FONT")) return Result::nothing;
  auto name = demand_text(s);
  if (!name) return Result::failed;
  auto file = demand_text(s);
  if (!file) return Result::failed;
  // The cell size is checked before declaring, so "FONT f, x.pcx, 0, 8" declares nothing.
  int w = 0, h = 0;
  if (!s.lexer.read_int(w) || !s.lexer.read_int(h)) return Result::failed;
  if (w <= 0 || h <= 0) {
    s.log.report();
    return Result::failed;
  }
  DeclareResult r = s.model.declare(*name, Kind::font);
  if (!r.ok()) return Result::failed;
  if (r.status == Status::persistent) return Result::done;
  if (r.status == Status::exists && s.options.level_restart) return Result::done;
  if (!allow_redefinition(s, r)) return Result::failed;
  auto& f = static_cast<Font&>(*r.object);
  f.file = *file;
  f.cell_width = w;
  f.cell_height = h;
  f.cells = 0;
  f.digit_font = false;
  f.loaded = false;
  f.glyphs = {};
  // Without a picture loader, or on a level restart, the font stays unloaded with no glyphs.
  if (s.options.level_restart || !s.pictures) return Result::done;
  Picture image;
  bool loaded = false;
  if (!load_picture(s, f.file, -1, 0, 0, 0, image, loaded)) return Result::failed;
  // The image must divide evenly into cells. For example, a 160×16 image with 16×16 cells gives 10
  // columns and 10 cells.
  if (image.width % w != 0 || image.height % h != 0) {
    s.log.report();
    return Result::failed;
  }
  const int columns = image.width / w;
  const long long cells = static_cast<long long>(columns) * (image.height / h);
  // At most 256 cells are allowed, one for each character code a glyph is stored under.
  if (cells > 256) {
    s.log.report();
    return Result::failed;
  }
  f.cells = static_cast<int>(cells);
  // Fonts of 3 or 11 cells are digit fonts: the digits from "0" on, and the last cell is the space.
  f.digit_font = f.cells == 3 || f.cells == 11;
  for (int i = 0; i < f.cells; ++i) {
    // Cells are taken row by row. With 10 columns, cell 13 sits at x = 3w and y = h.
    const Picture glyph = image.crop((i % columns) * w, (i / columns) * h, w, h);
    int code = i;
    if (f.digit_font) code = i == f.cells - 1 ? 32 : 48 + i;
    f.glyphs[static_cast<std::size_t>(code)] = glyph;
  }
  f.loaded = true;
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------
// Slot statements

namespace {

// Fills 16 slots in order from a list of names of one kind (NULL leaves a slot empty).
template <class T>
Result fill_slots(ScriptReader& s, std::array<T*, 16>& slots, Kind kind) {
  // The slots are built in a local copy, so a failed statement leaves the current slots untouched.
  // A successful one replaces all 16, and slots past the last name become empty. For example,
  // "EACH_TICK a, NULL, b" fills slot 0 with a, leaves slot 1 empty, fills slot 2 with b, and
  // empties the rest.
  std::array<T*, 16> filled{};
  int n = 0;
  while (auto t = s.lexer.next()) {
    // A 17th name is an error.
    if (n >= 16) {
      s.log.report();
      return Result::failed;
    }
    if (is_null_word(*t)) {
      ++n;
      continue;
    }
    // Action names go through action_reference. Every other kind is found by name under the given
    // kind.
    Object* o = kind == Kind::action ? s.model.action_reference(t->text) : s.model.find(t->text, kind);
    if (!o) return Result::failed;
    filled[static_cast<std::size_t>(n++)] = static_cast<T*>(o);
  }
  slots = filled;
  return Result::done;
}

// This sets one slot from one name. NULL empties the slot, and an unknown name fails with the slot
// unchanged.
template <class T>
Result single_name(ScriptReader& s, T*& slot, Kind kind) {
  auto t = s.lexer.demand();
  if (!t) return Result::failed;
  if (is_null_word(*t)) {
    slot = nullptr;
    return Result::done;
  }
  Object* o = s.model.find(t->text, kind);
  if (!o) return Result::failed;
  slot = static_cast<T*>(o);
  return Result::done;
}

}  // namespace

// OVLY is dispatched from here as a declaration. MSPRITE names an overlay, and BACKDROP names a
// texture.
Result statement_layers(ScriptReader& s, std::string_view keyword) {
  switch (keyword_index(keyword, std::array<std::string_view, 4>{"LAYERS", "OVLY", "MSPRITE", "BACKDROP"})) {
    case 0: return fill_slots(s, s.model.slots.layers, Kind::overlay);
    case 1: return statement_ovly(s);
    case 2: return single_name(s, s.model.slots.mouse_sprite, Kind::overlay);
    case 3: return single_name(s, s.model.slots.backdrop, Kind::texture);
    default: return Result::nothing;
  }
}

Result statement_panels(ScriptReader& s, std::string_view keyword) {
  switch (keyword_index(keyword, std::array<std::string_view, 2>{"PANELS", "DISPLAY_PANEL"})) {
    case 0: return fill_slots(s, s.model.slots.panels, Kind::panel);
    // DISPLAY_PANEL sets only panel slot 0 and leaves the other 15 as they are.
    case 1: return single_name(s, s.model.slots.panels[0], Kind::panel);
    default: return Result::nothing;
  }
}

// MESSAGES and TEXTS are the same statement.
Result statement_messages(ScriptReader& s, std::string_view keyword) {
  if (keyword_index(keyword, std::array<std::string_view, 2>{"MESSAGES", "TEXTS"}) < 0) return Result::nothing;
  return fill_slots(s, s.model.slots.messages, Kind::text);
}

Result statement_each(ScriptReader& s, std::string_view keyword) {
  switch (keyword_index(keyword, std::array<std::string_view, 2>{"EACH_SEC", "EACH_TICK"})) {
    case 0: return fill_slots(s, s.model.slots.each_sec, Kind::action);
    case 1: return fill_slots(s, s.model.slots.each_tick, Kind::action);
    default: return Result::nothing;
  }
}

namespace {

// This pairs a FLAGS word with its bit in the model's global flags.
struct GlobalFlag {
  std::string_view word;
  std::uint32_t bit;
};
constexpr GlobalFlag kGlobalFlags[] = {
    {"FLAG1", 0x1000},  {"FLAG2", 0x2000},  {"FLAG3", 0x4000},  {"FLAG4", 0x8000},   {"FLAG5", 0x10000},
    {"FLAG6", 0x20000}, {"FLAG7", 0x40000}, {"FLAG8", 0x80000}, {"CLIPPED", 0x800000},
};

// The top-level sensitivities also live in engine variables of the same name once those exist.
void set_engine_variable(ScriptReader& s, std::string_view name, Fixed value) {
  // The keyword itself is used as the SKILL's name. If that SKILL is not declared yet, only the
  // settings field keeps the value.
  if (Object* o = s.model.lookup(name, Kind::skill)) static_cast<Skill*>(o)->value = value;
}

}  // namespace

Result statement_sense(ScriptReader& s, std::string_view keyword) {
  const int which =
      keyword_index(keyword, std::array<std::string_view, 5>{"ASPECT", "KEY_SENSE", "MOUSE_SENSE", "JOY_SENSE", "FLAGS"});
  if (which < 0) return Result::nothing;
  // Inside a block, these keywords are not handled here, which leaves them to the block's property
  // reader.
  if (s.block != BlockState::top) return Result::nothing;
  if (which == 4) {
    // Reading stops at the first word that is not a global flag.
    while (s.lexer.tokens_left()) {
      const int mark = s.lexer.cursor_position();
      auto t = s.lexer.next();
      bool known = false;
      for (const GlobalFlag& f : kGlobalFlags)
        if (equal_no_case(f.word, t->text)) {
          s.model.settings.global_flags |= f.bit;
          known = true;
        }
      if (!known) {
        // The cursor goes back before the unknown word, so the next statement can read it.
        s.lexer.set_cursor_position(mark);
        break;
      }
    }
    return Result::done;
  }
  Fixed v = 0;
  if (!s.lexer.read_fixed(v)) return Result::failed;
  // The array follows the keyword list, so `which` (0 to 3) picks the matching settings field.
  Fixed* field[] = {&s.model.settings.aspect, &s.model.settings.key_sense, &s.model.settings.mouse_sense, &s.model.settings.joy_sense};
  *field[which] = v;
  // ASPECT also records that it was set.
  if (which == 0) s.model.settings.aspect_set = true;
  set_engine_variable(s, keyword, v);
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------
// Trigger bindings

Result statement_trigger(ScriptReader& s, std::string_view keyword) {
  // The keyword needs at least one character after "IF_". The text after the prefix names the
  // event.
  if (keyword.size() <= 3 || !equal_no_case(keyword.substr(0, 3), "IF_")) return Result::nothing;
  const std::string_view event = keyword.substr(3);
  Triggers& t = s.model.triggers;
  Action** slot = nullptr;
  // START and LOAD are tested before key names, and key names before the mouse and other events,
  // so the first match decides the slot. A key code must be positive.
  if (equal_no_case(event, "START"))
    slot = &t.start;
  else if (equal_no_case(event, "LOAD"))
    slot = &t.load;
  else if (const int code = core::key_code(event); code > 0)
    slot = &t.keys[static_cast<std::size_t>(code)];
  else if (equal_no_case(event, "LEFT"))
    slot = &t.left;
  else if (equal_no_case(event, "MIDDLE"))
    slot = &t.middle;
  else if (equal_no_case(event, "RIGHT"))
    slot = &t.right;
  else if (equal_no_case(event, "TAST") || equal_no_case(event, "ANYKEY"))
    slot = &t.any_key;
  else if (equal_no_case(event, "JOY4"))
    slot = &t.joy4;
  else if (equal_no_case(event, "KLICK"))
    slot = &t.klick;
  else if (equal_no_case(event, "MSTOP"))
    slot = &t.mstop;
  // An IF_ word that names no event is not handled here.
  if (!slot) return Result::nothing;
  auto name = s.lexer.demand();
  if (!name) return Result::failed;
  // NULL unbinds the trigger. Each binding overwrites its slot, so a later binding of the same
  // trigger replaces an earlier one.
  if (is_null_word(*name)) {
    *slot = nullptr;
    return Result::done;
  }
  Action* a = s.model.action_reference(name->text);
  if (!a) return Result::failed;
  *slot = a;
  return Result::done;
}

}  // namespace orbek::script
