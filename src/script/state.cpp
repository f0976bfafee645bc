// The script reader's own state, the files it reads through, and small helpers the definition
// handlers share.
#include "core/result.h"
#include "script/handlers.h"

namespace orbek::script {
namespace {

// Upper-cases only ASCII letters; MemoryFileSource keys its files by this, so names differing only
// in case find the same file.
std::string upper_name(std::string_view s) {
  std::string k(s);
  for (char& c : k) c = core::ascii_upper(c);
  return k;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Helpers shared by the handlers

int keyword_index(std::string_view keyword, std::span<const std::string_view> words) {
  // Returns the position of the first match without case, or -1: "rules" against kActionWords
  // gives 1.
  for (std::size_t i = 0; i < words.size(); ++i)
    if (equal_no_case(keyword, words[i])) return static_cast<int>(i);
  return -1;
}

// Only a word token counts, so a quoted "NULL" string is not taken as null.
bool is_null_word(const Token& t) { return t.kind == TokenKind::word && equal_no_case(t.text, "NULL"); }

// The extension runs from the first dot and keeps the dot: "a.b.wav" gives ".b.wav"; a name with
// no dot gives an empty view.
std::string_view extension_of(std::string_view file) {
  const auto dot = file.find('.');
  return dot == std::string_view::npos ? std::string_view() : file.substr(dot);
}

// The token's text is copied into a string of its own, so the result does not depend on the
// lexer's buffer, which parse_text frees when the text ends.
std::optional<std::string> demand_text(ScriptReader& s) {
  auto t = s.lexer.demand();
  if (!t) return std::nullopt;
  return std::string(t->text);
}

// Property reader for blocks read without effect; dispatch_statement neither reports nor stops on
// an ignore answer.
Result read_ignored(ScriptReader&) { return Result::ignore; }

String* make_unnamed_string(ScriptReader& s, std::string_view text) {
  auto str = std::make_unique<String>();
  str->text = std::string(text);
  const auto& list = s.model.list(Kind::string);
  // The new string is numbered one past the last one in the model's list, starting at 1 when the
  // list is empty; this relies on the last entry having the highest number.
  str->number = list.empty() ? 1 : list.back()->number + 1;
  return s.model.adopt(std::move(str));
}

// A quoted literal makes a new unnamed string, NULL gives null when allowed, and any other token
// is looked up by name as a string; false when no token comes or the name is not found, in which
// case out is null.
bool read_string_ref(ScriptReader& s, String*& out, bool null_allowed) {
  auto t = s.lexer.demand();
  if (!t) return false;
  if (t->kind == TokenKind::string) {
    out = make_unnamed_string(s, t->text);
    return true;
  }
  if (null_allowed && is_null_word(*t)) {
    out = nullptr;
    return true;
  }
  out = s.model.find_as<String>(t->text, Kind::string);
  return out != nullptr;
}

// The lexer is rewound and every token of the statement, keyword included, is copied with its kind
// and mark, so the stored statement can be read again after the text buffer is gone.
StoredStatement store_statement(ScriptReader& s) {
  StoredStatement st;
  st.line = s.lexer.line();
  st.opens_block = s.lexer.statement_end() == StatementEnd::open_brace;
  s.lexer.rewind();
  while (auto t = s.lexer.next_any()) st.words.push_back(StoredToken{std::string(t->text), t->kind, t->mark});
  return st;
}

// Compares only the first word of each stored statement, without case; statements with no words,
// such as the brace markers, never match.
bool BlockObject::has_statement(std::string_view keyword) const {
  for (const StoredStatement& st : body)
    if (!st.words.empty() && equal_no_case(st.words.front().text, keyword)) return true;
  return false;
}

// Gives an empty string for any kind not listed.
const char* kind_keyword(Kind kind) {
  switch (kind) {
    case Kind::any: return "OBJECT";
    case Kind::wall: return "WALL";
    case Kind::thing: return "THING";
    case Kind::region: return "REGION";
    case Kind::texture: return "TEXTURE";
    case Kind::text: return "TEXT";
    case Kind::string: return "STRING";
    case Kind::action: return "ACTION";
    case Kind::palette: return "PALETTE";
    case Kind::font: return "FONT";
    case Kind::flic: return "FLIC";
    case Kind::skill: return "SKILL";
    case Kind::bmap: return "BMAP";
    case Kind::way: return "WAY";
    case Kind::sound: return "SOUND";
    case Kind::overlay: return "OVERLAY";
    case Kind::ovly: return "OVLY";
    case Kind::panel: return "PANEL";
    case Kind::synonym: return "SYNONYM";
    case Kind::database: return "DATABASE";
    case Kind::dataview: return "DATAVIEW";
    case Kind::model: return "MODEL";
    case Kind::view: return "VIEW";
    default: return "";
  }
}

// The crop is stored column by column, each column from bottom to top: source pixel (x + cx, y +
// cy) lands at cx * h + (h - 1 - cy). With w 2 and h 3, (0, 0) goes to index 2 and (1, 2) to index
// 3.
Picture Picture::crop(int x, int y, int w, int h) const {
  Picture out;
  out.width = w;
  out.height = h;
  out.palette = palette;
  out.has_palette = has_palette;
  out.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int cx = 0; cx < w; ++cx)
    for (int cy = 0; cy < h; ++cy)
      out.pixels[static_cast<std::size_t>(cx) * static_cast<std::size_t>(h) + static_cast<std::size_t>(h - 1 - cy)] =
          at(x + cx, y + cy);
  return out;
}

// ---------------------------------------------------------------------------------------------------
// Files

void MemoryFileSource::add(std::string_view name, std::string_view text) {
  // Names are keyed upper-cased, so adding a name that differs only in case replaces the earlier
  // file.
  files_[upper_name(name)] = std::vector<std::uint8_t>(text.begin(), text.end());
}

void MemoryFileSource::add(std::string_view name, std::vector<std::uint8_t> bytes) {
  files_[upper_name(name)] = std::move(bytes);
}

std::optional<std::vector<std::uint8_t>> MemoryFileSource::read(std::string_view name) {
  auto it = files_.find(upper_name(name));
  if (it == files_.end()) return std::nullopt;
  // The bytes are returned by value, so the caller gets its own copy and the stored file is
  // unchanged.
  return it->second;
}

// An empty file is treated like a missing one, and a setup without a file source finds nothing.
std::optional<std::vector<std::uint8_t>> ReadSetup::read_file(std::string_view name) const {
  if (!files) return std::nullopt;
  auto bytes = files->read(name);
  if (!bytes || bytes->empty()) return std::nullopt;
  return bytes;
}

// ---------------------------------------------------------------------------------------------------
// Reader

ScriptReader::ScriptReader(ObjectModel& object_model, const ReadSetup& read_setup)
    : model(object_model),
      log(object_model.log),
      setup(read_setup),
      options(read_setup.options),
      files(read_setup.files),
      pictures(read_setup.pictures),
      lexer(object_model.log, object_model.defines) {
  // The model declares and finds names by these rules for the rest of the read and beyond it.
  model.rules = ModelRules{options.v308, options.v368, options.fcd};
  if (options.print_errors) log.set_print_errors(true);
}

ScriptReader::~ScriptReader() = default;

}  // namespace orbek::script
