// The first stage of a view: the walls in reach projected to the columns they cover, clipped to the
// clip distances, the near plane and the view cone, and filed for the column sweep; then the sprites.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "render/view_impl.h"
#include "render/wall_math.h"

namespace orbek::render {

using script::MapObject;
using script::Region;

namespace {

// A wall end in view space (units): depth along the view, offset to the left; and its distance from
// the camera as the clip distances measure it (the sum of the axis distances, world units).
struct WallEnd {
  double depth, lateral;
  std::int64_t dist;
};

// What every wall of one projection is measured against: the camera's position, the clip distance,
// and the frame's width and focal length. Taken once per view, so they stay in registers across the
// walls.
struct Viewpoint {
  Fixed cx, cy;
  std::int64_t clip;
  int width;
  double focal_x;
};

// A wall on its way to a segment: its ends in view space, the same brought to the near plane, and
// the columns it covers.
struct ProjectedWall {
  double d1, l1, d2, l2;
  double cd1 = 0, cl1 = 0, cd2 = 0, cl2 = 0;
  int first = 0, last = -1;
  bool from_left = false;
};

bool clip_to_near_plane(ProjectedWall& pw);

// The projection of one view's walls: every wall in reach becomes a segment filed by its last column.
class Projection {
 public:
  Projection(ViewState& state) : s_(state), m_(state.impl()), p_(state.params()) {}

  void project();

 private:
  ViewState& s_;
  ViewState::Impl& m_;
  const ViewParams& p_;

