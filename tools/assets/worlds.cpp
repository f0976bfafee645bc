/*
 * Builds small worlds in memory and renders them. WorldKit turns unit coordinates into fixed-point
 * vertices, regions, walls, things and textures inside its own script and world state. It keeps
 * every texture and bitmap it creates alive as long as the kit lives. link must come after the
 * last piece so the world build can connect them. make_rooms_world and make_demo_world lay out
 * fixed maps with a kit, and ViewHarness renders a WorldState from a Camera into its plane and can
 * save that plane as a PNG through its palette.
 */
#include "worlds.h"

#include <cmath>
#include <new>

#include "platform/video.h"
#include "script/world_defs.h"

namespace orbek::assets {

namespace {
// Converts units to fixed point at 1024 per unit, rounded to the nearest: 0.25 gives 256, 8 gives
// 8192 and -1 gives -1024.
Fixed fx(double units) { return static_cast<Fixed>(std::lround(units * 1024.0)); }
}  // namespace

script::Vertex* WorldKit::vertex(double x, double y, double z) {
  script::Vertex* v = script::new_vertex(script);
  v->x = fx(x);
  v->y = fx(y);
  v->z = fx(z);
  return v;
}

script::Region* WorldKit::region(double floor, double ceil, script::Texture* floor_tex, script::Texture* ceil_tex,
                                 double clip_dist) {
  // The region's name is R followed by the world's region count as read at the time of the call.
  script::Region* r = script::new_region(script, "R" + std::to_string(script.world.region_count));
  r->floor_hgt = fx(floor);
  r->ceil_hgt = fx(ceil);
  r->floor_tex = floor_tex;
  r->ceil_tex = ceil_tex;
  r->clip_dist = fx(clip_dist);
  r->placed = true;
  // A sky texture on the ceiling marks the region's ceiling as sky; a null ceiling texture leaves
  // the flag unset.
  if (ceil_tex && (ceil_tex->flags & script::kTexSky)) r->flags |= script::kRegCeilSky;
  return r;
}

script::MapObject* WorldKit::wall(script::Vertex* a, script::Vertex* b, script::Region* right, script::Region* left,
                                  script::Texture* texture, std::uint32_t flags) {
  script::MapObject* w = script::new_map_object(script, script::Kind::wall, "", flags);
  w->vertex1 = a;
  w->vertex2 = b;
  w->region1 = right;
  w->region2 = left;
  w->texture = texture;
  w->flags = flags;
  w->placed = true;
  // The differences are taken in 64 bits, so two far-apart Fixed coordinates cannot overflow
  // before fixed_length measures the wall.
  w->length_or_angle =
      world::fixed_length(static_cast<std::int64_t>(b->x) - a->x, static_cast<std::int64_t>(b->y) - a->y);
  return w;
}

script::Texture* WorldKit::texture(const std::vector<Bitmap>& images, std::uint32_t flags, double scale) {
  auto t = std::make_unique<script::Texture>();
  t->flags = flags;
  t->scale_x = t->scale_y = fx(scale);
  t->sides = static_cast<int>(images.size());
  // Each image becomes one frame. bmaps_ owns the frame's Bmap, and the frame keeps a raw pointer
  // that stays valid because the object behind a unique_ptr does not move when the vector grows.
  for (const Bitmap& image : images) {
    auto bm = std::make_unique<script::Bmap>();
    bm->loaded = true;
    bm->picture.width = image.width;
    bm->picture.height = image.height;
    bm->picture.pixels = image.pixels;
    t->frames.push_back(script::TextureFrame{bm.get(), 0, 0, 0});
    bmaps_.push_back(std::move(bm));
  }
  textures_.push_back(std::move(t));
  // The returned texture lives as long as the kit does.
  return textures_.back().get();
}

script::MapObject* WorldKit::thing(double x, double y, script::Region* region, script::Texture* texture,
                                   std::uint32_t flags, double degrees) {
  script::MapObject* o = script::new_map_object(script, script::Kind::thing, "", script::kObjThing | flags);
  // A thing uses one new vertex, at height 0, as both of its ends.
  o->vertex1 = o->vertex2 = vertex(x, y);
  o->region1 = region;
  o->flags = script::kObjThing | flags;
  o->placed = true;
  // Degrees are scaled to a fraction of kFullTurn and rounded, so 90 degrees is a quarter of
  // kFullTurn before normalize_angle is applied.
  o->length_or_angle = normalize_angle(static_cast<Fixed>(std::lround(degrees * kFullTurn / 360.0)));
  script::set_object_texture(script, *o, texture);
  return o;
}

void WorldKit::link() {
  // map_read is set before the build runs, and the build's result is not checked.
  world.map_read = true;
  (void)world::build_world(world);
}

std::unique_ptr<RoomsWorld> make_rooms_world(int nx, int ny, double clip_dist) {
  auto r = std::make_unique<RoomsWorld>();
  WorldKit& k = r->kit;
  r->nx = nx;
  r->ny = ny;
  script::Texture* walls[] = {k.texture(make_brick_texture()), k.texture(make_stone_texture())};
  script::Texture* tiles = k.texture(make_tile_flat(64));
  script::Texture* wood = k.texture(make_ripple_flat(64));
  // rock has its floor and ceiling both at 0. It is the closed region outside the grid and inside
  // each pillar.
  script::Region* rock = k.region(0, 0, tiles, tiles, clip_dist);
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x) r->rooms.push_back(k.region(((x + y) % 3) * 0.25, 6, tiles, wood, clip_dist));
  constexpr double kSize = 8;
  std::vector<script::Vertex*> corner;
  for (int y = 0; y <= ny; ++y)
    for (int x = 0; x <= nx; ++x) corner.push_back(k.vertex(x * kSize, y * kSize));
  auto at = [&](int x, int y) { return corner[static_cast<std::size_t>(y * (nx + 1) + x)]; };
  // Outside the grid a wall faces rock, which closes the outer ring of walls.
  auto room_or_rock = [&](int x, int y) { return x < 0 || y < 0 || x >= nx || y >= ny ? rock : r->room(x, y); };
  // There are (ny + 1) * nx east-west walls, with brick and stone alternating like a chequerboard.
  for (int y = 0; y <= ny; ++y)
    for (int x = 0; x < nx; ++x)  // eastward: the room to the south on the right
      k.wall(at(x, y), at(x + 1, y), room_or_rock(x, y - 1), room_or_rock(x, y), walls[(x + y) % 2]);
  // There are ny * (nx + 1) north-south walls, with the texture index shifted by one from the
  // east-west walls.
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x <= nx; ++x)  // northward: the room to the east on the right
      k.wall(at(x, y), at(x, y + 1), room_or_rock(x, y), room_or_rock(x - 1, y), walls[(x + y + 1) % 2]);
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x) {
      // The pillar, walked with the room on the right of each wall.
      const double x0 = x * kSize + 3, y0 = y * kSize + 3, x1 = x0 + 2, y1 = y0 + 2;
      script::Vertex* p[4] = {k.vertex(x0, y0), k.vertex(x1, y0), k.vertex(x1, y1), k.vertex(x0, y1)};
      for (int i = 0; i < 4; ++i) k.wall(p[i], p[(i + 1) % 4], r->room(x, y), rock, walls[0]);
    }
  k.link();
  return r;
}

