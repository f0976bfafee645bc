// What the mouse touches in the world: the wall, sprite, floor or ceiling under a pixel of the view
// drawn last, tried front to back in its column, with IMMATERIAL objects, SKY walls, transparent
// sprite pixels and TOUCH_RANGE.
#include "render/touch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "models.h"
#include "script/mdl.h"
#include "worlds.h"

namespace orbek::render {
namespace {

using assets::Bitmap;
using assets::ViewHarness;
using assets::WorldKit;

Bitmap solid(std::uint8_t colour, int w = 64, int h = 64) { return assets::make_solid(colour, w, h); }

// A room 0..20 by 0..20, 5 high, with a wall of its own texture on each side; the camera in the
// middle looking east (at the wall x = 20).
struct Room {
  WorldKit kit;
  script::Texture* floor = kit.texture(solid(40));
  script::Texture* ceil = kit.texture(solid(41));
  script::Texture* east_tex = kit.texture(solid(50));
  script::Texture* other = kit.texture(solid(51));
  script::Region* inside = kit.region(0, 5, floor, ceil);
  script::Region* rock = kit.region(0, 0, floor, ceil);
  script::MapObject* east = nullptr;
  ViewHarness h{320, 200};
  Room() {
    script::Vertex* a = kit.vertex(0, 0);
    script::Vertex* b = kit.vertex(0, 20);
    script::Vertex* c = kit.vertex(20, 20);
    script::Vertex* d = kit.vertex(20, 0);
    kit.wall(a, b, inside, rock, other);
    kit.wall(b, c, inside, rock, other);
    east = kit.wall(c, d, inside, rock, east_tex);
    kit.wall(d, a, inside, rock, other);
    kit.link();
  }
  TouchResult touch(int x, int y, Fixed range = 100 * kFixedOne) {
    h.render(&kit.world, ViewHarness::camera(inside, 10, 10, 0));
    return touch_at(h.view, x, y, range);
  }
};

TEST(Touch, TheWallAheadAndThePlanesAboveAndBelow) {
  Room r;
  const TouchResult mid = r.touch(160, 100);
  EXPECT_EQ(mid.object, r.east);
  EXPECT_EQ(mid.texture, r.east_tex);
  EXPECT_NEAR(mid.depth, 10, 0.5);
  const TouchResult low = r.touch(160, 195);
  EXPECT_EQ(low.object, nullptr);
  EXPECT_EQ(low.texture, r.floor);
  const TouchResult high = r.touch(160, 2);
  EXPECT_EQ(high.texture, r.ceil);
}

TEST(Touch, ImmaterialAndDistantWallsAreNotTouched) {
  Room r;
  EXPECT_EQ(r.touch(160, 100, 5 * kFixedOne).object, nullptr);  // the wall is 10 away
  r.east->flags |= script::kObjImmaterial;
  EXPECT_EQ(r.touch(160, 100).object, nullptr);
}

// The pieces point into the world they were recorded from: a wall that moved since leaves them
// standing, a world made anew (other records) does not, until the next view.
TEST(Touch, AWorldMadeAnewSinceTheViewIsNotTouched) {
  Room r;
  r.h.render(&r.kit.world, ViewHarness::camera(r.inside, 10, 10, 0));
  ++r.kit.world.geometry_version;  // a wall moved
  EXPECT_EQ(touch_at(r.h.view, 160, 100, 100 * kFixedOne).object, r.east);
  ++r.kit.script.world.object_count;  // a map object was made
  EXPECT_EQ(touch_at(r.h.view, 160, 100, 100 * kFixedOne).texture, nullptr);
  EXPECT_EQ(r.touch(160, 100).object, r.east);  // drawn again
}

// A hall (x 0..8, ceiling 5) opens at x = 8 into a lower room (x 8..20, ceiling 3). A thing stands in
// the room at x = 14, 4 units wide and high, its picture transparent on its left half; the opening's
// upper piece hangs in front of its top. The camera stands at (2, 10) looking east, the eye 3.5 up.
struct Scene {
  WorldKit kit;
  script::Texture* floor = kit.texture(solid(40));
  script::Texture* room_floor = kit.texture(solid(42));
  script::Texture* ceil = kit.texture(solid(41));
  script::Texture* other = kit.texture(solid(51));
  script::Texture* portal_tex = kit.texture(solid(52));
  script::Texture* east_tex = kit.texture(solid(50));
  script::Texture* thing_tex = kit.texture(half_transparent(70));
  script::Region* hall = kit.region(0, 5, floor, ceil);
  script::Region* room = kit.region(0, 3, room_floor, ceil);
  script::Region* rock = kit.region(0, 0, floor, ceil);
  script::MapObject* portal = nullptr;
  script::MapObject* east = nullptr;
  script::MapObject* thing = nullptr;
  // A crystal, 1.5 units wide and 2.5 high: a double pyramid, narrow at its tips.
  script::Model crystal;
  script::Texture crystal_tex;
  ViewHarness h{320, 200};

