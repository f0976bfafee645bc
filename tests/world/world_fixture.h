// A fresh object model and world for each test, maps built in memory, and a printable signature of a
// built world so that two loads can be compared whole.
#pragma once

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "script/script.h"
#include "script/world_defs.h"
#include "world/world.h"

namespace orbek::world::testing {

// The engine variables, as the level load creates them.
inline void create_world_variables(script::ObjectModel& s, const script::ParseOptions& options = {}) {
  // The value create_engine_variables returns is cast to void and dropped, so a fixture only gets
  // the variables and never sees how the creation went.
  static_cast<void>(script::create_engine_variables(s, options));
}

inline std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Members are built in declaration order: s needs log, and w needs s and setup, so moving a field
// above what it uses would hand it an unbuilt object.
struct WorldFixture {
  core::ErrorLog log;
  script::ObjectModel s{log};
  script::ReadSetup setup;
  script::MemoryFileSource files;
  WorldState w{s, setup};

  // Points setup at the in-memory file source, which the fixture owns and which lives as long as
  // the fixture.
  WorldFixture() { setup.files = &files; }

  Result read_text(std::string_view text, std::string_view name = "TEST.WMP") {
    return read_map_bytes(w, bytes_of(text), name);
  }
  Result read_compact(const std::vector<std::uint8_t>& bytes, std::string_view name = "TEST.BIN") {
    return read_map_bytes(w, bytes, name);
  }
  // The number must index an existing entry of the region table; nothing here checks the range.
  Region* region(int number) { return s.world.region_table[static_cast<std::size_t>(number)]; }
  // Finds a skill symbol by name and returns its value, or -1 when no such symbol exists, so a
  // skill holding -1 reads the same as a missing one.
  Fixed var(const char* name) {
    script::Symbol* e = s.symbols.find(name, script::Kind::skill);
    return e ? static_cast<script::Skill*>(e->object)->value : -1;
  }
  // Objects in the order the map placed them (oldest first).
  std::vector<MapObject*> objects() {
    std::vector<MapObject*> out;
    // The world list runs newest first, so inserting each object at the front reverses it: a list
    // C, B, A comes out as A, B, C.
    for (MapObject* o = s.world.objects; o; o = o->next) out.insert(out.begin(), o);
    return out;
  }
  MapObject* object(int number) {
    // Returns the first object carrying that number, or null when none does.
    for (MapObject* o = s.world.objects; o; o = o->next)
      if (o->number == number) return o;
    return nullptr;
  }
};

// Builds compact maps record by record.
class CompactMap {
 public:
  // Starts with 40 zero bytes ahead of the first record; every builder appends after them.
  CompactMap() { bytes_.resize(40, 0); }
  CompactMap& u32(std::uint32_t v) {
    // Writes the lowest byte first: 0x01020304 becomes 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  // A signed value goes out as its unsigned bit pattern, so -1 is written as four 0xFF bytes.
  CompactMap& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
  CompactMap& f32(float f) {
    // memcpy takes the float's bits without a type-punning cast, and they are then written like
    // any u32.
    std::uint32_t u = 0;
    std::memcpy(&u, &f, 4);
    return u32(u);
  }
  CompactMap& name(std::string_view n) {
    // A single length byte precedes the characters, so it holds the size modulo 256 while every
    // character is still appended.
    bytes_.push_back(static_cast<std::uint8_t>(n.size()));
    bytes_.insert(bytes_.end(), n.begin(), n.end());
    return *this;
  }
  // Each record opens with a u32 tag: 1 vertex, 2 region, 3 wall, 4 thing, 5 actor, 6 player
  // start.
  CompactMap& vertex(float x, float y, float z = 0) { return u32(1).f32(x).f32(y).f32(z); }
  CompactMap& region(std::string_view n, float floor, float ceiling) { return u32(2).name(n).f32(floor).f32(ceiling); }
  CompactMap& wall(std::string_view n, int a, int b, int right, int left, float ox = 0, float oy = 0) {
    // The second vertex index b is written before a.
    return u32(3).name(n).i32(b).i32(a).i32(right).i32(left).f32(ox).f32(oy);
  }
  CompactMap& thing(std::string_view n, float x, float y, float angle, int region, bool actor = false) {
    return u32(actor ? 5 : 4).name(n).f32(x).f32(y).f32(angle).i32(region);
  }
  CompactMap& player_start(float x, float y, float angle, int region) {
    return u32(6).f32(x).f32(y).f32(angle).i32(region);
  }
  // Appends bytes unchanged, for layouts the record builders do not produce.
  CompactMap& raw(std::initializer_list<std::uint8_t> b) {
    bytes_.insert(bytes_.end(), b);
    return *this;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// Everything the build sets, region by region and object by object, as text.
inline std::string world_signature(const WorldState& w) {
  std::ostringstream out;
  const script::WorldLists& l = w.script.world;
  // Null links print as -1, so a missing top, below or region still shows in the text.
  auto num = [](const Region* r) { return r ? r->number : -1; };
  for (const Region* r = l.regions; r; r = r->next) {
    out << "region " << r->number << ' ' << r->name << " f" << r->floor_hgt << " c" << r->ceil_hgt << " top"
        << num(r->top) << " below" << num(r->below) << " level" << r->stack_level << " same" << num(r->same_name_next)
        << " flags" << r->flags << " clip" << r->clip_dist;
    out << " right";
    for (const MapObject* o = r->walls_right; o; o = o->next_right) out << ' ' << o->number;
    out << " left";
    for (const MapObject* o = r->walls_left; o; o = o->next_left) out << ' ' << o->number;
    out << '\n';
  }
  for (const MapObject* o = l.objects; o; o = o->next) {
    out << "object " << o->number << ' ' << o->name << " flags" << o->flags << " r" << num(o->region1) << " l"
        << num(o->region2) << " len" << o->length_or_angle << " off" << o->offset_x << ',' << o->offset_y << " slope"
        << o->slope << " bridged" << o->bridged << " light" << o->light_right << ',' << o->light_left << " floor"
        << o->floor_hgt;
    for (const Vertex* v : {o->vertex1, o->vertex2})
      if (v) out << " v" << v->number << '(' << v->x << ',' << v->y << ',' << v->z << ')';
    out << '\n';
  }
  // A null actor entry prints as 0.
  for (const MapObject* a : w.actors) out << "actor " << (a ? a->number : 0) << '\n';
  out << "bounds " << w.bounds.min_x << ' ' << w.bounds.min_y << ' ' << w.bounds.max_x << ' ' << w.bounds.max_y << '\n';
  out << "player " << num(l.player_region) << '\n';
  return out.str();
}

}  // namespace orbek::world::testing
