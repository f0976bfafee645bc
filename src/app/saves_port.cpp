#include "app/saves_port.h"

#include "app/engine_ports.h"

namespace orbek::app {

Fixed request_result(int outcome) {
  switch (outcome) {
    case -2:
      return -2048;
    case -8:
      return -8192;
    case -1:
    case -3:
      return -1024;
    default:
      return static_cast<Fixed>(static_cast<std::uint32_t>(outcome) << kFixedShift);
  }
}

script::Sound* ProgramSaveHooks::music() {
  // The audio layer keeps the song as the SOUND record PLAY_SONG named.
  return static_cast<script::Sound*>(const_cast<void*>(audio_.audio().current_song()));
}

void ProgramSaveHooks::restart_music(script::Sound* music, Fixed volume, bool once) {
  // The song is taken here; the frame loop (or the immediate request) starts it again afterwards.
  audio_.play_song(music, volume, once ? kFixedOne : 0);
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
  ctx.level = {std::string(core_.options.script_name.view()), std::string(core_.options.map_name.view()),
               std::string(core_.options.archive_name.view())};
  return ctx;
}

int SavedGamesPort::carry_out_request(const core::Request& request) {
  if (request.kind != core::RequestKind::load_game) return 0;
  ActionRunner& runner = script_.actions();
  if (!runner.interpreter()) return 0;
  audio_.audio().stop_all_sounds();
  saves::SaveContext ctx = context();
  const int outcome =
      saves::load_game(ctx, runner.interpreter()->files().rules, request.name, Fixed{request.number} * kFixedOne);
  // A refused load changed nothing: the game goes on, where the frame loop takes the family's -6 for
  // a level that could not be loaded and stops.
  return outcome == saves::code_of(saves::SaveCode::bad_end) ? saves::code_of(saves::SaveCode::failed) : outcome;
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
  core_.vars().set(var::RESULT, request_result(outcome));
}

}  // namespace orbek::app
