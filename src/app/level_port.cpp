#include "app/level_port.h"

#include <initializer_list>
#include <optional>
#include <string>

#include "app/engine_ports.h"
#include "core/console.h"
#include "script/internal_script.h"

namespace orbek::app {

namespace {

// A level read apart, to check a saved game against it: the internal script is read as the
// program reads it, and the archive is the one the save names; nothing else of the program is
// touched.
class ApartHooks final : public world::LevelHooks {
 public:
  explicit ApartHooks(LevelChangePort& program) : program_(program) {}
  bool open_archive(std::string_view name) override { return program_.open_archive(name); }
  Result parse_internal_script(script::ScriptReader& reader) override { return program_.parse_internal_script(reader); }

 private:
  LevelChangePort& program_;
};

// The first of a level's file names that leads outside the game folder and its search folders, with
// the reason; none when every one may be read.
struct RefusedName {
  std::string name;
  const char* why = "";
};

std::optional<RefusedName> first_refused(const resources::ResourceState& resources,
                                         std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    const resources::NameReach reach = resources::name_reach(resources, name);
    if (reach != resources::NameReach::inside) return RefusedName{std::string(name), resources::why_refused(reach)};
  }
  return std::nullopt;
}

}  // namespace

saves::LevelNames LevelChangePort::running_level() const {
  const core::Options& o = core_.options;
  return {std::string(o.script_name.view()), std::string(o.map_name.view()), std::string(o.archive_name.view())};
}

int LevelChangePort::carry_out(const core::Request& request) {
  world::WorldState& w = world_.state();
  const bool map_only = request.kind == core::RequestKind::load_map;
  // Nothing is opened for a name that leads out of the game: the level goes on, with RESULT -1.
  if (const auto refused = map_only ? first_refused(resources_, {request.name})
                                    : first_refused(resources_, {request.name, request.second})) {
    const char* word = map_only ? "MAP" : "LEVEL";
    core::console_print("\norbek: %s %s is refused: %s\n", word, refused->name.c_str(), refused->why);
    const std::string what = std::string(word) + " refused: " + refused->why;
    core_.errors.report_file(refused->name.c_str(), what.c_str());
    return result_code(Result::ignore);
  }
  const saves::LevelNames before = running_level();
  // The start-up reads the level through the ports; the level load finds the running names here.
  w.script_name = before.script;
  w.map_name = before.map;
  w.archive_name = before.archive;
  int outcome = 0;
  if (map_only)
    outcome = world::load_level(w, request.name);
  else
    outcome = world::load_game(w, request.name, "", request.second, kLevelRequestFlags);
  return finish(outcome, before);
}

int LevelChangePort::load_saved_level(const saves::LevelNames& level) {
  const saves::LevelNames before = running_level();
  world::WorldState& w = world_.state();
  return finish(world::load_game(w, level.script, level.map, level.archive, kSavedLevelFlags), before);
}

int LevelChangePort::finish(int outcome, const saves::LevelNames& before) {
  snapshot_.clear();
  if (outcome == -3) {
    // Nothing of the game was freed. An archive the request named was opened for the search and
    // closed the running one: that one is opened again.
    (void)open_archive(before.archive);
    return outcome;
  }
  if (outcome != 2) {
    // The old level is gone and the frame loop ends the game: its abort message names the level that
    // could not be loaded.
    core_.options.script_name.assign(world_.state().script_name);
    return outcome;
  }
  // The actions of the new script, compiled and started as at start-up; a body that does not compile
  // stops the game as it stops a start.
  const Result compiled = script_.compile_actions();
  if (failed(compiled) || core_.errors.count() > 0) {
    if (core_.errors.count() == 0) core_.errors.report();
    return -5;
  }
  script_.drop_script_defines();
  script_.drop_object_names();
  world_.level_built();
  // Engine variables made again take this machine's node, as at start-up.
  core_.vars().set(var::NODE, static_cast<Fixed>(static_cast<std::uint32_t>(core_.options.node) << kFixedShift));
  const world::WorldState& w = world_.state();
  core::Options& o = core_.options;
  o.script_name.assign(w.script_name);
  o.map_name.assign(w.map_name);
  if (!w.archive_name.empty()) o.archive_name.assign(w.archive_name);
  return outcome;
}

