// WALL, THING, ACTOR and REGION definitions, and the helpers that create the world records.
//
// The map is read before the script: a WALL, THING or ACTOR block edits the first object that the map
// placed under its name, and at its end the block's values become the name's template, which every
// other object of that name (and every one placed later) takes. A REGION block fills a definition that
// is applied to every region of its name.
#include "script/world_defs.h"

#include <algorithm>

#include "core/result.h"
#include "script/def_values.h"
#include "script/handlers.h"

namespace orbek::script {
namespace {

using Status = DeclareResult::Status;

// Kind bits of the property and flag tables.
constexpr std::uint8_t W = 1;  // WALL
// The ACTOR bit is what kind_bit answers for any block that is neither WALL nor THING.
constexpr std::uint8_t T = 2;  // THING
constexpr std::uint8_t A = 4;  // ACTOR
// For properties and flag words that every kind has.
constexpr std::uint8_t kAll = W | T | A;

std::uint8_t kind_bit(const ScriptReader& s) {
  switch (s.block) {
    case BlockState::wall:
      return W;
    case BlockState::thing:
      return T;
    default:
      return A;
  }
}

// --- Records ---------------------------------------------------------------------------------------------

void reset_map_object(MapObject& o) {
  // A placed object's regions are its map geometry and stay.
  if (!o.placed) o.region1 = o.region2 = nullptr;
  // Links, sizes and everything from the flags on return to their defaults, so a reloaded block
  // edits the record as if it were new.
  o.overlay = nullptr;
  o.distance = kDefaultDistance;
  o.size_x = o.size_y = kDefaultObjectSize;
  o.def_offset_x = o.def_offset_y = 0;
  // A default-made object of the same kind supplies the default flag words.
  const MapObject fresh(o.kind);
  // Everything from the flag word on takes its default.
  o.flags = fresh.flags;
  o.flags2 = fresh.flags2;
  o.waypoint = 0;
  o.target_kind = TargetKind::none;
  o.height = o.speed = o.vspeed = o.aspeed = o.dist = o.result = 0;
  o.skills = {};
  o.features = 0;
  o.feature_refs = {};
  o.map_color = 1;
  o.node = kNoNode;
  // A cycle of 0 makes the next set_object_texture start at cycle 1.
  o.cycle = 0;
  // Clearing the texture also clears the mark that block_map_object reads as "defined before".
  o.texture = nullptr;
  o.target = nullptr;
  o.if_near = o.if_far = o.each_cycle = o.if_hit = o.each_tick = o.if_arrived = nullptr;
  o.attach = nullptr;
}

// The definition's values that every object of a name shares: the overlay link, the target point (for
// a wall its definition's texture offsets over the wall's own map offsets) and everything from the flag
// word on. The geometry (vertices, regions, length or angle) stays the object's own.
void copy_definition(MapObject& to, const MapObject& from) {
  // Sizes, texture, name and number are not copied; apply_template sets the texture itself
  // afterwards.
  to.overlay = from.overlay;
  if (to.kind == Kind::wall) {
    to.def_offset_x = from.def_offset_x;
    to.def_offset_y = from.def_offset_y;
    // For example, a wall with map offset 8 under a definition offset of 4 ends at 12.
    to.offset_x = to.map_offset_x + from.def_offset_x;
    to.offset_y = to.map_offset_y + from.def_offset_y;
  } else {
    // For things and actors the offsets are the target point of TARGET_X and TARGET_Y, taken
    // whole.
    to.offset_x = from.offset_x;
    to.offset_y = from.offset_y;
  }
  to.flags = from.flags;
  to.flags2 = from.flags2;
  to.waypoint = from.waypoint;
  to.target_kind = from.target_kind;
  to.height = from.height;
  to.speed = from.speed;
  to.vspeed = from.vspeed;
  to.aspeed = from.aspeed;
  to.dist = from.dist;
  to.result = from.result;
  to.skills = from.skills;
  to.features = from.features;
  to.feature_refs = from.feature_refs;
  to.map_color = from.map_color;
  to.node = from.node;
  // The cycle is copied too, so set_object_texture keeps it only if the texture is unchanged.
  to.cycle = from.cycle;
  to.target = from.target;
  to.if_near = from.if_near;
  to.if_far = from.if_far;
  to.each_cycle = from.each_cycle;
  to.if_hit = from.if_hit;
  to.each_tick = from.each_tick;
  to.if_arrived = from.if_arrived;
  to.attach = from.attach;
}

std::string folded(std::string_view name) {
  // Only ASCII A-Z are lowered; every other byte is kept.
  std::string k(name);
  for (char& c : k)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return k;
}

// Templates by kind and name: with "-V308" a WALL and a THING may share a name.
std::string template_key(std::string_view name, Kind kind) {
  // The kind's number and the folded name make the key, so "Door" and "DOOR" of one kind share a
  // template.
  return std::to_string(static_cast<int>(kind)) + ":" + folded(name);
}

void index_object(ObjectModel& s, MapObject& o) {
  // Unnamed objects are not indexed. Each name's list grows in creation order, so the map's first
  // object comes first.
  if (!o.name.empty()) s.world.objects_by_name[folded(o.name)].push_back(&o);
}

Vertex* unlisted_vertex(ObjectModel& s) {
  auto v = std::make_unique<Vertex>();
  // Also left out of the vertex list; the store alone owns it.
  v->number = -1;  // not a map vertex
  Vertex* p = v.get();
  s.world.vertex_store.push_back(std::move(v));
  return p;
}

}  // namespace

MapObject* new_map_object(ObjectModel& s, Kind kind, std::string_view name, std::uint32_t flags) {
  MapObject* o = nullptr;
  // Only a name that already has an object of this kind makes this a later object of the name.
  MapObject* first = name.empty() ? nullptr : static_cast<MapObject*>(s.lookup(name, kind));
  // The first object of a name goes into the symbol table. Later ones are adopted without an entry
  // and copy the first's spelling.
  if (!name.empty() && !first) {
    DeclareResult r = s.declare(name, kind);
    if (!r.ok()) return nullptr;
    o = static_cast<MapObject*>(r.object);
  } else {
    o = s.adopt(std::make_unique<MapObject>(kind));
    if (first) o->name = first->name;
  }
  // Object numbers start at 1.
  o->number = ++s.world.object_count;
  // The map's flags replace any the record had.
  o->flags = flags;
  // definition points at the name's first object, itself for the first; unnamed objects have none.
  if (!name.empty()) o->definition = first ? first : o;
  // Pushed at the front, so the list runs newest first.
  o->next = s.world.objects;
  s.world.objects = o;
  index_object(s, *o);
  return o;
}

Vertex* new_vertex(ObjectModel& s) {
  auto v = std::make_unique<Vertex>();
  // Vertex numbers start at 0, unlike object numbers.
  v->number = s.world.vertex_count++;
  v->next = s.world.vertices;
  s.world.vertices = v.get();
  s.world.vertex_store.push_back(std::move(v));
  return s.world.vertices;
}

Region* new_region(ObjectModel& s, std::string_view name) {
  // region_table has kRegionSlots places; one more region is reported and refused.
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
    // The regions of a name form a ring; a lone region points at itself.
    r->same_name_next = r;
  } else {
    r = s.adopt(std::make_unique<Region>());
    r->name = first->name;
    // A new region goes right after the first. For example, F alone is F->F; adding R1 gives
    // F->R1->F, and then R2 gives F->R2->R1->F.
    r->same_name_next = first->same_name_next ? first->same_name_next : first;
    first->same_name_next = r;
  }
  if (!name.empty()) r->definition = first ? first : r;
  // Region numbers start at 0 and double as the index into region_table, which the check above
  // keeps in range.
  r->number = s.world.region_count++;
  r->clip_dist = s.settings.clip_dist;
  r->next = s.world.regions;
  s.world.regions = r;
  s.world.region_table[static_cast<std::size_t>(r->number)] = r;
  s.world.regions_by_name[folded(r->name)].push_back(r);
  return r;
}

