// The map reader: the text form through the script lexer and the compact ".bin" form, both filling
// the world lists with vertices, regions, walls, things, actors, WAYs and the player's start.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "core/result.h"
#include "core/text.h"
#include "script/world_defs.h"
#include "world/internal.h"

namespace orbek::world {

using script::Kind;
using script::Token;

namespace detail {

// Finds a vertex by number, first through the index that new_vertex fills. A slot is used only if
// the vertex there still carries that number; otherwise the whole vertex list is walked. Numbers
// outside the int range return null without the walk. Negative numbers never enter the index, so
// they are found only by the walk.
Vertex* vertex_by_number(const WorldState& w, std::int64_t number) {
  if (number >= 0 && number < static_cast<std::int64_t>(w.vertex_index.size())) {
    Vertex* v = w.vertex_index[static_cast<std::size_t>(number)];
    if (v && v->number == number) return v;
  }
  if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return nullptr;
  for (Vertex* v = w.script.world.vertices; v; v = v->next)
    if (v->number == number) return v;
  return nullptr;
}

Region* region_by_number(script::WorldLists& lists, std::int64_t number) {
  // Regions are found only by position in region_table: a negative number, or one at or past the
  // table's end, gives null.
  if (number < 0 || number >= static_cast<std::int64_t>(lists.region_table.size())) return nullptr;
  return lists.region_table[static_cast<std::size_t>(number)];
}

// The value of a decimal field (optional sign, digits, optional point and digits) as a double; the
// syntax is the lexer's number syntax.
bool decimal_value(std::string_view text, double& out) {
  // parse_number here only checks the text against the lexer's number syntax; its value is dropped
  // and the text is read again as a double below, so a failed check is the only way this returns
  // false.
  Fixed check = 0;
  if (!script::parse_number(text, false, check)) return false;
  std::size_t i = 0;
  // Leading blanks and the sign are taken off by hand, because std::from_chars accepts neither
  // leading whitespace nor a plus sign.
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\b' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Trailing points are dropped and a leading point gets a zero, so "3." reads as 3 and "-.5" as
  // -0.5.
  std::string digits(text.substr(i));
  while (!digits.empty() && digits.back() == '.') digits.pop_back();
  out = 0;
  if (digits.empty()) return true;  // a lone sign reads as 0
  if (digits.front() == '.') digits.insert(digits.begin(), '0');
  double v = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), v);
  out = negative ? -v : v;
  return true;
}

}  // namespace detail

namespace {

using detail::decimal_value;


using core::equal_no_case;

// Saturates to the 32-bit range instead of overflowing the cast. NaN gives 0, 3e9 gives
// 2147483647, and in-range values truncate toward zero, so 3.9 gives 3 and -3.9 gives -3.
Fixed clamp_to_fixed(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return static_cast<Fixed>(v);
}

// Actors carry the thing flag too, so both are created as Kind::thing and differ only in
// kObjActor.
constexpr std::uint32_t kThingFlags = script::kObjThing;
constexpr std::uint32_t kActorFlags = script::kObjThing | script::kObjActor;

class MapReader {
 public:
  // The reader lives for this one map: its lexer reads the text form over the model's defines.
  MapReader(WorldState& w, std::string_view name)
      : w_(w), reader_(w.script, w.setup), s_(reader_), lists_(w.script.world), log_(w.script.log), name_(name), errors_at_start_(log_.count()) {}
  // publish_compact_position hands the log a pointer to compact_statement_ as position text. The
  // destructor passes that buffer to forget_position before the buffer ends with the reader.
  ~MapReader() { log_.forget_position(compact_statement_); }
  MapReader(const MapReader&) = delete;
  MapReader& operator=(const MapReader&) = delete;

  Result read_text(char* buffer, std::size_t size);
  Result read_compact(std::span<const std::uint8_t> bytes);

 private:
  // Errors are counted from when the reader was made, so errors logged before this map do not make
  // it fail.
  bool failed() const { return log_.count() != errors_at_start_; }
  void emit(const MapRecord& r) {
    // With no on_record callback set, records are dropped; reading still fills the world.
    if (w_.on_record) w_.on_record(r);
  }
  // w_.hooks is used without a check, so it must be set before a read.
  void pulse() { w_.hooks->progress_pulse(); }
  // The record of a way whose points are read.
  void emit_way(const script::Way& way) {
    MapRecord r;
    r.type = RecordType::way;
    r.name = way.name;
    r.points = way.points;
    emit(r);
    pulse();
  }
  // An object record without a name: the object exists, and nothing else of the record counts.
  void nameless(RecordType type) {
    MapRecord r;
    r.type = type;
    emit(r);
  }
  // A vertex with the next number, kept in the index by number.
  Vertex* new_vertex() {
    // The vertex is indexed by number so vertex_by_number finds it without a walk. The index grows
    // to number+1 with null slots, so number 5 on an empty index gives six slots with only slot 5
    // filled.
    Vertex* v = script::new_vertex(s_.model);
    if (v->number >= 0) {
      const auto n = static_cast<std::size_t>(v->number);
      if (w_.vertex_index.size() <= n) w_.vertex_index.resize(n + 1, nullptr);
      w_.vertex_index[n] = v;
    }
    return v;
  }

