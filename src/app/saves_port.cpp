#include "app/saves_port.h"

#include "app/engine_ports.h"
#include "app/level_port.h"

namespace orbek::app {

script::Sound* ProgramSaveHooks::music() {
  // The audio layer keeps the song as the SOUND record PLAY_SONG named.
  return static_cast<script::Sound*>(const_cast<void*>(audio_.audio().current_song()));
}

void ProgramSaveHooks::restart_music(script::Sound* music, Fixed volume, bool once) {
  // The song is taken here; the frame loop (or the immediate request) starts it again afterwards.
  audio_.play_song(music, volume, once ? kFixedOne : 0);
}

// The renderer knows the palettes as the script's records; a save names them by index.
script::Palette* ProgramSaveHooks::palette_in_force() { return const_cast<script::Palette*>(render_.palette_in_force()); }
Fixed ProgramSaveHooks::fade_level() { return render_.fade_level(); }
script::Palette* ProgramSaveHooks::fade_target() { return const_cast<script::Palette*>(render_.fade_target()); }
void ProgramSaveHooks::apply_palette(script::Palette* in_force, Fixed fade_level, script::Palette* toward) {
  render_.apply_palette(in_force, fade_level, toward);
}

void ProgramSaveHooks::engine_words(std::span<std::int32_t, 8> words) {
  const world::PlayerMotion& p = world_.player_motion();
  words[0] = p.walking ? 1 : 0;
  words[1] = p.walk_distance;
  words[2] = p.foot;
  words[3] = p.wave_timer;
  words[4] = p.previous_speed;
}

void ProgramSaveHooks::restore_engine_words(std::span<const std::int32_t, 8> words) {
  world::PlayerMotion& p = world_.player_motion();
  p.place_on_floor = false;
  p.walking = words[0] != 0;
  p.walk_distance = words[1];
  p.foot = words[2];
  p.wave_timer = words[3];
  p.previous_speed = words[4];
  // The region history starts from the restored HERE: no IF_LEAVE for the region the load left.
  world::WorldState& w = world_.state();
  w.previous_region = w.script.world.player_region;
}

saves::SaveContext SavedGamesPort::context() {
  ActionRunner& runner = script_.actions();
  saves::SaveContext ctx(script_.model());
  ctx.programs = &programs_;
  ctx.scheduler = runner.scheduler();
  ctx.interpreter = runner.interpreter();
  ctx.math = &runner.math();
  ctx.hooks = &hooks_;
  ctx.level = level_.running_level();
  return ctx;
}

int SavedGamesPort::carry_out_request(const core::Request& request) {
  switch (request.kind) {
    case core::RequestKind::load_game: {
      const int outcome = load_game(request);
      // A refused load changed nothing: the game goes on, where the frame loop takes the family's -6
      // for a level that could not be loaded and stops.
      return outcome == saves::code_of(saves::SaveCode::bad_end) ? saves::code_of(saves::SaveCode::failed) : outcome;
    }
    case core::RequestKind::load_level:
    case core::RequestKind::load_map:
      return level_.carry_out(request);
    default:
      return 0;
  }
}

int SavedGamesPort::load_game(const core::Request& request) {
  ActionRunner& runner = script_.actions();
  if (!runner.interpreter()) return 0;
  audio_.audio().stop_all_sounds();
  const actions::FileRules rules = runner.interpreter()->files().rules;
  const Fixed number = Fixed{request.number} * kFixedOne;
  const saves::SaveFile file = saves::open_save(rules, request.name, number);
  auto refused = [&](const saves::SaveCode code, const std::string& why) {
    saves::refuse_save(core_.errors, file.path, why);
    return saves::code_of(code);
  };
  if (file.code != saves::SaveCode::loaded) return refused(file.code, file.why);
  const saves::ReadOutcome layout = saves::check_game_layout(file.image);
  if (layout.code != saves::SaveCode::loaded) return refused(layout.code, layout.why);
  const bool same_level = saves::same_level(layout.level, level_.running_level());
  if (!same_level) {
    // Another level: the whole save is checked against that level before the running one is left.
    const saves::ReadOutcome fits = level_.check_save_apart(layout.level, file.image);
    if (fits.code != saves::SaveCode::loaded) return refused(fits.code, fits.why);
    const int loaded = level_.load_saved_level(layout.level);
    if (loaded != saves::code_of(saves::SaveCode::other_level)) return loaded;
  }
  // After a level change: the new level's actions and scheduler. The level read apart took the save,
  // and the same files read again give the same objects.
  saves::SaveContext ctx = context();
  const saves::ReadOutcome r = saves::read_game_image(ctx, file.image);
  if (r.code != saves::SaveCode::loaded) return refused(r.code, r.why);
  // A loaded game is under way: the IF_START of the level it was saved in ran long ago.
  script_.model().triggers.start = nullptr;
  return saves::code_of(same_level ? saves::SaveCode::loaded : saves::SaveCode::other_level);
}

void SavedGamesPort::carry_out_now(const actions::PendingRequest& request) {
  ActionRunner& runner = script_.actions();
  actions::Interpreter* interpreter = runner.interpreter();
  if (!interpreter) return;
  audio_.audio().stop_all_sounds();
  saves::SaveContext ctx = context();
  const actions::FileRules& rules = interpreter->files().rules;
  int outcome = 0;
  if (request.flags & actions::kRequestSave) outcome = saves::save_game(ctx, rules, request.name, request.number);
  else if (request.flags & actions::kRequestSaveInfo) outcome = saves::save_info(ctx, rules, request.name, request.number);
  else if (request.flags & actions::kRequestLoadInfo) outcome = saves::load_info(ctx, rules, request.name, request.number);
  audio_.restart_music();
  core_.vars().set(var::RESULT, core::request_result(outcome));
}

}  // namespace orbek::app
