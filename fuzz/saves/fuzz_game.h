// The small game the save reader's fuzz target loads into: SKILLs (one LOCAL), a STRING, actions that
// wait in the queue and in place, two regions, a wall and an actor, and the running actions over them.
#pragma once

#include <array>
#include <memory>

#include "actions/actions.h"
#include "saves/game_save.h"
#include "script/script.h"
#include "script/world_defs.h"

namespace orbek::fuzzing {

// Every member is built before the constructor body runs, so the body can use model, reader, keys
// and the others; a fresh FuzzGame is a fresh game with the same starting state each time.
struct FuzzGame {
  FuzzGame() {
    static_cast<void>(script::create_predefined_synonyms(model));
    static_cast<void>(script::create_engine_variables(model, setup.options));
    // The script is parsed only after the predefined synonyms and engine variables have been
    // created in the model.
    static_cast<void>(script::parse_text(reader,
                                         "SKILL a { VAL 1; } SKILL b { VAL 2; } SKILL loc { TYPE LOCAL; VAL 5; }"
                                         "STRING note, \"hello there\";"
                                         "ACTION waiter { SET b, 10; WAIT 3; SET b, 20; }"
                                         "ACTION ticker { ADD a, 1; WAIT 2; ADD b, 1; }"
                                         "EACH_TICK ticker;",
                                         "fuzz.wdl"));
    script::Region* hall = script::new_region(model, "hall");
    script::Region* yard = script::new_region(model, "yard");
    // Only hall is marked with kRegSave; yard keeps its default flags.
    hall->flags |= script::kRegSave;
    script::MapObject* wall = script::new_map_object(model, script::Kind::wall, "brick", 0);
    wall->vertex1 = script::new_vertex(model);
    wall->vertex2 = script::new_vertex(model);
    wall->region1 = hall;
    wall->region2 = yard;
    script::MapObject* actor =
        script::new_map_object(model, script::Kind::thing, "walker", script::kObjThing | script::kObjActor);
    // Both vertex pointers of the actor share one vertex, so it stands at a single point.
    actor->vertex1 = actor->vertex2 = script::new_vertex(model);
    actor->region1 = hall;
    hall->walls_right = actor;
    (void)actions::compile_actions(model, programs, actions::CompileOptions{"fuzz.wdl", keys.data()});
    math.show_message = [](std::string_view) {};
    // The interpreter is made after compile_actions has filled programs, and the scheduler only
    // after the interpreter, which it takes by reference.
    interpreter = std::make_unique<actions::Interpreter>(actions::action_world(model), programs, log, math, host);
    scheduler = std::make_unique<actions::Scheduler>(*interpreter, input);
    // Starting waiter and ticking once runs the scheduler before any save is written or read.
    scheduler->start_action(model.lookup_as<script::Action>("waiter", script::Kind::action));
    scheduler->tick();
    // ctx holds raw pointers to members owned here, so it must not outlive this FuzzGame.
    ctx.programs = &programs;
    ctx.scheduler = scheduler.get();
    ctx.interpreter = interpreter.get();
    ctx.math = &math;
    ctx.level = {"GAME.WDL", "GAME.WMP", ""};
  }

  core::ErrorLog log;
  script::ObjectModel model{log};
  script::ReadSetup setup;
  script::ScriptReader reader{model, setup};
  std::array<Fixed, actions::kKeyStateCount> keys{};
  actions::ActionPrograms programs;
  actions::MathState math;
  actions::ActionHost host;
  actions::TriggerInput input;
  std::unique_ptr<actions::Interpreter> interpreter;
  std::unique_ptr<actions::Scheduler> scheduler;
  // Declared after model, so model is fully constructed when ctx binds to it.
  saves::SaveContext ctx{model};
};

}  // namespace orbek::fuzzing