  // Records shared by both forms.
  Region* create_region(std::string_view name, Fixed floor, Fixed ceiling);
  MapObject* create_object(Kind kind, std::string_view name, std::uint32_t flags);
  void finish_wall(MapObject& wall, MapRecord& r);
  bool player_start_inert(int node_limit) const;
  void set_player(Fixed x, Fixed y, Fixed angle, Region* region);

  // Text form.
  void text_vertex();
  void text_region();
  void text_wall();
  void text_thing(bool actor);
  void text_player_start();
  void text_way();
  bool text_fixed(Fixed& out, bool optional = false);
  bool text_angle(double& degrees, Fixed& out);
  Region* text_region_ref(std::int64_t base, bool& ok);

  // Compact form.
  bool compact_record(std::uint32_t type);
  bool compact_vertex();
  bool compact_region();
  bool compact_wall();
  bool compact_thing(bool actor);
  bool compact_player_start();
  bool compact_way();
  // Checks that n more bytes remain. It is written as a subtraction from the size so a large n
  // cannot wrap pos_ + n. It needs pos_ <= size, which read_compact keeps by checking the header
  // length before moving pos_ to 40.
  bool take(std::size_t n) {
    if (bytes_.size() - pos_ < n) return false;
    return true;
  }
  bool u32(std::uint32_t& v);
  bool i32(std::int32_t& v);
  bool f32(double& v);
  bool name(std::string& out);
  void publish_compact_position(std::uint32_t type);

  WorldState& w_;
  script::ScriptReader reader_;
  // Bound to reader_, which is declared just above and so is built first.
  script::ScriptReader& s_;
  script::WorldLists& lists_;
  core::ErrorLog& log_;
  std::string name_;
  // log_.count() when the reader was made; failed() compares against it.
  int errors_at_start_;

