// The engine core's ports over the resource layer and the script front end. The program's whole
// state is one `Engine`: the core's state and one state per subsystem, made and dropped together.
#pragma once

#include "actions/compiler.h"
#include "script/resource_files.h"
#include "app/action_runner.h"
#include "app/audio_port.h"
#include "app/flic_port.h"
#include "app/level_port.h"
#include "app/saves_port.h"
#include "app/video_port.h"
#include "app/world_render_ports.h"
#include "core/core.h"
#include "resources/resources.h"
#include "script/resource_files.h"
#include "script/script.h"

namespace orbek::app {

class ResourceLayerPort final : public core::ResourcePort {
 public:
  ResourceLayerPort(resources::ResourceState& resources, resources::FlicPlayer& flic)
      : resources_(resources), flic_(flic) {}
  int open_archive(const char* archive_name) override;
  bool flic_step(std::uint32_t simulated_ms) override { return flic_.step(simulated_ms); }
  bool flic_about_to_start() override { return flic_.about_to_start(); }

 private:
  resources::ResourceState& resources_;
  resources::FlicPlayer& flic_;
};

class ScriptRuntimePort final : public core::ScriptPort {
 public:
  ScriptRuntimePort(core::CoreState& core, resources::ResourceState& resources, platform::PlatformInput& input,
             actions::ActionPrograms& programs, AudioDevicePort& audio);
  // The game's objects, made once for the run: a new game empties them, a level change releases
  // and refills them, and whatever holds a reference keeps it.
  script::ObjectModel& model() { return model_; }
  // What each script or map read is made with (the options once taken, files, pictures).
  script::ReadSetup& read_setup() { return setup_; }
  // How this program compiles a script's actions (the key cells, the sound switch).
  actions::CompileOptions compile_options();

  void reset() override;
  Result read_first_pass(const char* script_name) override;
  void create_predefined_objects() override;
  Result create_engine_variables(const core::VariableSlots*& variables) override;
  Result read_internal_script() override;
  Result read_script(const char* script_name) override;
  Result compile_actions() override;
  bool script_exists(const char* script_name) override;
  void drop_script_defines() override;
  void drop_object_names() override;
  void release_all_objects(unsigned mask) override;
  const char* exit_message() override;
  void seed_random(std::uint32_t seed) override;
  void run_if_start() override { actions_.run_if_start(); }
  void run_scheduler() override { actions_.run_scheduler(); }
  void run_if_load() override { actions_.run_if_load(); }
  bool text_input_active() override { return actions_.text_input_active(); }
  void end_text_input() override { actions_.end_text_input(); }
  // What the screen layers reach: the running actions (panel buttons) and the input (the mouse).
  ActionRunner& actions() { return actions_; }
  platform::PlatformInput& input() { return input_; }

 private:
  // The command line's words for the script readers, taken when the first read begins (the settings
  // file and the command line are final by then); its defines go into the model for the run.
  void take_options();

  core::CoreState& core_;
  resources::ResourceState& resources_;
  platform::PlatformInput& input_;
  actions::ActionPrograms& programs_;
  script::ResourceFiles files_;
  script::ResourcePictures pictures_;
  script::ObjectModel model_;
  script::ReadSetup setup_;
  ActionRunner actions_;
};

struct Engine {
  Engine();
  core::EngineServices services();

  core::CoreState core;
  resources::ResourceState resources{core.errors};
  platform::PlatformInput input;
  SdlVideoPort video{input};
  // The compiled actions of the script being run; they point into its objects and go with them.
  actions::ActionPrograms actions;
  ResourceLayerPort resource_port{resources, flic_player};
  AudioDevicePort audio_port{core, resources};
  ScriptRuntimePort script_port{core, resources, input, actions, audio_port};
  WorldSimulationPort world_port{core, script_port, audio_port};
  SoftwareRenderPort render_port{core.options, video, script_port, world_port};
  LevelChangePort level_port{core, script_port, world_port, render_port, video, audio_port, resources, actions};
  SavedGamesPort saves_port{core, script_port, world_port, render_port, level_port, actions, audio_port};
  // The full-screen animations; the resource port hands them the frame loop's steps.
  FlicScreenPort flic_screen{core, video, script_port.model()};
  resources::FlicPlayer flic_player{resources, flic_screen};
};

}  // namespace orbek::app
