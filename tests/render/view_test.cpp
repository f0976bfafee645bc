// The view set-up (field of view, angle, eye, horizon, light), the frame composition and the wall
// sweep's edge cases, on small worlds built in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "render/render.h"
#include "script/engine_vars.h"
#include "worlds.h"

namespace orbek::render {
namespace {

using assets::Bitmap;
using assets::ViewHarness;
using assets::WorldKit;

Bitmap solid(std::uint8_t colour, int w = 64, int h = 64) { return assets::make_solid(colour, w, h); }

// Colours of the single-colour textures: the palette's light is switched off in these tests, so
// every surface shows exactly its colour.
constexpr std::uint8_t kFloor = 40, kCeil = 41, kWallA = 50, kWallB = 51, kWallC = 52, kFar = 60, kFarFloor = 61;

// A rectangular room x0..x1, y0..y1 inside solid rock, walls running with the room on their right.
struct Room {
  script::Region* inside;
  script::Region* rock;
};
Room box_room(WorldKit& k, double x0, double y0, double x1, double y1, double floor, double ceil, script::Texture* wall,
              script::Texture* floor_tex, script::Texture* ceil_tex) {
  Room r;
  r.inside = k.region(floor, ceil, floor_tex, ceil_tex);
  r.rock = k.region(0, 0, floor_tex, ceil_tex);
  script::Vertex* a = k.vertex(x0, y0);
  script::Vertex* b = k.vertex(x0, y1);
  script::Vertex* c = k.vertex(x1, y1);
  script::Vertex* d = k.vertex(x1, y0);
  // Clockwise seen from above, so the room is on the right of each wall.
  k.wall(a, b, r.inside, r.rock, wall);
  k.wall(b, c, r.inside, r.rock, wall);
  k.wall(c, d, r.inside, r.rock, wall);
  k.wall(d, a, r.inside, r.rock, wall);
  return r;
}

struct Scene {
  WorldKit kit;
  script::Texture* wall_a;
  script::Texture* wall_b;
  script::Texture* wall_c;
  script::Texture* far;
  script::Texture* floor;
  script::Texture* far_floor;
  script::Texture* ceil;
  Scene() {
    wall_a = kit.texture(solid(kWallA));
    wall_b = kit.texture(solid(kWallB));
    wall_c = kit.texture(solid(kWallC));
    far = kit.texture(solid(kFar));
    floor = kit.texture(solid(kFloor));
    far_floor = kit.texture(solid(kFarFloor));
    ceil = kit.texture(solid(kCeil));
  }
};

// The grille scene: a near room (0..20 by 0..20, 0..10 high) and a far one beyond it (20..40, its own
// floor and walls, far_floor..far_ceil high), parted by the wall `between` with `flags`. The tests
// look from the near room through that wall.
struct TwoRooms {
  script::Region* near;
  script::Region* far;
};
TwoRooms grille_scene(Scene& s, script::Texture* between, std::uint32_t flags, double far_floor = 0,
                      double far_ceil = 10) {
  script::Region* a = s.kit.region(0, 10, s.floor, s.ceil);
  script::Region* b = s.kit.region(far_floor, far_ceil, s.far_floor, s.ceil);
  script::Region* rock = s.kit.region(0, 0, s.floor, s.ceil);
  script::Vertex* v[6] = {s.kit.vertex(0, 0),  s.kit.vertex(0, 20),  s.kit.vertex(20, 20),
                          s.kit.vertex(20, 0), s.kit.vertex(40, 20), s.kit.vertex(40, 0)};
  s.kit.wall(v[0], v[1], a, rock, s.wall_a);
  s.kit.wall(v[1], v[2], a, rock, s.wall_a);
  s.kit.wall(v[2], v[3], a, b, between, flags);
  s.kit.wall(v[3], v[0], a, rock, s.wall_a);
  s.kit.wall(v[2], v[4], b, rock, s.far);
  s.kit.wall(v[4], v[5], b, rock, s.far);
  s.kit.wall(v[5], v[3], b, rock, s.far);
  s.kit.link();
  return {a, b};
}

struct Harness : ViewHarness {
  explicit Harness(int w = 320, int h = 200) : ViewHarness(w, h) { palette.light_enabled = false; }
  // Fills the plane with a marker colour so that untouched pixels show.
  void clear(std::uint8_t colour = 255) { std::fill(plane.data(), plane.data() + plane.pitch * plane.height, colour); }
  std::set<int> column_colours(int x) const {
    std::set<int> s;
    for (int y = 0; y < plane.height; ++y) s.insert(at(x, y));
    return s;
  }
};

// --- Set-up -------------------------------------------------------------------------------------------

TEST(ViewSetup, FieldOfViewLimits) {
  EXPECT_EQ(limit_arc(204, 0), 409);    // 0.2 is raised to about 0.4 radians
  EXPECT_EQ(limit_arc(3072, 0), 2560);  // 3.0 is lowered to 2.5
  EXPECT_EQ(limit_arc(1024, 0), 1024);
  EXPECT_EQ(limit_arc(1024, 60), 1072);  // the launcher's 60 degrees
  EXPECT_EQ(limit_arc(1024, 10), 411);   // degrees limited to 23 first
  EXPECT_EQ(limit_arc(1024, 170), 2556);

  // The limited value is written back to PLAYER_ARC.
  Scene s;
  Room room = box_room(s.kit, 0, 0, 20, 20, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness h;
  h.values[var::PLAYER_ARC] = 204;
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 10, 10, 0));
  EXPECT_EQ(h.values[var::PLAYER_ARC], 409);
  EXPECT_NEAR(h.view.params().tan_half, std::tan(409 / 2 / 1024.0), 1e-12);
}

TEST(ViewSetup, SkipAngleWindows) {
  struct Case {
    Fixed in, skip, out;
  } cases[] = {
      {1610, 10, 1618}, {1608, 10, 1618}, {1617, 10, 1618}, {1618, 10, 1618},      {1598, 10, 1598},
      {1607, 10, 1598}, {0, 10, 10},      {9, 10, 10},      {6430, 10, 6423},      {6424, 10, 6423},
      {3216, 10, 3226}, {4820, 10, 4814}, {1610, 0, 1610},  {-6433 + 100, 0, 100}, {6433 + 5, 0, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(view_angle(c.in, c.skip, 0, 0), c.out) << c.in << " skip " << c.skip;
  // The variable's own MIN and MAX limit it first.
  EXPECT_EQ(view_angle(100, 0, 500, 3000), 500);
  EXPECT_EQ(view_angle(4000, 0, 500, 3000), 3000);
}

TEST(ViewSetup, HorizonFollowsTilt) {
  for (int rows : {200, 480, 600}) {
    EXPECT_EQ(horizon_row(512, rows), 0) << rows;
    EXPECT_EQ(horizon_row(-512, rows), rows - 1) << rows;
    EXPECT_EQ(horizon_row(0, rows), rows / 2) << rows;
    EXPECT_EQ(horizon_row(900, rows), 0) << rows;
  }
  EXPECT_EQ(horizon_row(256, 200), 50);

  // Tilted fully down, every row shows floor; fully up, every row but the cleared first shows ceiling.
  Scene s;
  Room room = box_room(s.kit, 0, 0, 400, 400, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness h;
  render::Camera cam = ViewHarness::camera(room.inside, 200, 200, 0, 5);
  cam.tilt = 512;
  h.render(&s.kit.world, cam);
  EXPECT_EQ(h.view.params().horizon, 0);
  for (int y = 20; y < 200; y += 7) EXPECT_EQ(h.at(160, y), kFloor) << y;  // the far wall is near row 0
  cam.tilt = -512;
  h.render(&s.kit.world, cam);
  EXPECT_EQ(h.view.params().horizon, 199);
  for (int y = 1; y < 180; y += 7) EXPECT_EQ(h.at(160, y), kCeil) << y;
}

TEST(ViewSetup, EyeStaysAboveTheFloorAndBelowTheCeiling) {
  EXPECT_EQ(limit_eye(0, 0, 10240, false, false), 153);
  EXPECT_EQ(limit_eye(0, 0, 10240, true, false), 358);
  EXPECT_EQ(limit_eye(20000, 0, 10240, false, false), 10240 - 153);
  EXPECT_EQ(limit_eye(20000, 0, 10240, false, true), 10240 - 358);
  EXPECT_EQ(limit_eye(5000, 0, 10240, false, false), 5000);
  // A room too low for both: the floor wins.
  EXPECT_EQ(limit_eye(100, 0, 200, false, false), 153);

  // A camera standing below the floor is drawn from the floor + 153: the same picture.
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness a, b;
  render::Camera low = ViewHarness::camera(room.inside, 20, 20, 30, -2);
  render::Camera limited = ViewHarness::camera(room.inside, 20, 20, 30, 0);
  limited.z = 153;
  a.render(&s.kit.world, low);
  b.render(&s.kit.world, limited);
  EXPECT_EQ(a.view.params().eye, 153);
  EXPECT_EQ(0, std::memcmp(a.plane.data(), b.plane.data(), 320 * 200));
}

TEST(ViewSetup, LightFallsOffBetweenLightDistAndDarkness) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness h;
  h.values[var::LIGHT_DIST] = 10 * 1024;
  h.values[var::DARK_DIST] = 100 * 1024;
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  const LightParams& l = h.view.light();
  // Ambient is applied in whole rows, so the ends are met to within one row.
  EXPECT_NEAR(l.value(10.0, 0), 0, 1024);  // row 0 at LIGHT_DIST
  EXPECT_LE(l.value(5.0, 0), l.value(10.0, 0));
  EXPECT_EQ(l.value(5.0, 0), l.value(1.0, 0));      // nearer stays at the brightest row
  EXPECT_NEAR(l.value(120.0, 0), 15 * 1024, 1024);  // row 15 at 2 * LIGHT_DIST + DARK_DIST
  EXPECT_NEAR(l.value(120.0, 0) - l.value(10.0, 0), 15 * 1024, 2);
  EXPECT_LT(l.value(30.0, 0), l.value(60.0, 0));
  // Each 1.0 of ambient is 16 rows brighter.
  EXPECT_EQ(l.value(60.0, 0) - l.value(60.0, 1024), 16 * 1024);
  // LIGHT_DIST below 1.0 is raised to 1.0.
  h.values[var::LIGHT_DIST] = 100;
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  EXPECT_EQ(h.values[var::LIGHT_DIST], 1024);
}

TEST(ViewSetup, EngineVariablesOfAScript) {
  core::ErrorLog log;
  script::ObjectModel script(log);
  ASSERT_TRUE(succeeded(script::create_engine_variables(script, script::ParseOptions{})));
  const core::VariableSlots& v = script.variables;
  ASSERT_NE(v.cell(var::PLAYER_ARC), nullptr);
  ASSERT_NE(v.cell(var::EYE_DIST), nullptr);
  ASSERT_NE(player_angle_skill(script), nullptr);
  EXPECT_EQ(*v.cell(var::PLAYER_ARC), 1024);
  EXPECT_EQ(*v.cell(var::LIGHT_DIST), 10240);
  EXPECT_EQ(*v.cell(var::RENDER_MODE), 512);
  EXPECT_EQ(*v.cell(var::EYE_DIST), 512);
  *v.cell(var::PLAYER_X) = 5 * 1024;
  *v.cell(var::FLOOR_HGT) = -2048;
  *v.cell(var::CEIL_HGT) = 8192;
  const Camera c = player_camera(v, nullptr);
  EXPECT_EQ(c.x, 5 * 1024);
  EXPECT_EQ(c.floor_hgt, -2048);
  EXPECT_EQ(c.ceil_hgt, 8192);
}

TEST(ViewSetup, DerivedVariablesAndStatistics) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness h;
  h.values[var::VISIBLES] = 99999;
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 90));
  EXPECT_EQ(h.values[var::PLAYER_SIN], 1023);  // truncated sin of 1608/1024 radians
  EXPECT_EQ(h.values[var::PLAYER_COS], static_cast<Fixed>(std::cos(1608 / 1024.0) * 1024));
  EXPECT_EQ(h.values[var::PLAYER_MSIN], -1023);
  EXPECT_EQ(h.values[var::SEGMENTS] % 1024, 0);
  EXPECT_EQ(h.values[var::SEGMENTS], 1024);        // only the north wall is in view
  EXPECT_EQ(h.values[var::VISIBLES], 320 * 1024);  // met once in every column
  EXPECT_GT(h.values[var::HPIXELS], 0);
  EXPECT_TRUE(room.inside->flags & script::kRegVisible);
  EXPECT_TRUE(room.inside->flags & script::kRegSeen);
}