  // The compact input and the read position in it; set only by read_compact.
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  // Compact records counted from 1, for error positions.
  int record_number_ = 0;
  // Type-6 records read, including ones that player_start_inert or build mode skipped.
  int player_starts_ = 0;
  // Position text handed to the log: up to 95 characters plus the terminator.
  char compact_statement_[96] = {};
};

// ---------------------------------------------------------------------------------------------------
// Shared

Region* MapReader::create_region(std::string_view name, Fixed floor, Fixed ceiling) {
  Region* r = script::new_region(s_.model, name);
  // A null from new_region is passed on and no record is emitted.
  if (!r) return nullptr;
  r->placed = true;
  r->floor_hgt = floor;
  r->ceil_hgt = ceiling;
  // A region placed after its REGION block (a sub-map of BUILD) takes the definition at once.
  static_cast<void>(script::apply_region_def(s_.model, *r, s_.options.world_reload));
  // The record carries the heights from the map, not any the definition applied, so writing it
  // back gives the map's own values.
  MapRecord rec;
  rec.type = RecordType::region;
  rec.name = r->name;
  rec.floor = floor;
  rec.ceiling = ceiling;
  emit(rec);
  return r;
}

MapObject* MapReader::create_object(Kind kind, std::string_view name, std::uint32_t flags) {
  MapObject* o = script::new_map_object(s_.model, kind, name, flags);
  if (!o) return nullptr;
  o->placed = true;
  o->flags = flags;
  return o;
}

void MapReader::finish_wall(MapObject& wall, MapRecord& r) {
  // The differences are taken in 64 bits, so two 32-bit coordinates of opposite sign cannot
  // overflow before fixed_length sees them.
  const std::int64_t dx = static_cast<std::int64_t>(wall.vertex2->x) - wall.vertex1->x;
  const std::int64_t dy = static_cast<std::int64_t>(wall.vertex2->y) - wall.vertex1->y;
  wall.length_or_angle = fixed_length(dx, dy);
  // A wall placed after its definition (a sub-map of BUILD) takes the definition's values at once.
  static_cast<void>(script::apply_template(s_.model, wall));
  // The offsets are read back after apply_template, so the record holds what the wall ends up
  // with.
  r.offset_x = wall.map_offset_x;
  r.offset_y = wall.map_offset_y;
  emit(r);
  pulse();
}

// Where this machine's player is an actor of the script, the map's start does not move the player.
bool MapReader::player_start_inert(int node_limit) const {
  // The text form passes node_limit 1 and the compact form 3. A negative node, or one above the
  // limit, never makes the start inert, and the limit bounds the index into player_actors.
  const int node = s_.options.node;
  return node >= 0 && node <= node_limit && lists_.player_actors[static_cast<std::size_t>(node)] != nullptr;
}

void MapReader::set_player(Fixed x, Fixed y, Fixed angle, Region* region) {
  // The start goes only into the script's three player variables and the world's player region; no
  // object is made for it.
  s_.model.variables.set(script::var::PLAYER_X, x);
  s_.model.variables.set(script::var::PLAYER_Y, y);
  s_.model.variables.set(script::var::PLAYER_ANGLE, angle);
  lists_.player_region = region;
}

// ---------------------------------------------------------------------------------------------------
// Text form

bool MapReader::text_fixed(Fixed& out, bool optional) {
  out = 0;
  // An optional field missing at the end of the statement reads as 0. A field that is present but
  // not a number still fails through read_fixed.
  if (optional && !s_.lexer.tokens_left()) return true;
  return s_.lexer.read_fixed(out);
}

bool MapReader::text_angle(double& degrees, Fixed& out) {
  degrees = 0;
  out = 0;
  auto t = s_.lexer.demand();
  if (!t) return false;
  // Angles must lie in 0..360 inclusive, so 360 is accepted as well as 0. A value outside that
  // range, or text that is no number, is reported and fails the statement.
  if (!decimal_value(t->text, degrees) || degrees > 360.0 || degrees < 0.0) {
    log_.report();
    return false;
  }
  // out is derived from the same degrees value that is returned, so a record's degrees and angle
  // agree.
  out = detail::angle_from_degrees(degrees);
  return true;
}

// An integer names the region with that number (plus `base`); any other field a region name, and a
// name without a region yet gets a new region instance.
Region* MapReader::text_region_ref(std::int64_t base, bool& ok) {
  ok = false;
  auto t = s_.lexer.demand();
  if (!t) return nullptr;
  Fixed number = 0;
  // The shift by kFixedShift drops the fraction to whole units before base is added: with base 10,
  // the field "3" names region 13.
  if (script::parse_number(t->text, true, number)) {
    Region* r = detail::region_by_number(lists_, base + (number >> kFixedShift));
    if (!r) {
      log_.report();
      return nullptr;
    }
    ok = true;
    return r;
  }
  if (Region* r = s_.model.lookup_as<Region>(t->text, Kind::region)) {
    ok = true;
    return r;
  }
  // A region named before its REGION statement is created with floor and ceiling 0 and emitted at
  // once, so its record comes before the wall or thing that named it.
  Region* r = create_region(t->text, 0, 0);
  ok = r != nullptr;
  return r;
}

void MapReader::text_vertex() {
  Fixed x = 0, y = 0, z = 0;
  // z may be left out and then reads as 0. A failed read drops the statement before new_vertex, so
  // a broken VERTEX uses no vertex number.
  if (!text_fixed(x) || !text_fixed(y) || !text_fixed(z, true)) return;
  Vertex* v = new_vertex();
  // The shift is in units and is truncated to 1/1024 before it is added: shift_x 0.5 adds 512. z
  // gets no shift.
  v->x = detail::wrap_add(x, clamp_to_fixed(std::trunc(w_.reader.shift_x * 1024.0)));
  v->y = detail::wrap_add(y, clamp_to_fixed(std::trunc(w_.reader.shift_y * 1024.0)));
  v->z = z;
  MapRecord r;
  r.type = RecordType::vertex;
  r.x = v->x;
  r.y = v->y;
  r.z = v->z;
  emit(r);
}

void MapReader::text_region() {
  auto name = s_.lexer.demand();
  if (!name) return;
  const std::string region_name(name->text);
  Fixed floor = 0, ceiling = 0;
  if (!text_fixed(floor) || !text_fixed(ceiling)) return;
  create_region(region_name, floor, ceiling);
}

void MapReader::text_wall() {
  // next rather than demand: a WALL with no name is allowed and makes a nameless wall.
  auto name = s_.lexer.next();
  MapObject* wall = create_object(Kind::wall, name ? name->text : std::string_view(), 0);
  if (!wall) return;
  if (!name || name->text.empty()) return nameless(RecordType::wall);  // an empty name ends the statement
  MapRecord r;
  r.type = RecordType::wall;
  r.name = wall->name;
  int a = 0, b = 0;
  if (!s_.lexer.read_int(a)) return;
  // Map vertex numbers are offset by vertex_base before the lookup.
  wall->vertex1 = detail::vertex_by_number(w_, std::int64_t{a} + w_.reader.vertex_base);
  if (!wall->vertex1) {
    log_.report();
    return;
  }
  if (!s_.lexer.read_int(b)) return;
  wall->vertex2 = detail::vertex_by_number(w_, std::int64_t{b} + w_.reader.vertex_base);
  if (!wall->vertex2) {
    log_.report();
    return;
  }
  // The record keeps the vertices' own numbers, with the base already added.
  r.vertex1 = wall->vertex1->number;
  r.vertex2 = wall->vertex2->number;
  bool ok = false;
  // Both regions are required; each may be a number offset by region_base or a region name.
  wall->region1 = text_region_ref(w_.reader.region_base, ok);
  if (!ok) return;
  wall->region2 = text_region_ref(w_.reader.region_base, ok);
  if (!ok) return;
  r.region1 = wall->region1->number;
  r.region2 = wall->region2->number;
  // The text form keeps whole offsets (rounded down); the odd low bit of offset_y marks a map offset.
  Fixed ox = 0, oy = 0;
  // Zero, one or two offsets may follow, and a missing one stays 0. Each is floored to whole
  // units, so 2.7 gives 2048 and -0.5 gives -1024.
  for (Fixed* field : {&ox, &oy}) {
    if (!s_.lexer.tokens_left()) break;
    auto t = s_.lexer.next();
    double v = 0;
    if (!decimal_value(t->text, v)) {
      log_.report();
      return;
    }
    *field = clamp_to_fixed(std::floor(v) * 1024.0);
  }
  // The offsets are multiples of 1024, so oy | 1 adds exactly 1: -1024 becomes -1023, and a wall
  // with no offsets stores 0 and 1.
  script::set_map_offsets(*wall, ox, oy | 1);
  finish_wall(*wall, r);
}

void MapReader::text_thing(bool actor) {
  auto name = s_.lexer.next();
  MapObject* o = create_object(Kind::thing, name ? name->text : std::string_view(), actor ? kActorFlags : kThingFlags);
  if (!o) return;
  if (!name || name->text.empty()) return nameless(actor ? RecordType::actor : RecordType::thing);
  // The position is a new vertex used as both ends, so a THING or ACTOR also takes the next vertex
  // number.
  Vertex* v = new_vertex();
  o->vertex1 = o->vertex2 = v;
  MapRecord r;
  r.type = actor ? RecordType::actor : RecordType::thing;
  r.name = o->name;
  Fixed x = 0, y = 0;
  if (!text_fixed(x) || !text_fixed(y)) return;
  v->x = detail::wrap_add(x, clamp_to_fixed(std::trunc(w_.reader.shift_x * 1024.0)));
  v->y = detail::wrap_add(y, clamp_to_fixed(std::trunc(w_.reader.shift_y * 1024.0)));
  r.x = v->x;
  r.y = v->y;
  // Angle and region are required after the position; a failure before emit leaves no record.
  if (!text_angle(r.degrees, r.angle)) return;
  o->length_or_angle = r.angle;
  bool ok = false;
  o->region1 = text_region_ref(w_.reader.region_base, ok);
  if (!ok) return;
  r.region1 = o->region1->number;
  // As with walls, a thing placed after its definition takes the definition's values at once.
  static_cast<void>(script::apply_template(s_.model, *o));
  emit(r);
  pulse();
}

void MapReader::text_player_start() {
  // In build mode, or when this machine's player is an actor, the statement is dropped before any
  // field is read.
  if (player_start_inert(1) || w_.reader.build_mode) return;
  MapRecord r;
  r.type = RecordType::player_start;
  if (!text_fixed(r.x) || !text_fixed(r.y) || !text_angle(r.degrees, r.angle)) return;
  bool ok = false;
  // The start's region is not offset by region_base, and its position is not shifted, unlike
  // things.
  Region* region = text_region_ref(0, ok);
  if (!ok) return;
  r.region1 = region->number;
  set_player(r.x, r.y, r.angle, region);
  emit(r);
}

void MapReader::text_way() {
  auto name = s_.lexer.demand();
  if (!name) return;
  const std::string way_name(name->text);
  // A name that cannot be entered (it exists already, or is no valid name) makes the statement void.
  script::Way* way = nullptr;
  if (!script::valid_name(way_name, s_.options.v368)) return;
  // In build mode an existing WAY of this name is refilled. Outside build mode, or when the name
  // belongs to another kind, the statement is void.
  if (script::Symbol* existing = s_.model.symbols.find(way_name)) {
    if (!w_.reader.build_mode || existing->kind != Kind::way) return;
    way = static_cast<script::Way*>(existing->object);
  } else {
    script::DeclareResult d = s_.model.declare(way_name, Kind::way);
    if (!d.ok()) return;
    way = static_cast<script::Way*>(d.object);
  }
  // Points are kept to a thousandth of a unit, as the editors write them.
  std::vector<std::array<std::int64_t, 2>> thousandths;
  bool first = true;
  // At least one pair is read, and more follow while tokens remain, so an odd count fails at its
  // last x.
  while (first || s_.lexer.tokens_left()) {
    std::array<double, 2> pair{};
    for (int i = 0; i < 2; ++i) {
      auto t = s_.lexer.demand();
      if (!t) return;  // an x without its y: the WAY keeps no points
      if (!decimal_value(t->text, pair[static_cast<std::size_t>(i)])) {
        log_.report();
        return;
      }
    }
    // Each coordinate is truncated to thousandths, then scaled to 1/1024: "1.5" gives 1500 and
    // then 1536, and "0.0019" gives 1 and then 1.
    thousandths.push_back({static_cast<std::int64_t>(clamp_to_fixed(std::trunc(pair[0] * 1000.0))),
                           static_cast<std::int64_t>(clamp_to_fixed(std::trunc(pair[1] * 1000.0)))});
    first = false;
  }
  // A statement that fails returns before this point, leaving the WAY's points as they were.
  way->points.clear();
  for (const auto& p : thousandths)
    way->points.push_back({clamp_to_fixed(std::trunc(static_cast<double>(p[0]) / 1000.0 * 1024.0)),
                           clamp_to_fixed(std::trunc(static_cast<double>(p[1]) / 1000.0 * 1024.0))});
  emit_way(*way);
}

struct TextKeyword {
  std::string_view keyword;
  int handler;  // index into the dispatch below
};

// Handler numbers match the cases of the switch in read_text. The whole table is searched
// case-insensitively for each statement.
constexpr TextKeyword kTextKeywords[] = {
    {"VERTEX", 0}, {"REGION", 1},       {"WALL", 2}, {"THING", 3},
    {"ACTOR", 4},  {"PLAYER_START", 5}, {"WAY", 6},  {"DEBUG", 7},
};

Result MapReader::read_text(char* buffer, std::size_t size) {
  script::Lexer& lx = s_.lexer;
  lx.begin(buffer, size, name_.c_str());
  while (lx.next_statement(false)) {
    // Any error logged since the reader began, by the lexer or by a handler, stops the read at the
    // start of the next statement.
    if (failed()) return Result::fatal;
    auto kw = lx.keyword();
    if (!kw || kw->text.empty()) continue;
    int which = -1;
    for (const TextKeyword& k : kTextKeywords)
      if (equal_no_case(k.keyword, kw->text)) which = k.handler;
    switch (which) {
      case 0:
        text_vertex();
        break;
      case 1:
        text_region();
        break;
      case 2:
        text_wall();
        break;
      case 3:
        text_thing(false);
        break;
      case 4:
        text_thing(true);
        break;
      case 5:
        text_player_start();
        break;
      case 6:
        text_way();
        break;
      case 7:
        break;  // DEBUG lines of the editors
      default:
        // An unknown keyword is reported; failed() then stops the read at the next statement.
        log_.report();
        break;
    }
    lx.reset_demand();
  }
  return failed() ? Result::fatal : Result::done;
}

// ---------------------------------------------------------------------------------------------------
// Compact form

bool MapReader::u32(std::uint32_t& v) {
  // Little-endian: bytes 01 02 00 00 give 513.
  if (!take(4)) return false;
  const std::uint8_t* p = bytes_.data() + pos_;
  v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
      static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
  pos_ += 4;
  return true;
}

bool MapReader::i32(std::int32_t& v) {
  std::uint32_t u = 0;
  if (!u32(u)) return false;
  // The unsigned word is converted to signed, so 0xFFFFFFFF gives -1.
  v = static_cast<std::int32_t>(u);
  return true;
}

bool MapReader::f32(double& v) {
  std::uint32_t u = 0;
  if (!u32(u)) return false;
  float f = 0;
  // The four bytes are the bit pattern of an IEEE single float, copied with memcpy.
  std::memcpy(&f, &u, sizeof f);
  v = static_cast<double>(f);
  return std::isfinite(v);  // NaN and infinities fail the record
}

bool MapReader::name(std::string& out) {
  if (!take(1)) return false;
  // One length byte, at most 29, then that many bytes. The name ends at the first zero among them,
  // but all n are consumed: length 5 with "ab" and three zeros gives "ab" and moves 6 bytes.
  const std::size_t n = bytes_[pos_++];
  if (n > 29 || !take(n)) return false;
  const char* p = reinterpret_cast<const char*>(bytes_.data() + pos_);
  const void* zero = std::memchr(p, 0, n);
  out.assign(p, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - p) : n);
  pos_ += n;
  return true;
}

