#include "saves/game_save.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

#include "core/console.h"
#include "resources/file_io.h"
#include "world/entries.h"

namespace orbek::saves {

using script::Kind;

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A save keeps each of its level's names in 12 characters, compared without case as the family
// compares file names.
bool same_name(std::string_view a, std::string_view b) {
  constexpr std::size_t kKept = kLevelNameBytes - 1;
  return lower(a.substr(0, std::min(a.size(), kKept))) == lower(b.substr(0, std::min(b.size(), kKept)));
}

bool is_map_kind(Kind k) { return k == Kind::any || k == Kind::wall || k == Kind::thing; }

// Objects by their index (their number in declaration order), as chunks refer to them.
class ObjectIndex {
 public:
  explicit ObjectIndex(const script::ObjectModel& m) : model_(m) {
    for (script::MapObject* o = m.world.objects; o; o = o->next) map_objects_.emplace(o->number, o);
  }
  // Null for -1; false when the index names nothing of that kind.
  bool find(Kind kind, std::int32_t index, script::Object*& out) {
    out = nullptr;
    if (index == -1) return true;
    if (is_map_kind(kind)) {
      const auto it = map_objects_.find(index);
      if (it == map_objects_.end()) return false;
      out = it->second;
      return true;
    }
    if (kind == Kind::region) {
      if (index < 0 || index >= static_cast<std::int32_t>(model_.world.region_table.size())) return false;
      out = model_.world.region_table[static_cast<std::size_t>(index)];
      return out != nullptr;
    }
    auto& table = by_kind_[static_cast<std::size_t>(kind)];
    if (!filled_[static_cast<std::size_t>(kind)]) {
      filled_[static_cast<std::size_t>(kind)] = true;
      for (const auto& o : model_.list(kind)) table.emplace(o->number, o.get());
    }
    const auto it = table.find(index);
    if (it == table.end()) return false;
    out = it->second;
    return true;
  }

 private:
  const script::ObjectModel& model_;
  std::unordered_map<int, script::Object*> map_objects_;
  std::array<std::unordered_map<int, script::Object*>, script::kKindSlots> by_kind_;
  std::array<bool, script::kKindSlots> filled_{};
};

std::int32_t index_of(const script::Object* o) { return o ? o->number : -1; }

// One routine per chunk serves the writer and both reading passes. Writing puts every field; the
// checking pass reads every field, resolves every reference and stores nothing; the applying pass
// reads again and stores. Fields are stored only in the applying pass; counts and the objects a
// record belongs to (`value`, `target`) are read in both.
enum class Mode : std::uint8_t { write, check, apply };

class Io {
 public:
  Io(Mode mode, script::ObjectModel& model, ImageWriter* w, ImageReader* r)
      : mode(mode), model(model), index(model), w_(w), r_(r) {}

  bool writing() const { return mode == Mode::write; }
  bool applying() const { return mode == Mode::apply; }
  bool ok() const { return !r_ || (r_->ok() && why.empty()); }
  void fail(std::string reason) {
    if (why.empty()) why = std::move(reason);
    if (r_) r_->fail();
  }

  // A number that decides what follows (a count, a kind, an index): written as given, read back.
  std::int32_t value(std::int32_t v) {
    if (writing()) {
      w_->word(v);
      return v;
    }
    return r_->word();
  }
  // A count of records of at least `min_bytes` each: a count the rest of the image cannot hold is a
  // damaged image, so a lying count never drives a long loop.
  std::int32_t count(std::int32_t n, std::size_t min_bytes) {
    const std::int32_t c = value(n);
    if (!writing() && (c < 0 || static_cast<std::size_t>(c) > r_->left() / std::max<std::size_t>(min_bytes, 1))) {
      fail("a count beyond the file");
      return 0;
    }
    return c;
  }
  template <class T>
  void field(T& v) {
    const std::int32_t x = value(static_cast<std::int32_t>(v));
    if (applying()) v = static_cast<T>(x);
  }
  void pad(int words) {
    for (int i = 0; i < words; ++i) (void)value(0);
  }
  // A reference field of the given kind.
  template <class T>
  void ref(T*& p, Kind kind) {
    script::Object* o = target(p, kind);
    if (applying()) p = static_cast<T*>(o);
  }
  // The object a record belongs to; a missing one fails the read.
  script::Object* target(const script::Object* o, Kind kind) {
    const std::int32_t i = value(index_of(o));
    if (writing()) return const_cast<script::Object*>(o);
    script::Object* found = nullptr;
    if (!index.find(kind, i, found)) fail("a reference to object " + std::to_string(i) + " of kind " +
                                          std::to_string(static_cast<int>(kind)) + " that this game does not have");
    return found;
  }
  void text(std::string& s, std::size_t max) {
    if (writing()) {
      w_->text(s);
      return;
    }
    std::string t = r_->text(max);
    if (applying()) s = std::move(t);
  }
  std::string read_text(std::size_t max) { return r_->text(max); }
  void put_text(std::string_view s) { w_->text(s); }
  void blob(std::vector<std::uint8_t>& bytes, std::size_t n) {
    if (writing()) {
      w_->bytes(bytes);
      return;
    }
    const auto b = r_->bytes(n);
    if (applying() && r_->ok()) bytes.assign(b.begin(), b.end());
  }
  void skip(std::size_t n) { (void)r_->bytes(n); }

  Mode mode;
  script::ObjectModel& model;
  ObjectIndex index;
  std::string why;
  SaveContext* ctx = nullptr;

