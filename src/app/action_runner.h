// The program's running actions: the interpreter and the scheduler over the script's compiled programs,
// and their wiring to the input layer and to the frame loop's request.
#pragma once

#include <array>
#include <memory>

#include "actions/actions.h"
#include "app/audio_port.h"
#include "core/core.h"
#include "platform/input_port.h"
#include "render/view.h"
#include "resources/flic_player.h"
#include "script/script.h"

namespace orbek::app {

// The input layer as the scheduler reads it: the tick's marks and the typed keys of text input.
class InputTriggers final : public actions::TriggerInput {
 public:
  explicit InputTriggers(platform::PlatformInput& input) : input_(input) {}
  core::LatchedInput* tick_input() override { return input_.state().live_input(); }
  int typed_key() override;

 private:
  platform::PlatformInput& input_;
};

class SavedGamesPort;
// Where FADE_PAL reaches the renderer's palettes.
class PaletteFader {
 public:
  virtual ~PaletteFader() = default;
  virtual void fade_palette(const script::Palette& palette, Fixed level) = 0;
};

class ActionHostPort final : public actions::ActionHost {
 public:
  ActionHostPort(platform::PlatformInput& input, AudioDevicePort& audio, core::ErrorLog& errors)
      : input_(input), audio_(audio), errors_(errors) {}
  void text_input_mode(bool on) override;
  // TO_MAP: the map transform for the GFX rectangle, over the running script's variables.
  void to_map(Fixed& x, Fixed& y) override;
  const core::VariableSlots* variables = nullptr;

  // Sounds play on the tick their instruction runs.
  void play_sound(script::Sound* sound, Fixed volume, Fixed balance) override { audio_.play_sound(sound, volume, balance); }
  // Heard from where the object stands, as the player sees it.
  void play_sound_at(script::Sound* sound, Fixed volume, script::MapObject* source) override {
    if (source && sound) audio_.play_object_sound(*source, sound, volume);
  }
  void play_sound_file(std::string_view file, Fixed volume, Fixed balance) override {
    audio_.play_sound_file(file, volume, balance);
  }
  void play_song(script::Sound* music, Fixed volume, Fixed once) override { audio_.play_song(music, volume, once); }
  void stop_sounds() override { audio_.audio().stop_all_sounds(); }
  void cd_play(int track) override { audio_.audio().cd_play(track); }
  void cd_pause() override { audio_.audio().cd_pause(); }
  void cd_resume() override { audio_.audio().cd_resume(); }
  int cd_status() override { return audio_.audio().cd_status(); }

  // Saved games: SAVE, SAVE_INFO and LOAD_INFO through the saves port.
  void carry_out_now(const actions::PendingRequest& request) override;
  void set_saves(SavedGamesPort* saves) { saves_ = saves; }

  void play_flic(script::Flic* flic) override;
  void play_flic_file(std::string_view file) override;
  void stop_flic() override;
  void set_flic_player(resources::FlicPlayer* player) { flic_ = player; }

  void fade_palette(script::Palette& palette, Fixed level) override {
    if (fader_) fader_->fade_palette(palette, level);
  }
  void set_palette_fader(PaletteFader* fader) { fader_ = fader; }

  // The instructions that act on the world: the running world (made anew with each level) and the
  // view drawn last, whose hit test aims the player's SHOOT.
  world::WorldState* world = nullptr;
  render::ViewState* view = nullptr;
  world::WorldState* world_state() override { return world; }
  bool view_hit(int x, int y, Fixed range, script::MapObject*& object, Fixed& distance) override;
  void shift_region(script::Region* region, Fixed dx, Fixed dy) override;
  void target_behaviour(script::TargetWord word, script::MapObject& object) override;
  void place_object(script::MapObject& object) override;
  void set_texture(int setter, script::Object& object, script::Texture* texture) override;

 private:
  platform::PlatformInput& input_;
  AudioDevicePort& audio_;
  core::ErrorLog& errors_;
  resources::FlicPlayer* flic_ = nullptr;  // the engine's; none in tests
  SavedGamesPort* saves_ = nullptr;         // the engine's; none in tests
  PaletteFader* fader_ = nullptr;          // the renderer's; none in tests
};

class ActionRunner {
 public:
  ActionRunner(core::CoreState& core, platform::PlatformInput& input, AudioDevicePort& audio);
  // Makes the interpreter and the scheduler over the model and its compiled programs (which the
  // engine owns and keeps while they run).
  void start(script::ObjectModel& model, actions::ActionPrograms& programs);
  void stop();

  void seed_random(std::uint32_t seed) { actions::set_random_seed(math_, seed); }
  void set_flic_player(resources::FlicPlayer* player) { host_.set_flic_player(player); }
  void set_saves(SavedGamesPort* saves) { host_.set_saves(saves); }
  // What saved games write and restore; none before the actions start.
  actions::Interpreter* interpreter() { return interpreter_.get(); }
  actions::Scheduler* scheduler() { return scheduler_.get(); }
  actions::MathState& math() { return math_; }
  void set_palette_fader(PaletteFader* fader) { host_.set_palette_fader(fader); }
  void set_world(world::WorldState* world) { host_.world = world; }
  void set_view(render::ViewState* view) { host_.view = view; }
  void run_if_start();
  void run_scheduler();
  void run_if_load();
  // A panel button's or menu text's action, queued for the next tick; a touched object's runs with
  // MY the object and THERE its REGION.
  void start_action(script::Action* action, script::MapObject* my = nullptr);
  // An object's or a region's event (IF_NEAR, IF_ENTER, EACH_CYCLE ...), run at once.
  void dispatch_event(script::MapObject* object, script::Region* region, script::Action* action);
  int random_draw() { return actions::random_draw(math_); }
  bool text_input_active() const { return interpreter_ && interpreter_->text_input_active(); }
  void end_text_input();
  // The EXIT text, printed at shut-down after the objects are released.
  const char* exit_text() const { return exit_text_.empty() ? nullptr : exit_text_.c_str(); }

 private:
  // The request an instruction left becomes the frame loop's.
  void hand_over_request();

  core::CoreState& core_;
  InputTriggers triggers_;
  ActionHostPort host_;
  actions::MathState math_;
  std::unique_ptr<actions::Interpreter> interpreter_;
  std::unique_ptr<actions::Scheduler> scheduler_;
  std::string exit_text_;
};

}  // namespace orbek::app