// The position an error report names: the record's number, type and offset (formatted without
// printf: this runs once per record).
void MapReader::publish_compact_position(std::uint32_t type) {
  // Writes into the fixed buffer and keeps its last byte for the terminator. Text is cut to the
  // space left, and to_chars returns end when a number does not fit, so p never passes end. A
  // result reads "record 3, type 2, at byte 52", with pos_ just after the type word.
  char* p = compact_statement_;
  char* end = compact_statement_ + sizeof compact_statement_ - 1;
  auto text = [&](std::string_view t) {
    const std::size_t n = std::min<std::size_t>(t.size(), static_cast<std::size_t>(end - p));
    std::memcpy(p, t.data(), n);
    p += n;
  };
  auto number = [&](std::uint64_t v) { p = std::to_chars(p, end, v).ptr; };
  text("record ");
  number(static_cast<std::uint64_t>(record_number_));
  text(", type ");
  number(type);
  text(", at byte ");
  number(pos_);
  *p = '\0';
  log_.set_script_position(core::ScriptPosition{name_.c_str(), record_number_, compact_statement_});
}

// One record of the compact form, by its type number; false: the record is broken and the read
// stops.
bool MapReader::compact_record(std::uint32_t type) {
  // Type numbers 1 to 7 follow the order of the text keywords; any other type breaks the read.
  switch (type) {
    case 1:
      return compact_vertex();
    case 2:
      return compact_region();
    case 3:
      return compact_wall();
    case 4:
      return compact_thing(false);
    case 5:
      return compact_thing(true);
    case 6:
      return compact_player_start();
    case 7:
      return compact_way();
    default:
      return false;
  }
}