// --- Frame composition ----------------------------------------------------------------------------

TEST(FrameComposition, ViewWithoutSizeIsReportedOnceAndDrawsNothing) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness h;
  h.clear(7);
  h.values[var::SCREEN_WIDTH] = 1024;  // one pixel wide
  testing::internal::CaptureStderr();
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "\r\nRodiroz: the view has no size (1x200) -- is there a VIDEO line, and did anything above it swallow "
            "it? Try -WDLERR.");
  EXPECT_TRUE(h.view.no_size_reported());
  for (int y = 0; y < 200; y += 10) EXPECT_EQ(h.at(0, y), 7);
}

TEST(FrameComposition, FrameColourAndTheViewRectangle) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness h;
  h.values[var::SCREEN_X] = 40 * 1024;
  h.values[var::SCREEN_Y] = 20 * 1024;
  h.values[var::SCREEN_WIDTH] = 200 * 1024;
  h.values[var::SCREEN_HGT] = 100 * 1024;
  // FRAME_COLOR 0 leaves the area outside the view untouched.
  h.clear(7);
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  EXPECT_EQ(h.at(0, 0), 7);
  EXPECT_EQ(h.at(39, 60), 7);
  EXPECT_EQ(h.at(240, 60), 7);
  EXPECT_EQ(h.at(100, 120), 7);
  EXPECT_EQ(h.at(100, 20), 0);  // the view's first row is cleared
  EXPECT_NE(h.at(100, 70), 7);
  EXPECT_EQ(h.values[var::FRAME_X], 40 * 1024);
  EXPECT_EQ(h.values[var::FRAME_HGT], 100 * 1024);
  // FRAME_COLOR fills the whole frame first.
  h.values[var::FRAME_COLOR] = 9 * 1024;
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  EXPECT_EQ(h.at(0, 0), 9);
  EXPECT_EQ(h.at(139, 70), kWallA);
  EXPECT_EQ(h.at(319, 199), 9);
  // RENDER_MODE 0 draws no view at all.
  h.values[var::RENDER_MODE] = 0;
  h.values[var::FRAME_COLOR] = 0;
  h.clear(7);
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  EXPECT_EQ(h.at(100, 70), 7);
}

