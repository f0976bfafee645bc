// The grid of walls by position, and the bookkeeping of what one view marked VISIBLE: together they
// keep a view from visiting every wall, region and object of a large map each frame.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "render/view_impl.h"

namespace orbek::render {

using script::MapObject;

namespace {

bool is_wall(const MapObject& o) { return !(o.flags & script::kObjThing) && o.vertex1 && o.vertex2; }

// Cells are kept to a few per wall: a map spread far apart gets larger cells rather than a huge table.
constexpr std::int64_t kMaxCells = 1 << 20;

void build_grid(WallGrid& g, const world::WorldState& w) {
  g.walls.clear();
  g.far_walls.clear();
  g.things.clear();
  std::int64_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  bool any = false;
  for (MapObject* o = w.script.world.objects; o; o = o->next) {
    if (o->flags & script::kObjThing) {
      g.things.push_back(o);
      continue;
    }
    if (!is_wall(*o)) continue;
    if (o->flags & script::kObjFar) g.far_walls.push_back(static_cast<std::uint32_t>(g.walls.size()));
    g.walls.push_back(o);
    const std::int64_t x = o->vertex1->x, y = o->vertex1->y;
    if (!any) {
      min_x = max_x = x;
      min_y = max_y = y;
      any = true;
    }
    min_x = std::min(min_x, x);
    max_x = std::max(max_x, x);
    min_y = std::min(min_y, y);
    max_y = std::max(max_y, y);
  }
  g.min_x = min_x >> kGridCellShift;
  g.min_y = min_y >> kGridCellShift;
  g.cols = any ? static_cast<int>((max_x >> kGridCellShift) - g.min_x + 1) : 0;
  g.rows = any ? static_cast<int>((max_y >> kGridCellShift) - g.min_y + 1) : 0;
  if (static_cast<std::int64_t>(g.cols) * g.rows > kMaxCells) {
    g.cols = g.rows = 0;  // too sparse to file: every view visits every wall
    return;
  }
  const std::size_t cells = static_cast<std::size_t>(g.cols) * static_cast<std::size_t>(g.rows);
  g.cell_start.assign(cells + 1, 0);
  auto cell_of = [&](const MapObject& o) {
    const std::int64_t cx = (std::int64_t{o.vertex1->x} >> kGridCellShift) - g.min_x;
    const std::int64_t cy = (std::int64_t{o.vertex1->y} >> kGridCellShift) - g.min_y;
    return static_cast<std::size_t>(cy * g.cols + cx);
  };
  for (const MapObject* o : g.walls) ++g.cell_start[cell_of(*o) + 1];
  for (std::size_t i = 0; i < cells; ++i) g.cell_start[i + 1] += g.cell_start[i];
  g.entries.assign(g.walls.size(), 0);
  std::vector<std::uint32_t> fill(g.cell_start.begin(), g.cell_start.end() - 1);
  for (std::uint32_t i = 0; i < g.walls.size(); ++i) g.entries[fill[cell_of(*g.walls[i])]++] = i;
}

}  // namespace

bool refresh_grid(ViewState::Impl& m, const world::WorldState& w) {
  WallGrid& g = m.grid;
  const script::WorldLists& lists = w.script.world;
  const bool current = g.world == &w && g.version == w.geometry_version && g.head == lists.objects &&
                       g.object_count == lists.object_count && g.region_count == lists.region_count &&
                       g.vertex_count == lists.vertex_count;
  if (current) return true;
  try {
    build_grid(g, w);
  } catch (const std::bad_alloc&) {
    g.world = nullptr;
    m.shown_regions.clear();
    m.shown_objects.clear();
    m.shown_valid = false;
    return false;
  }
  g.world = &w;
  g.version = w.geometry_version;
  g.head = lists.objects;
  g.object_count = lists.object_count;
  g.region_count = lists.region_count;
  g.vertex_count = lists.vertex_count;
  // The marks of the last view may belong to records of a world that is gone.
  m.shown_regions.clear();
  m.shown_objects.clear();
  m.shown_valid = false;
  return true;
}

bool collect_walls(WallGrid& g, Fixed cx, Fixed cy, std::int64_t clip) {
  if (g.cols <= 0 || g.rows <= 0) return false;
  // A wall that is not FAR shows only with both ends within the clip distance, so its first vertex
  // lies in the square round the camera.
  const std::int64_t x0 = std::max<std::int64_t>(((std::int64_t{cx} - clip) >> kGridCellShift) - g.min_x, 0);
  const std::int64_t y0 = std::max<std::int64_t>(((std::int64_t{cy} - clip) >> kGridCellShift) - g.min_y, 0);
  const std::int64_t x1 = std::min<std::int64_t>(((std::int64_t{cx} + clip) >> kGridCellShift) - g.min_x, g.cols - 1);
  const std::int64_t y1 = std::min<std::int64_t>(((std::int64_t{cy} + clip) >> kGridCellShift) - g.min_y, g.rows - 1);
  // Most of the map within reach: the plain walk over every wall costs less than gathering.
  if (x0 > x1 || y0 > y1) {
    g.candidates.assign(g.far_walls.begin(), g.far_walls.end());
    return true;
  }
  if ((x1 - x0 + 1) * (y1 - y0 + 1) * 2 > static_cast<std::int64_t>(g.cols) * g.rows) return false;
  g.candidates.clear();
  for (std::int64_t y = y0; y <= y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y * g.cols);
    const std::uint32_t begin = g.cell_start[row + static_cast<std::size_t>(x0)];
    const std::uint32_t end = g.cell_start[row + static_cast<std::size_t>(x1) + 1];
    g.candidates.insert(g.candidates.end(), g.entries.begin() + begin, g.entries.begin() + end);
  }
  g.candidates.insert(g.candidates.end(), g.far_walls.begin(), g.far_walls.end());
  // The list's order, each wall once.
  std::sort(g.candidates.begin(), g.candidates.end());
  g.candidates.erase(std::unique(g.candidates.begin(), g.candidates.end()), g.candidates.end());
  return true;
}

void clear_shown(ViewState::Impl& m, const script::WorldLists& lists) {
  if (m.shown_valid) {
    for (script::Region* r : m.shown_regions) r->flags &= ~script::kRegVisible;
    for (MapObject* o : m.shown_objects) o->flags &= ~script::kObjVisible;
  } else {
    for (script::Region* r = lists.regions; r; r = r->next) r->flags &= ~script::kRegVisible;
    for (MapObject* o = lists.objects; o; o = o->next) o->flags &= ~script::kObjVisible;
    m.shown_valid = true;
  }
  m.shown_regions.clear();
  m.shown_objects.clear();
}

}  // namespace orbek::render
