// Small worlds built by hand for the renderer's tests, benchmarks and pictures: vertices, regions,
// walls and textures in a fresh script and world state, linked by the world build, and a harness that
// renders them into an 8-bit plane.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "assets.h"
#include "core/errors.h"
#include "render/render.h"
#include "script/engine_vars.h"
#include "script/script.h"
#include "script/world_records.h"
#include "world/world.h"

namespace orbek::assets {

class WorldKit {
 public:
  WorldKit() = default;
  WorldKit(const WorldKit&) = delete;
  WorldKit& operator=(const WorldKit&) = delete;

  core::ErrorLog log;
  script::ObjectModel script{log};
  script::ReadSetup setup;
  world::WorldState world{script, setup};

  // Coordinates and heights in units (1.0 = 1024).
  script::Vertex* vertex(double x, double y, double z = 0);
  script::Region* region(double floor, double ceil, script::Texture* floor_tex, script::Texture* ceil_tex,
                         double clip_dist = 1000);
  // A wall from a to b with `right` on its right side and `left` on its left.
  script::MapObject* wall(script::Vertex* a, script::Vertex* b, script::Region* right, script::Region* left,
                          script::Texture* texture, std::uint32_t flags = 0);
  // A texture of one or more images (SIDES images for a sky panorama).
  script::Texture* texture(const std::vector<Bitmap>& images, std::uint32_t flags = 0, double scale = 16);
  script::Texture* texture(const Bitmap& image, std::uint32_t flags = 0, double scale = 16) {
    return texture(std::vector<Bitmap>{image}, flags, scale);
  }
  // A THING (an ACTOR with kObjActor in `flags`) standing at (x, y) in `region`, facing `degrees`, with
  // `texture` applied as the script applies one (shown frame, sizes, animation state).
  script::MapObject* thing(double x, double y, script::Region* region, script::Texture* texture,
                           std::uint32_t flags = 0, double degrees = 0);
  // The world build: stack tops and levels, walls on their TOP regions and in the region lists,
  // heights, slopes and side light.
  void link();

 private:
  std::vector<std::unique_ptr<script::Texture>> textures_;
  std::vector<std::unique_ptr<script::Bmap>> bmaps_;
};

// The demo level (games/demo/DEMO.WMP) built by hand with generated pictures: a hall, a raised stage
// behind an arch, a courtyard under the sky seen partly through a grille, and a platform in the
// courtyard standing over the ground beneath it (a stacked region).
struct DemoWorld {
  WorldKit kit;
  script::Region* hall = nullptr;
  script::Region* stage = nullptr;
  script::Region* court = nullptr;
  script::Region* rock = nullptr;
  script::Region* platform = nullptr;
  script::Region* under_platform = nullptr;
};
std::unique_ptr<DemoWorld> make_demo_world();

// A town of square rooms for measuring what a large map costs: `nx` by `ny` rooms of 8 units, each
// open to its neighbours, with a solid pillar in its middle (6 walls a room), floors stepping from
// room to room, every region with the clip distance `clip_dist`. 100 by 100 gives 10,000 rooms and
// 60,200 walls. `rooms` holds the rooms by row (y), then column (x).
struct RoomsWorld {
  WorldKit kit;
  std::vector<script::Region*> rooms;
  int nx = 0, ny = 0;
  script::Region* room(int x, int y) const { return rooms[static_cast<std::size_t>(y * nx + x)]; }
};
std::unique_ptr<RoomsWorld> make_rooms_world(int nx, int ny, double clip_dist);

// Renders worlds into a plane with the test palette (light ranges and blend table).
struct ViewHarness {
  render::Plane plane;
  render::PaletteDef palette_def;
  render::PaletteState palette;
  script::DefaultVariables values;
  // The slots the view reads: `values`, or a script's (`use_variables`).
  const core::VariableSlots* vars = &values.slots();
  const script::Skill* player_angle = nullptr;
  render::ViewState view;

  ViewHarness(int width, int height, const render::PaletteDef& palette = make_test_palette());
  // A camera at (x, y) looking along `degrees` (0 east, 90 north) with the eye `eye` units above the
  // floor of `region`.
  static render::Camera camera(const script::Region* region, double x, double y, double degrees, double eye = 3.5);
  void render(const world::WorldState* world, const render::Camera& camera);
  // Draws with a script's engine variables (and PLAYER_ANGLE's limits) instead of `values`.
  void use_variables(script::ObjectModel& script);
  std::uint8_t at(int x, int y) const { return plane.row(y)[x]; }
  // The plane through the palette as a PNG: done, or failed with a console line.
  Result write_png(const std::string& path) const;
};

}  // namespace orbek::assets
