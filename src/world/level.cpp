// Level loading: the first load of a game, level changes, the world reload of the SCAN request, and
// the reset that empties the world before each of them.
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/result.h"
#include "world/internal.h"

namespace orbek::world {

using script::Kind;

namespace {

constexpr std::size_t kOptionTextMax = 255;

bool exists(WorldState& w, std::string_view name) { return w.setup.read_file(name).has_value(); }

bool errors(const WorldState& w) { return w.script.log.count() != 0; }

int fail(WorldState& w, int code) {
  w.phase = Phase::unloaded;
  return code;
}

// "-d name" defines and "-u name" undefines a preprocessor name for the script.
void apply_option_text(WorldState& w, std::string_view text) {
  script::Defines& defines = w.script.defines;
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    if (text[i] != '-' || text[i + 2] != ' ') continue;
    const char c = text[i + 1];
    const bool define = c == 'd' || c == 'D';
    if (!define && c != 'u' && c != 'U') continue;
    std::size_t begin = i + 3;
    while (begin < text.size() && text[begin] == ' ') ++begin;
    std::size_t end = begin;
    while (end < text.size() && text[end] != ' ') ++end;
    if (end == begin) continue;
    const std::string_view word = text.substr(begin, end - begin);
    if (define)
      defines.define(word, word, script::TokenKind::word, script::DefineOrigin::command_line);
    else
      defines.undefine(word);
    i = end - 1;
  }
}

Result read_scripts(WorldState& w) {
  script::ScriptReader reader(w.script, w.setup);
  if (!succeeded(w.hooks->parse_internal_script(reader)) || errors(w)) return Result::failed;
  static_cast<void>(script::read_script(reader, w.script_name));  // its errors are counted in the log
  return errors(w) ? Result::failed : Result::done;
}

// Steps after the build that the first load and a level change share.
int finish_load(WorldState& w) {
  script::ObjectModel& s = w.script;
  const auto& palettes = s.list(Kind::palette);
  if (palettes.empty()) {
    // Whatever file the level named was read as a script without a fault: say which one it was.
    s.log.report_file(w.script_name.c_str(), "declares no PALETTE: not the script of a game");
    return fail(w, result_code(Result::failed));
  }
  // The most recently declared PALETTE is the first of the list.
  w.hooks->activate_palette(static_cast<script::Palette&>(*palettes.back()));
  record_player_start(w);
  w.hooks->refresh_player();
  w.hooks->clear_touch_state();
  w.hooks->reset_input();
  w.hooks->clear_screen();
  w.phase = Phase::running;
  return 2;
}

// While a level load reads its script: a load whose release keeps the LOCAL skills (a saved game's
// level, a MAP request) leaves their SKILL blocks without effect, so they keep their values.
class KeepLocalSkills {
 public:
  KeepLocalSkills(WorldState& w, int flags) : options_(w.setup.options) {
    options_.keep_local_skills = (static_cast<std::uint32_t>(flags) & script::kReleaseLocalSkills) == 0;
  }
  ~KeepLocalSkills() { options_.keep_local_skills = false; }
  KeepLocalSkills(const KeepLocalSkills&) = delete;
  KeepLocalSkills& operator=(const KeepLocalSkills&) = delete;

 private:
  script::ParseOptions& options_;
};

}  // namespace

void record_player_start(WorldState& w) {
  w.previous_region = w.script.world.player_region;
  const core::VariableSlots& v = w.script.variables;
  if (v.cell(var::PLAYER_X)) v.set(var::PLAYER_LAST_X, v.get(var::PLAYER_X));
  if (v.cell(var::PLAYER_Y)) v.set(var::PLAYER_LAST_Y, v.get(var::PLAYER_Y));
}

void LevelHooks::release_game(script::ObjectModel& s, int flags) {
  const auto skills = static_cast<std::uint32_t>(flags) &
                      (script::kReleaseLocalSkills | script::kReleaseGlobalSkills | script::kReleasePlayerSkills);
  s.release(script::kReleaseWorld | script::kReleaseResources | skills);
}

void reset_world(WorldState& w) {
  script::ObjectModel& s = w.script;
  script::WorldLists& lists = s.world;
  s.log.reset();
  w.hooks->reset_level_state();
  lists.player_actors = {};
  lists.player_region = nullptr;
  w.previous_region = nullptr;
  w.hooks->close_level_files();

  // Nothing of the previous level stays reachable: the records still held by the script's lists lose
  // their links into the freed vertices and lists until the release frees them too.
  for (Kind k : {Kind::wall, Kind::thing})
    for (auto& o : s.list(k)) {
      auto& m = static_cast<MapObject&>(*o);
      m.vertex1 = m.vertex2 = nullptr;
      m.next = m.next_right = m.next_left = nullptr;
    }
  for (auto& o : s.list(Kind::region)) {
    auto& r = static_cast<Region&>(*o);
    r.walls_right = r.walls_left = nullptr;
  }
  lists.objects = nullptr;
  lists.first_object = nullptr;
  lists.vertices = nullptr;
  lists.regions = nullptr;
  std::fill(lists.region_table.begin(), lists.region_table.end(), nullptr);
  lists.vertex_count = 0;
  lists.object_count = 0;
  lists.region_count = 0;
  lists.vertex_store.clear();
  lists.templates.clear();
  lists.region_defs.clear();
  lists.objects_by_name.clear();
  lists.regions_by_name.clear();
  w.vertex_index.clear();

  w.actors.clear();
  w.map_read = false;
  w.map_failed = false;
  w.bounds = MapBounds{};
  w.phase = Phase::loading;
}