Way* way_reference(ObjectModel& s, std::string_view name) {
  // A way named before its definition is declared here, so later references find the same record.
  if (Way* w = s.lookup_as<Way>(name, Kind::way)) return w;
  DeclareResult r = s.declare(name, Kind::way);
  return r.ok() ? static_cast<Way*>(r.object) : nullptr;
}

RegionDef* find_region_def(ObjectModel& s, std::string_view name) {
  // Region definitions are keyed by folded name alone, not by kind.
  auto it = s.world.region_defs.find(folded(name));
  return it == s.world.region_defs.end() ? nullptr : it->second.get();
}

const MapObject* find_template(const ObjectModel& s, std::string_view name, Kind kind) {
  // Without a kind, a WALL template is preferred over a THING of the same name.
  if (kind == Kind::none) {
    const MapObject* wall = find_template(s, name, Kind::wall);
    return wall ? wall : find_template(s, name, Kind::thing);
  }
  auto it = s.world.templates.find(template_key(name, kind));
  return it == s.world.templates.end() ? nullptr : it->second.get();
}

void set_map_offsets(MapObject& wall, Fixed x, Fixed y) {
  wall.map_offset_x = x;
  wall.map_offset_y = y;
  // The definition's part of the offset is kept; only the map's part changes.
  wall.offset_x = x + wall.def_offset_x;
  wall.offset_y = y + wall.def_offset_y;
}

Result apply_template(ObjectModel& s, MapObject& object) {
  const MapObject* t = find_template(s, object.name, object.kind);
  if (!t) return Result::nothing;
  copy_definition(object, *t);
  // The texture is set after the copy, so the image and sizes come from the template's texture and
  // this object's own geometry.
  set_object_texture(s, object, t->texture);
  return Result::done;
}