saves::ReadOutcome LevelChangePort::check_save_apart(const saves::LevelNames& level,
                                                     std::span<const std::uint8_t> image) {
  core::ErrorLog log;
  script::ObjectModel model(log);
  script::WorldHooks no_world_hooks;
  model.hooks = &no_world_hooks;
  // A DATABASE's rows are built into this world of its own, as the running one builds them.
  script::ReadSetup setup = script_.read_setup();
  for (const core::Define& d : core_.options.defines) model.define_command_line(d.name, d.value);
  ApartHooks hooks(*this);
  world::WorldState w(model, setup, &hooks);

  saves::ReadOutcome out;
  out.code = saves::SaveCode::not_possible;
  out.level = level;
  // The names come from the file: none of them is opened when it leads out of the game.
  if (const auto refused = first_refused(resources_, {level.script, level.map, level.archive})) {
    out.why = "it names the file " + refused->name + ", " + refused->why;
    return out;
  }
  const int loaded = world::load_game(w, level.script, level.map, level.archive, kSavedLevelFlags);
  actions::ActionPrograms programs;
  if (loaded != 2 || failed(actions::compile_actions(model, programs, script_.compile_options())) ||
      log.count() > 0) {
    out.why = "its level (" + level.script + " " + level.map + " " + level.archive + ") cannot be loaded";
    (void)open_archive(running_level().archive);
    return out;
  }
  saves::SaveContext ctx(model);
  ctx.programs = &programs;
  ctx.level = level;
  saves::ReadOutcome checked = saves::check_game_image(ctx, image);
  if (checked.code != saves::SaveCode::loaded) (void)open_archive(running_level().archive);
  return checked;
}

void LevelChangePort::show_loading(const char* text) { video_.show_loading(text); }

bool LevelChangePort::open_archive(std::string_view name) {
  // A LEVEL request that names no archive keeps the running one.
  if (name.empty()) return true;
  const std::string file(name);
  return resources::archive_open(resources_, file.c_str()) >= 0;
}

void LevelChangePort::release_game(script::ObjectModel& model, int flags) {
  // Everything that points into the level's records lets go of them before they are freed.
  audio_.audio().stop_all_sounds();
  audio_.play_song(nullptr, 0, 0);  // the song is a record of the level; a loaded save names its own
  world_.forget_level();
  render_.forget_level();
  const auto skills = static_cast<std::uint32_t>(flags) &
                      (script::kReleaseLocalSkills | script::kReleaseGlobalSkills | script::kReleasePlayerSkills);
  // The running actions and their compiled programs go with the world group.
  script_.release_all_objects(script::kReleaseWorld | script::kReleaseResources | skills);
  (void)model;  // the script port's model, released through the port
}

Result LevelChangePort::parse_internal_script(script::ScriptReader& reader) {
  return core_.options.internal_wdl ? script::read_internal_script(reader) : Result::done;
}

void LevelChangePort::reset_level_state() { script_.input().state().input_clear_all(); }

Result LevelChangePort::allocate_render_buffers() {
  return render_.reopen_game_screen() ? Result::done : Result::failed;
}

void LevelChangePort::activate_palette(script::Palette& palette) { render_.apply_palette(&palette, kFixedOne, nullptr); }

void LevelChangePort::refresh_player() { world_.record_player_start(); }

void LevelChangePort::clear_screen() { render_.clear_screen(); }

void LevelChangePort::take_level_snapshot() {
  saves::SaveContext ctx(script_.model());
  snapshot_ = saves::write_map_snapshot(ctx);
}

void LevelChangePort::restore_level_snapshot() {
  saves::SaveContext ctx(script_.model());
  const saves::ReadOutcome r = saves::read_map_snapshot(ctx, snapshot_);
  // The same script read again has the same objects; a snapshot that does not fit is said, not fatal.
  if (r.code != saves::SaveCode::loaded)
    core::console_print("\norbek: the screen of the previous map is not kept: %s\n", r.why.c_str());
  snapshot_.clear();
}

}  // namespace orbek::app