TEST(FrameComposition, OtherFrameWidthsDrawNoWalls) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness h(400, 300);
  h.clear(7);
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  EXPECT_EQ(h.at(200, 150), 7);       // no column drawers for this width
  EXPECT_EQ(h.at(200, 290), kFloor);  // the flats are drawn all the same
  EXPECT_EQ(h.at(200, 10), kCeil);
}

TEST(FrameComposition, RenderModeAbove512ForcesOneFullFrame) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness h;
  h.values[var::RENDER_MODE] = 2048;
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  EXPECT_EQ(h.values[var::RENDER_MODE], 512);
}

TEST(FrameComposition, ExtraViewTakesItsCameraFromTheGenius) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  // The GENIUS: a thing in the room looking east at 1.0 height + 2.0 (SKILL3).
  script::MapObject genius(script::Kind::thing);
  script::Vertex pos;
  pos.x = 20 * 1024;
  pos.y = 20 * 1024;
  genius.vertex1 = genius.vertex2 = &pos;
  genius.region1 = room.inside;
  genius.height = 1024;
  genius.skills[2] = 2048;
  ExtraView view{true, 200 * 1024, 10 * 1024, 100 * 1024, 60 * 1024, &genius};
  Harness h;
  h.clear(7);
  render::FrameInputs in;
  in.plane = &h.plane;
  in.palette = &h.palette;
  in.vars = &h.values.slots();
  in.world = &s.kit.world;
  in.views = std::span<const ExtraView>(&view, 1);
  in.player = ViewHarness::camera(room.inside, 20, 20, 0);
  h.values[var::SCREEN_WIDTH] = 150 * 1024;
  render_frame(h.view, in);
  // The VIEW's rectangle was drawn and the player's view rectangle restored afterwards.
  EXPECT_EQ(h.at(250, 40), kWallA);
  EXPECT_EQ(h.at(250, 100), 7);
  EXPECT_EQ(h.values[var::SCREEN_WIDTH], 150 * 1024);
  EXPECT_EQ(h.view.params().width, 150);
}

