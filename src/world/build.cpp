// The world build: region stacks with their private lower regions, the wall and thing lists of every
// region, seam walls, the actor table, the map bounds, and each object's heights, slope and light.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "core/result.h"
#include "world/entries.h"
#include "world/internal.h"

namespace orbek::world {

using detail::is_actor;
using detail::is_thing;

namespace {

// A walk down BELOW links stops after this many steps, so that a chain a script closed on itself
// cannot hang the build.
constexpr int kStackWalkMax = script::kRegionSlots + 1;

struct Names {
  std::vector<int> parent;
  int find(int i) {
    while (parent[static_cast<std::size_t>(i)] != i) {
      parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
      i = parent[static_cast<std::size_t>(i)];
    }
    return i;
  }
  void unite(int a, int b) {
    a = find(a);
    b = find(b);
    if (a != b) parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
  }
};

std::string folded(const std::string& name) {
  std::string k(name);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return k;
}

Fixed side_offset(Fixed a, std::uint32_t flags, std::uint32_t ascend, std::uint32_t descend) {
  if (flags & ascend) return a;
  if (flags & descend) return static_cast<Fixed>(-static_cast<std::int64_t>(a));
  return 0;
}

}  // namespace

WorldState::WorldState(script::ObjectModel& model, script::ReadSetup& read_setup, LevelHooks* level_hooks)
    : script(model), setup(read_setup), hooks(level_hooks ? level_hooks : &null_hooks_) {
  // The newest world builds the DATABASE rows read from now on; a hook of the setup's own stays.
  if (!setup.build_row || setup.build_row.target<DatabaseRowBuilder>()) setup.build_row = DatabaseRowBuilder{this};
}

WorldState::~WorldState() {
  const DatabaseRowBuilder* builder = setup.build_row.target<DatabaseRowBuilder>();
  if (builder && builder->world == this) setup.build_row = nullptr;
}

Fixed fixed_length(std::int64_t dx, std::int64_t dy) {
  // The squares are formed in doubles: exact for any map a game has, and no overflow for the rest.
  const double sum =
      static_cast<double>(dx) * static_cast<double>(dx) + static_cast<double>(dy) * static_cast<double>(dy);
  const double length = std::trunc(std::sqrt(sum / 1024.0 / 1024.0) * 1024.0);
  return length >= 2147483647.0 ? 2147483647 : static_cast<Fixed>(length);
}

namespace {

// The regions in list order and the number of each, for the name groups.
struct RegionIndex {
  std::vector<Region*> regions;
  std::unordered_map<const Region*, int> number;

