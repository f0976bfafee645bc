// The script's object records, one struct per kind. Records belong to their kind's list in
// the `ObjectModel` until released by their release group.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/fixed.h"
#include "resources/flic.h"
#include "resources/sounds.h"
#include "script/layer_records.h"
#include "script/lexer.h"
#include "script/mdl.h"

namespace orbek::script {

// Kind codes of named script objects; saved games and network messages use the same numbers.
enum class Kind : std::uint8_t {
  none = 0,
  any = 1,  // WALL, THING or ACTOR: only as a SYNONYM's or member's target kind
  wall = 2,
  thing = 3,  // THING and ACTOR, told apart by their flags
  region = 4,
  texture = 5,
  text = 6,
  string = 7,
  action = 8,
  palette = 9,
  font = 10,
  flic = 11,
  skill = 12,
  bmap = 13,
  way = 14,
  sound = 15,
  overlay = 16,
  ovly = 17,
  panel = 18,
  synonym = 19,
  database = 21,
  dataview = 22,
  model = 24,
  view = 33,
};
inline constexpr int kKindSlots = 34;
const char* kind_keyword(Kind kind);

struct Object {
  explicit Object(Kind k) : kind(k) {}
  virtual ~Object() = default;
  Kind kind;
  int number = 0;
  std::string name;  // emptied when the names of the world objects are dropped after start-up
};

// A picture in the engine's layout: palette indices column by column from the left, each column from
// its bottom pixel upward.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, 768> palette{};  // 0..63 each, when the file has one
  bool has_palette = false;

  // Pixel at column x, row y counted from the top.
  std::uint8_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(x) * static_cast<std::size_t>(height) + static_cast<std::size_t>(height - 1 - y)];
  }
  // The sub-rectangle (top-left x, y); the caller checks that it lies inside.
  Picture crop(int x, int y, int w, int h) const;
};

// A statement kept as written (after define substitution) for code that compiles it later. The angle
// bracket tokens are kept too: in an action body `<` and `>` may be comparisons.
struct StoredToken {
  std::string text;
  TokenKind kind = TokenKind::word;
  TokenMark mark = TokenMark::none;
};
struct StoredStatement {
  int line = 0;
  std::vector<StoredToken> words;
  bool opens_block = false;   // ended by `{`
  bool closes_block = false;  // a `}` of a nested block (action bodies)
};

// ---------------------------------------------------------------------------------------------------
// Small kinds

inline constexpr std::uint32_t kSkillPlayer = 0x2;
inline constexpr std::uint32_t kSkillReadOnly = 0x8;
inline constexpr std::uint32_t kSkillLocal = 0x40;
inline constexpr std::uint32_t kSkillGlobal = 0x80;

struct Skill : Object {
  Skill() : Object(Kind::skill) {}
  Fixed value = 0;
  Fixed min = -2147483647;
  Fixed max = 2147483647;
  std::uint32_t flags = 0;
  void reset() {
    value = 0;
    min = -2147483647;
    max = 2147483647;
    flags = 0;
  }
};

struct Synonym : Object {
  Synonym() : Object(Kind::synonym) {}
  Kind type = Kind::none;  // the kind of object it stands for
  Object* target = nullptr;
  bool has_default_name = false;
  std::string default_name;
};

struct String : Object {
  String() : Object(Kind::string) {}
  std::string text;
  // The room its declaration gave: the declared text and two more characters. Strings made without
  // a declaration (0 here) have room for their text and two more.
  int size = 0;
  // Edited by INKEY, or restored by a load: saved games keep such a STRING's text (SET_STRING and its
  // kin do not mark it).
  bool changed = false;
  int capacity() const { return size > 0 ? size : static_cast<int>(text.size()) + 2; }
};

struct Bmap : Object {
  Bmap() : Object(Kind::bmap) {}
  std::string file;
  int x = -1, y = 0, w = 0, h = 0;  // x -1: the whole image
  bool loaded = false;
  Picture picture;  // width, height and pixels once loaded
  bool frozen = false;
};

struct Sound : Object {
  Sound() : Object(Kind::sound) {}
  std::string file;
  bool music = false;  // declared by MUSIC
  std::vector<std::uint8_t> data;  // filled by the audio layer
  std::size_t length = 0;
  // The decoded sound or MIDI event list; none without an audio device. Shared with the mixer's
  // channels, so a sound released while it plays is dropped when it ends.
  std::shared_ptr<const resources::SoundData> audio;
};

struct Flic : Object {
  Flic() : Object(Kind::flic) {}
  std::string file;
  // The whole file, read when the FLIC is declared; the full-screen player plays from it, and a FLIC
  // texture decodes its frames into `picture` one after the other.
  resources::FlicAnimation animation;
  Bmap picture;  // the frame a FLIC texture shows, in the engine's column layout
};

