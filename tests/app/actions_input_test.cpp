// Key presses reach the actions: SDL key and text events pushed into SDL's queue, delivered by the
// video device's poll to the input layer, run the IF_ key triggers at the next tick and type into an
// INKEY string.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "app/action_runner.h"
#include "platform/video.h"
#include "script/script.h"

namespace orbek::app {
namespace {

void push_key(SDL_Scancode key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = key;
  SDL_PushEvent(&e);
}

void push_text(const char* text) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, text, sizeof e.text.text);
  SDL_PushEvent(&e);
}

TEST(ActionsThroughSdl, PushedKeysRunTheirTriggersAndTypeText) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("SDL_JOYSTICK_DISABLE_UDEV", "1", 1);
  platform::VideoSettings settings;
  settings.fullscreen = false;
  auto video = platform::make_sdl_video(settings);
  ASSERT_TRUE(video->video_init());
  platform::PlatformInput input;
  video->set_input(&input.state());

  core::CoreState core;
  script::ObjectModel script(core.errors);
  script::ReadSetup setup;
  script::ScriptReader reader(script, setup);
  ASSERT_EQ(script::create_predefined_synonyms(script), Result::done);
  ASSERT_EQ(script::create_engine_variables(script, setup.options), Result::done);
  input.state().bind_variables(&script.variables);
  ASSERT_EQ(script::parse_text(reader,
                               "SKILL hits { } STRING name \"      \";"
                               "ACTION on_f1 { ADD hits, 1; }"
                               "ACTION ask { INKEY name; SET hits, 10; }"
                               "IF_F1 on_f1; IF_F2 ask;",
                               "keys.wdl"),
            Result::done);
  actions::ActionPrograms programs;
  actions::CompileOptions options;
  options.key_states = input.state().key_cells();
  ASSERT_EQ(actions::compile_actions(script, programs, options), Result::done);
  resources::ResourceState resources(core.errors);
  AudioDevicePort audio(core, resources);  // never started: sounds do nothing
  ActionRunner runner(core, input, audio);
  runner.start(script, programs);
  ASSERT_EQ(core.errors.count(), 0);
  auto* hits = script.lookup_as<script::Skill>("hits", script::Kind::skill);
  const auto tick = [&] {
    video->pump_events();
    (void)input.input_tick();
    runner.run_scheduler();
  };

  push_key(SDL_SCANCODE_F1, true);
  tick();
  EXPECT_EQ(hits->value, 1024);
  tick();  // held, not pressed again
  EXPECT_EQ(hits->value, 1024);

  push_key(SDL_SCANCODE_F1, false);
  push_key(SDL_SCANCODE_F2, true);
  tick();
  EXPECT_TRUE(runner.text_input_active());
  push_text("ab");
  push_key(SDL_SCANCODE_RETURN, true);
  tick();
  EXPECT_FALSE(runner.text_input_active());
  EXPECT_EQ(script.lookup_as<script::String>("name", script::Kind::string)->text, "ab");
  EXPECT_EQ(hits->value, 10 * 1024);  // the action went on after its INKEY
  EXPECT_EQ(*script.variables.cell(script::var::STR_LEN), 2 * 1024);
  video->video_shutdown();
}

}  // namespace
}  // namespace orbek::app