  static Bitmap half_transparent(std::uint8_t colour) {
    Bitmap b = solid(colour);
    std::fill(b.pixels.begin(), b.pixels.begin() + 32 * b.height, std::uint8_t{0});  // columns 0..31
    return b;
  }
  Scene() {
    script::Vertex* a = kit.vertex(0, 0);
    script::Vertex* b = kit.vertex(0, 20);
    script::Vertex* c = kit.vertex(8, 20);
    script::Vertex* d = kit.vertex(8, 0);
    script::Vertex* e = kit.vertex(20, 20);
    script::Vertex* f = kit.vertex(20, 0);
    kit.wall(a, b, hall, rock, other);
    kit.wall(b, c, hall, rock, other);
    kit.wall(d, a, hall, rock, other);
    portal = kit.wall(c, d, hall, room, portal_tex);
    kit.wall(c, e, room, rock, other);
    east = kit.wall(e, f, room, rock, east_tex);
    kit.wall(f, d, room, rock, other);
    thing = kit.thing(14, 10, room, thing_tex);
    kit.link();
    (void)script::read_mdl(assets::write_mdl(assets::make_crystal(73, 74)), crystal.mdl);
    crystal.width = crystal.mdl.width;
    crystal.height = crystal.mdl.height;
    crystal_tex.flags = script::kTexModel;
    crystal_tex.model = &crystal;
    crystal_tex.scale_x = crystal_tex.scale_y = 16 * 1024;
    crystal_tex.frames.resize(1);
  }
  void render() { h.render(&kit.world, ViewHarness::camera(hall, 2, 10, 0)); }
  // The view pixel showing the point `lateral` units left of the view's middle line and `height` units
  // above the floor, at view depth `depth`.
  int column(double lateral, double depth) const {
    const ViewParams& p = h.view.params();
    return static_cast<int>(p.width / 2.0 - lateral * p.focal_x / depth);
  }
  int row(double height, double depth) const {
    const ViewParams& p = h.view.params();
    return static_cast<int>(p.horizon - (height - 3.5) * p.focal_y / depth);
  }
};

enum class Hit { nothing, portal, east, thing, room_floor };

struct HitCase {
  const char* what;
  void (*change)(Scene&);
  double lateral, height, depth;  // the point under the mouse
  double range;                   // TOUCH_RANGE, units
  Hit expected;
};

void no_change(Scene&) {}
void crystal(Scene& s) { s.thing->texture = &s.crystal_tex; }

const HitCase kHitCases[] = {
    {"the thing's opaque half", no_change, -1, 1.5, 12, 100, Hit::thing},
    {"the opening's upper piece in front of the thing", no_change, -1, 3.5, 6, 100, Hit::portal},
    {"the thing's transparent half shows the wall behind", no_change, 1, 1.5, 12, 100, Hit::east},
    {"an IMMATERIAL thing is passed over", [](Scene& s) { s.thing->flags |= script::kObjImmaterial; }, -1, 1.5, 12,
     100, Hit::east},
    {"a SKY wall is passed over", [](Scene& s) { s.east_tex->flags |= script::kTexSky; }, 1, 1.5, 12, 100,
     Hit::nothing},
    {"the thing within TOUCH_RANGE", no_change, -1, 1.5, 12, 13, Hit::thing},
    {"the thing and the wall behind it beyond TOUCH_RANGE", no_change, -1, 1.5, 12, 10, Hit::nothing},
    {"the floor far beyond TOUCH_RANGE", no_change, 5, 0, 16, 5, Hit::room_floor},
    {"a model where its triangles are", crystal, 0, 1.25, 12, 100, Hit::thing},
    {"a model's picture beside its narrow tip shows the wall behind", crystal, 0.7, 2.2, 12, 100, Hit::east},
};

TEST(Touch, TheFirstPieceThatMayBeTouchedInTheMouseColumnIsHit) {
  for (const HitCase& c : kHitCases) {
    Scene s;
    c.change(s);
    s.render();
    const TouchResult t = touch_at(s.h.view, s.column(c.lateral, c.depth), s.row(c.height, c.depth),
                                   static_cast<Fixed>(c.range * kFixedOne));
    script::MapObject* object = nullptr;
    const script::Texture* texture = nullptr;
    double depth = c.depth;
    switch (c.expected) {
      case Hit::nothing: depth = 0; break;
      case Hit::portal: object = s.portal, texture = s.portal_tex; break;
      case Hit::east: object = s.east, texture = s.east_tex, depth = 18; break;
      case Hit::thing: object = s.thing, texture = s.thing->texture; break;
      case Hit::room_floor: texture = s.room_floor; break;
    }
    EXPECT_EQ(t.object, object) << c.what;
    EXPECT_EQ(t.texture, texture) << c.what;
    EXPECT_NEAR(t.depth, depth, 1.0) << c.what;
  }
}

}  // namespace
}  // namespace orbek::render
