// Things and actors drawn as upright pictures among the walls: hidden column by column by a wall in
// front, cut at the floor, ordered among themselves, their side chosen as the player walks round them,
// and the distance limits.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

#include "render/render.h"
#include "render/view_impl.h"
#include "script/engine_vars.h"
#include "models.h"
#include "worlds.h"

namespace orbek::render {
namespace {

using assets::Bitmap;
using assets::ViewHarness;
using assets::WorldKit;

Bitmap solid(std::uint8_t colour, int w = 64, int h = 64) { return assets::make_solid(colour, w, h); }

constexpr std::uint8_t kFloor = 40, kCeil = 41, kWall = 50, kThingA = 70, kThingB = 71;

struct Harness : ViewHarness {
  Harness() : ViewHarness(320, 200) { palette.light_enabled = false; }
  int count(std::uint8_t colour) const {
    int n = 0;
    for (int y = 0; y < plane.height; ++y)
      for (int x = 0; x < plane.width; ++x) n += at(x, y) == colour;
    return n;
  }
  std::set<int> columns_of(std::uint8_t colour) const {
    std::set<int> s;
    for (int y = 0; y < plane.height; ++y)
      for (int x = 0; x < plane.width; ++x)
        if (at(x, y) == colour) s.insert(x);
    return s;
  }
  int lowest_row_of(std::uint8_t colour) const {
    for (int y = plane.height - 1; y >= 0; --y)
      for (int x = 0; x < plane.width; ++x)
        if (at(x, y) == colour) return y;
    return -1;
  }
};

// A room 0..40 by 0..40, floor 0, ceiling 10, in rock.
struct Room {
  WorldKit kit;
  script::Texture* wall = kit.texture(solid(kWall));
  script::Texture* floor = kit.texture(solid(kFloor));
  script::Texture* ceil = kit.texture(solid(kCeil));
  // A 32 x 32 picture at scale 16: two units wide and high.
  script::Texture* a = kit.texture(solid(kThingA, 32, 32));
  script::Texture* b = kit.texture(solid(kThingB, 32, 32));
  script::Region* inside = kit.region(0, 10, floor, ceil);
  script::Region* rock = kit.region(0, 0, floor, ceil);
  void close(double x1 = 40, double y1 = 40) {
    script::Vertex* v[4] = {kit.vertex(0, 0), kit.vertex(0, y1), kit.vertex(x1, y1), kit.vertex(x1, 0)};
    for (int i = 0; i < 4; ++i) kit.wall(v[i], v[(i + 1) % 4], inside, rock, wall);
  }
};

TEST(Sprites, ThingStandsOnTheFloorFacingTheCamera) {
  Room r;
  r.close();
  script::MapObject* t = r.kit.thing(20, 20, r.inside, r.a);
  r.kit.link();
  Harness h;
  h.render(&r.kit.world, ViewHarness::camera(r.inside, 10, 20, 0));
  // Two units wide at depth 10: a fifth of the focal length either side of the centre column.
  const std::set<int> cols = h.columns_of(kThingA);
  ASSERT_FALSE(cols.empty());
  const double focal = h.view.params().focal_x;
  EXPECT_NEAR(*cols.begin(), 160 - focal / 10, 1.5);
  EXPECT_NEAR(*cols.rbegin(), 160 + focal / 10 - 1, 1.5);
  // Its bottom row is the floor's line at depth 10.
  const ViewParams& p = h.view.params();
  const double floor_line = p.horizon + (p.eye / 1024.0) * p.focal_y / 10;
  EXPECT_NEAR(h.lowest_row_of(kThingA), floor_line, 1.5);
  EXPECT_TRUE(t->flags & script::kObjVisible);
  EXPECT_EQ(t->size_x, (32 * 1048576 - 1024) / (16 * 1024));
}

// Seen through a doorway, a thing half behind the doorway's edge shows only where the doorway is open.
TEST(Sprites, WallInFrontHidesTheSpriteColumnByColumn) {
  Room r;
  // The near room 0..20 x 0..20 opens into a far room 20..40 x 0..40 along its whole east side.
  script::Region* far = r.kit.region(0, 10, r.floor, r.ceil);
  script::Vertex* v[7] = {r.kit.vertex(0, 0),   r.kit.vertex(0, 20),  r.kit.vertex(20, 20), r.kit.vertex(20, 0),
                          r.kit.vertex(20, 40), r.kit.vertex(40, 40), r.kit.vertex(40, 0)};
  r.kit.wall(v[0], v[1], r.inside, r.rock, r.wall);
  r.kit.wall(v[1], v[2], r.inside, r.rock, r.wall);
  r.kit.wall(v[2], v[3], r.inside, far, r.wall);
  r.kit.wall(v[3], v[0], r.inside, r.rock, r.wall);
  r.kit.wall(v[2], v[4], far, r.rock, r.wall);
  r.kit.wall(v[4], v[5], far, r.rock, r.wall);
  r.kit.wall(v[5], v[6], far, r.rock, r.wall);
  r.kit.wall(v[6], v[3], far, r.rock, r.wall);
  // Lateral 6..8 from the camera at (5, 16), depth 25: the doorway's corner (20, 20) cuts it at 6.7.
  r.kit.thing(30, 23, far, r.a);
  r.kit.link();
  Harness h;
  h.render(&r.kit.world, ViewHarness::camera(r.inside, 5, 16, 0));
  const double focal = h.view.params().focal_x;
  const double corner = 160 - 4.0 / 15.0 * focal;  // column of the corner (20, 20)
  const double sprite_left = 160 - 8.0 / 25.0 * focal;
  const std::set<int> cols = h.columns_of(kThingA);
  ASSERT_FALSE(cols.empty());
  EXPECT_LT(sprite_left, corner - 3);
  EXPECT_NEAR(*cols.begin(), corner, 1.5);
  // Left of the corner the near room's wall shows at the sprite's middle row.
  const int mid_row = (h.lowest_row_of(kThingA) + h.view.params().horizon) / 2;
  EXPECT_EQ(h.at(static_cast<int>(sprite_left) + 2, mid_row), kWall);
}

TEST(Sprites, GroundThingIsCutAtTheFloorLine) {
  Room r;
  r.close();
  script::MapObject* t = r.kit.thing(20, 20, r.inside, r.a, script::kObjGround);
  r.kit.link();
  t->height = -1024;  // a GROUND thing's height is absolute: one unit below the floor
  Harness h;
  h.render(&r.kit.world, ViewHarness::camera(r.inside, 10, 20, 0));
  const ViewParams& p = h.view.params();
  const double floor_line = p.horizon + (p.eye / 1024.0) * p.focal_y / 10;
  EXPECT_NEAR(h.lowest_row_of(kThingA), floor_line, 1.5);
  // Without GROUND the same picture hangs below the floor.
  t->flags &= ~script::kObjGround;
  t->vertex1->z = 0;
  h.render(&r.kit.world, ViewHarness::camera(r.inside, 10, 20, 0));
  EXPECT_GT(h.lowest_row_of(kThingA), floor_line + 10);
}

// With the eye one unit up, a two-unit thing at depth 20 lies wholly inside the picture of the same
// thing at depth 10, whichever order the map lists them in.
TEST(Sprites, NearerSpriteCoversTheFartherOne) {
  for (bool far_first : {true, false}) {
    Room r;
    r.close();
    if (far_first) r.kit.thing(30, 20, r.inside, r.b);
    r.kit.thing(20, 20, r.inside, r.a);
    if (!far_first) r.kit.thing(30, 20, r.inside, r.b);
    r.kit.link();
    Harness h;
    h.render(&r.kit.world, ViewHarness::camera(r.inside, 10, 20, 0, 1.0));
    EXPECT_GT(h.count(kThingA), 0);
    EXPECT_EQ(h.count(kThingB), 0);
    // From behind the far one it is the nearer.
    h.render(&r.kit.world, ViewHarness::camera(r.inside, 38, 20, 180, 1.0));
    EXPECT_GT(h.count(kThingB), 0);
    EXPECT_EQ(h.count(kThingA), 0);
  }
}

// The sides of an 8-sided thing: side 0 when it faces the player, side 2 a quarter turn away.
TEST(Sprites, SideFollowsTheAngleToThePlayer) {
  Room r;
  std::vector<Bitmap> sides;
  for (int i = 0; i < 8; ++i) sides.push_back(solid(static_cast<std::uint8_t>(80 + i), 32, 32));
  script::Texture* tex = r.kit.texture(sides);
  script::MapObject* t = r.kit.thing(20, 20, r.inside, tex);
  struct Case {
    double player_x, player_y, degrees;
    int side;
  } cases[] = {
      {30, 20, 0, 0},    // faces the player standing east
      {30, 20, 270, 2},  // turned a quarter turn clockwise
      {30, 20, 180, 4},  // its back
      {20, 30, 90, 0},   // the player north, the thing facing north
      {10, 20, 0, 4},    // the player behind it
  };
  for (const Case& c : cases) {
    t->length_or_angle = normalize_angle(static_cast<Fixed>(c.degrees * kFullTurn / 360.0));
    choose_image(*t, static_cast<Fixed>(c.player_x * 1024), static_cast<Fixed>(c.player_y * 1024));
    EXPECT_EQ(t->side_base, c.side) << c.player_x << "," << c.player_y << " " << c.degrees;
    EXPECT_EQ(t->image->picture.pixels[0], 80 + c.side);
  }
}

// A wall with several SIDES shows side 1 when its first end is not the nearer one, and two more with
// four sides when its second end lies right of the first on screen; one CYCLE of two shows its cycle.
TEST(Sprites, WallSideFollowsWhichEndIsNearer) {
  struct Case {
    int sides;
    double camera_y;
    Fixed cycle;
    int frame;
  } cases[] = {
      {2, 10, 1024, 0},  // the first end (0, 0) is the nearer
      {2, 30, 1024, 1},  // the second end (0, 40) is the nearer
      {4, 10, 1024, 2},  // seen from inside, the second end lies right of the first
      {4, 30, 1024, 3},
      {1, 30, 2048, 1},  // one side, two cycles: the second cycle's frame
  };
  for (const Case& c : cases) {
    Room r;
    std::vector<Bitmap> frames;
    const int count = c.sides == 1 ? 2 : c.sides;
    for (int i = 0; i < count; ++i) frames.push_back(solid(static_cast<std::uint8_t>(90 + i)));
    script::Texture* sided = r.kit.texture(frames, script::kTexAnimated);
    sided->sides = c.sides;
    sided->cycles = c.sides == 1 ? 2 : 1;
    script::Vertex* v[4] = {r.kit.vertex(0, 0), r.kit.vertex(0, 40), r.kit.vertex(40, 40), r.kit.vertex(40, 0)};
    script::MapObject* west = r.kit.wall(v[0], v[1], r.inside, r.rock, sided);
    for (int i = 1; i < 4; ++i) r.kit.wall(v[i], v[(i + 1) % 4], r.inside, r.rock, r.wall);
    r.kit.link();
    west->cycle = c.cycle;
    Harness h;
    h.render(&r.kit.world, ViewHarness::camera(r.inside, 10, c.camera_y, 180));
    EXPECT_GT(h.count(static_cast<std::uint8_t>(90 + c.frame)), 0) << c.sides << " sides, y " << c.camera_y;
    for (int i = 0; i < count; ++i) {
      if (i == c.frame) continue;
      EXPECT_EQ(h.count(static_cast<std::uint8_t>(90 + i)), 0) << c.sides << " sides, frame " << i;
    }
  }
}

// An ATTACH hangs from the top of its object's picture and lies over it; a SHADOW attachment is
// centred on the object's floor and lies under the picture, so only its half below the floor shows.
TEST(Sprites, AttachmentHangsFromTheTopOrLiesUnderAsAShadow) {
  constexpr std::uint8_t kAttach = 72;
  for (bool shadow : {false, true}) {
    Room r;
    r.close();
    // As wide as the thing, one unit high.
    script::Texture* att = r.kit.texture(solid(kAttach, 32, 16), shadow ? script::kTexShadow : 0);
    script::MapObject* t = r.kit.thing(20, 20, r.inside, r.a);
    t->attach = att;
    r.kit.link();
    Harness h;
    h.render(&r.kit.world, ViewHarness::camera(r.inside, 10, 20, 0));
    const ViewParams& p = h.view.params();
    const double unit = p.focal_y / 10;  // pixels per unit at depth 10
    const double floor_line = p.horizon + (p.eye / 1024.0) * unit;
    int top = p.height, bottom = -1;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (h.at(x, y) == kAttach) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
    ASSERT_GE(bottom, 0) << shadow;
    if (shadow) {
      EXPECT_NEAR(top, floor_line, 1.5);                // the picture covers its upper half
      EXPECT_NEAR(bottom, floor_line + unit / 2, 1.5);  // half a unit below the floor
      EXPECT_NEAR(h.lowest_row_of(kThingA), floor_line, 1.5);
    } else {
      EXPECT_NEAR(top, floor_line - 2 * unit, 1.5);  // the thing's top, two units up
      EXPECT_NEAR(bottom, floor_line - unit, 1.5);
      EXPECT_NEAR(h.lowest_row_of(kThingA), floor_line, 1.5);
      // Over the picture: the thing's colour shows only below the attachment.
      for (int x = 0; x < p.width; ++x) EXPECT_NE(h.at(x, top + 2), kThingA) << x;
    }
  }
}

// A MODEL texture is drawn as its mesh: the crystal's gold upper half over its teal lower half, as
// wide as the model at its depth and standing on the floor; a wall in front hides it; the actor the
// player holds is drawn over the view wherever it stands.
TEST(Sprites, ModelIsDrawnAsAMeshAndTheHeldOneOverTheView) {
  constexpr std::uint8_t kUpper = 73, kLower = 74;
  script::Model model;
  // Through the file's bytes, as a MODEL declaration reads them.
  ASSERT_TRUE(succeeded(script::read_mdl(assets::write_mdl(assets::make_crystal(kUpper, kLower)), model.mdl)));
  model.width = model.mdl.width;
  model.height = model.mdl.height;
  script::Texture tex;
  tex.flags = script::kTexModel | script::kTexAnimated;
  tex.model = &model;
  tex.scale_x = tex.scale_y = 16 * 1024;
  tex.cycles = 2;
  tex.frames.resize(1);

  Room r;
  r.close();
  script::MapObject* t = r.kit.thing(20, 20, r.inside, &tex);
  r.kit.link();
  Harness h;
  h.render(&r.kit.world, ViewHarness::camera(r.inside, 10, 20, 0));
  const ViewParams& p = h.view.params();
  const double unit = p.focal_y / 10;
  const double floor_line = p.horizon + (p.eye / 1024.0) * unit;
  const std::set<int> upper = h.columns_of(kUpper), lower = h.columns_of(kLower);
  ASSERT_FALSE(upper.empty());
  ASSERT_FALSE(lower.empty());
  // 24 model units wide at SCALE 16 (its belt): 1.5 units, centred on the view.
  std::set<int> both = upper;
  both.insert(lower.begin(), lower.end());
  EXPECT_NEAR(*both.begin(), 160 - 0.75 * p.focal_x / 10, 1.5);
  EXPECT_NEAR(*both.rbegin(), 160 + 0.75 * p.focal_x / 10, 1.5);
  EXPECT_NEAR(h.lowest_row_of(kLower), floor_line, 1.5);
  EXPECT_LT(h.lowest_row_of(kUpper), h.lowest_row_of(kLower));
  EXPECT_TRUE(t->flags & script::kObjVisible);

  // Behind a wall across the room: hidden.
  script::MapObject* screen =
      r.kit.wall(r.kit.vertex(15, 10), r.kit.vertex(15, 30), r.inside, r.inside, r.wall);
  r.kit.link();
  h.render(&r.kit.world, ViewHarness::camera(r.inside, 10, 20, 0));
  EXPECT_EQ(h.count(kUpper) + h.count(kLower), 0);
  screen->flags |= script::kObjInvisible;

  // Held: three units ahead of the eye and a unit below it, whatever the camera looks at.
  t->flags |= script::kObjActor;
  t->target_kind = script::TargetKind::hold;
  t->offset_x = 3 * 1024;
  t->height = -1024;
  h.render(&r.kit.world, ViewHarness::camera(r.inside, 30, 20, 0));
  const std::set<int> held = h.columns_of(kUpper);
  ASSERT_FALSE(held.empty());
  EXPECT_NEAR((*held.begin() + *held.rbegin()) / 2.0, 160, 2);
  EXPECT_GT(held.size(), upper.size());  // nearer than the one standing at depth 10
}

// The held model follows the script's changes from one frame to the next: the actor drawn over the
// view is always the first in list order that is held and shows a model, as a walk over every object
// finds it, through TARGET HOLD set on one actor and then on a newer one, cleared, the texture changed,
// the actor taken out of the list, and a new world in the same view. Standing actors are out of sight
// behind the camera, so only the held one is drawn.
TEST(Sprites, HeldModelFollowsTheActorsThatAreHeld) {
  struct Crystal {
    script::Model model;
    script::Texture tex;
    explicit Crystal(std::uint8_t upper, std::uint8_t lower) {
      EXPECT_TRUE(succeeded(script::read_mdl(assets::write_mdl(assets::make_crystal(upper, lower)), model.mdl)));
      model.width = model.mdl.width;
      model.height = model.mdl.height;
      tex.flags = script::kTexModel | script::kTexAnimated;
      tex.model = &model;
      tex.scale_x = tex.scale_y = 16 * 1024;
      tex.cycles = 2;
      tex.frames.resize(1);
    }
  };
  constexpr std::uint8_t kUpperA = 73, kLowerA = 74, kUpperB = 75, kLowerB = 76;
  Crystal a(kUpperA, kLowerA), b(kUpperB, kLowerB);
  auto more_walls = [&](Room& r) {  // short pieces of a screen far ahead: walls before and after the actors
    for (int i = 0; i < 50; ++i)
      r.kit.wall(r.kit.vertex(38, 1 + i * 0.5), r.kit.vertex(38, 1.25 + i * 0.5), r.inside, r.inside, r.wall);
  };
  auto hold = [](script::MapObject* o) {
    o->flags |= script::kObjActor;
    o->target_kind = script::TargetKind::hold;
    o->offset_x = 3 * 1024;
    o->height = -1024;
  };
  Room r;
  r.close();
  more_walls(r);
  script::MapObject* first = r.kit.thing(2, 20, r.inside, &a.tex, script::kObjActor);
  script::MapObject* second = r.kit.thing(3, 20, r.inside, &b.tex, script::kObjActor);  // newer: earlier in the list
  more_walls(r);
  r.kit.link();
  Harness h;
  // The colour the walk over every object says is held: 0 for none.
  auto walk_answer = [&](const world::WorldState& w) -> std::uint8_t {
    for (const script::MapObject* o = w.script.world.objects; o; o = o->next)
      if ((o->flags & script::kObjActor) && o->target_kind == script::TargetKind::hold && o->texture &&
          (o->texture->flags & script::kTexModel) && o->texture->model && o->vertex1)
        return o->texture->model == &a.model ? kUpperA : kUpperB;
    return 0;
  };
  auto drawn = [&](const world::WorldState& w, script::Region* here) -> std::uint8_t {
    h.render(&w, ViewHarness::camera(here, 20, 20, 0));
    const int with_a = h.count(kUpperA) + h.count(kLowerA), with_b = h.count(kUpperB) + h.count(kLowerB);
    EXPECT_FALSE(with_a && with_b);
    return with_a ? kUpperA : with_b ? kUpperB : 0;
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    std::uint8_t expected;
  };
  const Step steps[] = {
      {"nothing held", [] {}, 0},
      {"the older actor held", [&] { hold(first); }, kUpperA},
      {"the newer one held too", [&] { hold(second); }, kUpperB},
      {"the newer one let go", [&] { second->target_kind = script::TargetKind::follow; }, kUpperA},
      {"the older one's texture no model", [&] { first->texture = r.a; }, 0},
      {"its model again, the newer held", [&] { first->texture = &a.tex; hold(second); }, kUpperB},
      {"the newer one taken out of the list",
       [&] {
         for (script::MapObject** link = &r.kit.script.world.objects; *link; link = &(*link)->next)
           if (*link == second) {
             *link = second->next;
             break;
           }
         ++r.kit.world.geometry_version;
       },
       kUpperA},
  };
  for (const Step& s : steps) {
    s.change();
    EXPECT_EQ(walk_answer(r.kit.world), s.expected) << s.what;
    EXPECT_EQ(drawn(r.kit.world, r.inside), s.expected) << s.what;
  }
  // Another level in the same view: what the old one held is not drawn; its own held actor is.
  Room next;
  next.close();
  script::MapObject* other = next.kit.thing(2, 20, next.inside, &b.tex, script::kObjActor);
  more_walls(next);
  next.kit.link();
  EXPECT_EQ(drawn(next.kit.world, next.inside), 0);
  hold(other);
  EXPECT_EQ(drawn(next.kit.world, next.inside), kUpperB);
}

// A WIRE model is drawn as its triangles' edges and a CLUSTER model as their corners, both in the
// object's own colour and over the same extent as the filled mesh; neither shows its skin.
TEST(Sprites, WireAndClusterModelsDrawEdgesAndCornersInTheObjectsColour) {
  constexpr std::uint8_t kUpper = 73, kLower = 74, kOwn = 90;
  script::Model model;
  ASSERT_TRUE(succeeded(script::read_mdl(assets::write_mdl(assets::make_crystal(kUpper, kLower)), model.mdl)));
  model.width = model.mdl.width;
  model.height = model.mdl.height;
  struct Drawn {
    int skin = 0, own = 0;
    std::set<int> columns;
  };
  auto draw = [&](std::uint32_t style) {
    script::Texture tex;
    tex.flags = script::kTexModel | style;
    tex.model = &model;
    tex.scale_x = tex.scale_y = 16 * 1024;
    tex.frames.resize(1);
    Room r;
    r.close();
    script::MapObject* t = r.kit.thing(20, 20, r.inside, &tex);
    t->map_color = kOwn;
    r.kit.link();
    Harness h;
    h.render(&r.kit.world, ViewHarness::camera(r.inside, 14, 20, 0));
    Drawn d;
    d.skin = h.count(kUpper) + h.count(kLower);
    d.own = h.count(kOwn);
    d.columns = h.columns_of(style ? kOwn : kUpper);
    if (!style) {
      const std::set<int> lower = h.columns_of(kLower);
      d.columns.insert(lower.begin(), lower.end());
    }
    return d;
  };
  const Drawn filled = draw(0), wire = draw(script::kTexWire), cluster = draw(script::kTexCluster);
  ASSERT_GT(filled.skin, 0);
  EXPECT_EQ(filled.own, 0);
  EXPECT_EQ(wire.skin, 0);
  EXPECT_EQ(cluster.skin, 0);
  EXPECT_GT(wire.own, 0);
  EXPECT_LT(wire.own, filled.skin);  // outlines, not areas
  EXPECT_GT(cluster.own, 0);
  EXPECT_LT(cluster.own, wire.own);
  EXPECT_LE(cluster.own, 3 * static_cast<int>(model.mdl.triangles.size()));
  // The edges reach the mesh's outline: the same leftmost and rightmost columns within a pixel.
  EXPECT_NEAR(*wire.columns.begin(), *filled.columns.begin(), 1);
  EXPECT_NEAR(*wire.columns.rbegin(), *filled.columns.rbegin(), 1);
}

// Sprites cut to their pictures' columns and hiding what lies behind them draw the same frame, byte
// for byte, as sprites drawn whole over everything: crates in rows before a wall, thin lamps with
// transparent margins and a gap in their columns, a GHOST among them, a see-through wall behind, and
// a patterned floor whose rows the crates break up.
TEST(Sprites, CuttingWhatSpritesHideKeepsTheFrame) {
  Room r;
  r.close();
  Bitmap tiles = solid(kFloor);
  for (int x = 0; x < 64; ++x)
    for (int y = 0; y < 64; ++y)  // no two neighbouring texels alike: a texel's shift shows
      tiles.pixels[static_cast<std::size_t>(x * 64 + y)] = static_cast<std::uint8_t>(100 + (x * 5 + y * 3) % 40);
  r.inside->floor_tex = r.kit.texture(tiles);
  Bitmap lamp = solid(kThingB, 16, 48);
  for (int x = 0; x < 16; ++x)
    for (int y = 0; y < 48; ++y)
      if ((x < 5 || x > 10) && y > 12) lamp.pixels[static_cast<std::size_t>(x * 48 + y)] = 0;  // a post under a globe
  for (int y = 20; y < 24; ++y) lamp.pixels[static_cast<std::size_t>(7 * 48 + y)] = 0;        // a gap in one column
  script::Texture* lamps = r.kit.texture(lamp);
  script::Texture* ghost = r.kit.texture(solid(kThingA, 32, 32), script::kTexGhost);
  script::Texture* bars = r.kit.texture(lamp);
  for (int i = 0; i < 30; ++i)
    r.kit.thing(14 + (i % 6) * 1.3, 12 + (i / 6) * 3.1, r.inside, i % 4 == 0 ? lamps : i % 7 == 0 ? ghost : r.a);
  r.kit.wall(r.kit.vertex(34, 5), r.kit.vertex(34, 35), r.inside, r.inside, bars, script::kObjTransparent);
  r.kit.link();
  for (double degrees : {0.0, 20.0, 340.0}) {
    Harness cut, whole;
    whole.view.impl().cut_hidden = false;
    cut.render(&r.kit.world, ViewHarness::camera(r.inside, 4, 20, degrees, 1.5));
    whole.render(&r.kit.world, ViewHarness::camera(r.inside, 4, 20, degrees, 1.5));
    EXPECT_EQ(std::memcmp(cut.plane.data(), whole.plane.data(), 320 * 200), 0) << degrees;
    // Something was cut: fewer pieces are left to draw, and fewer floor pixels.
    EXPECT_LT(cut.view.impl().slice_count, whole.view.impl().slice_count) << degrees;
    EXPECT_LT(cut.view.impl().hpixels, whole.view.impl().hpixels) << degrees;
    EXPECT_GT(cut.count(kThingA), 0);
    EXPECT_GT(cut.count(kThingB), 0);
  }
}

TEST(Sprites, DistanceLimitsAndTheNearPlane) {
  struct Case {
    const char* what;
    double x;
    bool actor;
    Fixed actor_dist;
    double clip;
    bool drawn;
  } cases[] = {
      {"thing in reach", 30, false, 1024, 100, true},
      {"thing at half a unit", 10.5, false, 1024, 100, false},
      {"actor within ACTOR_DIST", 30, true, 1024, 100, true},
      {"actor beyond ACTOR_DIST parts of CLIP_DIST", 30, true, 512, 30, false},
      {"thing beyond its region's CLIP_DIST", 35, false, 1024, 20, false},
  };
  for (const Case& c : cases) {
    Room r;
    r.inside->clip_dist = static_cast<Fixed>(c.clip * 1024);
    r.close();
    r.kit.thing(c.x, 20, r.inside, r.a, c.actor ? script::kObjActor : 0);
    r.kit.link();
    Harness h;
    h.values[var::ACTOR_DIST] = c.actor_dist;
    h.render(&r.kit.world, ViewHarness::camera(r.inside, 10, 20, 0));
    EXPECT_EQ(h.count(kThingA) > 0, c.drawn) << c.what;
  }
}

TEST(Sprites, InvisibleThingIsNotDrawn) {
  Room r;
  r.close();
  r.kit.thing(20, 20, r.inside, r.a, script::kObjInvisible);
  r.kit.link();
  Harness h;
  h.render(&r.kit.world, ViewHarness::camera(r.inside, 10, 20, 0));
  EXPECT_EQ(h.count(kThingA), 0);
}

}  // namespace
}  // namespace orbek::render
