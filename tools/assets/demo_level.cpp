/*
 * Level wires its members together so the world can read the level's files and pictures. The world
 * reports its palette back through Hooks. Hooks holds a reference to Level::palette, and each
 * activate_palette callback overwrites that palette with the converted definition. load_level
 * builds a Level and runs load_game, keeping the returned code in result. Both camera helpers
 * convert map units to Fixed by multiplying by 1024.
 */
#include "demo_level.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "script/engine_vars.h"

namespace orbek::assets {

namespace {

class Hooks : public world::LevelHooks {
 public:
  explicit Hooks(render::PaletteDef& palette) : palette_(palette) {}
  void activate_palette(script::Palette& p) override { palette_ = render::palette_def(p); }

 private:
  render::PaletteDef& palette_;
};

}  // namespace

Level::Level(const std::string& folder) : hooks(std::make_unique<Hooks>(palette)), world(script, setup, hooks.get()) {
  // The first folder of a fresh list is always taken.
  static_cast<void>(resources::add_search_path(resources, folder.c_str()));
  setup.files = &files;
  setup.pictures = &pictures;
}

render::Camera Level::start_camera(double eye) const {
  const script::VariableSlots& v = script.variables;
  render::Camera c;
  c.x = v.get(script::var::PLAYER_X);
  c.y = v.get(script::var::PLAYER_Y);
  c.angle = v.get(script::var::PLAYER_ANGLE);
  c.region = script.world.player_region;
  // With no player region, the camera keeps only its position and angle.
  if (c.region) {
    c.floor_hgt = c.region->floor_hgt;
    c.ceil_hgt = c.region->ceil_hgt;
    // The default eye of 3.5 puts the eye 3584 above the floor.
    c.z = c.region->floor_hgt + static_cast<Fixed>(std::lround(eye * 1024));
  }
  return c;
}

render::Camera Level::camera_at(double x, double y, double degrees, double eye, int down) const {
  render::Camera c;
  c.x = static_cast<Fixed>(std::lround(x * 1024));
  c.y = static_cast<Fixed>(std::lround(y * 1024));
  // A full turn of 360 degrees maps to 6433 angle units, so 90 degrees gives lround(1608.25) =
  // 1608.
  c.angle = static_cast<Fixed>(std::lround(degrees * 6433.0 / 360.0));
  script::Region* r = world::region_at(world, c.x, c.y);
  if (r) {
    r = r->top ? r->top : r;
    // The walk starts from the top level of the stack and stops early at the bottom. For example,
    // down = 1 picks the region just under the top.
    for (; down > 0 && r->below; --down) r = r->below;
    c.region = r;
    c.floor_hgt = r->floor_hgt;
    c.ceil_hgt = r->ceil_hgt;
    c.z = r->floor_hgt + static_cast<Fixed>(std::lround(eye * 1024));
  }
  return c;
}

std::unique_ptr<Level> load_level(const std::string& folder, const std::string& script_name) {
  auto level = std::make_unique<Level>(folder);
  // The level is returned even when loading fails, so callers must check result.
  level->result = world::load_game(level->world, script_name, "", "", 0);
  return level;
}

}  // namespace orbek::assets