// VERTEX: x, y and z, shifted like the text form's vertices.
bool MapReader::compact_vertex() {
  double x = 0, y = 0, z = 0;
  // All three values must be finite floats.
  if (!f32(x) || !f32(y) || !f32(z)) return false;
  MapRecord r;
  r.type = RecordType::vertex;
  // The shift is added in units before scaling, unlike the text form, which adds the shift
  // truncated to 1/1024: x 1.25 with shift 0.5 gives 1792. z is not shifted.
  if (!detail::fixed_from_double((x + w_.reader.shift_x) * 1024.0, r.x) ||
      !detail::fixed_from_double((y + w_.reader.shift_y) * 1024.0, r.y) ||
      !detail::fixed_from_double(z * 1024.0, r.z))
    return false;
  // The vertex is made only after every value converts, so a broken record uses no vertex number.
  Vertex* v = new_vertex();
  v->x = r.x;
  v->y = r.y;
  v->z = r.z;
  emit(r);
  return true;
}

// REGION: a name, the floor and the ceiling height.
bool MapReader::compact_region() {
  std::string n;
  double floor = 0, ceiling = 0;
  Fixed f = 0, c = 0;
  // Heights are stored in units and scaled by 1024, so 2.5 gives 2560.
  if (!name(n) || !f32(floor) || !f32(ceiling)) return false;
  if (!detail::fixed_from_double(floor * 1024.0, f) || !detail::fixed_from_double(ceiling * 1024.0, c))
    return false;
  return create_region(n, f, c) != nullptr;
}