 private:
  ImageWriter* w_;
  ImageReader* r_;
};

// --- 1. engine state ---------------------------------------------------------------------------------

constexpr int kEngineWords = 12;

void engine_chunk(Io& io, SaveContext& ctx) {
  script::ObjectModel& m = io.model;
  actions::Scheduler::Snapshot queue;
  if (ctx.scheduler && io.writing()) queue = ctx.scheduler->snapshot();
  // The twelve engine words: the global flag word, the world-changed mark, the scheduler's second
  // accumulator and the random generator's seed; the rest is room.
  io.field(m.settings.global_flags);
  io.pad(1);
  std::int32_t second = io.value(queue.second);
  std::int32_t seed = io.value(static_cast<std::int32_t>(ctx.math ? ctx.math->seed : 1));
  SaveHooks none;
  SaveHooks& h = ctx.hooks ? *ctx.hooks : none;
  std::array<std::int32_t, kEngineWords - 4> program_words{};
  if (io.writing()) h.engine_words(program_words);
  for (std::int32_t& w : program_words) w = io.value(w);
  script::Palette* palette = h.palette_in_force();
  Fixed fade = h.fade_level();
  script::Palette* toward = h.fade_target();
  script::Sound* music = h.music();
  std::int32_t once = h.music_once() ? 1 : 0;
  Fixed volume = h.music_volume();
  palette = static_cast<script::Palette*>(io.target(palette, Kind::palette));
  fade = io.value(fade);
  toward = static_cast<script::Palette*>(io.target(toward, Kind::palette));
  io.ref(m.world.player_region, Kind::region);
  (void)io.target(nullptr, Kind::region);  // a second current region: none in this engine
  music = static_cast<script::Sound*>(io.target(music, Kind::sound));
  once = io.value(once);
  volume = io.value(volume);
  if (!io.applying() || !io.ok()) return;
  if (ctx.scheduler) {
    queue = ctx.scheduler->snapshot();
    queue.second = second;
    ctx.scheduler->restore(queue);
  }
  if (ctx.math) ctx.math->seed = static_cast<std::uint32_t>(seed);
  h.restore_engine_words(program_words);
  h.apply_palette(palette, fade, toward);
  h.restart_music(music, volume, once != 0);
}

// --- 2. changed TEXTUREs -----------------------------------------------------------------------------

void textures_chunk(Io& io) {
  std::vector<script::Texture*> changed;
  if (io.writing())
    for (const auto& o : io.model.list(Kind::texture)) {
      auto* t = static_cast<script::Texture*>(o.get());
      if (t->flags & script::kTexSave) changed.push_back(t);
    }
  const std::int32_t n = io.count(static_cast<std::int32_t>(changed.size()), 18 * 4);
  for (std::int32_t i = 0; i < n && io.ok(); ++i) {
    auto* t = static_cast<script::Texture*>(io.target(io.writing() ? changed[static_cast<std::size_t>(i)] : nullptr, Kind::texture));
    if (!io.ok() || !t) {
      io.fail("a TEXTURE of -1");
      return;
    }
    io.field(t->ambient);
    io.field(t->albedo);
    io.field(t->scale_x);
    io.field(t->scale_y);
    io.ref(t->font, Kind::font);
    io.ref(t->if_touch, Kind::action);
    io.ref(t->if_release, Kind::action);
    io.ref(t->if_klick, Kind::action);
    io.ref(t->touch, Kind::string);
    io.ref(t->title, Kind::string);
    io.ref(t->attach, Kind::texture);
    io.ref(t->sound, Kind::sound);
    io.field(t->svol);
    io.field(t->sdist);
    io.field(t->svdist);
    io.field(t->pos_x);
    io.field(t->pos_y);
  }
}

// --- 3. SAVE regions ---------------------------------------------------------------------------------

constexpr int kRegionBlockWords = 25;  // 100 bytes
constexpr int kRegionBlockUsed = 18;

void regions_chunk(Io& io) {
  std::vector<script::Region*> saved;
  if (io.writing())
    for (script::Region* r = io.model.world.regions; r; r = r->next)
      if (r->flags & script::kRegSave) saved.push_back(r);
  const std::int32_t n = io.count(static_cast<std::int32_t>(saved.size()), (1 + kRegionBlockWords + 14) * 4);
  for (std::int32_t i = 0; i < n && io.ok(); ++i) {
    auto* r = static_cast<script::Region*>(io.target(io.writing() ? saved[static_cast<std::size_t>(i)] : nullptr, Kind::region));
    if (!io.ok() || !r) {
      io.fail("a region of -1");
      return;
    }
    io.ref(r->below, Kind::region);
    io.field(r->floor_hgt);
    io.field(r->ceil_hgt);
    io.field(r->floor_offs_x);
    io.field(r->floor_offs_y);
    io.field(r->ceil_offs_x);
    io.field(r->ceil_offs_y);
    io.field(r->ambient);
    io.field(r->flags);
    io.field(r->floor.cycle);
    io.field(r->floor_angle);
    io.field(r->ceil.cycle);
    io.field(r->ceil_angle);
    for (int k = 0; k < 4; ++k) io.field(r->skills[static_cast<std::size_t>(k)]);
    io.field(r->clip_dist);
    io.pad(kRegionBlockWords - kRegionBlockUsed);
    io.ref(r->floor_tex, Kind::texture);
    io.ref(r->ceil_tex, Kind::texture);
    for (auto& t : r->textures) io.ref(t, Kind::texture);
    io.ref(r->do_action, Kind::action);
    io.ref(r->if_enter, Kind::action);
    io.ref(r->if_leave, Kind::action);
    io.ref(r->if_dive, Kind::action);
    io.ref(r->if_arise, Kind::action);
    io.ref(r->each_tick, Kind::action);
    io.ref(r->each_cycle, Kind::action);
    io.ref(r->genius, Kind::any);
  }
}

// --- 4. map objects ----------------------------------------------------------------------------------

constexpr int kObjectBlockWords = 29;  // 116 bytes
constexpr int kObjectBlockUsed = 23;

bool saved_in_full(const script::MapObject& o) {
  return (o.flags & script::kObjActor) != 0 || (o.flags & script::kObjSave) != 0;
}

script::Region* stack_top(script::Region* r) { return r && r->top ? r->top : r; }

// Walls stand on the lists of the tops of the stacks on their two sides, things on their region's
// top's list: an object that the load put into another stack leaves the old list for the new one.
void move_between_lists(script::MapObject& o, script::Region* before, script::Region* after, bool left) {
  script::Region* from = stack_top(before);
  script::Region* to = stack_top(after);
  if (from == to) return;
  const auto head = [left](script::Region* r) -> script::MapObject*& { return left ? r->walls_left : r->walls_right; };
  const auto link = [left](script::MapObject* m) -> script::MapObject*& { return left ? m->next_left : m->next_right; };
  if (from)
    for (script::MapObject** p = &head(from); *p; p = &link(*p))
      if (*p == &o) {
        *p = link(&o);
        break;
      }
  link(&o) = nullptr;
  if (to) {
    link(&o) = head(to);
    head(to) = &o;
  }
}

void vertex(Io& io, script::Vertex* v) {
  Fixed x = v ? v->x : 0, y = v ? v->y : 0, z = v ? v->z : 0;
  x = io.value(x);
  y = io.value(y);
  z = io.value(z);
  if (io.applying() && v) {
    v->x = x;
    v->y = y;
    v->z = z;
  }
}

void objects_chunk(Io& io) {
  std::vector<script::MapObject*> objects;
  if (io.writing())
    for (script::MapObject* o = io.model.world.objects; o; o = o->next)
      if (!o->from_database) objects.push_back(o);  // a DATABASE's reading makes them again
  const std::int32_t n = io.count(static_cast<std::int32_t>(objects.size()), 3 * 4);
  for (std::int32_t i = 0; i < n && io.ok(); ++i) {
    auto* o = static_cast<script::MapObject*>(io.target(io.writing() ? objects[static_cast<std::size_t>(i)] : nullptr, Kind::any));
    if (!io.ok() || !o) {
      io.fail("a map object of -1");
      return;
    }
    const std::int32_t full = io.value(io.writing() && saved_in_full(*o) ? 1 : 0);
    if (full == 0) {
      io.field(o->flags);
      continue;
    }
    script::Region* const right_before = o->region1;
    script::Region* const left_before = o->region2;
    io.field(o->size_x);
    io.field(o->size_y);
    io.field(o->length_or_angle);
    io.field(o->offset_x);
    io.field(o->offset_y);
    io.field(o->flags);
    io.field(o->flags2);
    io.field(o->waypoint);
    io.field(o->target_kind);
    io.field(o->height);
    io.field(o->speed);
    io.field(o->vspeed);
    io.field(o->dist);
    io.field(o->result);
    for (auto& s : o->skills) io.field(s);
    io.field(o->cycle);
    io.pad(kObjectBlockWords - kObjectBlockUsed);
    // By the record's kind, never by its flags: the applying pass has just stored new flags.
    const bool thing = o->kind == Kind::thing;
    vertex(io, o->vertex1);
    if (thing) (void)io.value(0);
    else vertex(io, o->vertex2);
    io.ref(o->region1, Kind::region);
    io.ref(o->region2, Kind::region);
    io.ref(o->texture, Kind::texture);
    io.ref(o->attach, Kind::texture);
    // The target object: a WAY for target 9, a map object for 10; 0 otherwise.
    const Kind target_kind = o->target_kind == script::TargetKind::way ? Kind::way : Kind::any;
    const bool has_target = o->target_kind == script::TargetKind::way || o->target_kind == script::TargetKind::object;
    // In the reading passes `o->target_kind` is still the running object's: the stored word decides.
    const std::int32_t stored_kind = io.value(static_cast<std::int32_t>(has_target ? target_kind : Kind::none));
    if (stored_kind == static_cast<std::int32_t>(Kind::way) || stored_kind == static_cast<std::int32_t>(Kind::any))
      io.ref(o->target, static_cast<Kind>(stored_kind));
    else if (stored_kind != 0)
      io.fail("a target of kind " + std::to_string(stored_kind));
    else if (io.applying())
      o->target = nullptr;
    io.ref(o->if_near, Kind::action);
    io.ref(o->if_far, Kind::action);
    io.ref(o->each_cycle, Kind::action);
    io.ref(o->if_hit, Kind::action);
    io.ref(o->each_tick, Kind::action);
    io.ref(o->if_arrived, Kind::action);
    if (io.applying()) {
      move_between_lists(*o, right_before, o->region1, false);
      if (!thing) move_between_lists(*o, left_before, o->region2, true);
    }
  }
}

// --- 5. screen elements ------------------------------------------------------------------------------

void screen_element(Io& io, script::ScreenElement& e) {
  io.field(e.layer);
  io.field(e.pos_x);
  io.field(e.pos_y);
  io.field(e.flags);
}

void screen_chunk(Io& io) {
  script::ObjectModel& m = io.model;
  std::vector<script::Object*> elements;
  if (io.writing())
    for (Kind k : {Kind::overlay, Kind::panel, Kind::text})
      for (const auto& o : m.list(k)) elements.push_back(o.get());
  const std::int32_t n = io.count(static_cast<std::int32_t>(elements.size()), 6 * 4);
  for (std::int32_t i = 0; i < n && io.ok(); ++i) {
    script::Object* e = io.writing() ? elements[static_cast<std::size_t>(i)] : nullptr;
    const std::int32_t kind = io.value(e ? static_cast<std::int32_t>(e->kind) : 0);
    if (kind != static_cast<std::int32_t>(Kind::overlay) && kind != static_cast<std::int32_t>(Kind::panel) &&
        kind != static_cast<std::int32_t>(Kind::text)) {
      io.fail("a screen element of kind " + std::to_string(kind));
      return;
    }
    e = io.target(e, static_cast<Kind>(kind));
    if (!io.ok() || !e) {
      io.fail("a screen element of -1");
      return;
    }
    if (e->kind == Kind::overlay) {
      auto& r = static_cast<script::Overlay*>(e)->record;
      screen_element(io, r);
      io.field(r.side);
    } else if (e->kind == Kind::panel) {
      auto& r = static_cast<script::Panel*>(e)->record;
      screen_element(io, r);
      io.ref(r.pan_map, Kind::bmap);
    } else {
      auto& r = static_cast<script::Text*>(e)->record;
      screen_element(io, r);
      io.field(r.index);
      io.field(r.offset_y);
      io.field(r.lines);
      io.ref(r.font, Kind::font);
      io.ref(r.shown, Kind::string);
      const std::int32_t strings = io.count(static_cast<std::int32_t>(r.strings.size()), 4);
      if (!io.writing() && strings != static_cast<std::int32_t>(r.strings.size())) {
        io.fail("a TEXT with another number of strings");
        return;
      }
      for (auto& s : r.strings) io.ref(s, Kind::string);
    }
  }
  // The slot arrays: LAYERS and PANELS (32), MESSAGES (16), and the mouse pointer.
  for (auto& o : m.slots.layers) io.ref(o, Kind::overlay);
  for (auto& p : m.slots.panels) io.ref(p, Kind::panel);
  for (auto& t : m.slots.messages) io.ref(t, Kind::text);
  io.ref(m.slots.mouse_sprite, Kind::overlay);
}

// --- 6. VIEWs ----------------------------------------------------------------------------------------

void views_chunk(Io& io) {
  const auto& views = io.model.list(Kind::view);
  const std::int32_t n = io.count(static_cast<std::int32_t>(views.size()), 4);
  if (!io.writing() && n != static_cast<std::int32_t>(views.size())) {
    io.fail("another number of VIEWs");
    return;
  }
  for (const auto& v : views) io.field(static_cast<script::View*>(v.get())->record.flags);
}

// --- 7. event slots ----------------------------------------------------------------------------------

void events_chunk(Io& io) {
  script::Triggers& t = io.model.triggers;
  for (auto& a : t.keys) io.ref(a, Kind::action);
  for (script::Action** a : {&t.left, &t.middle, &t.right, &t.any_key, &t.joy4, &t.klick, &t.mstop, &t.load})
    io.ref(*a, Kind::action);
  for (auto& a : io.model.slots.each_sec) io.ref(a, Kind::action);
  for (auto& a : io.model.slots.each_tick) io.ref(a, Kind::action);
}

// --- 8. SYNONYM values -------------------------------------------------------------------------------

void synonyms_chunk(Io& io) {
  const auto& list = io.model.list(Kind::synonym);
  const std::int32_t n = io.count(static_cast<std::int32_t>(list.size()), 4);
  if (!io.writing() && n != static_cast<std::int32_t>(list.size())) {
    io.fail("another number of SYNONYMs");
    return;
  }
  for (const auto& o : list) {
    auto* s = static_cast<script::Synonym*>(o.get());
    const Kind kind = s->type == Kind::none ? Kind::any : s->type;
    // A target the index does not know (a definition the map did not place) is kept as none.
    if (io.writing() && s->target) {
      script::Object* found = nullptr;
      if (!io.index.find(kind, s->target->number, found) || found != s->target) {
        (void)io.value(-1);
        continue;
      }
    }
    io.ref(s->target, kind);
  }
}

// --- 9. SKILLs (and the info save's LOCAL ones) ------------------------------------------------------

bool is_local(const script::Skill& s) { return (s.flags & 0xC0) == script::kSkillLocal; }

void skills_chunk(Io& io, bool local) {
  std::vector<script::Skill*> skills;
  std::unordered_map<std::string, script::Skill*> by_name;
  for (const auto& o : io.model.list(Kind::skill)) {
    auto* s = static_cast<script::Skill*>(o.get());
    if (s->name.empty() || is_local(*s) != local) continue;
    skills.push_back(s);
    by_name.emplace(lower(s->name), s);
  }
  const std::int32_t n = io.count(static_cast<std::int32_t>(skills.size()), 13);
  // A game save holds every SKILL that is not LOCAL: another count is another script.
  if (!io.writing() && !local && n != static_cast<std::int32_t>(skills.size())) {
    io.fail("SKILLs of another script (" + std::to_string(n) + " saved, " + std::to_string(skills.size()) +
            " here)");
    return;
  }
  for (std::int32_t i = 0; i < n && io.ok(); ++i) {
    script::Skill* s = nullptr;
    if (io.writing()) {
      s = skills[static_cast<std::size_t>(i)];
      io.put_text(s->name);
    } else {
      const std::string name = io.read_text(64);
      const auto it = by_name.find(lower(name));
      if (it == by_name.end()) {
        io.fail("a SKILL " + name + " that this game does not have" + (local ? " as TYPE LOCAL" : ""));
        return;
      }
      s = it->second;
    }
    io.field(s->value);
    io.field(s->min);
    io.field(s->max);
  }
}

// --- 10. the scheduler -------------------------------------------------------------------------------

std::int32_t position_in(const actions::Program* p, const actions::Instruction* r) {
  if (!p || !r) return -1;
  for (std::size_t i = 0; i < p->records.size(); ++i)
    if (p->records[i].get() == r) return static_cast<std::int32_t>(i);
  return -1;
}

actions::Program* program_of(SaveContext& ctx, const script::Action* a) {
  if (!ctx.programs || !a) return nullptr;
  const auto it = ctx.programs->programs.find(a);
  return it == ctx.programs->programs.end() ? nullptr : &it->second;
}

// A record at a saved position; -1 is none, a position outside the body fails.
bool record_at(Io& io, actions::Program* p, std::int32_t pos, actions::Instruction*& out) {
  out = nullptr;
  if (pos == -1) return true;
  if (!p || pos < 0 || static_cast<std::size_t>(pos) >= p->records.size()) {
    io.fail("an instruction position " + std::to_string(pos) + " outside its ACTION");
    return false;
  }
  out = p->records[static_cast<std::size_t>(pos)].get();
  return true;
}

// A queue entry as six words. Entries of INKEY (typing into a STRING) are not saved: text input
// drops every request, so a save cannot happen while one waits.
void queue_entries(Io& io, SaveContext& ctx, std::vector<actions::QueueEntry>& entries) {
  std::vector<actions::QueueEntry> kept;
  if (io.writing())
    for (const auto& e : entries)
      if (!(e.wait && e.wait->opcode == actions::Opcode::inkey)) kept.push_back(e);
  const std::int32_t n = io.count(static_cast<std::int32_t>(kept.size()), 6 * 4);
  std::vector<actions::QueueEntry> read;
  for (std::int32_t i = 0; i < n && io.ok(); ++i) {
    actions::QueueEntry e = io.writing() ? kept[static_cast<std::size_t>(i)] : actions::QueueEntry{};
    actions::Program* p = program_of(ctx, e.action);
    auto* action = static_cast<script::Action*>(io.target(e.action, Kind::action));
    const std::int32_t counter =
        io.value(static_cast<std::int32_t>(std::clamp<std::int64_t>(e.counter, INT32_MIN, INT32_MAX)));
    const std::int32_t wait = io.value(position_in(p, e.wait));
    const std::int32_t resume = io.value(position_in(p, e.resume));
    script::Object* my = io.target(e.my, Kind::any);
    script::Object* there = io.target(e.there, Kind::region);
    if (io.writing() || !io.ok()) continue;
    if (!action) {
      io.fail("a queue entry without ACTION");
      return;
    }
    p = program_of(ctx, action);
    actions::Instruction* w = nullptr;
    actions::Instruction* r = nullptr;
    if (!record_at(io, p, wait, w) || !record_at(io, p, resume, r)) return;
    e = actions::QueueEntry{};
    e.action = action;
    e.program = p;
    e.wait = w;
    e.resume = r;
    e.counter = counter;
    e.my = my;
    e.there = there;
    read.push_back(std::move(e));
  }
  if (!io.writing()) entries = std::move(read);
}

void scheduler_chunk(Io& io, SaveContext& ctx) {
  actions::Scheduler::Snapshot s;
  if (io.writing() && ctx.scheduler) s = ctx.scheduler->snapshot();
  s.in_tick = io.value(s.in_tick ? 1 : 0) != 0;
  (void)io.value(ctx.interpreter && ctx.interpreter->text_input_active() ? 1 : 0);
  queue_entries(io, ctx, s.filling);
  queue_entries(io, ctx, s.working);
  // The EACH_TICK actions counting a WAIT down in place: the WAIT record and its counter.
  std::vector<script::Action*> waiting;
  if (io.writing())
    for (const auto& o : io.model.list(Kind::action)) {
      auto* a = static_cast<script::Action*>(o.get());
      const actions::Program* p = program_of(ctx, a);
      if (p && p->head() && (p->head()->access & actions::kAccessWaiting) && p->resume) waiting.push_back(a);
    }
  const std::int32_t n = io.count(static_cast<std::int32_t>(waiting.size()), 3 * 4);
  struct InPlace {
    actions::Program* program;
    actions::Instruction* wait;
    std::int32_t counter;
  };
  std::vector<InPlace> in_place;
  for (std::int32_t i = 0; i < n && io.ok(); ++i) {
    script::Action* a = io.writing() ? waiting[static_cast<std::size_t>(i)] : nullptr;
    actions::Program* p = program_of(ctx, a);
    a = static_cast<script::Action*>(io.target(a, Kind::action));
    const std::int32_t counter = io.value(p ? static_cast<std::int32_t>(p->resume->target) : 0);
    const std::int32_t pos = io.value(position_in(p, p ? p->resume : nullptr));
    if (io.writing() || !io.ok()) continue;
    p = program_of(ctx, a);
    actions::Instruction* w = nullptr;
    if (!a || !record_at(io, p, pos, w) || !w) {
      io.fail("a waiting ACTION without its WAIT");
      return;
    }
    in_place.push_back({p, w, counter});
  }
  if (!io.applying() || !io.ok()) return;
  if (ctx.programs)
    for (auto& [action, program] : ctx.programs->programs) {
      if (program.head()) program.head()->access &= static_cast<std::uint8_t>(~actions::kAccessWaiting);
      program.resume = program.head();
    }
  for (const InPlace& w : in_place) {
    w.program->head()->access |= actions::kAccessWaiting;
    w.program->resume = w.wait;
    w.wait->target = w.counter;
  }
  if (ctx.scheduler) {
    s.second = ctx.scheduler->snapshot().second;
    ctx.scheduler->restore(s);
  }
  if (ctx.interpreter) ctx.interpreter->set_text_input_active(false);
}

// --- 11. frozen BMAPs --------------------------------------------------------------------------------

void bmaps_chunk(Io& io) {
  std::vector<script::Bmap*> frozen;
  if (io.writing())
    for (const auto& o : io.model.list(Kind::bmap)) {
      auto* b = static_cast<script::Bmap*>(o.get());
      if (b->frozen) frozen.push_back(b);
    }
  const std::int32_t n = io.count(static_cast<std::int32_t>(frozen.size()), 2 * 4);
  for (std::int32_t i = 0; i < n && io.ok(); ++i) {
    script::Bmap* b = io.writing() ? frozen[static_cast<std::size_t>(i)] : nullptr;
    const std::int32_t index = io.value(index_of(b));
    const std::int32_t bytes = io.value(b ? static_cast<std::int32_t>(b->picture.pixels.size()) : 0);
    if (io.writing()) {
      io.blob(b->picture.pixels, b->picture.pixels.size());
      continue;
    }
    if (bytes < 0) {
      io.fail("a BMAP of negative size");
      return;
    }
    script::Object* found = nullptr;
    // A BMAP that is not there, or of another size, is skipped: its pixels belong to another game.
    if (io.index.find(Kind::bmap, index, found) && found) {
      b = static_cast<script::Bmap*>(found);
      const auto size = static_cast<std::int64_t>(b->picture.width) * b->picture.height;
      if (size == bytes && static_cast<std::size_t>(size) == b->picture.pixels.size()) {
        io.blob(b->picture.pixels, static_cast<std::size_t>(bytes));
        if (io.applying()) b->frozen = true;
        continue;
      }
    }
    io.skip(static_cast<std::size_t>(bytes));
  }
}

// --- 12. changed STRINGs -----------------------------------------------------------------------------

void strings_chunk(Io& io) {
  std::vector<script::String*> changed;
  std::size_t total = 0;
  std::unordered_map<std::string, script::String*> by_name;
  for (const auto& o : io.model.list(Kind::string)) {
    auto* s = static_cast<script::String*>(o.get());
    if (s->name.empty()) continue;
    by_name.emplace(lower(s->name), s);
    if (!s->changed) continue;
    changed.push_back(s);
    total += s->name.size() + 1 + s->text.size() + 1;
  }
  if (io.writing()) {
    (void)io.value(static_cast<std::int32_t>(total));
    for (script::String* s : changed) {
      io.put_text(s->name);
      io.put_text(s->text);
    }
    return;
  }
  const std::int32_t bytes = io.count(0, 1);
  std::int32_t used = 0;
  // Each STRING once: the check of a text against its room must see the STRING as it is now.
  std::unordered_map<script::String*, bool> seen;
  while (io.ok() && used < bytes) {
    const std::string name = io.read_text(64);
    const std::string text = io.read_text(static_cast<std::size_t>(bytes));
    if (!io.ok()) break;
    used += static_cast<std::int32_t>(name.size() + text.size() + 2);
    const auto it = by_name.find(lower(name));
    if (it == by_name.end()) {
      io.fail("a STRING " + name + " that this game does not have");
      return;
    }
    if (seen[it->second]) {
      io.fail("STRING " + name + " twice");
      return;
    }
    seen[it->second] = true;
    if (static_cast<int>(text.size()) + 1 > it->second->capacity()) {
      io.fail("a text too long for STRING " + name);
      return;
    }
    if (io.applying()) {
      it->second->text = text;
      it->second->changed = true;
    }
  }
  if (io.ok() && used != bytes) io.fail("STRINGs that do not fill their byte count");
}

// --- 13. DATAVIEW selections -------------------------------------------------------------------------

// Every DATAVIEW in declaration order, with one mark per entry of its DATABASE (0 selected, 1 not).
// A view whose marks were never set writes them all selected. A save of a game with other views or
// other databases belongs to another game and is refused.
void dataviews_chunk(Io& io) {
  std::vector<script::Dataview*> views;
  for (const auto& o : io.model.list(Kind::dataview)) views.push_back(static_cast<script::Dataview*>(o.get()));
  const std::int32_t n = io.count(static_cast<std::int32_t>(views.size()), 4);
  if (io.ok() && n != static_cast<std::int32_t>(views.size())) {
    io.fail("DATAVIEWs of another game");
    return;
  }
  for (script::Dataview* v : views) {
    if (!io.ok()) return;
    const std::size_t rows = v->database ? v->database->rows.size() : 0;
    const std::int32_t entries = io.count(static_cast<std::int32_t>(rows), 1);
    if (io.ok() && entries != static_cast<std::int32_t>(rows)) {
      io.fail("the selections of DATAVIEW " + v->name + " for another DATABASE");
      return;
    }
    std::vector<std::uint8_t> marks(rows, 0);
    if (io.writing())
      for (std::size_t e = 0; e < rows; ++e) marks[e] = v->selected(e) ? 0 : 1;
    io.blob(marks, rows);
    if (io.applying()) v->marks = std::move(marks);
  }
}

// --- this program's own: DATABASE entries in the world ----------------------------------------------

// The family's thirteen chunks have no place for which DATABASE entries BUILD and UNBUILD left in the
// world, so a load would bring back a script that says the entries are out while they stand. This
// program adds a chunk of its own after the thirteen, opened by a tag word, for every DATABASE in
// declaration order: its entry count, then per entry whether it stands, where (x, y) and in which
// region (-1: not looked up yet). A save without it (one written before it existed) loads as before
// and leaves the entries as they stand.
constexpr std::int32_t kBuiltEntriesTag = 0x0BE17001;

void built_entries_chunk(Io& io, SaveContext& ctx) {
  if (io.value(kBuiltEntriesTag) != kBuiltEntriesTag) {
    io.fail("a chunk of a kind this program does not know");
    return;
  }
  std::vector<script::Database*> databases;
  for (const auto& o : io.model.list(Kind::database)) databases.push_back(static_cast<script::Database*>(o.get()));
  const std::int32_t n = io.count(static_cast<std::int32_t>(databases.size()), 4);
  if (io.ok() && n != static_cast<std::int32_t>(databases.size())) {
    io.fail("DATABASEs of another game");
    return;
  }
  std::vector<world::SavedEntry> saved;
  for (script::Database* d : databases) {
    if (!io.ok()) return;
    const std::int32_t rows = io.count(static_cast<std::int32_t>(d->rows.size()), 4 * 4);
    if (io.ok() && rows != static_cast<std::int32_t>(d->rows.size())) {
      io.fail("the entries of DATABASE " + d->name + " of another game");
      return;
    }
    for (script::DatabaseRow& row : d->rows) {
      const script::BuiltPieces& p = row.built;
      world::SavedEntry e{&row};
      e.standing = io.value(p.linked ? 1 : 0) != 0;
      e.x = io.value(p.x);
      e.y = io.value(p.y);
      e.region = static_cast<script::Region*>(io.target(p.region, Kind::region));
      saved.push_back(e);
    }
  }
  if (!io.applying() || !io.ok()) return;
  world::WorldState* w = ctx.interpreter ? ctx.interpreter->host().world_state() : nullptr;
  if (w) world::restore_entries(*w, saved);
}

// --- the images --------------------------------------------------------------------------------------

using Chunk = void (*)(Io&, SaveContext&);
constexpr Chunk kGameChunks[] = {
    [](Io& io, SaveContext& c) { engine_chunk(io, c); },
    [](Io& io, SaveContext&) { textures_chunk(io); },
    [](Io& io, SaveContext&) { regions_chunk(io); },
    [](Io& io, SaveContext&) { objects_chunk(io); },
    [](Io& io, SaveContext&) { screen_chunk(io); },
    [](Io& io, SaveContext&) { views_chunk(io); },
    [](Io& io, SaveContext&) { events_chunk(io); },
    [](Io& io, SaveContext&) { synonyms_chunk(io); },
    [](Io& io, SaveContext&) { skills_chunk(io, false); },
    [](Io& io, SaveContext& c) { scheduler_chunk(io, c); },
    [](Io& io, SaveContext&) { bmaps_chunk(io); },
    [](Io& io, SaveContext&) { strings_chunk(io); },
    [](Io& io, SaveContext&) { dataviews_chunk(io); },
};
// This program's own chunks after the family's, each opened by its tag; a save may end without them.
constexpr Chunk kGameOwnChunks[] = {
    [](Io& io, SaveContext& c) { built_entries_chunk(io, c); },
};
constexpr Chunk kInfoChunks[] = {
    [](Io& io, SaveContext&) { skills_chunk(io, true); },
    [](Io& io, SaveContext&) { bmaps_chunk(io); },
    [](Io& io, SaveContext&) { strings_chunk(io); },
};
// What a MAP request keeps across the map's reload: the state of the screen and of the script's
// tables, which the new map does not change.
constexpr Chunk kMapChunks[] = {
    [](Io& io, SaveContext&) { screen_chunk(io); },
    [](Io& io, SaveContext&) { views_chunk(io); },
    [](Io& io, SaveContext&) { textures_chunk(io); },
    [](Io& io, SaveContext&) { dataviews_chunk(io); },
};

using Chunks = std::span<const Chunk>;

// The chunks, this program's own after them, and the end marker, as the map-change snapshot holds them.
void write_chunks(SaveContext& ctx, ImageWriter& w, Chunks chunks, Chunks own = {}) {
  Io io(Mode::write, ctx.model, &w, nullptr);
  io.ctx = &ctx;
  for (Chunks list : {chunks, own})
    for (Chunk c : list) {
      w.open_chunk();
      c(io, ctx);
      w.close_chunk();
    }
  w.word(kEndMarker);
}

std::vector<std::uint8_t> write_image(SaveContext& ctx, bool game, Chunks chunks, Chunks own = {}) {
  ImageWriter w;
  w.word(game ? kGameMagic : kInfoMagic);
  if (game) {
    w.level_name(ctx.level.script);
    w.level_name(ctx.level.map);
    w.level_name(ctx.level.archive);
  }
  const std::size_t total_at = w.size();
  w.word(0);
  write_chunks(ctx, w, chunks, own);
  std::vector<std::uint8_t> image = w.take();
  // The total length: the buffer the family's writer allocated, its base plus each chunk and its
  // two words.
  const std::size_t chunk_bytes = image.size() - total_at - 4 - 4;
  const std::uint32_t total = static_cast<std::uint32_t>((game ? kGameImageBase : kInfoImageBase) + chunk_bytes);
  for (int i = 0; i < 4; ++i) image[total_at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(total >> (8 * i));
  return image;
}

// Only the end marker is left: the image ends without (the rest of) this program's own chunks.
bool at_end_marker(const ImageReader& r) { return r.left() == 4; }

// One reading pass over the chunks after the header; this program's own chunks are read while the
// image holds more than its end marker.
ReadOutcome read_chunks(SaveContext& ctx, ImageReader r, Mode mode, Chunks chunks, Chunks own) {
  ReadOutcome out;
  Io io(mode, ctx.model, nullptr, &r);
  io.ctx = &ctx;
  int number = 1;
  for (std::size_t i = 0; i < chunks.size() + own.size(); ++i) {
    if (i >= chunks.size() && at_end_marker(r)) break;
    const Chunk c = i < chunks.size() ? chunks[i] : own[i - chunks.size()];
    std::size_t end = 0;
    if (!r.open_chunk(end)) {
      out.code = SaveCode::bad_marker;
      out.why = "chunk " + std::to_string(number) + " does not begin with its own offset";
      return out;
    }
    c(io, ctx);
    if (!io.ok() || r.offset() != end) {
      out.code = SaveCode::bad_end;
      out.why = "chunk " + std::to_string(number) + ": " + (io.why.empty() ? "its data do not fill it" : io.why);
      return out;
    }
    ++number;
  }
  if (r.word() != kEndMarker || !r.ok() || r.left() != 0) {
    out.code = SaveCode::bad_end;
    out.why = "the end marker is missing";
    return out;
  }
  out.code = SaveCode::loaded;
  return out;
}

// The magic, the level's names and the total length; on success `r` stands at the first chunk.
ReadOutcome read_header(ImageReader& r, bool game) {
  ReadOutcome out;
  if (r.word() != (game ? kGameMagic : kInfoMagic)) {
    out.code = SaveCode::bad_file;
    out.why = game ? "it is not a saved game" : "it is not an info save";
    return out;
  }
  if (game) {
    out.level.script = r.level_name();
    out.level.map = r.level_name();
    out.level.archive = r.level_name();
  }
  (void)r.word();  // the total length
  if (!r.ok()) {
    out.code = SaveCode::bad_end;
    out.why = "it ends in its header";
    return out;
  }
  out.code = SaveCode::loaded;
  return out;
}

// Checks every chunk and, with `apply`, stores them after the whole image was found good.
ReadOutcome read_checked(SaveContext& ctx, const ImageReader& r, bool apply, Chunks chunks, Chunks own = {}) {
  ReadOutcome checked = read_chunks(ctx, r, Mode::check, chunks, own);
  if (checked.code != SaveCode::loaded || !apply) return checked;
  return read_chunks(ctx, r, Mode::apply, chunks, own);
}

ReadOutcome read_image(SaveContext& ctx, std::span<const std::uint8_t> image, bool game, bool apply, Chunks chunks,
                       Chunks own = {}) {
  ImageReader r(image);
  ReadOutcome out = read_header(r, game);
  if (out.code != SaveCode::loaded) return out;
  if (game && !same_level(out.level, ctx.level)) {
    out.code = SaveCode::not_possible;
    out.why = "it was saved in another level (" + out.level.script + " " + out.level.map + " " +
              out.level.archive + ")";
    return out;
  }
  ReadOutcome read = read_checked(ctx, r, apply, chunks, own);
  read.level = out.level;
  return read;
}


int save_to(SaveContext& ctx, const actions::FileRules& rules, std::string_view name, Fixed number, bool game) {
  const std::filesystem::path path = save_path(rules, name, number);
  if (!rules.prepare_folder(true)) {
    core::console_print("\norbek: the save folder for %s cannot be made\n", path.string().c_str());
    ctx.model.log.report();
    return code_of(SaveCode::failed);
  }
  const std::vector<std::uint8_t> image = game ? write_game_image(ctx) : write_info_image(ctx);
  // A failed write (a full disk, a file-size limit) leaves the save that was there before.
  if (const resources::WriteResult written = resources::replace_file(path.string(), pack_save_file(image));
      !written.written()) {
    core::console_print("\norbek: the save %s %s\n", path.string().c_str(), written.message().c_str());
    ctx.model.log.report();
    return code_of(SaveCode::bad_file);
  }
  return code_of(SaveCode::saved);
}

int load_from(SaveContext& ctx, const actions::FileRules& rules, std::string_view name, Fixed number, bool game) {
  const SaveFile file = open_save(rules, name, number);
  if (file.code != SaveCode::loaded) {
    refuse_save(ctx.model.log, file.path, file.why);
    return code_of(file.code);
  }
  const ReadOutcome r = game ? read_game_image(ctx, file.image) : read_info_image(ctx, file.image);
  if (r.code != SaveCode::loaded) {
    refuse_save(ctx.model.log, file.path, r.why);
    return code_of(r.code);
  }
  return game ? code_of(SaveCode::loaded) : code_of(SaveCode::other_level);
}

}  // namespace

bool same_level(const LevelNames& a, const LevelNames& b) {
  return same_name(a.script, b.script) && same_name(a.map, b.map) && same_name(a.archive, b.archive);
}

std::vector<std::uint8_t> write_game_image(SaveContext& ctx) {
  return write_image(ctx, true, kGameChunks, kGameOwnChunks);
}
std::vector<std::uint8_t> write_info_image(SaveContext& ctx) { return write_image(ctx, false, kInfoChunks); }

ReadOutcome read_game_image(SaveContext& ctx, std::span<const std::uint8_t> image) {
  return read_image(ctx, image, true, true, kGameChunks, kGameOwnChunks);
}
ReadOutcome check_game_image(SaveContext& ctx, std::span<const std::uint8_t> image) {
  return read_image(ctx, image, true, false, kGameChunks, kGameOwnChunks);
}
ReadOutcome read_info_image(SaveContext& ctx, std::span<const std::uint8_t> image) {
  return read_image(ctx, image, false, true, kInfoChunks);
}

ReadOutcome check_game_layout(std::span<const std::uint8_t> image) {
  ImageReader r(image);
  ReadOutcome out = read_header(r, true);
  if (out.code != SaveCode::loaded) return out;
  const std::size_t most = std::size(kGameChunks) + std::size(kGameOwnChunks);
  for (std::size_t number = 1; number <= most; ++number) {
    if (number > std::size(kGameChunks) && at_end_marker(r)) break;
    std::size_t end = 0;
    // A chunk whose length runs past the image's end is refused like a wrong marker.
    if (!r.open_chunk(end)) {
      out.code = SaveCode::bad_marker;
      out.why = "chunk " + std::to_string(number) + " does not begin with its own offset or runs past the end";
      return out;
    }
    (void)r.bytes(end - r.offset());
  }
  if (r.word() != kEndMarker || !r.ok() || r.left() != 0) {
    out.code = SaveCode::bad_end;
    out.why = "the end marker is missing";
  }
  return out;
}

std::vector<std::uint8_t> write_map_snapshot(SaveContext& ctx) {
  ImageWriter w;
  write_chunks(ctx, w, kMapChunks);
  return w.take();
}

ReadOutcome read_map_snapshot(SaveContext& ctx, std::span<const std::uint8_t> image) {
  return read_checked(ctx, ImageReader(image), true, kMapChunks);
}

SaveFile open_save(const actions::FileRules& rules, std::string_view name, Fixed number) {
  SaveFile out;
  out.path = save_path(rules, name, number);
  SaveFileBytes file = read_save_file(out.path.string());
  if (file.code != SaveCode::saved) {
    out.code = SaveCode::bad_file;
    out.why = file.why;
    return out;
  }
  out.image = std::move(file.image);
  out.code = SaveCode::loaded;
  return out;
}

void refuse_save(core::ErrorLog& log, const std::filesystem::path& path, const std::string& why) {
  core::console_print("\norbek: the save %s is refused: %s; the game goes on as it was\n", path.string().c_str(),
                      why.c_str());
  log.report();
}

std::filesystem::path save_path(const actions::FileRules& rules, std::string_view name, Fixed number) {
  return rules.folder() / actions::numbered_file_name(name, number, "SAV");
}

int save_game(SaveContext& ctx, const actions::FileRules& rules, std::string_view name, Fixed number) {
  return save_to(ctx, rules, name, number, true);
}
int load_game(SaveContext& ctx, const actions::FileRules& rules, std::string_view name, Fixed number) {
  return load_from(ctx, rules, name, number, true);
}
int save_info(SaveContext& ctx, const actions::FileRules& rules, std::string_view name, Fixed number) {
  return save_to(ctx, rules, name, number, false);
}
int load_info(SaveContext& ctx, const actions::FileRules& rules, std::string_view name, Fixed number) {
  return load_from(ctx, rules, name, number, false);
}

}  // namespace orbek::saves