struct Model : Object {
  Model() : Object(Kind::model) {}
  std::string file;
  MdlModel mdl;
  int height = 0;  // whole units
  int width = 0;
};

struct Font : Object {
  Font() : Object(Kind::font) {}
  std::string file;
  int cell_width = 0;
  int cell_height = 0;
  int cells = 0;  // 0 until the image is loaded
  bool digit_font = false;
  bool loaded = false;
  std::array<Picture, 256> glyphs;  // empty pictures for codes without a glyph
};

struct Ovly : Object {
  Ovly() : Object(Kind::ovly) {}
  std::string file;
  int x = -1, y = 0, w = 0, h = 0;
  bool loaded = false;
  int width = 0, height = 0;
  Picture mask;  // colour 0 is transparent
};

struct Way : Object {
  Way() : Object(Kind::way) {}
  std::vector<std::array<Fixed, 2>> points;  // from the map
};

enum class ColumnType : std::uint8_t { building, pos_x, pos_y, string, bmap, flic, sound };

struct DatabaseColumn {
  ColumnType type = ColumnType::string;
  std::string name;  // STRING, BMAP, FLIC and SOUND columns
};

struct MapObject;
struct Region;
struct Vertex;

// What a row's BUILDING map fragment put into the world: the pieces BUILD moves and UNBUILD takes out.
// The records stay with the model until the world is released, so whatever still points at a piece
// taken out of the world (a synonym, a waiting action's MY) never points at freed memory.
struct BuiltPieces {
  std::vector<MapObject*> objects;  // in object-list order (newest first)
  std::vector<Region*> regions;     // newest first
  std::vector<Vertex*> vertices;
  // Each vertex's place relative to where the entry stands (x, y) and its height: the table BUILD
  // sets the vertices from.
  std::vector<std::array<Fixed, 3>> home;
  Region* region = nullptr;  // the region the entry stood in when it was last built; none: not looked up yet
  Fixed x = 0, y = 0;        // where the entry stood when it was last built
  bool linked = false;       // its objects and regions are in the world's lists
};

struct DatabaseRow {
  int line = 0;
  int generation = 0;
  std::string building;  // the row's WDL/WMP fragment, built by BUILD
  Fixed pos_x = 0, pos_y = 0;
  std::vector<Object*> objects;  // per column, the object the row made (or null)
  BuiltPieces built;
};

struct Database : Object {
  Database() : Object(Kind::database) {}
  std::string datafile;
  char separator = ',';
  std::vector<DatabaseColumn> columns;
  std::vector<DatabaseRow> rows;
  int record_size() const { return static_cast<int>(columns.size()) * 8; }
};

struct Dataview : Object {
  Dataview() : Object(Kind::dataview) {}
  Object* genius = nullptr;
  Database* database = nullptr;
  std::vector<std::uint8_t> record;
  // One selection mark per entry of the database: 0 selected, 1 not. Entries without a mark yet (a
  // fresh view, rows added later) count as selected.
  std::vector<std::uint8_t> marks;
  bool selected(std::size_t entry) const { return entry >= marks.size() || marks[entry] == 0; }
};

// ---------------------------------------------------------------------------------------------------
// ACTION: the body is kept as written; the action compiler turns it into instructions.

struct Action : Object {
  Action() : Object(Kind::action) {}
  bool rules = false;
  bool defined = false;  // a body was given (a forward reference alone leaves it false)
  std::vector<StoredStatement> body;
  std::string file;  // the script file that gave the body: the compiler's reports name it
};

// ---------------------------------------------------------------------------------------------------
// Kinds whose blocks are read structurally for now: the block's statements are kept in order for the
// definition code that fills the record.

struct BlockObject : Object {
  using Object::Object;
  std::vector<StoredStatement> body;
  bool defined = false;
  bool has_statement(std::string_view keyword) const;
};

// WALL, THING, ACTOR, REGION, TEXTURE and PALETTE records: script/world_records.h.
struct MapObject;
struct Region;
struct Texture;
struct Palette;

// PANEL, OVERLAY, TEXT and VIEW: the record the renderer draws, and the scratch copy the open block
// fills (it replaces the record at the end of a block that counted no error).
template <class Record>
struct LayerObject : BlockObject {
  using RecordType = Record;
  using BlockObject::BlockObject;
  Record record;
  std::unique_ptr<Record> scratch;
  int errors_at_begin = 0;
};
struct Panel : LayerObject<PanelRecord> {
  Panel() : LayerObject(Kind::panel) {}
};
struct Overlay : LayerObject<OverlayRecord> {
  Overlay() : LayerObject(Kind::overlay) {}
};
struct Text : LayerObject<TextRecord> {
  Text() : LayerObject(Kind::text) {}
};
struct View : LayerObject<ViewRecord> {
  View() : LayerObject(Kind::view) {}
};

}  // namespace orbek::script
