// WALL, THING, ACTOR and REGION definitions, and the helpers that create the world records.
#include "script/world_defs.h"

#include "core/result.h"
#include "script/handlers.h"

namespace orbek::script {

MapObject* new_map_object(ScriptState& s, Kind kind, std::string_view name, std::uint32_t flags) {
  MapObject* o = nullptr;
  if (!name.empty() && !s.lookup(name, kind)) {
    DeclareResult r = s.declare(name, kind);
    if (!r.ok()) return nullptr;
    o = static_cast<MapObject*>(r.object);
  } else {
    auto record = std::make_unique<MapObject>(kind);
    o = record.get();
    if (!name.empty()) {
      auto* first = static_cast<MapObject*>(s.lookup(name, kind));
      o->name = first ? first->name : std::string(name);
    }
    s.lists[static_cast<int>(kind)].push_back(std::move(record));
  }
  o->number = ++s.world.object_count;
  o->flags = flags;
  o->next = s.world.objects;
  s.world.objects = o;
  return o;
}

Vertex* new_vertex(ScriptState& s) {
  auto v = std::make_unique<Vertex>();
  v->number = s.world.vertex_count++;
  v->next = s.world.vertices;
  s.world.vertices = v.get();
  s.world.vertex_store.push_back(std::move(v));
  return s.world.vertices;
}

Region* new_region(ScriptState& s, std::string_view name) {
  if (s.world.region_count >= kRegionSlots) {
    s.log.report();
    return nullptr;
  }
  Region* first = s.lookup_as<Region>(name, Kind::region);
  Region* r = nullptr;
  if (!first) {
    DeclareResult d = s.declare(name, Kind::region);
    if (!d.ok()) return nullptr;
    r = static_cast<Region*>(d.object);
    r->same_name_next = r;
  } else {
    auto record = std::make_unique<Region>();
    r = record.get();
    r->name = first->name;
    s.lists[static_cast<int>(Kind::region)].push_back(std::move(record));
    r->same_name_next = first->same_name_next ? first->same_name_next : first;
    first->same_name_next = r;
  }
  r->number = s.world.region_count++;
  r->clip_dist = s.settings.clip_dist;
  r->next = s.world.regions;
  s.world.regions = r;
  s.world.region_table[static_cast<std::size_t>(r->number)] = r;
  return r;
}

void set_map_offsets(MapObject& wall, Fixed x, Fixed y) {
  wall.map_offset_x = wall.offset_x = x;
  wall.map_offset_y = wall.offset_y = y;
}

int block_map_object(ScriptState& s, std::string_view keyword) {
  (void)s;
  (void)keyword;
  return result::nothing;
}

int block_region(ScriptState& s, std::string_view keyword) {
  (void)s;
  (void)keyword;
  return result::nothing;
}

int block_texture(ScriptState& s, std::string_view keyword) {
  (void)s;
  (void)keyword;
  return result::nothing;
}

int block_palette(ScriptState& s, std::string_view keyword) {
  (void)s;
  (void)keyword;
  return result::nothing;
}

}  // namespace orbek::script