// A frame writes no engine variable but the view angle's sine and cosine: what it worked out comes back
// in its report, and storing the report gives the scripts what they read.
TEST(FrameComposition, TheFrameReportsWhatItWorkedOutInsteadOfWritingIt) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  script::MapObject genius(script::Kind::thing);
  script::Vertex pos;
  pos.x = pos.y = 20 * 1024;
  genius.vertex1 = genius.vertex2 = &pos;
  genius.region1 = room.inside;
  ExtraView view{true, 200 * 1024, 10 * 1024, 100 * 1024, 60 * 1024, &genius};
  Harness h;
  h.values[var::PLAYER_ARC] = 204;
  h.values[var::LIGHT_DIST] = 100;
  h.values[var::RENDER_MODE] = 2048;
  h.values[var::SCREEN_X] = 40 * 1024;
  h.values[var::SCREEN_WIDTH] = 150 * 1024;
  std::vector<Fixed> before;
  for (int i = 0; i < script::kEngineVariableCount; ++i) before.push_back(h.values[static_cast<var::Id>(i)]);
  render::FrameInputs in;
  in.plane = &h.plane;
  in.palette = &h.palette;
  in.vars = &h.values.slots();
  in.world = &s.kit.world;
  in.views = std::span<const ExtraView>(&view, 1);
  in.player = ViewHarness::camera(room.inside, 20, 20, 0);
  const core::ViewReport report = render_frame(h.view, in);
  for (int i = 0; i < script::kEngineVariableCount; ++i) {
    const auto id = static_cast<var::Id>(i);
    if (id == var::PLAYER_SIN || id == var::PLAYER_COS || id == var::PLAYER_MSIN) continue;
    const auto at = static_cast<std::size_t>(i);
    EXPECT_EQ(h.values[id], before[at]) << script::kEngineVariables[at].name;
  }
  // The player's view is the last one set up: its rectangle and counts are reported.
  EXPECT_TRUE(report.composed);
  ASSERT_TRUE(report.frame && report.limits);
  EXPECT_EQ(report.frame->x, 40);
  EXPECT_EQ(report.frame->width, 150);
  EXPECT_EQ(report.frame->height, 200);
  EXPECT_EQ(report.limits->arc, 409);
  EXPECT_EQ(report.limits->light_dist, 1024);
  EXPECT_EQ(report.statistics.visibles, 150);  // the room's walls met once in every column
  core::store_view_report(h.values.slots(), report);
  EXPECT_EQ(h.values[var::FRAME_X], 40 * 1024);
  EXPECT_EQ(h.values[var::FRAME_WIDTH], 150 * 1024);
  EXPECT_EQ(h.values[var::PLAYER_ARC], 409);
  EXPECT_EQ(h.values[var::LIGHT_DIST], 1024);
  EXPECT_EQ(h.values[var::VISIBLES], 150 * 1024);
  EXPECT_EQ(h.values[var::RENDER_MODE], 512);
}

// Without a frame buffer nothing is composed and nothing is reported.
TEST(FrameComposition, NoPlaneReportsNothing) {
  Harness h;
  render::FrameInputs in;
  in.vars = &h.values.slots();
  h.values[var::RENDER_MODE] = 2048;
  const core::ViewReport report = render_frame(h.view, in);
  EXPECT_FALSE(report.composed);
  EXPECT_FALSE(report.frame);
  core::store_view_report(h.values.slots(), report);
  EXPECT_EQ(h.values[var::RENDER_MODE], 2048);
}

TEST(FrameComposition, CaptureStoresColumnsBottomRowFirst) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness h;
  std::vector<std::uint8_t> shot(40 * 25, 0);
  h.view.capture = Capture{shot.data(), 40, 25, 8};
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  EXPECT_EQ(h.view.capture.target, nullptr);
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 25; ++j) ASSERT_EQ(shot[static_cast<std::size_t>(i * 25 + 24 - j)], h.at(i * 8, j * 8));
}

TEST(FrameComposition, StereoDrawsEachEyeIntoItsBuffer) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  script::Region* in_room = room.inside;
  // A pillar in front of the camera shows the parallax.
  script::Region* pillar = s.kit.region(0, 0, s.floor, s.ceil);
  script::Vertex* p[4] = {s.kit.vertex(30, 19), s.kit.vertex(30, 21), s.kit.vertex(32, 21), s.kit.vertex(32, 19)};
  for (int i = 0; i < 4; ++i) s.kit.wall(p[(i + 1) % 4], p[i], in_room, pillar, s.wall_b);
  s.kit.link();
  Harness mono, stereo;
  stereo.view.stereo = true;
  stereo.values[var::EYE_DIST] = 2048;
  const render::Camera cam = ViewHarness::camera(in_room, 10, 20, 0);
  mono.render(&s.kit.world, cam);
  stereo.render(&s.kit.world, cam);
  const std::uint8_t* left = stereo.plane.data();
  const std::uint8_t* right = stereo.plane.stereo.get();
  EXPECT_NE(0, std::memcmp(left, right, 320 * 200));
  EXPECT_NE(0, std::memcmp(left, mono.plane.data(), 320 * 200));
  // The left eye sees the pillar further right than the right eye does.
  auto pillar_left_edge = [](const std::uint8_t* p) {
    for (int x = 0; x < 320; ++x)
      if (p[100 * 320 + x] == kWallB) return x;
    return -1;
  };
  EXPECT_GT(pillar_left_edge(left), pillar_left_edge(right));
}