  void begin_projection();
  std::int64_t clip_distance() const;
  void mark_clipped(const Region* r);
  bool clipped(const Region* r) const;
  std::size_t mark_clipped_regions(const Viewpoint& at);
  void reserve_segments(std::size_t walls);
  WallEnd transform(const script::Vertex& v, const Viewpoint& at) const;
  bool project_wall(MapObject& o, const Viewpoint& at);
  bool wall_clipped(const MapObject& o, const WallEnd& e1, const WallEnd& e2, const Viewpoint& at) const;
  bool wall_columns(ProjectedWall& pw, const Viewpoint& at) const;
  void record_segment(MapObject& o, const ProjectedWall& pw, std::int64_t wall_dist);

};

// Every wall of the level, projected to the columns it covers and filed for the sweep.
void Projection::project() {
  begin_projection();
  const std::int64_t clip = clip_distance();
  m_.clip_limit = clip;
  const Viewpoint at{m_.camera.x, m_.camera.y, clip, p_.width, p_.focal_x};
  WallGrid& grid = m_.grid;
  // Only full clipping needs the clipped markers, which walls beyond the clip distance set: it visits
  // every wall. Otherwise the grid gives the walls within reach, in the same order.
  const bool by_grid = m_.use_grid && m_.clipping < 1024 && refresh_grid(m_, *m_.world) && collect_walls(grid, at.cx, at.cy, clip);
  if (by_grid) {
    reserve_segments(grid.candidates.size() + grid.things.size());
    for (std::uint32_t i : grid.candidates) {
      MapObject* o = grid.walls[i];
      if (!o->region1 || !o->region2) continue;
      if (!project_wall(*o, at)) break;  // pool exhausted: dropped
    }
  } else {
    reserve_segments(mark_clipped_regions(at));
    for (MapObject* o = m_.world->script.world.objects; o; o = o->next) {
      // Things and actors are sprites; they join the sweep through their own projection.
      if (o->flags & script::kObjThing) continue;
      if (!o->vertex1 || !o->vertex2 || !o->region1 || !o->region2) continue;
      if (!project_wall(*o, at)) break;  // pool exhausted: dropped
    }
  }
  project_sprites(s_);
}

// A fresh frame: no segments, empty buckets, and a new stamp for the per-region marks (cleared
// outright once the stamp wraps round).
inline void Projection::begin_projection() {
  m_.segment_count = 0;
  m_.max_dist = 0;
  m_.active = nullptr;
  std::fill(m_.buckets.begin(), m_.buckets.begin() + p_.width, nullptr);
  ++m_.stamp;
  if (m_.stamp == 0) {
    std::fill(m_.plane_stamp.begin(), m_.plane_stamp.end(), 0);
    std::fill(m_.clipped_stamp.begin(), m_.clipped_stamp.end(), 0);
    m_.stamp = 1;
  }
}

// The camera region's clip distance, half as far again while clipping is on.
inline std::int64_t Projection::clip_distance() const {
  const Region* cam_region = m_.camera.region;
  std::int64_t clip = cam_region ? cam_region->clip_dist : kFarDistance;
  if (m_.clipping > 0) clip += clip / 2;
  return clip;
}

inline void Projection::mark_clipped(const Region* r) {
  if (r && r->number >= 0 && r->number < script::kRegionSlots)
    m_.clipped_stamp[static_cast<std::size_t>(r->number)] = m_.stamp;
}

inline bool Projection::clipped(const Region* r) const {
  return r && r->number >= 0 && r->number < script::kRegionSlots &&
         m_.clipped_stamp[static_cast<std::size_t>(r->number)] == m_.stamp;
}

// Pass 1: the clipped markers (a wall with both ends beyond the clip distance), needed before any
// wall can be skipped for them. Returns the number of walls, things and actors.
inline std::size_t Projection::mark_clipped_regions(const Viewpoint& at) {
  const Fixed cx = at.cx, cy = at.cy;
  const std::int64_t clip = at.clip;
  std::size_t walls = 0;
  for (MapObject* o = m_.world->script.world.objects; o; o = o->next) {
    if (o->flags & script::kObjThing) {
      ++walls;
      continue;
    }
    if (!o->vertex1 || !o->vertex2) continue;
    ++walls;
    const std::int64_t d1 = std::llabs(static_cast<std::int64_t>(o->vertex1->x) - cx) +
                            std::llabs(static_cast<std::int64_t>(o->vertex1->y) - cy);
    const std::int64_t d2 = std::llabs(static_cast<std::int64_t>(o->vertex2->x) - cx) +
                            std::llabs(static_cast<std::int64_t>(o->vertex2->y) - cy);
    if (d1 > clip && d2 > clip) {
      mark_clipped(o->region1);
      mark_clipped(o->region2);
    }
  }
  return walls;
}

// The pool holds every wall of the level: a wall left out would leave a hole in the view. Growing
// happens once, on the first view of a larger level; when memory is short the pool stays and
// further walls are dropped.
inline void Projection::reserve_segments(std::size_t walls) {
  if (walls > m_.segments.size()) {
    try {
      m_.segments.resize(walls);
    } catch (const std::bad_alloc&) {
    }
  }
}

// A vertex in view space, and its distance from the camera as the clip distance measures it.
inline WallEnd Projection::transform(const script::Vertex& v, const Viewpoint& at) const {
  const Fixed cx = at.cx, cy = at.cy;
  // Offsets in 64 bits: a vertex and the camera at opposite ends of the map lie further apart than
  // 32 bits can say.
  const std::int64_t ox = std::int64_t{v.x} - cx, oy = std::int64_t{v.y} - cy;
  const double dx = static_cast<double>(ox) / 1024.0, dy = static_cast<double>(oy) / 1024.0;
  return WallEnd{dx * m_.cos_v + dy * m_.sin_v, -dx * m_.sin_v + dy * m_.cos_v, std::llabs(ox) + std::llabs(oy)};
}

// One wall: false only when the segment pool is exhausted.
inline bool Projection::project_wall(MapObject& o, const Viewpoint& at) {
  const WallEnd e1 = transform(*o.vertex1, at), e2 = transform(*o.vertex2, at);
  if (wall_clipped(o, e1, e2, at)) return true;
  ProjectedWall pw{e1.depth, e1.lateral, e2.depth, e2.lateral};
  if (!clip_to_near_plane(pw)) return true;
  if (!wall_columns(pw, at)) return true;
  if (m_.segment_count >= static_cast<int>(m_.segments.size())) return false;
  if (o.texture && (o.texture->flags & script::kTexAnimated))
    choose_wall_image(o, e1.dist, e2.dist, e1.lateral / e1.depth, e2.lateral / e2.depth);
  record_segment(o, pw, std::min(e1.dist, e2.dist));
  return true;
}

// Clip distances: a wall with an end beyond the camera's clip distance is left out (a FAR wall
// stays while clipping is on), and so is a wall of zero length, one between two clipped regions at
// full clipping, and one beyond the clip distances of its regions.
inline bool Projection::wall_clipped(const MapObject& o, const WallEnd& e1, const WallEnd& e2,
                                const Viewpoint& at) const {
  const bool far1 = e1.dist > at.clip, far2 = e2.dist > at.clip;
  const bool far_wall = (o.flags & script::kObjFar) != 0;
  if ((far1 || far2) && !(m_.clipping > 0 && far_wall)) return true;
  if (o.vertex1->x == o.vertex2->x && o.vertex1->y == o.vertex2->y) return true;
  if (m_.clipping >= 1024 && clipped(o.region1) && clipped(o.region2)) return true;
  if (far_wall) return false;
  const std::int64_t wall_dist = std::min(e1.dist, e2.dist);
  if (o.region1->clip_dist < wall_dist && o.region2->clip_dist < wall_dist) return true;
  // The camera's side: right of vertex1 -> vertex2 when the cross product is negative.
  const Fixed cx = at.cx, cy = at.cy;
  const std::int64_t ex = static_cast<std::int64_t>(o.vertex2->x) - o.vertex1->x;
  const std::int64_t ey = static_cast<std::int64_t>(o.vertex2->y) - o.vertex1->y;
  const std::int64_t qx = static_cast<std::int64_t>(cx) - o.vertex1->x;
  const std::int64_t qy = static_cast<std::int64_t>(cy) - o.vertex1->y;
  const bool camera_right =
      static_cast<double>(ex) * static_cast<double>(qy) - static_cast<double>(ey) * static_cast<double>(qx) < 0;
  const Region* visible_side = camera_right ? o.region1 : o.region2;
  return visible_side->clip_dist < wall_dist;
}

// Near plane: a wall wholly behind it is unseen; an end behind it is brought onto it.
inline bool clip_to_near_plane(ProjectedWall& pw) {
  const double d1 = pw.d1, l1 = pw.l1, d2 = pw.d2, l2 = pw.l2;
  if (d1 <= kMinDepth && d2 <= kMinDepth) return false;
  pw.cd1 = d1;
  pw.cl1 = l1;
  pw.cd2 = d2;
  pw.cl2 = l2;
  if (pw.cd1 <= kMinDepth) {
    const double t = (kMinDepth - d1) / (d2 - d1);
    pw.cd1 = kMinDepth;
    pw.cl1 = l1 + t * (l2 - l1);
  } else if (pw.cd2 <= kMinDepth) {
    const double t = (kMinDepth - d2) / (d1 - d2);
    pw.cd2 = kMinDepth;
    pw.cl2 = l2 + t * (l1 - l2);
  }
  return true;
}

// Frustum: ends outside the view cone are brought to its edges; both outside on one side: unseen.
// Then the columns whose centres the wall covers (even ones only at half resolution).
inline bool Projection::wall_columns(ProjectedWall& pw, const Viewpoint& at) const {
  const int w = at.width;
  const double fx = at.focal_x;
  const double t_half = p_.tan_half;
  const int side1 = pw.cl1 > pw.cd1 * t_half ? -1 : (pw.cl1 < -pw.cd1 * t_half ? 1 : 0);
  const int side2 = pw.cl2 > pw.cd2 * t_half ? -1 : (pw.cl2 < -pw.cd2 * t_half ? 1 : 0);
  if (side1 != 0 && side1 == side2) return false;
  double x1 = side1 < 0 ? 0.0 : side1 > 0 ? w : w / 2.0 - pw.cl1 / pw.cd1 * fx;
  double x2 = side2 < 0 ? 0.0 : side2 > 0 ? w : w / 2.0 - pw.cl2 / pw.cd2 * fx;
  x1 = std::clamp(x1, 0.0, static_cast<double>(w));
  x2 = std::clamp(x2, 0.0, static_cast<double>(w));
  pw.from_left = x1 > x2;
  const double xl = std::min(x1, x2), xr = std::max(x1, x2);
  int first = static_cast<int>(std::ceil(xl - 0.5));
  int last = static_cast<int>(std::ceil(xr - 0.5)) - 1;
  first = std::max(first, 0);
  last = std::min(last, w - 1);
  if (m_.step == 2) {
    first += first & 1;
    last -= last & 1;
  }
  pw.first = first;
  pw.last = last;
  return first <= last;
}

// The wall's segment, filed in the bucket of its last column: the sweep runs from the right edge
// and takes a segment in when it reaches it.
inline void Projection::record_segment(MapObject& o, const ProjectedWall& pw, std::int64_t wall_dist) {
  Segment& g = m_.segments[static_cast<std::size_t>(m_.segment_count++)];
  g = Segment{};
  g.object = &o;
  g.kind = SegmentKind::wall;
  g.first = pw.first;
  g.last = pw.last;
  g.from_left = pw.from_left;
  g.d1 = pw.d1;
  g.l1 = pw.l1;
  g.d2 = pw.d2;
  g.l2 = pw.l2;
  g.length = std::hypot(static_cast<double>(std::int64_t{o.vertex2->x} - o.vertex1->x) / 1024.0,
                        static_cast<double>(std::int64_t{o.vertex2->y} - o.vertex1->y) / 1024.0);
  g.near_depth = std::min(pw.cd1, pw.cd2);
  g.far_depth = std::max(pw.cd1, pw.cd2);
  g.dist = wall_dist;
  m_.max_dist = std::max(m_.max_dist, wall_dist);
  g.bucket_next = m_.buckets[static_cast<std::size_t>(pw.last)];
  m_.buckets[static_cast<std::size_t>(pw.last)] = &g;
}

}  // namespace

void project_segments(ViewState& state) {
  Projection projection(state);
  projection.project();
}

}  // namespace orbek::render