// WALL: its second vertex is stored first, then the right and left regions and the texture offsets.
bool MapReader::compact_wall() {
  std::string n;
  std::int32_t b = 0, a = 0, right = 0, left = 0;
  double ox = 0, oy = 0;
  // Every field is read before the wall is made, so a nameless wall still consumes its 24 bytes of
  // fields.
  if (!name(n) || !i32(b) || !i32(a) || !i32(right) || !i32(left) || !f32(ox) || !f32(oy)) return false;
  MapObject* wall = create_object(Kind::wall, n, 0);
  if (!wall) return false;
  if (n.empty()) {
    nameless(RecordType::wall);  // an empty name ends the record
    return true;
  }
  MapRecord r;
  r.type = RecordType::wall;
  r.name = wall->name;
  // Vertex a, stored second, becomes vertex1 and b becomes vertex2. Vertices are offset by
  // vertex_base, and the right and left regions by region_base.
  wall->vertex1 = detail::vertex_by_number(w_, std::int64_t{a} + w_.reader.vertex_base);
  wall->vertex2 = detail::vertex_by_number(w_, std::int64_t{b} + w_.reader.vertex_base);
  wall->region1 = detail::region_by_number(lists_, std::int64_t{right} + w_.reader.region_base);
  wall->region2 = detail::region_by_number(lists_, std::int64_t{left} + w_.reader.region_base);
  if (!wall->vertex1 || !wall->vertex2 || !wall->region1 || !wall->region2) return false;
  Fixed fx = 0, fy = 0;
  // An fy equal to the largest Fixed would overflow the +1 below, so such a record fails.
  if (!detail::fixed_from_double(ox * 1024.0, fx) || !detail::fixed_from_double(oy * 1024.0, fy) ||
      fy == std::numeric_limits<Fixed>::max())
    return false;
  // The +1 marks a map offset, as the text form's | 1 does; the compact writer subtracts it again.
  script::set_map_offsets(*wall, fx, fy + 1);
  r.vertex1 = wall->vertex1->number;
  r.vertex2 = wall->vertex2->number;
  r.region1 = wall->region1->number;
  r.region2 = wall->region2->number;
  finish_wall(*wall, r);
  return true;
}

