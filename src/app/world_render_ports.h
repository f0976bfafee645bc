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
  Result read_map(const char* map_name) override;
  void link_world() override;
  Result build_level() override;
  void record_player_start() override;
  void move_player() override;
  void move_objects() override;
  core::RegionRef region_at(Fixed x, Fixed y) override;
  core::RegionRef here_region() override;
  int wall_count() override;
  bool wall(int index, core::WallInfo& out) override;

 private:
  core::CoreState& core_;
  ScriptRuntimePort& script_;
  std::unique_ptr<world::WorldState> world_;
  world::PlayerMotion player_;
  AudioDevicePort& audio_;
  std::unique_ptr<world::WorldScriptHooks> hooks_;
  PlayerSounds player_sounds_{audio_};
  world::BehaviourState behaviour_;
  BehaviourEvents events_{script_};
  std::vector<const script::MapObject*> walls_;  // the here-check's wall numbering, taken after the build
};

class SoftwareRenderPort final : public core::RenderPort, public PaletteFader {
 public:
  SoftwareRenderPort(SdlVideoPort& video, ScriptRuntimePort& script, WorldSimulationPort& world);

  bool open_game_screen() override;
  bool activate_first_palette() override;
  void compose_views() override;
  // The screen layers (layers_port.cpp): the panels and the mouse, then the layers and the map.
  void draw_panels() override;
  void draw_layers() override;
  // FADE_PAL: the palette fade of the running script, over the current palette.
  void fade_palette(const script::Palette& palette, Fixed level) override;

 private:
  // The renderer's form of a PALETTE, kept for the run: the palette state knows palettes by address.
  const render::PaletteDef& palette_def(const script::Palette& palette);

  SdlVideoPort& video_;
  ScriptRuntimePort& script_;
  WorldSimulationPort& world_;
  render::ViewState view_;
  render::PaletteState palettes_;
  // PLAYER_ANGLE's SKILL (its MIN and MAX), found again only when the variable's slot has moved.
  const Fixed* player_angle_cell_ = nullptr;
  const script::Skill* player_angle_ = nullptr;
  std::map<const script::Palette*, render::PaletteDef> palette_defs_;
  bool screen_open_ = false;
  render::LayerState layers_;
  bool mouse_was_down_ = false;
};

}  // namespace orbek::app
