// The grid of walls: a view of a large map visits only the walls within its clip distance, and draws
// exactly what the walk over every wall draws.
#include <gtest/gtest.h>

#include <cstring>

#include "render/view_impl.h"
#include "worlds.h"

namespace orbek::render {
namespace {

using assets::ViewHarness;

struct Spot {
  int room_x, room_y;
  double dx, dy, degrees;
};
constexpr Spot kSpots[] = {{10, 10, 1.5, 1.5, 30}, {0, 0, 1, 6, 80}, {29, 29, 7, 7, 225}, {15, 3, 4, 1, 170}};

// Both ways of finding the walls give the same frame, byte for byte.
void expect_same_frames(const assets::RoomsWorld& town, const char* when) {
  for (const Spot& s : kSpots) {
    const Camera cam = ViewHarness::camera(town.room(s.room_x, s.room_y), s.room_x * 8 + s.dx, s.room_y * 8 + s.dy,
                                           s.degrees);
    ViewHarness grid(320, 200), plain(320, 200);
    plain.view.impl().use_grid = false;
    grid.render(&town.kit.world, cam);
    plain.render(&town.kit.world, cam);
    EXPECT_EQ(std::memcmp(grid.plane.data(), plain.plane.data(), 320 * 200), 0) << when << " " << s.room_x << "," << s.room_y;
    // The clip square (1.5 times 20 units either way, with CLIPPING on) holds about 8 by 8 rooms of the 900.
    EXPECT_LT(grid.view.impl().grid.candidates.size(), 600u) << "the grid gave too many walls";
  }
}

TEST(WallGrid, ViewsOfALargeMapMatchTheWalkOverEveryWall) {
  auto town = assets::make_rooms_world(30, 30, 20);
  expect_same_frames(*town, "as built");
  // A wall moved into another cell: the grid is made again once the world says its geometry changed.
  script::MapObject* moved = nullptr;
  for (script::MapObject* o = town->kit.script.world.objects; o && !moved; o = o->next)
    if (o->vertex1 && o->vertex1->x == 80 * 1024 + 3 * 1024 && o->vertex1->y == 80 * 1024 + 3 * 1024) moved = o;
  ASSERT_NE(moved, nullptr);
  moved->vertex1->x -= 2 * 1024;
  ++town->kit.world.geometry_version;
  expect_same_frames(*town, "after a move");
}

TEST(WallGrid, VisibleMarksOfTheLastViewAreCleared) {
  auto town = assets::make_rooms_world(30, 30, 20);
  ViewHarness h(320, 200);
  script::Region* first = town->room(2, 2);
  h.render(&town->kit.world, ViewHarness::camera(first, 2 * 8 + 1, 2 * 8 + 1, 45));
  EXPECT_TRUE(first->flags & script::kRegVisible);
  h.render(&town->kit.world, ViewHarness::camera(town->room(25, 25), 25 * 8 + 1, 25 * 8 + 1, 45));
  EXPECT_FALSE(first->flags & script::kRegVisible);
  EXPECT_TRUE(first->flags & script::kRegSeen);  // SEEN stays
  for (script::MapObject* o = town->kit.script.world.objects; o; o = o->next)
    if (o->flags & script::kObjVisible) {
      EXPECT_LT(std::abs(o->vertex1->x - 25 * 8 * 1024), 40 * 1024);
    }
}

}  // namespace
}  // namespace orbek::render
