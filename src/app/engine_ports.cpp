#include "app/engine_ports.h"

#include "script/engine_vars.h"
#include "script/internal_script.h"

namespace orbek::app {

int ResourcePort::open_archive(const char* archive_name) {
  const int members = resources::archive_open(resources_, archive_name);
  return members > 0 ? members : 0;
}

ScriptPort::ScriptPort(core::CoreState& core, resources::ResourceState& resources, platform::PlatformInput& input,
                       actions::ActionPrograms& programs)
    : core_(core), resources_(resources), input_(input), programs_(programs), files_(resources), pictures_(resources) {
  reset();
}

void ScriptPort::reset() {
  programs_.programs.clear();  // they point into the script state that is dropped here
  script_ = std::make_unique<script::ScriptState>(core_.errors);
  script_->files = &files_;
  script_->pictures = &pictures_;
}

void ScriptPort::take_options() {
  const core::Options& o = core_.options;
  script::ParseOptions& p = script_->options;
  p.print_errors = o.print_errors;
  p.v308 = o.v308;
  p.v356 = o.v356;
  p.v368 = o.v368;
  p.save_dir_given = !o.save_dir.empty();
  p.fcd = o.fcd;
  p.node = o.node;
  p.node_given = o.node >= 0;
  p.defines.clear();
  for (const core::Define& d : o.defines) p.defines.emplace_back(d.name, d.value);
  core_.errors.set_print_errors(o.print_errors);
}

int ScriptPort::read_first_pass(const char* script_name) {
  take_options();
  const int result = script::first_pass(*script_, script_name);
  // The script's MAPFILE is the level's map unless the command line named one.
  if (core_.options.map_name.empty() && !script_->settings.map_name.empty())
    core_.options.map_name.assign(script_->settings.map_name);
  return result;
}

void ScriptPort::create_predefined_objects() { script::create_predefined_synonyms(*script_); }

int ScriptPort::create_engine_variables(core::EngineSlots& slots) {
  const int result = script::create_engine_variables(*script_);
  input_.state().bind_variables(&script_->variables);
  // The core reads and writes its variables through the same slots as every other subsystem.
  for (const core::SlotName& name : core::kSlotNames) {
    const int index = script::engine_variable_index(name.name);
    slots.*name.slot = index < 0 ? nullptr : script_->variables[static_cast<script::var::Id>(index)];
  }
  return result;
}

int ScriptPort::read_internal_script() { return result_code(script::read_internal_script(*script_)); }

int ScriptPort::read_script(const char* script_name) { return script::read_script(*script_, script_name); }

Result ScriptPort::compile_actions() {
  actions::CompileOptions options;
  options.key_states = input_.state().key_cells();
  options.sound_off = core_.options.sound_request == core::kSoundRequestOff;
  return actions::compile_actions(*script_, programs_, options);
}

bool ScriptPort::script_exists(const char* script_name) { return files_.read(script_name).has_value(); }

void ScriptPort::drop_script_defines() { script_->lexer.defines().drop(script::Defines::Drop::keep_command_line); }

void ScriptPort::drop_object_names() { script_->drop_world_names(); }

void ScriptPort::release_all_objects(unsigned mask) {
  if (mask & script::kReleaseWorld) programs_.programs.clear();  // the actions go with the world group
  script_->release(mask);
}

const char* ScriptPort::exit_message() {
  return script_->exit_message.empty() ? nullptr : script_->exit_message.c_str();
}

Engine::Engine() = default;

core::EngineServices Engine::services() {
  core::EngineServices s;
  s.video = &video;
  s.input = &input;
  s.resources = &resource_port;
  s.script = &script_port;
  s.world = &world_port;
  s.render = &render_port;
  return s;
}

}  // namespace orbek::app