TEST(FrameComposition, HalfResolutionSmoothsTheColumnsBetween) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  ViewHarness h(320, 200);  // with light: neighbouring columns differ
  ASSERT_NE(h.palette.blend, nullptr);
  h.values[var::MOTION_BLUR] = 512;
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 5, 5, 30));
  EXPECT_TRUE(h.view.params().half_resolution);
  const BlendTable& blend = *h.palette.blend;
  for (int y = 1; y < 200; y += 9)
    for (int x = 1; x + 1 < 320; x += 2)
      ASSERT_EQ(h.at(x, y), blend[h.at(x + 1, y) * 256 + h.at(x - 1, y)]) << x << "," << y;
  // Without the smoothing pass (BUFFER_MODE 0) the computed columns are doubled.
  h.values[var::BUFFER_MODE] = 0;
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 5, 5, 30));
  for (int y = 1; y < 200; y += 9)
    for (int x = 1; x < 320; x += 2) ASSERT_EQ(h.at(x, y), h.at(x - 1, y));
}

// --- Walls --------------------------------------------------------------------------------------------

TEST(Walls, EdgeOnWallCoversNoColumn) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness plain;
  const render::Camera cam = ViewHarness::camera(room.inside, 5, 20, 0);
  plain.render(&s.kit.world, cam);
  const Fixed segments = plain.values[var::SEGMENTS];

  // A thin wall (the room on both sides) exactly along the line of sight.
  Scene s2;
  Room room2 = box_room(s2.kit, 0, 0, 40, 40, 0, 10, s2.wall_a, s2.floor, s2.ceil);
  s2.kit.wall(s2.kit.vertex(20, 20), s2.kit.vertex(30, 20), room2.inside, room2.inside, s2.wall_b, script::kObjCurtain);
  s2.kit.link();
  Harness edge;
  edge.render(&s2.kit.world, ViewHarness::camera(room2.inside, 5, 20, 0));
  EXPECT_EQ(edge.values[var::SEGMENTS], segments);
  EXPECT_EQ(0, std::memcmp(edge.plane.data(), plain.plane.data(), 320 * 200));
  // Turned a little, the same wall is seen and drawn.
  // Off its line, the same wall is seen and drawn.
  edge.render(&s2.kit.world, ViewHarness::camera(room2.inside, 5, 18, 0));
  EXPECT_GT(edge.values[var::SEGMENTS], segments);
  EXPECT_TRUE(edge.column_colours(130).count(kWallB));
}

TEST(Walls, WallWithOneEndBehindTheCameraIsDrawnFromTheScreenEdge) {
  Scene s;
  // A long corridor along x; the camera near its south wall looks east, slightly toward it: the
  // south wall starts behind the camera.
  Room room = box_room(s.kit, -50, 0, 50, 4, 0, 6, s.wall_a, s.floor, s.ceil);
  s.kit.link();
  Harness h;
  h.clear();
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 0, 1, -20, 3));
  // The south wall (on the right) fills the right edge of the view down to the floor line.
  EXPECT_EQ(h.at(319, 100), kWallA);
  EXPECT_EQ(h.at(318, 100), kWallA);
  // Every pixel is drawn.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_NE(h.at(x, y), 255) << x << "," << y;
  // Nearest column: the wall covers the whole height there (it is only half a unit away at most).
  int wall_rows = 0;
  for (int y = 1; y < 200; ++y) wall_rows += h.at(319, y) == kWallA;
  EXPECT_GT(wall_rows, 150);
}

TEST(Walls, PortalWhoseFarFloorIsAboveTheNearCeilingIsSolid) {
  Scene s;
  // Room A (0..10 high) and beyond it room B standing higher (12..20), joined by one wall: the portal.
  const TwoRooms rooms = grille_scene(s, s.wall_b, 0, 12, 20);
  script::Region* a = rooms.near;
  script::Region* b = rooms.far;
  Harness h;
  h.render(&s.kit.world, ViewHarness::camera(a, 5, 10, 0));
  // The portal wall fills its columns from the near ceiling to the near floor; nothing of B shows.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      ASSERT_NE(h.at(x, y), kFar) << x << "," << y;
      ASSERT_NE(h.at(x, y), kFarFloor) << x << "," << y;
    }
  EXPECT_EQ(h.at(160, 100), kWallB);
  // Lower B to 5..20: now its floor and far walls show through the opening above A's floor.
  b->floor_hgt = 5 * 1024;
  h.render(&s.kit.world, ViewHarness::camera(a, 5, 10, 0));
  EXPECT_TRUE(h.column_colours(160).count(kFar));  // B's floor, above the eye, is not seen
  EXPECT_EQ(h.at(160, 100), kWallB);               // the step below the opening, at eye height
}

