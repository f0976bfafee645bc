// Level changes of the running program: the LEVEL and MAP requests, and the level that a saved game
// of another level is loaded into. A level change frees every record of the level, so every port
// that keeps something of it (the compiled actions and the scheduler, the world port's motion and
// wall list, the renderer's view, layers and palettes, the sounds) is made anew, as at start-up.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "actions/compiler.h"
#include "core/core.h"
#include "resources/resources.h"
#include "saves/game_save.h"
#include "world/world.h"

namespace orbek::app {

class ScriptRuntimePort;
class WorldSimulationPort;
class SoftwareRenderPort;
class SdlVideoPort;
class AudioDevicePort;

// The flags words of `world::load_game`: which SKILL groups the previous game's release frees. A
// LEVEL request frees the LOCAL and untyped skills and keeps the GLOBAL ones; the level of a saved
// game frees the GLOBAL and untyped ones and keeps the LOCAL ones, which the info save carries.
inline constexpr int kLevelRequestFlags = 34;
inline constexpr int kSavedLevelFlags = 36;

class LevelChangePort final : public world::LevelHooks {
 public:
  LevelChangePort(core::CoreState& core, ScriptRuntimePort& script, WorldSimulationPort& world,
                  SoftwareRenderPort& render, SdlVideoPort& video, AudioDevicePort& audio,
                  resources::ResourceState& resources, actions::ActionPrograms& programs)
      : core_(core), script_(script), world_(world), render_(render), video_(video), audio_(audio),
        resources_(resources), programs_(programs) {}

  // LEVEL (a new script and the map its MAPFILE names) and MAP (another map under the running
  // script, keeping the map-change snapshot). 2 done; -3 when the script or map cannot be found, with
  // nothing changed; -5 or -1 when the new level could not be loaded (the old one is gone).
  int carry_out(const core::Request& request);
  // The level a saved game names, loaded before the save is applied; the same results.
  int load_saved_level(const saves::LevelNames& level);
  // Whether a game save of another level fits that level: the level is read apart, into objects of
  // its own, and the save checked against them. Nothing of the running game changes.
  saves::ReadOutcome check_save_apart(const saves::LevelNames& level, std::span<const std::uint8_t> image);
  // The files of the running level, as a game save names them.
  saves::LevelNames running_level() const;

  // The level load's calls into the program.
  void show_loading(const char* text) override;
  bool open_archive(std::string_view name) override;
  void release_game(script::ObjectModel& model, int flags) override;
  Result parse_internal_script(script::ScriptReader& reader) override;
  void reset_level_state() override;
  Result allocate_render_buffers() override;
  void activate_palette(script::Palette& palette) override;
  void refresh_player() override;
  void reset_input() override { reset_level_state(); }
  void clear_screen() override;
  void take_level_snapshot() override;
  void restore_level_snapshot() override;

 private:
  // After `world::load_game` or `world::load_level`: the actions compiled and started again, and the
  // level's names taken for saves and messages.
  int finish(int outcome, const saves::LevelNames& before);

  core::CoreState& core_;
  ScriptRuntimePort& script_;
  WorldSimulationPort& world_;
  SoftwareRenderPort& render_;
  SdlVideoPort& video_;
  AudioDevicePort& audio_;
  resources::ResourceState& resources_;
  actions::ActionPrograms& programs_;
  std::vector<std::uint8_t> snapshot_;  // the map-change snapshot while a MAP request runs
};

}  // namespace orbek::app
