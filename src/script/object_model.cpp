// The object model: declaring, finding and releasing the game's objects.
#include "script/object_model.h"

#include <algorithm>
#include <unordered_set>

#include "core/console.h"
#include "core/result.h"
#include "core/text.h"

namespace orbek::script {
namespace {

// Builds an empty record of the requested kind, with WALL and THING sharing MapObject and told
// apart only by the kind passed in. Any kind not listed, such as none or any, gives nullptr, which
// callers treat as a failed declaration.
std::unique_ptr<Object> make_record(Kind kind) {
  switch (kind) {
    case Kind::wall: return std::make_unique<MapObject>(Kind::wall);
    case Kind::thing: return std::make_unique<MapObject>(Kind::thing);
    case Kind::region: return std::make_unique<Region>();
    case Kind::texture: return std::make_unique<Texture>();
    case Kind::text: return std::make_unique<Text>();
    case Kind::string: return std::make_unique<String>();
    case Kind::action: return std::make_unique<Action>();
    case Kind::palette: return std::make_unique<Palette>();
    case Kind::font: return std::make_unique<Font>();
    case Kind::flic: return std::make_unique<Flic>();
    case Kind::skill: return std::make_unique<Skill>();
    case Kind::bmap: return std::make_unique<Bmap>();
    case Kind::way: return std::make_unique<Way>();
    case Kind::sound: return std::make_unique<Sound>();
    case Kind::overlay: return std::make_unique<Overlay>();
    case Kind::ovly: return std::make_unique<Ovly>();
    case Kind::panel: return std::make_unique<Panel>();
    case Kind::synonym: return std::make_unique<Synonym>();
    case Kind::database: return std::make_unique<Database>();
    case Kind::dataview: return std::make_unique<Dataview>();
    case Kind::model: return std::make_unique<Model>();
    case Kind::view: return std::make_unique<View>();
    default: return nullptr;
  }
}

// Kind::any accepts only WALL and THING records here; every other request needs the exact kind.
bool kind_matches(Kind requested, Kind actual) {
  return requested == actual || (requested == Kind::any && (actual == Kind::wall || actual == Kind::thing));
}

// Kinds of the release group of the world and script objects.
bool in_world_group(Kind k) {
  switch (k) {
    case Kind::wall:
    case Kind::thing:
    case Kind::region:
    case Kind::way:
    case Kind::action:
    case Kind::texture:
    case Kind::palette:
    case Kind::panel:
    case Kind::overlay:
    case Kind::text:
    case Kind::view:
    case Kind::synonym:
    case Kind::string:
    case Kind::model:
    case Kind::database:
    case Kind::dataview: return true;
    default: return false;
  }
}

// These kinds are released by kReleaseResources, while in_world_group's kinds go with
// kReleaseWorld; SKILLs belong to neither and are sorted by their own flags in release.
bool in_resource_group(Kind k) {
  return k == Kind::sound || k == Kind::font || k == Kind::flic || k == Kind::ovly || k == Kind::bmap;
}

}  // namespace

// Gives a printable C string even for a null object or one whose name drop_world_names cleared, so
// messages never need their own null check.
const char* object_name(const Object* object) {
  return object && !object->name.empty() ? object->name.c_str() : "(unnamed)";
}

ObjectModel::ObjectModel(core::ErrorLog& error_log) : log(error_log) {}

ObjectModel::~ObjectModel() = default;

// Reads the number of the last record in each list, or -1 for an empty list. For example, if the
// last panel is 3, the last overlay is 5 and there are no texts, max(3, 5, -1, 0) is 5, so the
// next one gets 6. An empty REGION or ACTION list starts at 0, other numbered kinds start at 1,
// and SKILL, SYNONYM and DATAVIEW are always 0.
int ObjectModel::next_number(Kind kind) const {
  auto head_number = [this](Kind k) {
    const auto& l = lists_[static_cast<int>(k)];
    return l.empty() ? -1 : l.back()->number;
  };
  switch (kind) {
    case Kind::skill:
    case Kind::synonym:
    case Kind::dataview: return 0;
    case Kind::region:
    case Kind::action: return head_number(kind) + 1;
    case Kind::panel:
    case Kind::overlay:
    case Kind::text: {
      // Panels, overlays and texts share one numbering.
      const int n = std::max({head_number(Kind::panel), head_number(Kind::overlay), head_number(Kind::text), 0});
      return n + 1;
    }
    default: return std::max(head_number(kind), 0) + 1;
  }
}

// An invalid name counts one error and returns a default result. A name already held by the same
// kind is returned as it is, with no new record, and its status tells whether it was persistent.
// Without v308, a name held by another kind is an error. With v308, kinds may share the name, and
// kind_rank decides which entries are shadowed.
DeclareResult ObjectModel::declare(std::string_view name, Kind kind) {
  DeclareResult r;
  if (!valid_name(name, rules.v368)) {
    log.report();
    return r;
  }
  // While declaring DATABASE rows (generation nonzero), entries from other generations do not
  // block the name.
  const bool rows = generation != 0;  // a DATABASE row: only its own generation counts as existing
  Symbol* same = symbols.find(name, kind, generation, rows);
  Symbol* newest = symbols.find(name, Kind::none, generation, rows);
  if (!rules.v308) {
    if (newest && newest->kind != kind) {
      log.report();
      return r;
    }
  } else if (!same && newest) {
    // Names may be shared between kinds: the lower-ranked entries are shadowed.
    const int rank = kind_rank(kind);
    // Each lower-ranked holder of the name is hidden behind the new entry. The new entry is itself
    // hidden if any holder outranks it, and equal ranks shadow neither.
    bool shadow_new = false;
    for (Symbol* other : symbols.all(name)) {
      if (rows && other->generation != generation) continue;
      if (kind_rank(other->kind) < rank) other->flags |= kSymbolShadowed;
      if (kind_rank(other->kind) > rank) shadow_new = true;
    }
    auto record = make_record(kind);
    if (!record) return r;
    // The number must be taken before push_back, because next_number reads the list's last record
    // and would otherwise see this record itself.
    record->number = next_number(kind);
    record->name = std::string(name);
    r.object = record.get();
    // lists_ owns the record, while the symbol table keeps only a raw pointer to it.
    lists_[static_cast<int>(kind)].push_back(std::move(record));
    r.symbol = symbols.add(name, kind, r.object, generation);
    if (shadow_new) r.symbol->flags |= kSymbolShadowed;
    r.status = DeclareResult::Status::created;
    return r;
  }
  if (same) {
    r.symbol = same;
    r.object = same->object;
    r.status = (same->flags & kSymbolPersistent) ? DeclareResult::Status::persistent : DeclareResult::Status::exists;
    return r;
  }
  auto record = make_record(kind);
  if (!record) {
    log.report();
    return r;
  }
  record->number = next_number(kind);
  record->name = std::string(name);
  r.object = record.get();
  lists_[static_cast<int>(kind)].push_back(std::move(record));
  r.symbol = symbols.add(name, kind, r.object, generation);
  r.status = DeclareResult::Status::created;
  return r;
}

// With v308 and a concrete kind, an exact-kind entry wins, and for any a WALL is tried before a
// THING. Otherwise, inside a nonzero generation, the first unshadowed entry of that generation is
// taken. Failing that, the first unshadowed entry in all()'s order is used, or, if every entry is
// shadowed, whatever find gives for Kind::none.
Symbol* ObjectModel::find_symbol(std::string_view name, Kind kind) {
  ObjectModel& s = *this;
  if (s.rules.v308 && kind != Kind::none) {
    if (kind == Kind::any) {
      Symbol* w = s.symbols.find(name, Kind::wall, s.generation);
      Symbol* t = s.symbols.find(name, Kind::thing, s.generation);
      if (w || t) return w ? w : t;
    } else if (Symbol* exact = s.symbols.find(name, kind, s.generation)) {
      return exact;
    }
  }
  // The newest entry that no higher-ranked one shadows.
  Symbol* best = nullptr;
  for (Symbol* e : s.symbols.all(name)) {
    if (s.generation != 0 && e->generation == s.generation && !(e->flags & kSymbolShadowed)) return e;
    if (!best && !(e->flags & kSymbolShadowed)) best = e;
  }
  if (!best) best = s.symbols.find(name, Kind::none, s.generation);
  return best;
}

// A kind mismatch gives nullptr without counting an error. Only a successful hit marks the symbol
// as referenced.
Object* ObjectModel::lookup(std::string_view name, Kind kind) {
  Symbol* e = find_symbol(name, kind);
  if (!e || (kind != Kind::none && !kind_matches(kind, e->kind))) return nullptr;
  e->flags |= kSymbolReferenced;
  return e->object;
}

// Same as lookup, but a miss counts exactly one error.
Object* ObjectModel::find(std::string_view name, Kind kind) {
  Object* o = lookup(name, kind);
  if (!o) log.report();
  return o;
}

// A use of an unknown ACTION name declares it on the spot as a forward ACTION and marks it
// referenced. If declare refuses the name, it has already counted the error, so none is added
// here.
Action* ObjectModel::action_reference(std::string_view name) {
  if (Object* o = lookup(name, Kind::action)) return static_cast<Action*>(o);
  DeclareResult r = declare(name, Kind::action);
  if (!r.ok()) return nullptr;
  r.symbol->flags |= kSymbolReferenced;
  return static_cast<Action*>(r.object);
}

// Does nothing when no symbol of that name and kind exists.
void ObjectModel::set_persistent(std::string_view name, Kind kind, bool on) {
  if (Symbol* e = symbols.find(name, kind)) {
    if (on)
      e->flags |= kSymbolPersistent;
    else
      e->flags &= static_cast<std::uint8_t>(~kSymbolPersistent);
  }
}

// Decides what to release from the mask: WORLD and RESOURCE kinds by group, SKILLs by their
// global, local or player flag. Persistent symbols of resources, REGIONs, STRINGs and SKILLs
// survive one release, and their flag is cleared so the next release takes them. Persistent
// symbols of other kinds are released anyway.
void ObjectModel::release(std::uint32_t mask) {
  std::unordered_set<const Object*> released;
  std::unordered_set<const Object*> kept;  // persistent entries survive one release

  auto skill_group = [](const Skill& k) -> std::uint32_t {
    if (k.flags & kSkillGlobal) return kReleaseGlobalSkills;
    if (k.flags & kSkillLocal) return kReleaseLocalSkills;
    return kReleasePlayerSkills;
  };
  auto object_released = [&](const Object& o) {
    if (o.kind == Kind::skill) return (skill_group(static_cast<const Skill&>(o)) & mask) != 0;
    if (in_world_group(o.kind)) return (mask & kReleaseWorld) != 0;
    if (in_resource_group(o.kind)) return (mask & kReleaseResources) != 0;
    return false;
  };

  // The exit message is cleared after printing, so it appears once per world release.
  if ((mask & kReleaseWorld) && !exit_message.empty()) {
    core::console_print("\n%s", exit_message.c_str());
    exit_message.clear();
  }

  symbols.for_each([&](Symbol& e) {
    if (!e.object || !object_released(*e.object)) return;
    const bool survives = (e.flags & kSymbolPersistent) &&
                          (in_resource_group(e.kind) || e.kind == Kind::region || e.kind == Kind::string ||
                           e.kind == Kind::skill);
    if (survives) {
      e.flags &= static_cast<std::uint8_t>(~kSymbolPersistent);
      kept.insert(e.object);
    }
  });
  for (auto& list : lists_)
    for (auto& o : list)
      if (object_released(*o) && !kept.count(o.get())) released.insert(o.get());
  // Even when nothing is released, the defines are still dropped as the mask asks.
  if (released.empty()) {
    if (mask & kReleaseWorld) defines.drop(Defines::Drop::keep_command_line);
    if (mask & kReleaseFinal) defines.drop(Defines::Drop::all);
    return;
  }

  // Symbols are removed first, then every stored pointer to a released record is nulled. The
  // records are freed only at the end, because the scrub loops and the engine-variable check still
  // read released records such as synonyms, rows and SKILL values.
  symbols.remove_if([&](Symbol& e) { return released.count(e.object) != 0; });

  // Nothing may keep pointing at a released record.
  auto scrub = [&](auto*& p) {
    if (p && released.count(p)) p = nullptr;
  };
  for (auto& a : slots.each_tick) scrub(a);
  for (auto& a : slots.each_sec) scrub(a);
  for (auto& o : slots.layers) scrub(o);
  for (auto& p : slots.panels) scrub(p);
  for (auto& t : slots.messages) scrub(t);
  scrub(slots.mouse_sprite);
  scrub(slots.backdrop);
  scrub(triggers.start);
  scrub(triggers.load);
  for (auto& a : triggers.keys) scrub(a);
  scrub(triggers.left);
  scrub(triggers.middle);
  scrub(triggers.right);
  scrub(triggers.any_key);
  scrub(triggers.joy4);
  scrub(triggers.klick);
  scrub(triggers.mstop);
  for (auto& o : lists_[static_cast<int>(Kind::synonym)]) scrub(static_cast<Synonym&>(*o).target);
  for (auto& o : lists_[static_cast<int>(Kind::database)])
    for (DatabaseRow& row : static_cast<Database&>(*o).rows)
      for (Object*& p : row.objects) scrub(p);
  for (auto& o : lists_[static_cast<int>(Kind::dataview)]) {
    auto& v = static_cast<Dataview&>(*o);
    scrub(v.genius);
    if (v.database && released.count(v.database)) v.database = nullptr;
  }
  // Engine variables whose SKILL goes have an empty slot from now on.
  for (int i = 0; i < kEngineVariableCount; ++i) {
    const auto id = static_cast<var::Id>(i);
    for (const Object* o : released)
      if (o->kind == Kind::skill && variables.cell(id) == &static_cast<const Skill*>(o)->value)
        variables.bind(id, nullptr);
  }

  // The map's lists, templates and REGION definitions go with the world objects.
  if (mask & kReleaseWorld) world = WorldLists{};
  for (auto& list : lists_) std::erase_if(list, [&](const std::unique_ptr<Object>& o) { return released.count(o.get()); });

  if (mask & kReleaseWorld) defines.drop(Defines::Drop::keep_command_line);
  if (mask & kReleaseFinal) defines.drop(Defines::Drop::all);
}

// An empty value defines the name as itself: define_command_line("DEBUG", "") makes DEBUG stand
// for the word DEBUG. The command_line origin lets these defines survive a world release, and only
// a final release drops them.
void ObjectModel::define_command_line(std::string_view name, std::string_view value) {
  defines.define(name, value.empty() ? name : value, TokenKind::word, DefineOrigin::command_line);
}

// Unlike release, this resets everything at once, including the defines, the generation and the
// settings, with no regard for persistence.
void ObjectModel::clear() {
  symbols = SymbolTable{};
  for (auto& list : lists_) list.clear();
  generation = 0;
  settings = ScriptSettings{};
  slots = ScriptSlots{};
  triggers = Triggers{};
  world = WorldLists{};
  variables.clear();
  defines = Defines{};
  exit_message.clear();
}

// Removes the symbols of world kinds other than STRING and blanks their records' names. The
// records stay in lists_, so existing pointers remain valid, but the names can no longer be found
// and print as "(unnamed)".
void ObjectModel::drop_world_names() {
  symbols.remove_if([](Symbol& e) {
    if (!in_world_group(e.kind) || e.kind == Kind::string) return false;
    if (e.object) e.object->name.clear();
    return true;
  });
}

// ---------------------------------------------------------------------------------------------------
// Predefined synonyms

namespace {

struct PredefinedSynonym {
  std::string_view name;
  Kind type;
  // Only PLAYER_REGION, HERE and THERE set this.
  bool empty_default;  // starts with an empty target name
};

constexpr PredefinedSynonym kPredefinedSynonyms[] = {
    {"REGION1", Kind::region, false},  {"REGION2", Kind::region, false},
    {"REGION3", Kind::region, false},  {"REGION4", Kind::region, false},
    {"REGION5", Kind::region, false},  {"REGION6", Kind::region, false},
    {"REGION7", Kind::region, false},  {"REGION8", Kind::region, false},
    {"PLAYER_REGION", Kind::region, true}, {"HERE", Kind::region, true},
    {"THERE", Kind::region, true},     {"MY", Kind::any, false},
    {"HIT", Kind::any, false},         {"TOUCHED", Kind::any, false},
    {"TOUCH_TEX", Kind::texture, false}, {"TOUCH_REG", Kind::region, false},
    {"TOUCH_TEXT", Kind::text, false}, {"BACKDROP", Kind::texture, false},
    {"MSPRITE", Kind::overlay, false}, {"COMMAND_LINE", Kind::string, false},
};

}  // namespace

// Declares each predefined SYNONYM and stops at the first one declare refuses. Every run resets
// the target and the default name, so each SYNONYM starts with no object, whether it was just
// created or already existed.
Result create_predefined_synonyms(ObjectModel& s) {
  for (const PredefinedSynonym& p : kPredefinedSynonyms) {
    DeclareResult r = s.declare(p.name, Kind::synonym);
    if (!r.ok()) return Result::failed;
    auto& syn = static_cast<Synonym&>(*r.object);
    syn.type = p.type;
    syn.target = nullptr;
    syn.has_default_name = p.empty_default;
    syn.default_name.clear();
  }
  return Result::done;
}

}  // namespace orbek::script
