/*
 * Carries out the core's resource and script ports, and builds the `Engine` that holds every port.
 * The script port owns the object model, the read setup that each `ScriptReader` is made from, and
 * the action runner. `read_first_pass` takes the command-line options before anything else is
 * read, so every later read uses them. Compiling the actions also starts the runner over the
 * compiled programs. `Engine` hands the core one set of pointers to its own ports.
 */
#include "app/engine_ports.h"

#include "script/engine_vars.h"
#include "script/internal_script.h"

namespace orbek::app {

// Any member count that is not above zero comes back as 0.
int ResourceLayerPort::open_archive(const char* archive_name) {
  const int members = resources::archive_open(resources_, archive_name);
  return members > 0 ? members : 0;
}

ScriptRuntimePort::ScriptRuntimePort(core::CoreState& core, resources::ResourceState& resources, platform::PlatformInput& input,
                       actions::ActionPrograms& programs, AudioDevicePort& audio)
    : core_(core),
      resources_(resources),
      input_(input),
      programs_(programs),
      files_(resources),
      pictures_(resources),
      model_(core.errors),
      actions_(core, input, audio) {
  // Every reader made from `setup_` reads through this port's own files and pictures, and loads
  // sounds through the audio port.
  setup_.files = &files_;
  setup_.pictures = &pictures_;
  setup_.sounds = &audio;
}

void ScriptRuntimePort::reset() {
  // Stop, clear, then empty, in this order: the running actions hold the programs, and the
  // programs point into the model's objects.
  actions_.stop();
  programs_.programs.clear();  // they point into the objects that are dropped here
  model_.clear();
  // Options go back to their defaults; the next `take_options` fills them again.
  setup_.options = script::ParseOptions{};
}

void ScriptRuntimePort::take_options() {
  const core::Options& o = core_.options;
  script::ParseOptions& p = setup_.options;
  p.print_errors = o.print_errors;
  p.v308 = o.v308;
  p.v356 = o.v356;
  p.v368 = o.v368;
  p.save_dir_given = !o.save_dir.empty();
  p.fcd = o.fcd;
  p.node = o.node;
  // A negative node, such as -1, counts as no node given.
  p.node_given = o.node >= 0;
  // Defines are added to the model each time the options are taken, that is at each first pass.
  for (const core::Define& d : o.defines) model_.define_command_line(d.name, d.value);
  core_.errors.set_print_errors(o.print_errors);
}

Result ScriptRuntimePort::read_first_pass(const char* script_name) {
  take_options();
  script::ScriptReader reader(model_, setup_);
  const Result result = script::first_pass(reader, script_name);
  // The script's MAPFILE is the level's map unless the command line named one.
  if (core_.options.map_name.empty() && !model_.settings.map_name.empty())
    core_.options.map_name.assign(model_.settings.map_name);
  return result;
}

void ScriptRuntimePort::create_predefined_objects() { static_cast<void>(script::create_predefined_synonyms(model_)); }

Result ScriptRuntimePort::create_engine_variables(const core::VariableSlots*& variables) {
  const Result result = script::create_engine_variables(model_, setup_.options);
  // The core and the input layer reach the engine variables through the model's one set of slots.
  input_.state().bind_variables(&model_.variables);
  variables = &model_.variables;
  return result;
}

Result ScriptRuntimePort::read_internal_script() {
  script::ScriptReader reader(model_, setup_);
  return script::read_internal_script(reader);
}

Result ScriptRuntimePort::read_script(const char* script_name) {
  script::ScriptReader reader(model_, setup_);
  return script::read_script(reader, script_name);
}

actions::CompileOptions ScriptRuntimePort::compile_options() {
  actions::CompileOptions options;
  options.key_states = input_.state().key_cells();
  // Sound is off only for exactly `kSoundRequestOff`; any other request compiles with sound.
  options.sound_off = core_.options.sound_request == core::kSoundRequestOff;
  return options;
}

Result ScriptRuntimePort::compile_actions() {
  const Result result = actions::compile_actions(model_, programs_, compile_options());
  // The interpreter and the scheduler run over the compiled programs from the first frame on.
  actions_.start(model_, programs_);
  return result;
}

// Reads the whole file only to learn whether it is there.
bool ScriptRuntimePort::script_exists(const char* script_name) { return files_.read(script_name).has_value(); }

void ScriptRuntimePort::drop_script_defines() { model_.defines.drop(script::Defines::Drop::keep_command_line); }

void ScriptRuntimePort::drop_object_names() { model_.drop_world_names(); }

void ScriptRuntimePort::release_all_objects(unsigned mask) {
  if (mask & script::kReleaseWorld) {
    actions_.stop();              // the running actions hold the programs
    programs_.programs.clear();   // the actions go with the world group
  }
  model_.release(mask);
}

const char* ScriptRuntimePort::exit_message() {
  // The actions' exit text comes first; an empty model message gives null.
  if (const char* text = actions_.exit_text()) return text;
  return model_.exit_message.empty() ? nullptr : model_.exit_message.c_str();
}

void ScriptRuntimePort::seed_random(std::uint32_t seed) { actions_.seed_random(seed); }

Engine::Engine() {
  // These ports are members declared after `script_port` and `world_port`, so they are handed over
  // here, once every member has been built.
  script_port.actions().set_flic_player(&flic_player);
  script_port.actions().set_saves(&saves_port);
  script_port.actions().set_palette_fader(&render_port);
  world_port.set_level_hooks(&level_port);
}

// The pointers are into this `Engine` and stay valid as long as it lives.
core::EngineServices Engine::services() {
  core::EngineServices s;
  s.video = &video;
  s.input = &input;
  s.resources = &resource_port;
  s.script = &script_port;
  s.world = &world_port;
  s.render = &render_port;
  s.audio = &audio_port;
  s.saves = &saves_port;
  return s;
}

}  // namespace orbek::app
