// What the mouse touches in the world: the wall, sprite, floor or ceiling under a pixel of the view
// drawn last, with IMMATERIAL walls and TOUCH_RANGE.
#include "render/touch.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace orbek::render