// Walls meeting at a shared vertex: their common column must not show a crack (what lies behind) or
// change owner from one frame to the next while the camera turns.
TEST(Walls, SharedVertexHasNoCrackAndNoFlicker) {
  Scene s;
  Room room = box_room(s.kit, -60, -60, 60, 60, 0, 10, s.wall_c, s.floor, s.ceil);
  // A square pillar whose corner points at the camera: two faces meet at the nearest corner.
  script::Region* pillar = s.kit.region(0, 0, s.floor, s.ceil);
  script::Vertex* n = s.kit.vertex(20, 0);
  script::Vertex* l = s.kit.vertex(25, 5);
  script::Vertex* f = s.kit.vertex(30, 0);
  script::Vertex* r = s.kit.vertex(25, -5);
  s.kit.wall(l, n, room.inside, pillar, s.wall_a);
  s.kit.wall(n, r, room.inside, pillar, s.wall_b);
  s.kit.wall(f, l, room.inside, pillar, s.wall_a);
  s.kit.wall(r, f, room.inside, pillar, s.wall_b);
  // A thin fin from the corner into the pillar, behind face b as seen from the camera: it shares the
  // vertex n and overlaps face b on screen, so the two walls must be ordered at their shared vertex.
  s.kit.wall(n, s.kit.vertex(29, -3), room.inside, room.inside, s.far, script::kObjCurtain);
  s.kit.link();
  Harness h;
  for (int step = 0; step < 60; ++step) {
    const double degrees = -6 + step * 0.2;
    render::Camera cam = ViewHarness::camera(room.inside, 0, 0.37, degrees, 5);
    h.render(&s.kit.world, cam);
    bool seen_pillar = false;
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t c = h.at(x, 100);
      // The horizon row crosses only the pillar's two faces or the room walls; the fin is hidden
      // behind face b everywhere (it lies behind it), and the far walls never show between the faces.
      ASSERT_NE(c, kFar) << "fin drawn over face b at column " << x << ", angle " << degrees;
      if (c == kWallA || c == kWallB) {
        seen_pillar = true;
        if (x > 0 && x < 319) {
          const std::uint8_t left = h.at(x - 1, 100), right = h.at(x + 1, 100);
          // Inside the pillar's silhouette no room wall colour appears between its faces.
          if ((left == kWallA || left == kWallB) && (right == kWallA || right == kWallB)) {
            ASSERT_NE(c, kWallC) << x;
          }
        }
      }
    }
    // Between the first and last pillar column everything is pillar: no crack at the corner.
    int first = -1, last = -1;
    for (int x = 0; x < 320; ++x)
      if (h.at(x, 100) == kWallA || h.at(x, 100) == kWallB) {
        if (first < 0) first = x;
        last = x;
      }
    ASSERT_TRUE(seen_pillar) << degrees;
    for (int x = first; x <= last; ++x) {
      const std::uint8_t c = h.at(x, 100);
      ASSERT_TRUE(c == kWallA || c == kWallB) << "crack at column " << x << ", angle " << degrees;
    }
  }
}

TEST(Walls, TransparentWallShowsWhatLiesBehindThroughItsHoles) {
  Scene s;
  script::Texture* bars = s.kit.texture(assets::make_bars_texture());
  script::Region* a = grille_scene(s, bars, script::kObjTransparent).near;
  Harness h;
  h.render(&s.kit.world, ViewHarness::camera(a, 5, 10, 0));
  std::set<int> row;
  for (int x = 0; x < 320; ++x) row.insert(h.at(x, 100));
  EXPECT_TRUE(row.count(kFar));  // through the gaps
  bool bar = false;
  for (int c : row) bar |= c >= assets::kMortar && c < assets::kMortar + 16;
  EXPECT_TRUE(bar);
  // The floor behind the grille shows too, beneath the bars' lower rail.
  bool far_floor = false;
  for (int x = 140; x < 180; ++x) far_floor |= h.column_colours(x).count(kFarFloor) > 0;
  EXPECT_TRUE(far_floor);
}

// GHOST grilles draw a checkerboard of their texels; DIAPHANOUS ones mix each texel with what lies
// behind through the palette's blend table.
TEST(Walls, GhostAndDiaphanousGrilles) {
  for (std::uint32_t mode : {script::kTexGhost, script::kTexDiaphanous}) {
    Scene s;
    script::Texture* glass = s.kit.texture(solid(assets::kGlass + 2), mode);
    script::Region* a = grille_scene(s, glass, script::kObjTransparent).near;
    Harness h;
    ASSERT_NE(h.palette.blend, nullptr);
    h.render(&s.kit.world, ViewHarness::camera(a, 5, 10, 0));
    const std::uint8_t glass_colour = assets::kGlass + 2;
    if (mode == script::kTexGhost) {
      // Alternate pixels of the far wall show through, in a checkerboard.
      EXPECT_NE(h.at(160, 100) == glass_colour, h.at(161, 100) == glass_colour);
      EXPECT_NE(h.at(160, 100) == glass_colour, h.at(160, 101) == glass_colour);
      EXPECT_TRUE(h.at(160, 100) == kFar || h.at(161, 100) == kFar);
    } else {
      const std::uint8_t mixed = (*h.palette.blend)[kFar * 256 + glass_colour];
      EXPECT_EQ(h.at(160, 100), mixed);
      EXPECT_EQ(h.at(161, 100), mixed);
    }
  }
}