std::unique_ptr<DemoWorld> make_demo_world() {
  auto d = std::make_unique<DemoWorld>();
  WorldKit& k = d->kit;
  script::Texture* brick = k.texture(make_brick_texture());
  script::Texture* stone = k.texture(make_stone_texture());
  script::Texture* grille = k.texture(make_bars_texture());
  script::Texture* tiles = k.texture(make_tile_flat(64));
  script::Texture* grass = k.texture(make_grass_flat(128));
  script::Texture* wood = k.texture(make_ripple_flat(64));
  script::Texture* sky = k.texture(std::vector<Bitmap>(4, make_sky_texture()), script::kTexSky);

  const double xy[][2] = {{0, 0},  {0, 32}, {16, 32}, {32, 32}, {32, 24}, {32, 8},  {32, 0}, {56, 24},
                          {56, 8}, {0, 64}, {32, 64}, {8, 44},  {8, 52},  {24, 52}, {24, 44}};
  script::Vertex* v[15];
  for (int i = 0; i < 15; ++i) v[i] = k.vertex(xy[i][0], xy[i][1]);

  // The ground under the platform has the court's floor of -1 and a ceiling of 2, below the
  // platform's floor of 3.
  d->under_platform = k.region(-1, 2, grass, wood, 400);
  d->hall = k.region(0, 12, tiles, wood, 400);
  d->stage = k.region(2, 10, wood, wood, 400);
  d->stage->ambient = 256;
  d->court = k.region(-1, 40, grass, sky, 400);
  d->rock = k.region(0, 0, tiles, tiles, 400);
  d->platform = k.region(3, 40, wood, sky, 400);
  // below stacks under_platform beneath platform, so the ground under the platform is a region of
  // its own.
  d->platform->below = d->under_platform;
  script::Region* hall = d->hall;
  script::Region* stage = d->stage;
  script::Region* court = d->court;
  script::Region* rock = d->rock;
  script::Region* platform = d->platform;

  // The hall's walls run from v0 through v6 and back to v0, with the hall on the right of each.
  k.wall(v[0], v[1], hall, rock, stone);
  // The grille wall is transparent, so the court shows through the holes between its bars.
  k.wall(v[1], v[2], hall, court, grille, script::kObjTransparent);
  k.wall(v[2], v[3], hall, court, brick);
  k.wall(v[3], v[4], hall, rock, brick);
  // This wall is the opening from the hall to the stage, whose floor is 2 units higher and whose
  // ceiling is 2 units lower.
  k.wall(v[4], v[5], hall, stage, stone);
  k.wall(v[5], v[6], hall, rock, brick);
  k.wall(v[6], v[0], hall, rock, brick);
  k.wall(v[4], v[7], stage, rock, brick);
  k.wall(v[7], v[8], stage, rock, brick);
  k.wall(v[8], v[5], stage, rock, brick);
  k.wall(v[1], v[9], court, rock, stone);
  k.wall(v[9], v[10], court, rock, stone);
  k.wall(v[10], v[3], court, rock, stone);
  // The platform is the square from (8, 44) to (24, 52) inside the court.
  k.wall(v[11], v[12], platform, court, wood);
  k.wall(v[12], v[13], platform, court, wood);
  k.wall(v[13], v[14], platform, court, wood);
  k.wall(v[14], v[11], platform, court, wood);
  k.link();
  return d;
}

