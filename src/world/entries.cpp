// DATABASE entries built into the world and taken out of it.
#include "world/entries.h"

#include <algorithm>
#include <unordered_set>

#include "core/text.h"
#include "world/internal.h"
#include "world/region_moves.h"

namespace orbek::world {

namespace {

using script::BuiltPieces;
using script::DatabaseRow;

bool is_script_fragment(std::string_view file) {
  const auto dot = file.find_last_of('.');
  return dot != std::string_view::npos && core::equal_no_case(file.substr(dot), ".WDL");
}

// An entry stands on whole units, as PLACE_SEL puts objects on it.
Fixed whole_units(Fixed v) { return v / kFixedOne * kFixedOne; }

Fixed add_clamped(Fixed a, Fixed b) { return detail::clamp32(detail::Wide{a} + b); }

// What the fragment's read added at the heads of the world's lists, newest first.
template <class T>
std::vector<T*> added_since(T* head, T* before) {
  std::vector<T*> out;
  for (T* p = head; p && p != before; p = p->next) out.push_back(p);
  return out;
}

// The position of the view's origin object; none: the entries stand where their rows say.
Point origin_of(const script::Dataview& view) {
  const script::Object* g = view.genius;
  if (!g || (g->kind != script::Kind::thing && g->kind != script::Kind::wall)) return {};
  const auto& origin = static_cast<const MapObject&>(*g);
  return origin.vertex1 ? point_of(*origin.vertex1) : Point{};
}

bool has_pieces(const BuiltPieces& p) { return !p.objects.empty() || !p.regions.empty(); }

// Takes the entry's objects out of the object list and its regions out of the region list. An object
// walk that stands on one of them goes on through its old successor, so nothing is unlinked more than
// that; the records are never freed while the world lives.
template <class T>
void unlink_all(T*& head, const std::vector<T*>& pieces) {
  const std::unordered_set<const T*> gone(pieces.begin(), pieces.end());
  for (T** link = &head; *link;) {
    if (gone.count(*link))
      *link = (*link)->next;
    else
      link = &(*link)->next;
  }
}

void take_out(script::WorldLists& lists, BuiltPieces& p) {
  if (!p.linked) return;
  unlink_all(lists.objects, p.objects);
  unlink_all(lists.regions, p.regions);
  p.linked = false;
}

// Puts the entry's objects and regions back at the heads of the lists, in the order they were read.
void put_back(script::WorldLists& lists, BuiltPieces& p) {
  for (auto it = p.objects.rbegin(); it != p.objects.rend(); ++it) {
    (*it)->next = lists.objects;
    lists.objects = *it;
  }
  for (auto it = p.regions.rbegin(); it != p.regions.rend(); ++it) {
    (*it)->next = lists.regions;
    lists.regions = *it;
    lists.region_table[static_cast<std::size_t>((*it)->number)] = *it;
  }
  p.linked = true;
}

// The entry's objects standing in (or bordering) the region it stood in go with it into the region at
// its new place.
void move_region(BuiltPieces& p, const Region* old_region, Region* new_region) {
  const Region* old_top = detail::stack_top(old_region);
  for (MapObject* o : p.objects) {
    if (o->region1 && detail::stack_top(o->region1) == old_top) o->region1 = new_region;
    if (o->region2 && detail::stack_top(o->region2) == old_top) o->region2 = new_region;
  }
}

// The region the entry's pieces name outside themselves (the first one in list order): where an entry
// read outside every region stood.
Region* outer_region(const BuiltPieces& p) {
  const auto own = [&p](const Region* r) { return std::find(p.regions.begin(), p.regions.end(), r) != p.regions.end(); };
  for (const MapObject* o : p.objects)
    for (Region* r : {o->region1, o->region2})
      if (r && !own(r)) return detail::stack_top(r);
  return nullptr;
}

// The entry's vertices from its table, at the place (x, y); walls measure their length again.
void set_vertices(BuiltPieces& p, Fixed x, Fixed y) {
  for (std::size_t i = 0; i < p.vertices.size() && i < p.home.size(); ++i) {
    Vertex& v = *p.vertices[i];
    v.x = add_clamped(p.home[i][0], x);
    v.y = add_clamped(p.home[i][1], y);
    v.z = p.home[i][2];
  }
  for (MapObject* o : p.objects)
    if (detail::usable_wall(*o))
      o->length_or_angle = fixed_length(std::int64_t{o->vertex2->x} - o->vertex1->x,
                                        std::int64_t{o->vertex2->y} - o->vertex1->y);
}

// Puts an entry that is out of the world back in at (x, y), in `new_region` (none: the region found
// there). Both regions are looked up without the entry's own walls: the region around it, not inside it.
void stand_entry(WorldState& w, BuiltPieces& p, Fixed x, Fixed y, Region* new_region) {
  Region* old_region = p.region ? p.region : region_at(w, p.x, p.y);
  if (!old_region) old_region = outer_region(p);
  if (!new_region) new_region = region_at(w, x, y);
  // Off the map the entry keeps the region it had: no object of the world is left without one.
  if (!new_region) new_region = old_region;
  if (old_region && new_region != old_region) move_region(p, old_region, new_region);
  set_vertices(p, x, y);
  put_back(w.script.world, p);
  p.region = new_region;
  p.x = x;
  p.y = y;
}

void build_entry(WorldState& w, DatabaseRow& row, Point origin) {
  BuiltPieces& p = row.built;
  if (!has_pieces(p)) return;
  const Fixed x = add_clamped(whole_units(row.pos_x), origin.x);
  const Fixed y = add_clamped(whole_units(row.pos_y), origin.y);
  take_out(w.script.world, p);
  stand_entry(w, p, x, y, nullptr);
}

// After entries moved in or out: the region lists, stacks and actor table made again, the moved
// objects' heights, slopes and light, the renderer told, the player's region found again.
void finish(WorldState& w, const std::vector<DatabaseRow*>& changed) {
  link_world_lists(w);
  for (DatabaseRow* row : changed)
    if (row->built.linked)
      for (MapObject* o : row->built.objects) place_object(w, *o, false);
  ++w.geometry_version;
  locate_player(w);
}

std::vector<DatabaseRow*> selected_rows(script::Dataview& view) {
  std::vector<DatabaseRow*> rows;
  std::vector<DatabaseRow>& all = view.database->rows;
  for (std::size_t i = 0; i < all.size(); ++i)
    if (view.selected(i)) rows.push_back(&all[i]);
  return rows;
}

bool has_entries(const script::Dataview* view) {
  return view && view->database && !view->database->rows.empty();
}

}  // namespace

Result build_database_row(WorldState& w, DatabaseRow& row) {
  if (is_script_fragment(row.building)) {
    script::ScriptReader reader(w.script, w.setup);
    reader.lexer.set_define_origin(script::DefineOrigin::database);
    return script::read_script(reader, row.building);
  }
  script::WorldLists& lists = w.script.world;
  MapObject* const objects_before = lists.objects;
  Region* const regions_before = lists.regions;
  Vertex* const vertices_before = lists.vertices;
  // The fragment adds to the level: it is no level map of its own.
  const ReaderContext reader = w.reader;
  const bool map_read = w.map_read, map_failed = w.map_failed;
  const Phase phase = w.phase;
  MapObject* const first_object = lists.first_object;
  const Fixed x = whole_units(row.pos_x), y = whole_units(row.pos_y);
  w.reader = ReaderContext{lists.vertex_count, lists.region_count, x / static_cast<double>(kFixedOne),
                           y / static_cast<double>(kFixedOne), true};
  const Result read = read_map(w, row.building);
  w.reader = reader;
  w.map_read = map_read || read == Result::done;
  w.map_failed = map_failed;
  w.phase = phase == Phase::unloaded || phase == Phase::loading ? w.phase : phase;
  lists.first_object = first_object;

  BuiltPieces& p = row.built;
  p = BuiltPieces{};
  p.objects = added_since(lists.objects, objects_before);
  p.regions = added_since(lists.regions, regions_before);
  p.vertices = added_since(lists.vertices, vertices_before);
  for (MapObject* o : p.objects) o->from_database = true;
  for (const Vertex* v : p.vertices)
    p.home.push_back({static_cast<Fixed>(std::int64_t{v->x} - x), static_cast<Fixed>(std::int64_t{v->y} - y), v->z});
  p.x = x;
  p.y = y;
  p.linked = true;
  if (read == Result::nothing) return Result::failed;  // a BUILDING cell that names no map
  return read;
}

int build_entries(WorldState& w, script::Dataview* view) {
  if (!has_entries(view)) return -1;
  const Point origin = origin_of(*view);
  const std::vector<DatabaseRow*> rows = selected_rows(*view);
  for (DatabaseRow* row : rows) build_entry(w, *row, origin);
  finish(w, rows);
  return 1;
}

void restore_entries(WorldState& w, std::span<const SavedEntry> entries) {
  std::vector<DatabaseRow*> changed;
  for (const SavedEntry& e : entries) {
    BuiltPieces& p = e.row->built;
    if (!has_pieces(p)) continue;
    take_out(w.script.world, p);
    if (e.standing) stand_entry(w, p, e.x, e.y, e.region);
    changed.push_back(e.row);
  }
  if (!changed.empty()) finish(w, changed);
}

int unbuild_entries(WorldState& w, script::Dataview* view) {
  if (!has_entries(view)) return -1;
  const std::vector<DatabaseRow*> rows = selected_rows(*view);
  for (DatabaseRow* row : rows) take_out(w.script.world, row->built);
  finish(w, rows);
  return 1;
}

}  // namespace orbek::world
