// The saved games of the running program: SAVE, SAVE_INFO and LOAD_INFO carried out at once for the
// interpreter, LOAD for the frame loop, over the script port's objects and running actions.
#pragma once

#include "actions/actions.h"
#include "app/audio_port.h"
#include "core/core.h"
#include "saves/game_save.h"

namespace orbek::app {

class ScriptRuntimePort;
class WorldSimulationPort;
class SoftwareRenderPort;
class LevelChangePort;

// What a game save keeps of the program's own state: the song that PLAY_SONG started, and player
// motion between ticks.
class ProgramSaveHooks final : public saves::SaveHooks {
 public:
  ProgramSaveHooks(WorldSimulationPort& world, SoftwareRenderPort& render, AudioDevicePort& audio)
      : world_(world), render_(render), audio_(audio) {}
  script::Palette* palette_in_force() override;
  Fixed fade_level() override;
  script::Palette* fade_target() override;
  void apply_palette(script::Palette* in_force, Fixed fade_level, script::Palette* toward) override;
  script::Sound* music() override;
  bool music_once() override { return audio_.audio().song_once() != 0; }
  Fixed music_volume() override { return audio_.audio().song_volume(); }
  void restart_music(script::Sound* music, Fixed volume, bool once) override;
  void engine_words(std::span<std::int32_t, 8> words) override;
  void restore_engine_words(std::span<const std::int32_t, 8> words) override;

 private:
  WorldSimulationPort& world_;
  SoftwareRenderPort& render_;
  AudioDevicePort& audio_;
};

class SavedGamesPort final : public core::SavesPort {
 public:
  SavedGamesPort(core::CoreState& core, ScriptRuntimePort& script, WorldSimulationPort& world,
                 SoftwareRenderPort& render, LevelChangePort& level, actions::ActionPrograms& programs,
                 AudioDevicePort& audio)
      : core_(core), script_(script), level_(level), programs_(programs), audio_(audio), hooks_(world, render, audio) {}

  // LOAD, LEVEL and MAP, at the end of the tick. SAVE_DEMO, PLAY_DEMO and SCAN are not carried out
  // here (0: nothing done).
  int carry_out_request(const core::Request& request) override;
  // SAVE, SAVE_INFO and LOAD_INFO, inside the running action; RESULT tells the script how it went.
  void carry_out_now(const actions::PendingRequest& request);

 private:
  saves::SaveContext context();
  // LOAD: a save of the running level is applied in place (3); one of another level is checked against
  // that level read apart, and only then is the level loaded and the save applied (2).
  int load_game(const core::Request& request);

  core::CoreState& core_;
  ScriptRuntimePort& script_;
  LevelChangePort& level_;
  actions::ActionPrograms& programs_;
  AudioDevicePort& audio_;
  ProgramSaveHooks hooks_;
};

}  // namespace orbek::app
