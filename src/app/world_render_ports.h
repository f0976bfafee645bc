// The engine core's ports over the world (map, level build, geometry) and the software renderer
// (game screen, palettes, the view).
#pragma once

#include <map>
#include <memory>

#include "app/action_runner.h"
#include "app/audio_port.h"
#include "app/video_port.h"
#include "core/services.h"
#include "render/layers.h"
#include "render/render.h"
#include "world/player.h"
#include "world/behaviour.h"
#include "world/world.h"

namespace orbek::app {

class ScriptRuntimePort;

// The behaviours' events run through the script's scheduler.
class BehaviourEvents final : public world::BehaviourHooks {
 public:
  explicit BehaviourEvents(ScriptRuntimePort& script) : script_(script) {}
  void run_event(script::MapObject* object, script::Region* region, script::Action* action) override;
  int random_draw() override;

 private:
  ScriptRuntimePort& script_;
};

class WorldSimulationPort final : public core::WorldPort {
 public:
  WorldSimulationPort(core::CoreState& core, ScriptRuntimePort& script, AudioDevicePort& audio)
      : core_(core), script_(script), audio_(audio) {
    reset();
  }
  world::WorldState& state() { return *world_; }
  // What player motion keeps between ticks (saved games keep it too).
  world::PlayerMotion& player_motion() { return player_; }

  void reset() override;
  // The program's side of a level load (`world::load_game`, `world::load_level`); kept across resets.
  void set_level_hooks(world::LevelHooks* hooks) {
    level_hooks_ = hooks;
    world_->hooks = hooks ? hooks : world_->hooks;
  }
  // Before a level change frees the level: what the port keeps of it goes; after it is built, the
  // here-check's wall list is taken again.
  void forget_level();
  void level_built();
  Result read_map(const char* map_name) override;
  void link_world() override;
  Result build_level() override;
  void record_player_start() override;
  void move_player() override;
  void move_objects() override;
  core::RegionRef region_at(Fixed x, Fixed y) override;
  core::RegionRef here_region() override;
  bool opening(std::uint32_t pick, Fixed& x, Fixed& y) override;
  int wall_count() override;
  bool wall(int index, core::WallInfo& out) override;

 private:
  core::CoreState& core_;
  ScriptRuntimePort& script_;
  std::unique_ptr<world::WorldState> world_;
  world::LevelHooks* level_hooks_ = nullptr;
  world::PlayerMotion player_;
  AudioDevicePort& audio_;
  std::unique_ptr<world::WorldScriptHooks> hooks_;
  PlayerSounds player_sounds_{audio_};
  world::BehaviourState behaviour_;
  BehaviourEvents events_{script_};
  void take_walls();
  std::vector<const script::MapObject*> walls_;  // the here-check's wall numbering, taken after the build
  std::uint32_t walls_version_ = 0;             // the world's geometry when the list was taken
};

class SoftwareRenderPort final : public core::RenderPort, public PaletteFader {
 public:
  SoftwareRenderPort(const core::Options& options, SdlVideoPort& video, ScriptRuntimePort& script,
                     WorldSimulationPort& world);

  bool open_game_screen() override;
  bool activate_first_palette() override;
  core::ViewReport compose_views() override;
  // The screen layers (layers_port.cpp): the panels and the mouse, then the layers and the map.
  core::MouseReport draw_panels() override;
  core::MouseReport draw_layers() override;
  // FADE_PAL: the palette fade of the running script, over the current palette.
  void fade_palette(const script::Palette& palette, Fixed level) override;

  // The palette in force, the fade level (1024: none) and the palette the screen fades toward, as a
  // saved game keeps them; applying puts the palette in force and the fade back on the screen.
  const script::Palette* palette_in_force() const { return in_force_; }
  Fixed fade_level() const { return fade_level_; }
  const script::Palette* fade_target() const { return fade_toward_; }
  void apply_palette(const script::Palette* in_force, Fixed fade_level, const script::Palette* toward);

  // A level change frees every record the renderer knows by address: its view and layer state start
  // anew, and its palettes are found again from the new script's.
  void forget_level();
  // The view's buffers for the running script's video mode (which a new script may change).
  bool reopen_game_screen() { return open_game_screen(); }
  void clear_screen();

 private:
  // The renderer's form of a PALETTE, kept for the run: the palette state knows palettes by address.
  const render::PaletteDef& palette_def(const script::Palette& palette);

  const core::Options& options_;
  SdlVideoPort& video_;
  ScriptRuntimePort& script_;
  WorldSimulationPort& world_;
  std::unique_ptr<render::ViewState> view_ = std::make_unique<render::ViewState>();
  render::PaletteState palettes_;
  const script::Palette* in_force_ = nullptr;
  Fixed fade_level_ = kFixedOne;
  const script::Palette* fade_toward_ = nullptr;
  // PLAYER_ANGLE's SKILL (its MIN and MAX), found again only when the variable's slot has moved.
  const Fixed* player_angle_cell_ = nullptr;
  const script::Skill* player_angle_ = nullptr;
  std::map<const script::Palette*, render::PaletteDef> palette_defs_;
  bool screen_open_ = false;
  render::LayerState layers_;
  bool mouse_was_down_ = false;
};

}  // namespace orbek::app