// THING or ACTOR: a name, the position, the angle in degrees and the region.
bool MapReader::compact_thing(bool actor) {
  std::string n;
  double x = 0, y = 0, angle = 0;
  std::int32_t region = 0;
  // Fields are read before the object exists, so a nameless thing or actor still consumes its 16
  // bytes.
  if (!name(n) || !f32(x) || !f32(y) || !f32(angle) || !i32(region)) return false;
  MapObject* o = create_object(Kind::thing, n, actor ? kActorFlags : kThingFlags);
  if (!o) return false;
  if (n.empty()) {
    nameless(actor ? RecordType::actor : RecordType::thing);
    return true;
  }
  MapRecord r;
  r.type = actor ? RecordType::actor : RecordType::thing;
  r.name = o->name;
  Vertex* v = new_vertex();
  o->vertex1 = o->vertex2 = v;
  if (!detail::fixed_from_double((x + w_.reader.shift_x) * 1024.0, v->x) ||
      !detail::fixed_from_double((y + w_.reader.shift_y) * 1024.0, v->y))
    return false;
  // Same 0..360 rule as the text form; here the report comes with a failed record, which stops the
  // read.
  if (angle > 360.0 || angle < 0.0) {
    log_.report();
    return false;
  }
  r.degrees = angle;
  r.angle = o->length_or_angle = detail::angle_from_degrees(angle);
  // The region number is offset by region_base, as for walls.
  o->region1 = detail::region_by_number(lists_, std::int64_t{region} + w_.reader.region_base);
  if (!o->region1) return false;
  r.x = v->x;
  r.y = v->y;
  r.region1 = o->region1->number;
  static_cast<void>(script::apply_template(s_.model, *o));
  emit(r);
  pulse();
  return true;
}

// PLAYER_START: the position, the angle in degrees and the region (not shifted, not based).
bool MapReader::compact_player_start() {
  double x = 0, y = 0, angle = 0;
  std::int32_t region = 0;
  // The fields are consumed even when the start is skipped. The skip returns true, so the read
  // goes on and the record still counts toward the PLAYER_START that read_compact requires.
  if (!f32(x) || !f32(y) || !f32(angle) || !i32(region)) return false;
  if (player_start_inert(3) || w_.reader.build_mode) return true;
  MapRecord r;
  r.type = RecordType::player_start;
  if (!detail::fixed_from_double(x * 1024.0, r.x) || !detail::fixed_from_double(y * 1024.0, r.y)) return false;
  if (angle > 360.0 || angle < 0.0) {
    log_.report();
    return false;
  }
  r.degrees = angle;
  r.angle = detail::angle_from_degrees(angle);
  // The region number is used as stored, with no region_base.
  Region* target = detail::region_by_number(lists_, region);
  if (!target) return false;
  r.region1 = target->number;
  set_player(r.x, r.y, r.angle, target);
  emit(r);
  return true;
}

