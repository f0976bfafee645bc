#include "app/world_render_ports.h"

#include <algorithm>
#include <vector>

#include "app/engine_ports.h"
#include "core/console.h"
#include "core/result.h"
#include "script/engine_vars.h"
#include "script/layers.h"
#include "world/region_moves.h"

namespace orbek::app {
namespace {

core::RegionRef region_ref(const script::Region* region) {
  if (!region) return {};
  return core::RegionRef{region->number, region->name.empty() ? nullptr : region->name.c_str()};
}

}  // namespace

void WorldSimulationPort::reset() {
  // The world's own state is made anew over the engine's one object model, which stays.
  world_ = std::make_unique<world::WorldState>(script_.model(), script_.read_setup(), level_hooks_);
  hooks_ = std::make_unique<WorldSoundHooks>(*world_, audio_);
  audio_.attach_world(&script_.model());
  script_.actions().set_world(world_.get());
  player_ = world::PlayerMotion{};
  script_.model().hooks = hooks_.get();
  walls_.clear();
  behaviour_ = {};
}

void WorldSimulationPort::forget_level() {
  player_ = world::PlayerMotion{};
  behaviour_ = {};
  walls_.clear();
  // What others keep by position (the renderer's grid of walls) is made again for the new level.
  ++world_->geometry_version;
}

void WorldSimulationPort::level_built() { take_walls(); }

void WorldSimulationPort::take_walls() {
  walls_ = world::wall_list(*world_);
  walls_version_ = world_->geometry_version;
}

void BehaviourEvents::run_event(script::MapObject* object, script::Region* region, script::Action* action) {
  script_.actions().dispatch_event(object, region, action);
}

int BehaviourEvents::random_draw() { return script_.actions().random_draw(); }

void WorldSimulationPort::move_objects() {
  // Taken here, not when the world is made: the world is made before the command line is read.
  world_->actors_kept_between = core_.options.v368z;
  world::clear_vertex_marks(*world_);
  world::objects_tick(*world_, behaviour_, events_);
}

Result WorldSimulationPort::read_map(const char* map_name) {
  // Without a map on the command line, the script's MAPFILE names it (the first pass found it).
  const std::string& name = map_name ? std::string(map_name) : script_.model().settings.map_name;
  const int errors_before = script_.model().log.count();
  const Result read = world::read_map(*world_, name);
  // A map that cannot be read leaves the level empty and the game starts anyway, as it always has;
  // the author is told which file it was. A map with errors in it stops the start-up on its own.
  if (read == Result::failed && script_.model().log.count() == errors_before)
    core::console_print("orbek: warning: map %s cannot be read (missing, empty or not a file); the level is empty\n",
                        name.c_str());
  return read;
}

void WorldSimulationPort::link_world() {
  (void)world::verify_world(*world_);  // a failure is counted in the error log
}

Result WorldSimulationPort::build_level() {
  const Result built = world::build_world(*world_);
  take_walls();
  return result_code(built) < 0 ? built : Result::done;
}

void WorldSimulationPort::record_player_start() { world::place_player_at_start(*world_, player_); }

void WorldSimulationPort::move_player() {
  const core::Options& o = core_.options;
  world::PlayerOptions options;
  options.fix_vz = o.fvz;
  options.fix_vz_percent = o.fvz_strength;
  options.corner_fix = o.fwall;
  options.trace = o.mtrace;
  world::player_tick(*world_, player_, options, &player_sounds_);
}

core::RegionRef WorldSimulationPort::region_at(Fixed x, Fixed y) { return region_ref(world::region_at(*world_, x, y)); }

// The map's geometry knows only the tops of stacks; the player under a platform or in the water's
// lower level stands in the stack the map puts the point in.
core::RegionRef WorldSimulationPort::here_region() {
  const script::Region* here = script_.model().world.player_region;
  return region_ref(here && here->top ? here->top : here);
}

bool WorldSimulationPort::opening(std::uint32_t pick, Fixed& x, Fixed& y) {
  world::Point p;
  if (!world::opening_beyond(script_.model().world.player_region, pick, p)) return false;
  x = p.x;
  y = p.y;
  return true;
}

int WorldSimulationPort::wall_count() {
  // BUILD and UNBUILD take walls out of the world and put them back: the check counts the walls the
  // world has now.
  if (walls_version_ != world_->geometry_version) take_walls();
  return static_cast<int>(walls_.size());
}

bool WorldSimulationPort::wall(int index, core::WallInfo& out) {
  if (index < 0 || index >= static_cast<int>(walls_.size())) return false;
  const script::MapObject& w = *walls_[static_cast<std::size_t>(index)];
  out.index = w.number;
  out.x1 = w.vertex1 ? w.vertex1->x : 0;
  out.y1 = w.vertex1 ? w.vertex1->y : 0;
  out.x2 = w.vertex2 ? w.vertex2->x : 0;
  out.y2 = w.vertex2 ? w.vertex2->y : 0;
  out.right = region_ref(w.region1);
  out.left = region_ref(w.region2);
  out.flags = w.flags;
  return true;
}

SoftwareRenderPort::SoftwareRenderPort(SdlVideoPort& video, ScriptRuntimePort& script, WorldSimulationPort& world)
    : video_(video), script_(script), world_(world) {
  // The player's SHOOT aims through the view drawn last.
  script_.actions().set_view(view_.get());
}

bool SoftwareRenderPort::open_game_screen() {
  platform::VideoDevice* device = video_.device();
  if (!device) return false;
  const script::VideoMode& mode = script_.model().settings.video;
  if (failed(device->set_video_mode(mode.width, mode.height))) return false;
  if (failed(render::allocate_view_buffers(*view_, mode.width, mode.height, script_.model().settings.nexus)))
    return false;
  screen_open_ = true;
  return true;
}

namespace {

// The map's shade counts come from the script's wall and border colours.
render::LightTableInputs light_table_inputs(const script::ObjectModel& s) {
  render::LightTableInputs inputs;
  inputs.color_walls = fixed_int(s.variables.get(script::var::COLOR_WALLS, 244 * kFixedOne));
  inputs.color_border = fixed_int(s.variables.get(script::var::COLOR_BORDER, 17 * kFixedOne));
  return inputs;
}

}  // namespace

const render::PaletteDef& SoftwareRenderPort::palette_def(const script::Palette& palette) {
  render::PaletteDef& def = palette_defs_[&palette];
  def = render::palette_def(palette);
  return def;
}

bool SoftwareRenderPort::activate_first_palette() {
  script::ObjectModel& s = script_.model();
  const auto& palettes = s.list(script::Kind::palette);
  if (palettes.empty()) return false;
  // The most recently declared PALETTE, at full strength with its light and blend tables.
  const auto& newest = static_cast<const script::Palette&>(*palettes.back());
  apply_palette(&newest, kFixedOne, nullptr);
  return true;
}

void SoftwareRenderPort::fade_palette(const script::Palette& palette, Fixed level) {
  const script::ObjectModel& s = script_.model();
  const render::LightTableInputs inputs = light_table_inputs(s);
  render::activate_palette(palettes_, palette_def(palette), level, video_.device(), inputs);
  // A level of 1024 or more makes the palette the one in force; below, the screen shows a blend of
  // the one in force toward it.
  if (level >= kFixedOne) {
    in_force_ = &palette;
    fade_level_ = kFixedOne;
    fade_toward_ = nullptr;
  } else {
    fade_level_ = level;
    fade_toward_ = &palette;
  }
}

void SoftwareRenderPort::apply_palette(const script::Palette* in_force, Fixed fade_level,
                                       const script::Palette* toward) {
  if (in_force) {
    // At full strength with its light and blend tables, as the level's first palette is shown.
    const render::LightTableInputs inputs = light_table_inputs(script_.model());
    render::activate_palette(palettes_, palette_def(*in_force), 3072, video_.device(), inputs);
  }
  in_force_ = in_force;
  fade_level_ = kFixedOne;
  fade_toward_ = nullptr;
  if (toward && fade_level != kFixedOne) fade_palette(*toward, fade_level);
}

void SoftwareRenderPort::forget_level() {
  view_ = std::make_unique<render::ViewState>();
  script_.actions().set_view(view_.get());
  palette_defs_.clear();
  palettes_.current = nullptr;
  palettes_.blend_palette = nullptr;
  in_force_ = fade_toward_ = nullptr;
  fade_level_ = kFixedOne;
  layers_ = render::LayerState{};
  player_angle_cell_ = nullptr;
  player_angle_ = nullptr;
  mouse_was_down_ = false;
}

void SoftwareRenderPort::clear_screen() {
  platform::VideoDevice* device = video_.device();
  if (!device) return;
  render::Plane& plane = device->plane_buffer();
  if (plane.pixels) std::fill_n(plane.pixels.get(), plane.capacity, std::uint8_t{0});
}

core::ViewReport SoftwareRenderPort::compose_views() {
  platform::VideoDevice* device = video_.device();
  if (!device || !screen_open_) return {};
  script::ObjectModel& s = script_.model();
  render::FrameInputs in;
  in.plane = &device->plane_buffer();
  in.palette = &palettes_;
  if (const Fixed* cell = s.variables.cell(var::PLAYER_ANGLE); cell != player_angle_cell_) {
    player_angle_cell_ = cell;
    player_angle_ = cell ? render::player_angle_skill(s) : nullptr;
  }
  in.vars = &s.variables;
  in.player_angle = player_angle_;
  in.world = &world_.state();
  in.player = render::player_camera(s.variables, s.world.player_region);
  // The script's VIEWs, in their list's order, each from its GENIUS.
  std::vector<render::ExtraView> views;
  for (const script::ViewRecord* v : script::view_list(s))
    views.push_back({v->visible(), v->pos_x, v->pos_y, v->size_x, v->size_y, v->genius});
  in.views = views;
  return render::render_frame(*view_, in);
}

}  // namespace orbek::app