// A wall whose texture is SKY shows the panorama in place of its pieces.
TEST(Walls, SkyWallShowsThePanorama) {
  Scene s;
  script::Texture* sky =
      s.kit.texture(std::vector<Bitmap>{solid(90), solid(91), solid(92), solid(93)}, script::kTexSky);
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, sky, s.floor, s.ceil);
  s.kit.link();
  Harness h;
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 45));
  const int c = h.at(160, 100);
  EXPECT_TRUE(c >= 90 && c <= 93) << c;
  EXPECT_EQ(h.at(160, 190), kFloor);
}

TEST(Walls, RegionWithoutFloorTextureKeepsWhatTheViewHeld) {
  Scene s;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, nullptr, s.ceil);
  s.kit.link();
  Harness h;
  h.clear(77);
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  EXPECT_EQ(h.at(160, 190), 77);
  EXPECT_EQ(h.at(160, 10), kCeil);
  // FLOOR_MODE 0: no flats, the view is cleared to colour 0 first.
  h.values[var::FLOOR_MODE] = 0;
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0));
  EXPECT_EQ(h.at(160, 190), 0);
  EXPECT_EQ(h.at(160, 10), 0);
  EXPECT_EQ(h.at(160, 100), kWallA);
}

TEST(Walls, SkyCeilingShowsThePanoramaUnshaded) {
  Scene s;
  script::Texture* sky =
      s.kit.texture(std::vector<Bitmap>{solid(90), solid(91), solid(92), solid(93)}, script::kTexSky);
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, sky);
  s.kit.link();
  ViewHarness h(320, 200);  // light on: the sky stays unshaded
  h.values[var::LIGHT_DIST] = 1024;
  h.values[var::DARK_DIST] = 1024;
  // Each quarter turn shows the next image of the panorama.
  std::set<int> seen;
  for (int q = 0; q < 4; ++q) {
    h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, q * 90 + 45, 3));
    const int c = h.at(160, 5);
    EXPECT_TRUE(c >= 90 && c <= 93) << c;
    seen.insert(c);
  }
  EXPECT_EQ(seen.size(), 4u);
}

TEST(Walls, DistantWallsAreDarker) {
  Scene s;
  script::Texture* brick = s.kit.texture(solid(assets::kBrick));
  Room room = box_room(s.kit, 0, 0, 200, 8, 0, 6, brick, s.floor, s.ceil);
  s.kit.link();
  ViewHarness h(320, 200);
  h.values[var::LIGHT_DIST] = 10 * 1024;
  h.values[var::DARK_DIST] = 100 * 1024;
  // Looking along the corridor: the side walls recede; their colours walk down the brick ramp.
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 2, 4, 0, 3));
  int previous = -1;
  for (int x = 0; x < 140; x += 10) {
    const int c = h.at(x, 100);
    if (c < assets::kBrick || c >= assets::kBrick + 16) continue;
    EXPECT_GE(c, previous) << x;  // nearer the centre (farther away) is darker
    previous = c;
  }
  EXPECT_GT(previous, assets::kBrick + 3);
  EXPECT_EQ(h.at(0, 100), assets::kBrick);  // the nearest is unshaded
}

// A level with more walls in view than the first pool holds still shows every one of them.
TEST(Walls, ManyWallsInViewAreAllDrawn) {
  Scene s;
  Room room = box_room(s.kit, -20, -20, 20, 20, 0, 10, s.wall_a, s.floor, s.ceil);
  // 120 thin posts across the view, 10 units ahead.
  for (int i = 0; i < 120; ++i) {
    const double y = -6.0 + i * 0.1;
    s.kit.wall(s.kit.vertex(10, y + 0.06), s.kit.vertex(10, y), room.inside, room.inside, s.wall_b,
               script::kObjCurtain);
  }
  s.kit.link();
  Harness h;
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 0, 0, 0));
  EXPECT_GT(h.values[var::SEGMENTS], 100 * 1024);
  // Posts and the wall behind alternate across the whole width.
  int posts = 0;
  for (int x = 1; x < 320; ++x) posts += h.at(x, 100) == kWallB && h.at(x - 1, 100) != kWallB;
  EXPECT_GT(posts, 100);
}

// A FENCE stands on the near floor as high as its image, without repeating upward; the view goes on
// over it.
TEST(Walls, FenceIsAsHighAsItsImage) {
  Scene s;
  script::Texture* fence = s.kit.texture(solid(kWallB, 32, 32));  // 2 units high at 16 texels a unit
  script::Region* a = grille_scene(s, fence, script::kObjFence).near;
  Harness h;
  h.render(&s.kit.world, ViewHarness::camera(a, 5, 10, 0, 3.5));
  const ViewParams& p = h.view.params();
  // The fence, 15 units away: from the floor (3.5 below the eye) to 2.0 (1.5 below the eye).
  const double inv = p.focal_y / 15.0;
  const int top = static_cast<int>(std::ceil(p.horizon + 1.5 * inv - 0.5));
  const int bottom = static_cast<int>(std::ceil(p.horizon + 3.5 * inv - 0.5));
  EXPECT_EQ(h.at(160, top), kWallB);
  EXPECT_EQ(h.at(160, bottom - 1), kWallB);
  EXPECT_NE(h.at(160, top - 1), kWallB);
  EXPECT_EQ(h.at(160, p.horizon), kFar);                     // the far wall over the fence
  EXPECT_EQ(h.at(160, bottom), kFloor);                      // the near floor in front of it
  EXPECT_TRUE(h.column_colours(160).count(kFarFloor) == 0);  // the fence hides the floor behind it
}

