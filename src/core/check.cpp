// orbek --check GAME.WDL: the start-up's reading half for game authors. Everything the engine reads
// before the first frame is read the same way and in the same order, so a clean check means the
// game starts; what the engine would stop at is listed, every error with its file and line.
#include "core/console.h"
#include "core/engine.h"
#include "core/text.h"

namespace orbek::core {
namespace {

constexpr int kCheckClean = 0;
constexpr int kCheckErrors = 1;
constexpr int kCheckUsage = 2;

void print_report(const ErrorReport& r) {
  switch (r.where) {
    case ErrorReport::Where::file:
      console_print("\norbek: check: %s line %d: %s", r.file, r.line, r.text);
      break;
    case ErrorReport::Where::action:
      console_print("\norbek: check: in action %s", r.action);
      break;
    case ErrorReport::Where::outside:
      console_print("\norbek: check: an error outside the script's lines (raised in %s)",
                    r.function ? r.function : "(unknown)");
      break;
  }
}

// Builds the world and shows the first palette as the start-up does after reading.
void build_world(CoreState& s, EngineServices& sv) {
  // The reading is over: a later report belongs to no script line.
  s.errors.set_script_position(ScriptPosition{});
  sv.script->drop_object_names();
  if (s.errors.count() > 0) return;
  if (failed(sv.world->build_level())) return;
  if (!sv.render->activate_first_palette()) {
    s.errors.report();  // a game without a PALETTE cannot show anything
    console_print("\norbek: check: the script declares no PALETTE, so the game cannot show anything");
  }
}

}  // namespace

int check_game(CoreState& s, const Args& args, EngineServices& services) {
  // No window, no input or sound devices, no demo tape or network link: only what reads the game.
  EngineServices sv = services;
  sv.video = nullptr;
  sv.input = nullptr;
  sv.audio = nullptr;
  sv.saves = nullptr;
  sv.complete();
  s.use_virtual_clock();

  // The options as the start-up settles them: defaults, the settings file, the command line, a profile.
  s.options = Options{};
  sv.script->reset();
  s.errors.reset();
  sv.world->reset();
  sv.frontend->apply_settings_file(s);
  parse_options(s.options, args, sv.resources);
  if (s.options.profile) sv.resources->apply_profiles(s);
  s.errors.set_print_errors(s.options.print_errors);

  const Options& o = s.options;
  const char* game = o.script_name.c_str();
  if (equal_no_case(o.script_name.view(), ".WDL")) {
    console_print("\norbek: check: no game named; use: orbek --check GAME.WDL\n");
    return kCheckUsage;
  }
  sv.resources->open_archive(o.archive_name.c_str());
  if (!sv.script->script_exists(game)) {
    console_print("\norbek: check: cannot find %s\n", game);
    return kCheckUsage;
  }

  s.errors.set_report_sink(print_report);
  if (read_world_description(s, sv)) build_world(s, sv);
  s.errors.set_report_sink({});
  sv.script->release_all_objects(kReleaseAll);

  const int errors = s.errors.count();
  console_print("\norbek: check: %d error%s in %s\n", errors, errors == 1 ? "" : "s", game);
  return errors == 0 ? kCheckClean : kCheckErrors;
}

}  // namespace orbek::core