  void collect(const script::WorldLists& lists) {
    regions.clear();
    number.clear();
    for (Region* r = lists.regions; r; r = r->next) {
      number.emplace(r, static_cast<int>(regions.size()));
      regions.push_back(r);
    }
  }
};

// The private lower regions made by the build: copy, original.
using RegionCopies = std::vector<std::pair<Region*, Region*>>;

// A lower region that two regions name gets a private copy for all but the last of them: each stack
// of a region name placed several times needs its own floor beneath.
RegionCopies copy_shared_lower_regions(script::ObjectModel& s, const RegionIndex& index) {
  script::WorldLists& lists = s.world;
  std::unordered_map<const Region*, int> namers;
  for (Region* r : index.regions)
    if (r->below) ++namers[r->below];
  RegionCopies copies;
  for (Region* r = lists.regions; r; r = r->next) {
    Region* b = r->below;
    if (!b || namers[b] < 2) continue;
    if (lists.region_count >= script::kRegionSlots) {
      s.log.report();
      break;
    }
    Region* c = s.adopt(std::make_unique<Region>(*b));
    c->number = lists.region_count++;
    c->next = r->next;
    r->next = c;
    lists.region_table[static_cast<std::size_t>(c->number)] = c;
    // A copy is a region of its original's name: a reload's REGION definition reaches it too.
    if (!c->name.empty()) lists.regions_by_name[folded(c->name)].push_back(c);
    --namers[b];
    namers[c] = 1;
    if (c->below) ++namers[c->below];
    r->below = c;
    copies.emplace_back(c, b);
  }
  return copies;
}

// The same-name groups. Names may already have been dropped from the records when the world is
// built, so the groups follow the same-name links the reader made as well as the names; a copy
// belongs to its original's group.
Names same_name_groups(const RegionIndex& index, const RegionCopies& copies) {
  Names groups;
  groups.parent.resize(index.regions.size());
  std::iota(groups.parent.begin(), groups.parent.end(), 0);
  std::unordered_map<std::string, int> by_name;
  for (std::size_t i = 0; i < index.regions.size(); ++i) {
    Region* r = index.regions[i];
    if (r->same_name_next) {
      auto it = index.number.find(r->same_name_next);
      if (it != index.number.end()) groups.unite(static_cast<int>(i), it->second);
    }
    if (!r->name.empty()) {
      auto [it, fresh] = by_name.emplace(folded(r->name), static_cast<int>(i));
      if (!fresh) groups.unite(static_cast<int>(i), it->second);
    }
  }
  for (const auto& [copy, original] : copies) groups.unite(index.number.at(copy), index.number.at(original));
  return groups;
}

// Empties every region's wall lists and stack links and chains each group in list order through
// `same_name_next`, so that the links hold the groups from now on.
void relink_same_name_chains(WorldState& w, const RegionIndex& index, Names& groups, bool loading) {
  std::vector<Region*> newer_of_group(index.regions.size(), nullptr);
  for (std::size_t i = index.regions.size(); i-- > 0;) {
    Region* r = index.regions[i];
    if (loading) w.hooks->progress_pulse();
    const auto g = static_cast<std::size_t>(groups.find(static_cast<int>(i)));
    r->walls_right = nullptr;
    r->walls_left = nullptr;
    r->top = nullptr;
    r->stack_level = 0;
    r->same_name_next = newer_of_group[g];
    newer_of_group[g] = r;
  }
}

// The top of every stack and the level of each region in it (1 at the top), and the CLIP_DIST limit.
void stack_regions(const RegionIndex& index) {
  for (Region* r : index.regions) {
    if (r->below)
      r->below->top = r->below;
    else
      r->top = r;
  }
  for (Region* r : index.regions) {
    if (r->top) continue;
    int level = 1;
    for (Region* l = r; l && level <= kStackWalkMax; l = l->below, ++level) {
      l->top = r;
      l->stack_level = level;
      if (l->below == r) break;
    }
  }
  for (Region* r : index.regions) r->clip_dist = std::min(r->clip_dist, script::kClipDistMax);
}

// Whether two regions belong to one same-name group.
struct SameName {
  const RegionIndex& index;
  Names& groups;
  bool operator()(const Region* a, const Region* b) const {
    auto ia = index.number.find(a), ib = index.number.find(b);
    if (ia == index.number.end() || ib == index.number.end()) return a == b;
    return groups.find(ia->second) == groups.find(ib->second);
  }
};

// A thing on the wall list of the top of its stack.
void link_thing(MapObject& o) {
  o.region1 = detail::stack_top(o.region1);
  if (o.region1) {
    o.next_right = o.region1->walls_right;
    o.region1->walls_right = &o;
  }
}

// A wall on the lists of the tops of the stacks on its two sides.
void link_wall(MapObject& o, const SameName& same_name) {
  o.region1 = detail::stack_top(o.region1);
  o.region2 = detail::stack_top(o.region2);
  if (o.region1) {
    o.next_right = o.region1->walls_right;
    o.region1->walls_right = &o;
  }
  if (o.region2) {
    o.next_left = o.region2->walls_left;
    o.region2->walls_left = &o;
  }
  // A wall between two pieces of one region at one height is a seam: the renderer and the movement
  // pass through it as if it were not there.
  const Region* r = o.region1;
  const Region* l = o.region2;
  if (r && l && same_name(r, l) && r->ceil_hgt == l->ceil_hgt && r->floor_hgt == l->floor_hgt &&
      !(o.flags & script::kObjFence) && (r == l || !(r->flags & script::kRegSave)))
    o.flags |= script::kObjCurtain;
}

// Widens the bounds to take in a vertex.
void widen(MapBounds& bounds, const Vertex* v) {
  if (!v) return;
  bounds.min_x = std::min(bounds.min_x, v->x);
  bounds.min_y = std::min(bounds.min_y, v->y);
  bounds.max_x = std::max(bounds.max_x, v->x);
  bounds.max_y = std::max(bounds.max_y, v->y);
}

// Links walls and things into their regions, collects the actors (the table ends with a null), and
// widens the map bounds, starting from MAP_MINX..MAP_MAXY, by every visible object; the bounds go back
// into those variables.
void link_objects(WorldState& w, const SameName& same_name) {
  const core::VariableSlots& vars = w.script.variables;
  MapBounds bounds = w.bounds;
  bounds.min_x = vars.get(var::MAP_MINX, bounds.min_x);
  bounds.min_y = vars.get(var::MAP_MINY, bounds.min_y);
  bounds.max_x = vars.get(var::MAP_MAXX, bounds.max_x);
  bounds.max_y = vars.get(var::MAP_MAXY, bounds.max_y);
  w.actors.clear();
  for (MapObject* o = w.script.world.objects; o; o = o->next) {
    if (is_actor(*o)) {
      if (static_cast<int>(w.actors.size()) < kActorTableMax) w.actors.push_back(o);
    } else if (is_thing(*o)) {
      link_thing(*o);
    } else {
      link_wall(*o, same_name);
    }
    if (!(o->flags & script::kObjInvisible)) {
      widen(bounds, o->vertex1);
      if (!is_thing(*o)) widen(bounds, o->vertex2);
    }
  }
  w.actors.push_back(nullptr);
  w.bounds = bounds;
  vars.set(var::MAP_MINX, bounds.min_x);
  vars.set(var::MAP_MINY, bounds.min_y);
  vars.set(var::MAP_MAXX, bounds.max_x);
  vars.set(var::MAP_MAXY, bounds.max_y);
}

// Steps 1 to 6 of the build: stacks, wall and thing lists, actors and bounds from the lists as they
// are now. `loading` gives the loading screen its pulses.
void link_lists(WorldState& w, bool loading) {
  RegionIndex index;
  index.collect(w.script.world);
  const RegionCopies copies = copy_shared_lower_regions(w.script, index);
  index.collect(w.script.world);
  Names groups = same_name_groups(index, copies);
  relink_same_name_chains(w, index, groups, loading);
  stack_regions(index);
  link_objects(w, SameName{index, groups});
}

}  // namespace

void link_world_lists(WorldState& w) {
  if (w.map_read) link_lists(w, false);
}

Result build_world(WorldState& w) {
  if (w.map_failed) return Result::failed;
  if (!w.map_read) return Result::nothing;
  link_lists(w, true);
  // Heights, slopes and light.
  for (MapObject* o = w.script.world.objects; o; o = o->next) place_object(w, *o, false);
  ++w.geometry_version;
  if (w.phase != Phase::running) w.phase = Phase::built;
  return Result::done;
}

void place_object(WorldState& w, MapObject& o, bool moving) {
  using namespace script;
  if (is_thing(o)) {
    o.flags |= kObjSave;
    Region* region = o.region1;
    Vertex* pos = o.vertex1;
    if (!region || !pos) return;
    Fixed a = slope_offset(w, pos->x, pos->y, region);
    if (o.flags & kObjGround) {
      pos->z = 0;
      if (!moving && region->below) {
        // A grounded object sinks through the stack to the lowest level whose ceiling stands above it.
        const Region* above = region;
        int guard = 0;
        for (Region* l = region->below; l && guard < kStackWalkMax; l = l->below, ++guard) {
          const Fixed d = slope_offset(w, pos->x, pos->y, l);
          std::int64_t c = l->ceil_hgt;
          if (above->flags & kRegCeilAscend) c += d;
          if (above->flags & kRegCeilDescend) c -= d;
          if (c <= o.height) break;
          o.region1 = l;
          a = d;
          above = l;
        }
      }
    } else if (o.flags & kObjCandelaber) {
      pos->z = static_cast<Fixed>(std::int64_t{region->ceil_hgt} - o.size_y +
                                  side_offset(a, region->flags, kRegCeilAscend, kRegCeilDescend));
    } else {
      pos->z = static_cast<Fixed>(std::int64_t{region->floor_hgt} +
                                  side_offset(a, region->flags, kRegFloorAscend, kRegFloorDescend));
    }
    const Region* stand = o.region1;
    o.floor_hgt = static_cast<Fixed>(std::int64_t{stand->floor_hgt} +
                                     side_offset(a, stand->flags, kRegFloorAscend, kRegFloorDescend));
    return;
  }
  if (moving) return;
  o.flags |= kObjSave;
  o.bridged = false;
  // Two stacks side by side whose lower levels do not meet have a gap the wall must bridge.
  const Region* r = o.region1 ? o.region1->below : nullptr;
  const Region* l = o.region2 ? o.region2->below : nullptr;
  if (o.region1 && o.region2) {
    for (int guard = 0; guard < kStackWalkMax; ++guard) {
      if (!r && !l) break;
      if (!r || !l || r->ceil_hgt < l->floor_hgt || l->ceil_hgt < r->floor_hgt) {
        o.bridged = true;
        break;
      }
      r = r->below;
      l = l->below;
    }
  }
  if (o.vertex1 && o.vertex2 && o.length_or_angle > 0)
    o.slope = static_cast<Fixed>((std::int64_t{o.vertex2->z} - o.vertex1->z) * 1024 / o.length_or_angle);
  wall_light(w, o);
}

namespace {

// A region's own light: its GENIUS object when that object's texture glows (positive AMBIENT).
const MapObject* genius_light(const Region* region) {
  if (!region || !region->genius || !region->genius->texture) return nullptr;
  if (region->genius->texture->ambient <= 0 || !region->genius->vertex1) return nullptr;
  return region->genius;
}

// Half the rounded light term of one side, for the direction (dx, dy) of norm `norm`.
Fixed side_term(const MapObject& wall, Fixed albedo, std::int64_t dx, std::int64_t dy, std::int64_t norm) {
  const Vertex& a = *wall.vertex1;
  const Vertex& b = *wall.vertex2;
  if (norm <= 0) return 0;
  const std::int64_t wx = std::int64_t{b.x} - a.x;
  const std::int64_t wy = std::int64_t{b.y} - a.y;
  const detail::Wide cross = ((detail::Wide{wx} * dy) >> 10) - ((detail::Wide{wy} * dx) >> 10);
  const detail::Wide g = albedo * cross * 1024 / norm * 1024 / wall.length_or_angle;
  const detail::Wide rounded = (g >> 10) + ((g >> 9) & 1);
  return detail::clamp32(rounded / 2);
}

// The direction from the wall's midpoint to a light object, with its length.
void toward(const MapObject& wall, const MapObject& light, std::int64_t& dx, std::int64_t& dy, std::int64_t& norm) {
  const std::int64_t mx = (std::int64_t{wall.vertex1->x} + wall.vertex2->x) / 2;
  const std::int64_t my = (std::int64_t{wall.vertex1->y} + wall.vertex2->y) / 2;
  dx = light.vertex1->x - mx;
  dy = light.vertex1->y - my;
  norm = fixed_length(dx, dy);
}

}  // namespace

void wall_light(WorldState& w, MapObject& wall) {
  if (is_thing(wall)) return;
  if (!w.light_ready) {
    const double angle = static_cast<double>(w.script.settings.light_angle) / 1024.0;
    w.light_cos = static_cast<Fixed>(std::cos(angle) * 1024.0);
    w.light_sin = static_cast<Fixed>(std::sin(angle) * 1024.0);
    w.light_ready = true;
  }
  const Fixed ambient = wall.texture ? wall.texture->ambient : 0;
  const Fixed albedo = wall.texture ? wall.texture->albedo : 0;
  if (albedo <= 0 || wall.length_or_angle <= 0 || !wall.vertex1 || !wall.vertex2) {
    wall.light_right = wall.light_left = ambient;
    return;
  }
  std::int64_t dx = w.light_cos, dy = w.light_sin, norm = 1024;
  const MapObject* right_light = genius_light(wall.region1);
  if (right_light) toward(wall, *right_light, dx, dy, norm);
  const Fixed h = side_term(wall, albedo, dx, dy, norm);
  wall.light_right = static_cast<Fixed>(std::int64_t{ambient} + h);
  const MapObject* left_light = genius_light(wall.region2);
  if (left_light && left_light != right_light) {
    toward(wall, *left_light, dx, dy, norm);
    wall.light_left = static_cast<Fixed>(std::int64_t{ambient} + side_term(wall, albedo, dx, dy, norm));
  } else {
    wall.light_left = static_cast<Fixed>(std::int64_t{ambient} - h);
  }
}

}  // namespace orbek::world