// An INVISIBLE wall draws nothing, even where it would close the view; a CURTAIN is solid.
TEST(Walls, InvisibleAndCurtainWalls) {
  struct Case {
    std::uint32_t flags;
    std::uint8_t centre;
  } cases[] = {{script::kObjCurtain, kWallB}, {script::kObjCurtain | script::kObjInvisible, kWallA}};
  for (const Case& c : cases) {
    Scene s;
    Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, s.wall_a, s.floor, s.ceil);
    s.kit.wall(s.kit.vertex(20, 30), s.kit.vertex(20, 10), room.inside, room.inside, s.wall_b, c.flags);
    s.kit.link();
    Harness h;
    h.render(&s.kit.world, ViewHarness::camera(room.inside, 5, 20, 0));
    EXPECT_EQ(h.at(160, 100), c.centre) << c.flags;
  }
}

// On a sloped floor the wall's vertex heights raise the floor line along it.
TEST(Walls, SlopedFloorFollowsTheVertexHeights) {
  Scene s;
  script::Region* room = s.kit.region(0, 12, s.floor, s.ceil);
  room->flags |= script::kRegFloorAscend;
  script::Region* rock = s.kit.region(0, 0, s.floor, s.ceil);
  // The far wall (x = 30) rises from 0 at its south end to 4 at its north end.
  script::Vertex* sw = s.kit.vertex(0, 0);
  script::Vertex* nw = s.kit.vertex(0, 20);
  script::Vertex* ne = s.kit.vertex(30, 20, 4);
  script::Vertex* se = s.kit.vertex(30, 0);
  s.kit.wall(sw, nw, room, rock, s.wall_a);
  s.kit.wall(nw, ne, room, rock, s.wall_a);
  s.kit.wall(ne, se, room, rock, s.wall_b);
  s.kit.wall(se, sw, room, rock, s.wall_a);
  s.kit.link();
  Harness h;
  h.render(&s.kit.world, ViewHarness::camera(room, 2, 10, 0, 6));
  auto lowest = [&](int x) {
    int last = -1;
    for (int y = 0; y < 200; ++y)
      if (h.at(x, y) == kWallB) last = y;
    return last;
  };
  // North is on the left of a camera looking east: the wall's foot is higher there.
  const int left = lowest(100), right = lowest(220);
  ASSERT_GT(left, 0);
  ASSERT_GT(right, 0);
  EXPECT_LT(left + 5, right);
  // Without the slope flag the same vertices leave the floor flat.
  room->flags &= ~script::kRegFloorAscend;
  h.render(&s.kit.world, ViewHarness::camera(room, 2, 10, 0, 6));
  EXPECT_NEAR(lowest(100), lowest(220), 1);
}

TEST(Walls, DecalLiesOverTheWall) {
  Scene s;
  script::Texture* wall = s.kit.texture(solid(kWallA));
  script::Texture* decal = s.kit.texture(solid(70, 16, 16));  // one unit square
  decal->pos_x = 19 * 1024;                                   // along the wall from its first vertex
  decal->pos_y = 5 * 1024;                                    // above the floor: 1.5 to 2.5 above the eye
  wall->attach = decal;
  Room room = box_room(s.kit, 0, 0, 40, 40, 0, 10, wall, s.floor, s.ceil);
  s.kit.link();
  Harness h;
  // The east wall runs from (40, 40) to (40, 0): 19 along it is y = 21 to 20, just left of the centre.
  h.render(&s.kit.world, ViewHarness::camera(room.inside, 20, 20, 0, 3.5));
  int decal_columns = 0, first = 320, last = -1;
  for (int x = 0; x < 320; ++x)
    if (h.column_colours(x).count(70)) {
      ++decal_columns;
      first = std::min(first, x);
      last = std::max(last, x);
    }
  // One unit 20 units away: about 15 columns, just left of the centre, above the horizon.
  EXPECT_GT(decal_columns, 10);
  EXPECT_LT(decal_columns, 20);
  EXPECT_LE(last, 160);
  EXPECT_GE(first, 140);
  EXPECT_EQ(h.at(152, 100), kWallA);
  EXPECT_EQ(h.at(152, 75), 70);
  EXPECT_EQ(h.at(152, 65), kWallA);
}

// --- Stacked regions -----------------------------------------------------------------------------------

TEST(Stacks, PlatformShowsItsSlabAndTheSpaceBeneath) {
  auto demo = assets::make_demo_world();
  Harness h(320, 200);
  h.clear();
  // From the courtyard at eye height 2.5 (between the space beneath, up to 2, and the platform's top
  // at 3) looking at the platform's east edge.
  h.render(&demo->kit.world, ViewHarness::camera(demo->court, 30, 48, 180, 3.5));
  EXPECT_EQ(demo->under_platform->top, demo->platform);
  EXPECT_TRUE(demo->platform->flags & script::kRegVisible);
  EXPECT_TRUE(demo->under_platform->flags & script::kRegVisible);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_NE(h.at(x, y), 255) << x << "," << y;
  // The eye looks into the slab at the horizon; just below it lies the ground under the platform.
  const int centre = h.at(160, 101);
  EXPECT_GE(centre, assets::kSand);
  EXPECT_LT(centre, assets::kSand + 16);  // the wood of the platform's edge
  const int below = h.at(160, 130);
  EXPECT_GE(below, assets::kMoss);
  EXPECT_LT(below, assets::kMoss + 16);  // grass beneath
}

}  // namespace
}  // namespace orbek::render