std::vector<Palette*> palette_animation(ObjectModel& s) {
  std::vector<Palette*> steps;
  for (auto& p : s.list(Kind::palette)) {
    auto* palette = static_cast<Palette*>(p.get());
    // Palettes with cycle 0 take no part in the animation.
    if (palette->cycle != 0) steps.push_back(palette);
  }
  // Steps run by ascending cycle; stable_sort keeps palettes with equal cycles in their list
  // order.
  std::stable_sort(steps.begin(), steps.end(), [](const Palette* a, const Palette* b) { return a->cycle < b->cycle; });
  return steps;
}

Result apply_region_def(ObjectModel& s, Region& r, bool reload) {
  RegionDef* d = find_region_def(s, r.name);
  // A definition whose block never ended successfully is not applied.
  if (!d || !d->defined) return Result::nothing;
  r.skills = d->skills;
  r.features = d->features;
  r.feature_refs = d->feature_refs;
  r.textures = d->textures;
  r.if_enter = d->if_enter;
  r.if_leave = d->if_leave;
  r.if_dive = d->if_dive;
  r.if_arise = d->if_arise;
  r.each_tick = d->each_tick;
  r.each_cycle = d->each_cycle;
  r.genius = d->genius;
  // A reload resets the regions in place; they keep their heights and CLIP_DIST.
  if (!reload) r.clip_dist = d->clip_dist;
  // Offsets, ambient, flags and angles are applied even during a reload.
  r.ceil_offs_x = d->ceil_offs_x;
  r.ceil_offs_y = d->ceil_offs_y;
  r.floor_offs_x = d->floor_offs_x;
  r.floor_offs_y = d->floor_offs_y;
  r.ambient = d->ambient;
  // The flag word is replaced whole, before the textures, so the sky bits that set_plane_texture
  // sets survive.
  r.flags = d->flags;
  r.above = d->above;
  r.below = d->below;
  r.floor_angle = d->floor_angle;
  r.ceil_angle = d->ceil_angle;
  // A region from the map keeps the map's heights.
  if (!r.placed && !reload) {
    // Heights are kept as doubles and scaled by 1024 with truncation; for example, 2.5 becomes
    // 2560.
    r.floor_hgt = static_cast<Fixed>(d->floor_hgt * 1024.0);
    r.ceil_hgt = static_cast<Fixed>(d->ceil_hgt * 1024.0);
  }
  set_floor_texture(s, r, d->floor_tex);
  set_ceiling_texture(s, r, d->ceil_tex);
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------------
// WALL, THING, ACTOR

namespace {

// The third column lists the kinds that may use each word; kind_bit(s) is passed to read_flag_list
// with it.
constexpr FlagWord kObjectFlagWords[] = {
    {"TRANSPARENT", kObjTransparent, W},
    {"PORTCULLIS", kObjPortcullis, W},
    {"FENCE", kObjFence, W},
    {"CURTAIN", kObjCurtain, W},
    {"CAREFULLY", kObjCarefully, A},
    {"MASTER", kObjMaster, A},
    {"GROUND", kObjGround, T | A},
    {"CANDELABER", kObjCandelaber, T | A},
    {"IMMATERIAL", kObjImmaterial, kAll},
    {"PASSABLE", kObjPassable, kAll},
    {"IMPASSABLE", kObjImpassable, kAll},
    {"INVISIBLE", kObjInvisible, kAll},
    {"BERKELEY", kObjBerkeley, kAll},
    {"LIBER", kObjLiber, kAll},
    {"FAR", kObjFar, kAll},
    {"SEEN", kObjSeen, kAll},
    {"FRAGILE", kObjFragile, kAll},
    {"SENSITIVE", kObjSensitive, kAll},
    {"FLAG1", 0x1000, kAll},
    {"FLAG2", 0x2000, kAll},
    {"FLAG3", 0x4000, kAll},
    {"FLAG4", 0x8000, kAll},
    {"FLAG5", 0x10000, kAll},
    {"FLAG6", 0x20000, kAll},
    {"FLAG7", 0x40000, kAll},
    {"FLAG8", 0x80000, kAll},
    {"SAVE", kObjSave, kAll},
};

// NODE n: the actor is the body of network node n; on this machine's node the player starts there.
Result set_node(ScriptReader& s, MapObject& o, int n) {
  // Only nodes 0 to 3 exist, one slot each.
  if (n < 0 || n > 3) {
    s.log.report();
    return Result::failed;
  }
  MapObject*& slot = s.model.world.player_actors[static_cast<std::size_t>(n)];
  // Another actor already holding the node is an error; the same actor again is accepted.
  if (slot && slot != &o) {
    s.log.report();
    return Result::failed;
  }
  slot = &o;
  // A node's body is hidden.
  o.flags |= kObjInvisible;
  o.node = static_cast<std::uint8_t>(n);
  // On this machine's node the player starts at the actor's first vertex, angle and region.
  // Without a vertex only the angle and region are set.
  if (n == s.options.node) {
    if (o.vertex1) {
      s.model.variables.set(var::PLAYER_X, o.vertex1->x);
      s.model.variables.set(var::PLAYER_Y, o.vertex1->y);
    }
    s.model.variables.set(var::PLAYER_ANGLE, o.length_or_angle);
    s.model.world.player_region = o.region1;
  }
  return Result::done;
}

Result read_target(ScriptReader& s, MapObject& o) {
  auto t = s.lexer.demand();
  if (!t) return Result::failed;
  const std::string word(t->text);
  if (equal_no_case(word, "FOLLOW")) {
    o.target_kind = TargetKind::follow;
    return Result::done;
  }
  if (equal_no_case(word, "REPEL")) {
    o.target_kind = TargetKind::repel;
    return Result::done;
  }
  if (equal_no_case(word, "HOLD")) {
    o.target_kind = TargetKind::hold;
    // HOLD also sets FAR.
    o.flags |= kObjFar;
    return Result::done;
  }
  // NODE0 .. NODE3 as one word pick the node; NODE4 and the like fall through to a name lookup.
  if (word.size() == 5 && equal_no_case(word.substr(0, 4), "NODE") && word[4] >= '0' && word[4] <= '3')
    return set_node(s, o, word[4] - '0');
  auto take_way = [&](Way* w) {
    if (!w) return Result::failed;
    o.target_kind = TargetKind::way;
    o.target = w;
    o.waypoint = kFixedOne;
    return Result::done;
  };
  Object* object = s.model.lookup(word, Kind::any);
  Way* way = s.model.lookup_as<Way>(word, Kind::way);
  // With "-V308" a way wins when one exists or no other object has the name. A missing name
  // declares a new way.
  if (s.options.v308 && (!object || way)) return take_way(way ? way : way_reference(s.model, word));
  // Without "-V308", a way is taken only when no other object has the name.
  if (way && !object) return take_way(way);
  if (!object) object = s.model.find(word, Kind::any);  // a missing name, or one of another kind
  if (!object) return Result::failed;
  auto* target = static_cast<MapObject*>(object);
  // The target is marked as followed.
  target->flags2 |= kObj2Followed;
  o.target_kind = TargetKind::object;
  o.target = target;
  return Result::done;
}

// SKILL1 .. SKILL8 and FEATURE1 .. FEATURE8 of a map object or a region: Result::nothing for any other
// keyword.
template <class Record>
Result read_numbered_skill(ScriptReader& s, std::string_view kw, Record& r) {
  // SKILLn stores into skills[n-1].
  if (const int n = numbered(kw, "SKILL")) return read_result(read_fixed_value(s, r.skills[static_cast<std::size_t>(n - 1)]));
  if (const int n = numbered(kw, "FEATURE")) {
    Fixed* ref = nullptr;
    if (!read_variable(s, ref)) return Result::failed;
    r.feature_refs[static_cast<std::size_t>(n - 1)] = ref;
    // FEATUREn sets bit n-1; for example, FEATURE3 sets 0x04.
    r.features |= static_cast<std::uint8_t>(1u << (n - 1));
    return Result::done;
  }
  return Result::nothing;
}

Result read_object_flags(ScriptReader& s, MapObject& o) {
  return read_result(read_flag_list(s, kObjectFlagWords, kind_bit(s), o.flags));
}

// The TEXTURE is taken at the end of the block, which needs one.
Result read_object_texture(ScriptReader& s, MapObject&) {
  // Only remembered: a later TEXTURE replaces it, and map_object_end applies it.
  return read_result(read_named(s, Kind::texture, s.definition.texture));
}

Result read_object_attach(ScriptReader& s, MapObject& o) {
  Texture* t = nullptr;
  if (!read_named(s, Kind::texture, t)) return Result::failed;
  // The texture must already have its frame table: BMAPS, TITLE, FLIC or MODEL in an earlier
  // block.
  if (t->frames.empty()) {
    s.log.report();
    return Result::failed;
  }
  o.attach = t;
  return Result::done;
}

// A wall's MAP_COLOR is 0 or 1 (drawn or not), a thing's or actor's a colour.
Result read_object_map_color(ScriptReader& s, MapObject& o) {
  int c = 0;
  if (!s.lexer.read_int(c)) return Result::failed;
  // The low byte is stored before the range check, so a refused 300 still leaves 44.
  o.map_color = static_cast<std::uint8_t>(c & 0xFF);
  if (c < 0 || c > (kind_bit(s) == W ? 1 : 255)) {
    s.log.report();
    return Result::failed;
  }
  return Result::done;
}

Result read_object_overlay(ScriptReader& s, MapObject& o) { return read_result(read_named(s, Kind::overlay, o.overlay)); }

// Added to the angle the map gave.
Result read_object_angle(ScriptReader& s, MapObject& o) {
  Fixed a = 0;
  if (!read_fixed_value(s, a)) return Result::failed;
  // A value up to a full turn is added and wraps once. For example, a map angle of 0.75 turn plus
  // 0.5 turn ends at 0.25 turn.
  if (a > kFullTurn) {
    s.log.report();
    return Result::failed;
  }
  o.length_or_angle += a;
  if (o.length_or_angle > kFullTurn) o.length_or_angle -= kFullTurn;
  return Result::done;
}

// A wall's texture offset: the definition's, added to the map's.
Result read_wall_offset(ScriptReader& s, MapObject& o, bool x) {
  Fixed v = 0;
  // Whole texels; the wall's visible offset becomes the map's offset plus this one.
  if (!read_int_as_fixed(s, v)) return Result::failed;
  (x ? o.def_offset_x : o.def_offset_y) = v;
  (x ? o.offset_x : o.offset_y) = (x ? o.map_offset_x : o.map_offset_y) + v;
  return Result::done;
}
Result read_wall_offset_x(ScriptReader& s, MapObject& o) { return read_wall_offset(s, o, true); }
Result read_wall_offset_y(ScriptReader& s, MapObject& o) { return read_wall_offset(s, o, false); }

Result read_actor_waypoint(ScriptReader& s, MapObject& o) { return read_result(read_int_as_fixed(s, o.waypoint)); }

Result read_actor_way(ScriptReader& s, MapObject& o) {
  auto t = s.lexer.demand();
  if (!t) return Result::failed;
  // The way need not be defined yet; way_reference declares it.
  Way* w = way_reference(s.model, t->text);
  if (!w) return Result::failed;
  o.target_kind = TargetKind::way;
  o.target = w;
  o.waypoint = kFixedOne;
  return Result::done;
}

Result read_actor_node(ScriptReader& s, MapObject& o) {
  int n = 0;
  if (!s.lexer.read_int(n)) return Result::failed;
  return set_node(s, o, n);
}

// A map object's property: its keyword, the kinds that have it (a property of another kind is an
// error) and its reader.
struct MapObjectProperty {
  // kinds holds the bits of W, T and A.
  std::string_view keyword;
  std::uint8_t kinds;
  Result (*read)(ScriptReader&, MapObject&);
};
// HEIGHT, THING_HGT and POSITION all write height. TARGET_X and TARGET_Y write the offsets that
// copy_definition hands on for things and actors.
constexpr MapObjectProperty kMapObjectProperties[] = {
    {"DIST", kAll, read_fixed_member<MapObject, &MapObject::dist>},
    {"FLAGS", kAll, read_object_flags},
    {"IF_NEAR", kAll, read_action_member<MapObject, &MapObject::if_near>},
    {"IF_FAR", kAll, read_action_member<MapObject, &MapObject::if_far>},
    {"IF_HIT", kAll, read_action_member<MapObject, &MapObject::if_hit>},
    {"EACH_CYCLE", kAll, read_action_member<MapObject, &MapObject::each_cycle>},
    {"EACH_TICK", kAll, read_action_member<MapObject, &MapObject::each_tick>},
    {"IF_ARRIVED", kAll, read_action_member<MapObject, &MapObject::if_arrived>},
    {"TEXTURE", kAll, read_object_texture},
    {"ATTACH", kAll, read_object_attach},
    {"MAP_COLOR", kAll, read_object_map_color},
    {"OVERLAY", T | A, read_object_overlay},
    {"HEIGHT", T | A, read_fixed_member<MapObject, &MapObject::height>},
    {"THING_HGT", T | A, read_fixed_member<MapObject, &MapObject::height>},
    {"ANGLE", T | A, read_object_angle},
    {"POSITION", W, read_fixed_member<MapObject, &MapObject::height>},
    {"OFFSET_X", W, read_wall_offset_x},
    {"OFFSET_Y", W, read_wall_offset_y},
    {"SPEED", A, read_fixed_member<MapObject, &MapObject::speed>},
    {"VSPEED", A, read_fixed_member<MapObject, &MapObject::vspeed>},
    {"ASPEED", A, read_fixed_member<MapObject, &MapObject::aspeed>},
    {"WAYPOINT", A, read_actor_waypoint},
    {"TARGET_X", A, read_fixed_member<MapObject, &MapObject::offset_x>},
    {"TARGET_Y", A, read_fixed_member<MapObject, &MapObject::offset_y>},
    {"TARGET", A, read_target},
    {"WAY", A, read_actor_way},
    {"NODE", A, read_actor_node},
};

Result map_object_property(ScriptReader& s) {
  auto& o = static_cast<MapObject&>(*s.current);
  const std::string_view kw = s.current_keyword;
  // SKILLn and FEATUREn are tried before the table.
  if (const Result r = read_numbered_skill(s, kw, o); r != Result::nothing) return r;
  for (const MapObjectProperty& p : kMapObjectProperties) {
    if (!equal_no_case(kw, p.keyword)) continue;
    // A known keyword of another kind is reported and fails, unlike an unknown one.
    if (!(p.kinds & kind_bit(s))) {
      s.log.report();
      return Result::failed;
    }
    return p.read(s, o);
  }
  return Result::nothing;  // any other property is an error
}

Result map_object_end(ScriptReader& s) {
  auto& o = static_cast<MapObject&>(*s.current);
  Texture* texture = s.definition.texture;
  s.definition.texture = nullptr;
  // A block without TEXTURE fails and makes no template.
  if (!texture) {
    s.log.report();
    return Result::failed;
  }
  // The texture is set on the edited object first. This resets its cycle, which copy_definition
  // then carries into the template.
  set_object_texture(s.model, o, texture);
  // The template of the name: created, or replaced during a reload.
  auto copy = std::make_unique<MapObject>(o.kind);
  // The template copies its definition offsets first, because copy_definition reads them from the
  // target for walls.
  copy->name = o.name;
  copy->number = o.number;
  copy->def_offset_x = o.def_offset_x;
  copy->def_offset_y = o.def_offset_y;
  copy_definition(*copy, o);
  // copy_definition computed the offsets from the copy's map offsets, which are zero. They are
  // overwritten with the object's own full offsets.
  copy->offset_x = o.offset_x;
  copy->offset_y = o.offset_y;
  copy->texture = texture;
  // Assigning replaces any template the name had, as during a reload.
  s.model.world.templates[template_key(o.name, o.kind)] = std::move(copy);
  // Every other object of the name (the map placed them after the first) takes the template.
  auto it = s.model.world.objects_by_name.find(folded(o.name));
  // Objects of the name but another kind are left alone; apply_template's result is ignored.
  if (it != s.model.world.objects_by_name.end())
    for (MapObject* other : it->second)
      if (other != &o && other->kind == o.kind) static_cast<void>(apply_template(s.model, *other));
  return Result::done;
}

}  // namespace

Result block_map_object(ScriptReader& s, std::string_view keyword) {
  const int which = keyword_index(keyword, std::array<std::string_view, 3>{"WALL", "ACTOR", "THING"});
  if (which < 0) return Result::nothing;
  // ACTOR and THING are both declared as things; only kObjActor tells them apart.
  const Kind kind = which == 0 ? Kind::wall : Kind::thing;
  auto name = s.lexer.demand();
  if (!name) return Result::failed;
  DeclareResult r = s.model.declare(name->text, kind);
  if (!r.ok()) return Result::failed;
  auto& o = static_cast<MapObject&>(*r.object);
  s.block = which == 0 ? BlockState::wall : which == 1 ? BlockState::actor : BlockState::thing;
  s.current = &o;
  s.definition.texture = nullptr;
  s.block_end = nullptr;
  // Properties stay ignored until the checks below pass, so a persistent or failed block leaves
  // the object unchanged.
  s.property_reader = read_ignored;
  if (r.status == Status::persistent) return Result::done;
  // A name the map never placed is numbered and listed here, but its definition pointer is not
  // set.
  if (r.status == Status::created) {
    o.number = ++s.model.world.object_count;
    o.next = s.model.world.objects;
    s.model.world.objects = &o;
    index_object(s.model, o);
  } else if (s.options.world_reload) {
    // A reload resets the record so the block starts from the defaults.
    reset_map_object(o);
  } else if (o.texture) {
    s.log.report();  // defined before
    return Result::failed;
  } else {
    // Redefining a THING as THING needs a thing's flags, an ACTOR as ACTOR an actor's.
    const bool ok =
        which == 0 || (which == 2 ? (o.flags & (kObjThing | kObjActor)) == kObjThing : (o.flags & kObjActor) != 0);
    // WALL always passes. THING needs the thing flag without the actor flag; ACTOR needs the actor
    // flag.
    if (!ok) {
      s.log.report();
      return Result::failed;
    }
  }
  // Position records; an object the map did not place stands in the map's first region.
  if (!o.vertex1) {
    // A wall gets two vertices; a thing or actor shares one for both ends.
    o.vertex1 = unlisted_vertex(s.model);
    o.vertex2 = which == 0 ? unlisted_vertex(s.model) : o.vertex1;
  }
  if (!o.placed && !o.region1) {
    // This is the map's region number 0.
    o.region1 = s.model.world.region_table[0];
    if (which == 0) o.region2 = o.region1;
  }
  // The block keyword sets the kind bits: WALL clears both, ACTOR sets both, THING adds the thing
  // bit and leaves the actor bit.
  if (which == 0)
    o.flags &= ~(kObjThing | kObjActor);
  else if (which == 1)
    o.flags |= kObjThing | kObjActor;
  else
    o.flags |= kObjThing;
  s.property_reader = map_object_property;
  s.block_end = map_object_end;
  return Result::done;
}

// ---------------------------------------------------------------------------------------------------------
// REGION

namespace {

// LIFTED sets both ascend bits. CEIL_LIFTED is the same bit as CEIL_DESCEND.
constexpr FlagWord kRegionFlagWords[] = {
    {"SAVE", kRegSave},
    {"BASE", kRegBase},
    {"SAVE_ALL", kRegSaveAll},
    {"STICKY", kRegSticky},
    {"LIFTED", kRegFloorAscend | kRegCeilAscend},
    {"FLOOR_LIFTED", kRegFloorAscend},
    {"FLOOR_ASCEND", kRegFloorAscend},
    {"CEIL_LIFTED", kRegCeilDescend},
    {"CEIL_DESCEND", kRegCeilDescend},
    {"FLOOR_DESCEND", kRegFloorDescend},
    {"CEIL_ASCEND", kRegCeilAscend},
    {"FLAG1", 0x1000},
    {"FLAG2", 0x2000},
    {"FLAG3", 0x4000},
    {"FLAG4", 0x8000},
    {"FLAG5", 0x10000},
    {"FLAG6", 0x20000},
    {"FLAG7", 0x40000},
    {"FLAG8", 0x80000},
};

// A flat must tile: a SKY texture, or one whose first bitmap is square.
bool usable_as_flat(const ScriptReader& s, const Texture& t) {
  // "-V308" takes any texture. For example, a 64x64 first bitmap passes and 64x32 does not, and a
  // texture without a first bitmap fails.
  if (s.options.v308 || (t.flags & kTexSky)) return true;
  if (t.frames.empty() || !t.frames[0].bmap) return false;
  const Picture& p = t.frames[0].bmap->picture;
  return p.width == p.height;
}

// Flat offsets are whole texels.
template <Fixed RegionDef::*Field>
Result read_region_offset(ScriptReader& s, RegionDef& d) {
  // Read as integers and stored as fixed values.
  return read_result(read_int_as_fixed(s, d.*Field));
}

template <double RegionDef::*Field>
Result read_region_height(ScriptReader& s, RegionDef& d) {
  // Kept as doubles; apply_region_def scales them.
  return read_result(read_height(s, d.*Field));
}

template <Region* RegionDef::*Field>
Result read_region_neighbour(ScriptReader& s, RegionDef& d) {
  // ABOVE and BELOW must name existing regions.
  return read_result(read_named(s, Kind::region, d.*Field));
}

Result read_clip_dist(ScriptReader& s, RegionDef& d) {
  Fixed v = 0;
  if (!read_fixed_value(s, v)) return Result::failed;
  // 0 is allowed; only negative values are refused.
  if (v < 0) {
    s.log.report();
    return Result::failed;
  }
  d.clip_dist = v;
  return Result::done;
}

template <Texture* RegionDef::*Field>
Result read_flat_texture(ScriptReader& s, RegionDef& d) {
  Texture* t = nullptr;
  if (!read_named(s, Kind::texture, t)) return Result::failed;
  // The check uses the texture as it stands now, so its BMAPS must come before this REGION block.
  if (!usable_as_flat(s, *t)) {
    s.log.report();
    return Result::failed;
  }
  d.*Field = t;
  return Result::done;
}

// The GENIUS is a wall, thing or actor; a name not found keeps a genius already set.
Result read_genius(ScriptReader& s, RegionDef& d) {
  auto t = s.lexer.demand();
  if (!t) return Result::failed;
  // Looked up with Kind::none. ACTOR records are things, so the check below accepts walls, things
  // and actors.
  Object* o = s.model.lookup(t->text, Kind::none);
  if (!o) {
    // An unknown name keeps a genius already set without a report; with none set it fails.
    if (d.genius) return Result::done;
    s.log.report();
    return Result::failed;
  }
  if (o->kind != Kind::wall && o->kind != Kind::thing) {
    s.log.report();
    return Result::failed;
  }
  d.genius = static_cast<MapObject*>(o);
  return Result::done;
}

Result read_region_flags(ScriptReader& s, RegionDef& d) {
  return read_result(read_flag_list(s, kRegionFlagWords, 1, d.flags));
}

struct RegionProperty {
  std::string_view keyword;
  Result (*read)(ScriptReader&, RegionDef&);
};
constexpr RegionProperty kRegionProperties[] = {
    {"FLOOR_HGT", read_region_height<&RegionDef::floor_hgt>},
    {"CEIL_HGT", read_region_height<&RegionDef::ceil_hgt>},
    {"FLOOR_ANGLE", read_fixed_member<RegionDef, &RegionDef::floor_angle>},
    {"CEIL_ANGLE", read_fixed_member<RegionDef, &RegionDef::ceil_angle>},
    {"CEIL_OFFS_X", read_region_offset<&RegionDef::ceil_offs_x>},
    {"CEIL_OFFS_Y", read_region_offset<&RegionDef::ceil_offs_y>},
    {"FLOOR_OFFS_X", read_region_offset<&RegionDef::floor_offs_x>},
    {"FLOOR_OFFS_Y", read_region_offset<&RegionDef::floor_offs_y>},
    {"AMBIENT", read_fixed_member<RegionDef, &RegionDef::ambient>},
    {"CLIP_DIST", read_clip_dist},
    {"ABOVE", read_region_neighbour<&RegionDef::above>},
    {"BELOW", read_region_neighbour<&RegionDef::below>},
    {"FLOOR_TEX", read_flat_texture<&RegionDef::floor_tex>},
    {"CEIL_TEX", read_flat_texture<&RegionDef::ceil_tex>},
    {"GENIUS", read_genius},
    {"IF_ENTER", read_action_member<RegionDef, &RegionDef::if_enter>},
    {"IF_LEAVE", read_action_member<RegionDef, &RegionDef::if_leave>},
    {"IF_DIVE", read_action_member<RegionDef, &RegionDef::if_dive>},
    {"IF_ARISE", read_action_member<RegionDef, &RegionDef::if_arise>},
    {"EACH_TICK", read_action_member<RegionDef, &RegionDef::each_tick>},
    {"EACH_CYCLE", read_action_member<RegionDef, &RegionDef::each_cycle>},
    {"FLAGS", read_region_flags},
};

Result region_property(ScriptReader& s) {
  // Properties fill the definition, not the region in s.current.
  RegionDef& d = *s.definition.region_def;
  const std::string_view kw = s.current_keyword;
  for (const RegionProperty& p : kRegionProperties)
    if (equal_no_case(kw, p.keyword)) return p.read(s, d);
  // TEXTURE1 .. TEXTURE4.
  if (const int n = numbered(kw, "TEXTURE"); n >= 1 && n <= 4)
    return read_result(read_named(s, Kind::texture, d.textures[static_cast<std::size_t>(n - 1)]));
  // After the table and TEXTURE1 .. TEXTURE4, the keyword is tried as SKILLn and FEATUREn.
  // Anything else returns Result::nothing.
  return read_numbered_skill(s, kw, d);
}

Result region_end(ScriptReader& s) {
  RegionDef& d = *s.definition.region_def;
  // The pointer is cleared first, so a failed block leaves no open definition.
  s.definition.region_def = nullptr;
  bool ok = true;
  // Both textures are required; each missing one is reported separately.
  if (!d.floor_tex) {
    s.log.report();
    ok = false;
  }
  if (!d.ceil_tex) {
    s.log.report();
    ok = false;
  }
  if (!ok) return Result::failed;
  // Only now is the definition applied, to every region of the name, with the reload flag passed
  // on.
  d.defined = true;
  auto it = s.model.world.regions_by_name.find(folded(d.name));
  if (it != s.model.world.regions_by_name.end())
    for (Region* r : it->second) static_cast<void>(apply_region_def(s.model, *r, s.options.world_reload));
  return Result::done;
}

}  // namespace

Result block_region(ScriptReader& s, std::string_view keyword) {
  if (!equal_no_case(keyword, "REGION")) return Result::nothing;
  auto token = s.lexer.demand();
  if (!token) return Result::failed;
  const std::string name(token->text);
  s.block = BlockState::region;
  s.current = nullptr;
  s.property_reader = read_ignored;
  s.block_end = nullptr;
  RegionDef* d = find_region_def(s.model, name);
  // A definition counts as given once it has a texture; outside a reload a second block is an
  // error.
  if (d && !s.options.world_reload && (d->floor_tex || d->ceil_tex)) {
    s.log.report();  // defined before
    return Result::failed;
  }
  // The region object that the name stands for.
  Region* region = s.model.lookup_as<Region>(name, Kind::region);
  // A name the map never used gets a region, so the definition has at least one region to apply
  // to.
  if (!region) region = new_region(s.model, name);
  if (!region) return Result::failed;
  if (!d) {
    auto fresh = std::make_unique<RegionDef>();
    fresh->name = name;
    // New definitions are numbered from 1 in order of creation.
    fresh->number = static_cast<int>(s.model.world.region_defs.size()) + 1;
    fresh->clip_dist = s.model.settings.clip_dist;
    d = fresh.get();
    s.model.world.region_defs[folded(name)] = std::move(fresh);
  } else if (s.options.world_reload) {
    // A reload clears the definition but keeps its number and name; CLIP_DIST goes back to the
    // setting.
    RegionDef cleared;
    cleared.number = d->number;
    cleared.name = d->name;
    cleared.clip_dist = s.model.settings.clip_dist;
    *d = cleared;
  }
  // s.current is the region, while region_property writes to s.definition.region_def.
  s.current = region;
  s.definition.region_def = d;
  s.property_reader = region_property;
  s.block_end = region_end;
  return Result::done;
}

}  // namespace orbek::script
