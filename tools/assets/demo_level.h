// The demo game's level loaded for real: its script and map read by the script reader and the map
// reader, its pictures through a small PCX reader, the world built, the first PALETTE taken for the
// renderer. For the renderer's golden frames, benchmarks and pictures.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/errors.h"
#include "render/render.h"
#include "script/script.h"
#include "world/world.h"

namespace orbek::assets {

// An 8-bit run-length PCX with its 256-colour palette (6-bit components), in the engine's picture
// layout. Nothing for any other kind of PCX or for bytes cut short.
std::optional<script::Picture> read_pcx(std::span<const std::uint8_t> bytes);

// The files of one folder, names compared without case.
class FolderFiles : public script::FileSource {
 public:
  explicit FolderFiles(std::string folder) : folder_(std::move(folder)) {}
  std::optional<std::vector<std::uint8_t>> read(std::string_view name) override;

 private:
  std::string folder_;
};

class PcxPictures : public script::PictureLoader {
 public:
  explicit PcxPictures(script::FileSource& files) : files_(files) {}
  std::optional<script::Picture> load(std::string_view file) override;

 private:
  script::FileSource& files_;
};

struct Level {
  explicit Level(const std::string& folder);
  Level(const Level&) = delete;
  Level& operator=(const Level&) = delete;

  core::ErrorLog log;
  FolderFiles files;
  PcxPictures pictures{files};
  script::ScriptState script{log};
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