// WAY: a name, a count and its points.
bool MapReader::compact_way() {
  std::string n;
  std::int32_t count = 0;
  if (!name(n) || !i32(count)) return false;
  // A count below 1 fails. take checks that all count * 8 bytes of points are present before the
  // name is declared, so a cut-off WAY declares nothing.
  if (count < 1 || !take(static_cast<std::size_t>(count) * 8)) return false;
  script::Way* way = nullptr;
  if (!script::valid_name(n, s_.options.v368)) return false;
  if (script::Symbol* existing = s_.model.symbols.find(n)) {
    if (!w_.reader.build_mode || existing->kind != Kind::way) return false;
    way = static_cast<script::Way*>(existing->object);
  } else {
    script::DeclareResult d = s_.model.declare(n, Kind::way);
    if (!d.ok()) return false;
    way = static_cast<script::Way*>(d.object);
  }
  // The points are stored as fixed values already.
  std::vector<std::array<Fixed, 2>> points(static_cast<std::size_t>(count));
  for (auto& p : points) {
    double x = 0, y = 0;
    // The floats are taken as 1/1024 values as they stand, without the scaling by 1024 that other
    // records use.
    if (!f32(x) || !f32(y) || !detail::fixed_from_double(x, p[0]) || !detail::fixed_from_double(y, p[1]))
      return false;
  }
  way->points = std::move(points);
  emit_way(*way);
  return true;
}

Result MapReader::read_compact(std::span<const std::uint8_t> bytes) {
  bytes_ = bytes;
  pos_ = 0;
  // head starts at 1 so that a failed read cannot pass for the zero the header must begin with.
  std::uint32_t head = 1;
  // The first 40 bytes are a header whose first word must be 0; records start at byte 40.
  bool ok = bytes.size() >= 40 && u32(head) && head == 0;
  pos_ = 40;
  // A record is read only while more than 4 bytes remain, so up to four trailing bytes are ignored
  // and the type read below always succeeds.
  while (ok && bytes_.size() - pos_ > 4) {
    ++record_number_;
    std::uint32_t type = 0;
    u32(type);
    publish_compact_position(type);
    ok = compact_record(type);
    if (ok && type == 6) ++player_starts_;
  }
  // A file with no type-6 record fails as a whole, and the position text says why.
  if (ok && player_starts_ == 0) {
    std::snprintf(compact_statement_, sizeof compact_statement_, "no PLAYER_START record");
    log_.set_script_position(core::ScriptPosition{name_.c_str(), record_number_, compact_statement_});
    ok = false;
  }
  // Any failure is reported once here, under the last published position.
  if (!ok) {
    log_.report();
    return Result::fatal;
  }
  // Errors reported by records that still returned true fail the read as well.
  return failed() ? Result::fatal : Result::done;
}

}  // namespace

bool is_compact_map_name(std::string_view name) {
  // Only the extension of the last path component counts, case-insensitively: "maps/E1.BIN" is
  // compact, while "maps.bin/e1" and "e1.bin.txt" are not.
  const auto slash = name.find_last_of("/\\");
  const std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  const auto dot = base.find_last_of('.');
  return dot != std::string_view::npos && equal_no_case(base.substr(dot), ".bin");
}

Result read_map_bytes(WorldState& w, std::span<const std::uint8_t> bytes, std::string_view name) {
  script::ObjectModel& s = w.script;
  // An empty input fails before a reader exists and leaves the map flags untouched.
  if (bytes.empty()) return Result::failed;
  const std::string file_name(name);
  Result r = Result::done;
  try {
    // The reader lives only inside the try, so it ends before the world state is updated below.
    MapReader reader(w, file_name);
    if (is_compact_map_name(name)) {
      r = reader.read_compact(bytes);
    } else {
      // The lexer splits the text in place; it keeps a spare byte after it.
      std::vector<char> buffer(bytes.size() + 1, '\0');
      std::memcpy(buffer.data(), bytes.data(), bytes.size());
      r = reader.read_text(buffer.data(), bytes.size());
    }
  } catch (const std::bad_alloc&) {
    s.log.report();
    r = Result::fatal;
  }
  // first_object is set from objects whether or not the read worked.
  s.world.first_object = s.world.objects;
  w.map_failed = r != Result::done;
  if (r == Result::done) {
    w.map_read = true;
    // The phase only moves forward from loading or unloaded; a later phase is kept.
    if (w.phase == Phase::loading || w.phase == Phase::unloaded) w.phase = Phase::map_read;
  }
  return r;
}

Result read_map(WorldState& w, std::string_view path) {
  // An empty path, or one starting with a space, means no map: nothing is read and the world is
  // not changed.
  if (path.empty() || path.front() == ' ') return Result::nothing;
  auto bytes = w.setup.read_file(path);
  if (!bytes) return Result::failed;
  return read_map_bytes(w, *bytes, path);
}

}  // namespace orbek::world
