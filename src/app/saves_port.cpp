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

saves::SaveContext SavedGamesPort::context() {
  ActionRunner& runner = script_.actions();
  saves::SaveContext ctx(script_.model());
  ctx.programs = &programs_;
  ctx.scheduler = runner.scheduler();
  ctx.interpreter = runner.interpreter();
  ctx.math = &runner.math();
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
  return outcome == saves::code_of(saves::SaveCode::bad_end) ? saves::code_of(saves::SaveCode::no_memory) : outcome;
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