namespace {

// The reader's position names nothing once the files are read: each fault names its object instead,
// as the statement of a report on the map.
void report_object_fault(script::ObjectModel& s, const MapObject& o, const char* what) {
  char text[80];
  const char* kind = detail::is_wall(o) ? "WALL" : ((o.flags & script::kObjActor) ? "ACTOR" : "THING");
  std::snprintf(text, sizeof text, "%s %s: %s", kind, o.name.empty() ? "(unnamed)" : o.name.c_str(), what);
  s.log.report_file("map", text);
}

}  // namespace

Result verify_world(WorldState& w) {
  script::ObjectModel& s = w.script;
  const int before = s.log.count();
  for (MapObject* o = s.world.objects; o; o = o->next) {
    if (!o->texture) report_object_fault(s, *o, "no TEXTURE");
    if (w.map_read && (!o->region1 || (detail::is_wall(*o) && !o->region2))) report_object_fault(s, *o, "no region");
  }
  if (s.log.count() != before) return Result::failed;
  if (w.phase == Phase::map_read || w.phase == Phase::loading) w.phase = Phase::resolved;
  return Result::done;
}

int load_game(WorldState& w, std::string_view script, std::string_view map, std::string_view archive, int flags,
              std::string_view option_text) {
  script::ObjectModel& s = w.script;
  w.option_text = std::string(option_text.substr(0, std::min(option_text.size(), kOptionTextMax)));
  s.log.reset();
  w.hooks->show_loading("Loading the level");
  // A game without its own archive may still have the default one.
  if (!w.hooks->open_archive(archive)) w.hooks->open_archive(".WRS");
  if (!exists(w, script) || (!map.empty() && !exists(w, map))) return fail(w, result_code(Result::ignore));

  reset_world(w);
  w.script_name = std::string(script);
  w.map_name = std::string(map);
  w.archive_name = std::string(archive);
  w.hooks->release_game(s, flags);
  const KeepLocalSkills keep(w, flags);
  apply_option_text(w, w.option_text);

  if (w.map_name.empty()) {
    s.settings.map_name.clear();
    script::ScriptReader reader(s, w.setup);
    if (!succeeded(script::first_pass(reader, w.script_name))) return fail(w, -5);
    w.map_name = s.settings.map_name;
    if (!w.map_name.empty() && !exists(w, w.map_name)) {
      const std::string what = "its MAPFILE " + w.map_name + " is not there";
      s.log.report_file(w.script_name.c_str(), what.c_str());
      return fail(w, -5);
    }
  }

  // The map is read before the script's declarations: its names enter the name table first, and the
  // script's definitions of the same names complete them.
  if (!succeeded(script::create_predefined_synonyms(s)) || !succeeded(script::create_engine_variables(s, w.setup.options)))
    return fail(w, -5);
  if (read_map(w, w.map_name) == Result::fatal || errors(w)) return fail(w, -5);
  if (failed(read_scripts(w))) return fail(w, -5);
  if (failed(verify_world(w))) return fail(w, -5);
  w.hooks->detach_screen_links(s);
  if (!succeeded(w.hooks->allocate_render_buffers())) return fail(w, -5);
  (void)build_world(w);  // its failures are counted in the log
  if (errors(w)) return fail(w, -5);
  w.hooks->set_video_mode();
  return finish_load(w);
}

int load_level(WorldState& w, std::string_view map) {
  script::ObjectModel& s = w.script;
  if (!exists(w, map)) return result_code(Result::ignore);
  w.hooks->show_loading("Loading the level");
  w.map_name = std::string(map);
  w.hooks->take_level_snapshot();
  w.hooks->release_game(s, 0);
  const KeepLocalSkills keep(w, 0);
  reset_world(w);
  if (!succeeded(script::create_predefined_synonyms(s))) return fail(w, -5);
  if (read_map(w, w.map_name) == Result::fatal || errors(w)) return fail(w, -5);
  if (failed(read_scripts(w))) return fail(w, -5);
  if (failed(verify_world(w))) return fail(w, -5);
  w.hooks->restore_level_snapshot();
  w.hooks->detach_screen_links(s);
  if (!succeeded(w.hooks->allocate_render_buffers())) return fail(w, -5);
  (void)build_world(w);  // its failures are counted in the log
  if (errors(w)) return fail(w, -5);
  return finish_load(w);
}

int reload_world(WorldState& w, std::string_view script) {
  script::ObjectModel& s = w.script;
  // A REGION definition met again resets the regions of its name in place, keeping their heights.
  w.setup.options.world_reload = true;
  w.hooks->show_loading("Reloading the world");
  {
    script::ScriptReader reader(s, w.setup);
    static_cast<void>(script::read_script(reader, script));  // its errors are counted in the log
  }
  w.setup.options.world_reload = false;
  if (errors(w)) return -5;
  if (failed(verify_world(w))) return -5;
  (void)build_world(w);  // its failures are counted in the log
  return errors(w) ? -5 : result_code(Result::done);
}

}  // namespace orbek::world
