#include "app/engine_ports.h"

#include "script/engine_vars.h"

namespace orbek::app {

int ResourcePort::open_archive(const char* archive_name) {
  const int members = resources::archive_open(resources_, archive_name);
  return members > 0 ? members : 0;
}

ScriptPort::ScriptPort(core::CoreState& core, resources::ResourceState& resources, platform::PlatformInput& input)
    : core_(core), resources_(resources), input_(input), files_(resources), pictures_(resources), actions_(core, input) {
  reset();
}

void ScriptPort::reset() {
  actions_.stop();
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

int ScriptPort::read_script(const char* script_name) {
  const int result = script::read_script(*script_, script_name);
  // Every ACTION is compiled once the whole script is read (forward references are filled by then).
  if (result == 0 && core_.errors.count() == 0) actions_.start(*script_);
  return result;
}

void ScriptPort::drop_script_defines() { script_->lexer.defines().drop(script::Defines::Drop::keep_command_line); }

void ScriptPort::drop_object_names() { script_->drop_world_names(); }

const char* ScriptPort::exit_message() {
  if (const char* text = actions_.exit_text()) return text;
  return script_->exit_message.empty() ? nullptr : script_->exit_message.c_str();
}

void ScriptPort::seed_random(std::uint32_t seed) { actions_.seed_random(seed); }

void ScriptPort::release_all_objects(unsigned mask) {
  // The compiled programs point into the script's objects: they go first.
  if (mask & script::kReleaseWorld) actions_.stop();
  script_->release(mask);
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