ViewHarness::ViewHarness(int width, int height, const render::PaletteDef& palette_in) : palette_def(palette_in) {
  // Both allocations throw std::bad_alloc on failure, so a constructed harness has a plane and
  // view buffers.
  if (failed(render::allocate_plane(plane, width, height))) throw std::bad_alloc();
  render::activate_palette(palette, palette_def, 3072, nullptr);
  if (failed(render::allocate_view_buffers(view, width, height))) throw std::bad_alloc();
}

render::Camera ViewHarness::camera(const script::Region* region, double x, double y, double degrees, double eye) {
  render::Camera c;
  c.x = fx(x);
  c.y = fx(y);
  // The angle is rounded to the nearest step: 90 degrees gives lround(1608.25) = 1608.
  c.angle = static_cast<Fixed>(std::lround(degrees * 6433.0 / 360.0));
  c.region = const_cast<script::Region*>(region);
  c.floor_hgt = region->floor_hgt;
  c.ceil_hgt = region->ceil_hgt;
  // The eye sits above the region's floor: a floor of 0 and an eye of 3.5 give z = 3584.
  c.z = region->floor_hgt + fx(eye);
  return c;
}

void ViewHarness::render(const world::WorldState* world, const render::Camera& camera) {
  render::FrameInputs in;
  in.plane = &plane;
  in.palette = &palette;
  in.vars = vars;
  in.player_angle = player_angle;
  in.world = world;
  in.player = camera;
  // As the frame loop does: what the frame reports goes into the engine variables.
  core::store_view_report(*vars, render::render_frame(view, in));
}

void ViewHarness::use_variables(script::ObjectModel& script) {
  // From here on, the view reads the script's variables and stores its report in them, so the
  // script must outlive this use.
  vars = &script.variables;
  player_angle = render::player_angle_skill(script);
}

Result ViewHarness::write_png(const std::string& path) const {
  // The plane holds palette indices. The table maps them to the palette's output colours, and the
  // rows come out packed at width pixels, dropping any extra pitch.
  const render::ColourTable colours = render::build_colour_table(palette.output);
  std::vector<std::uint32_t> argb(static_cast<std::size_t>(plane.width) * plane.height);
  render::convert_plane(plane.data(), plane.pitch, plane.width, plane.height, colours, argb.data(), plane.width);
  return platform::write_png(path.c_str(), plane.width, plane.height, argb.data(), plane.width);
}

}  // namespace orbek::assets
