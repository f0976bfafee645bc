// The demo game's level loaded for real: its script and map read by the script reader and the map
// reader, its pictures through the engine's picture loaders, the world built, the first PALETTE taken for the
// renderer. For the renderer's golden frames, benchmarks and pictures.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/errors.h"
#include "render/render.h"
#include "resources/resources.h"
#include "script/resource_files.h"
#include "script/script.h"
#include "world/world.h"

namespace orbek::assets {

struct Level {
  explicit Level(const std::string& folder);
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  core::ErrorLog log;
  resources::ResourceState resources{log};  // the level's folder is its search folder
  script::ResourceFiles files{resources};
  script::ResourcePictures pictures{resources};
  script::ObjectModel script{log};
  script::ReadSetup setup;
  std::unique_ptr<world::LevelHooks> hooks;
  world::WorldState world;
  render::PaletteDef palette;  // the level's first PALETTE
  int result = 0;              // load_game's result: 2 when loaded

  // The player's start (PLAYER_X, PLAYER_Y, PLAYER_ANGLE and region) with the eye `eye` units above
  // its floor.
  render::Camera start_camera(double eye = 3.5) const;
  // A camera at (x, y) in the region the map has there; in a stack, on the floor of the level `down`
  // levels below the top.
  render::Camera camera_at(double x, double y, double degrees, double eye = 3.5, int down = 0) const;
};

// Loads `script_name` (and the map it names) from `folder`.
std::unique_ptr<Level> load_level(const std::string& folder, const std::string& script_name);

// The folder the build lays the demo game out in, under the build folder.
inline std::string demo_folder(const std::string& build_dir) { return build_dir + "/games/demo"; }

}  // namespace orbek::assets
