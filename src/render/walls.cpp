// Walls, floors and ceilings of one view: projection of the walls to column ranges, the column sweep
// that walks the depth-ordered walls of every column through portals and stacked regions, the flat
// planes turned into row runs, and the column slices.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "render/view_impl.h"

namespace orbek::render {

using script::MapObject;
using script::Picture;
using script::Region;
using script::Texture;

namespace {

constexpr double kMinDepth = 0.5;  // the near plane: half a unit
constexpr std::int64_t kFarDistance = 67108863;
constexpr int kMaxLevels = 8;
constexpr int kMaxRecursion = 32;
constexpr int kNoFlat = -2;  // plane_of: the region's flat cannot be drawn

Region* top_of(Region* r) { return r && r->top ? r->top : r; }

// The integer floor and round-half-away-from-zero of a value in the integer's range: the same results
// as std::floor and std::llround converted, without their library calls (plain x86-64 has no
// rounding instruction), for every wall column and floor row.
template <class Int>
inline Int floor_to(double x) {
  const Int i = static_cast<Int>(x);  // toward zero
  return i - (x < static_cast<double>(i));
}
inline std::int64_t round_half_away(double x) {
  std::int64_t i = static_cast<std::int64_t>(x);
  const double f = x - static_cast<double>(i);  // exact: i and x share their integer part
  if (f >= 0.5) ++i;
  else if (f <= -0.5) --i;
  return i;
}

// First row whose centre lies at or below the line y (rows are [r, r+1)).
inline int row_of(double y) {
  if (y < -1e6) y = -1e6;
  if (y > 1e6) y = 1e6;
  const double t = y - 0.5;
  const int i = static_cast<int>(t);  // toward zero; up by one where that fell below
  return i + (i < t);
}

const Picture* bmap_picture(const script::Bmap* b) {
  if (!b || b->picture.width <= 0 || b->picture.height <= 0 || b->picture.pixels.empty()) return nullptr;
  return &b->picture;
}

const Picture* wall_image(const MapObject& w) {
  if (w.image) return bmap_picture(w.image);
  if (!w.texture || w.texture->frames.empty()) return nullptr;
  return bmap_picture(w.texture->frames.front().bmap);
}

const Picture* plane_image(const Region& r, bool ceiling) {
  const script::PlaneState& ps = ceiling ? r.ceil : r.floor;
  if (ps.image) return bmap_picture(ps.image);
  const Texture* t = ceiling ? r.ceil_tex : r.floor_tex;
  if (!t || t->frames.empty()) return nullptr;
  return bmap_picture(t->frames.front().bmap);
}

int cycle_index(Fixed cycle, int cycles) {
  if (cycles <= 1) return 0;
  return std::clamp(fixed_int(cycle) - 1, 0, cycles - 1);
}

Fixed plane_offset(const world::WorldState& w, const Region& r, bool ceiling, Fixed x, Fixed y) {
  const std::uint32_t up = ceiling ? script::kRegCeilAscend : script::kRegFloorAscend;
  const std::uint32_t down = ceiling ? script::kRegCeilDescend : script::kRegFloorDescend;
  if ((r.flags & (up | down)) == 0) return 0;
  const Fixed off = world::slope_offset(w, x, y, &r);
  return (r.flags & up) ? off : -off;
}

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

// The walker of one view: the sweep's state and the recording of slices and plane rows.
class Sweep {
 public:
  Sweep(ViewState& state) : s_(state), m_(state.impl()), p_(state.params()) {}

  void project();
  void sweep();

 private:
  ViewState& s_;
  ViewState::Impl& m_;
  const ViewParams& p_;

  // The steps of project().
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

  void column_values(Segment& g, int c) {
    if (g.at == c) return;
    g.at = c;
    const double k = m_.column_slope[static_cast<std::size_t>(c)];
    const double den = (g.l2 - g.l1) - k * (g.d2 - g.d1);
    double a = den != 0 ? (k * g.d1 - g.l1) / den : 0.0;
    a = std::clamp(a, 0.0, 1.0);
    g.a = a;
    g.depth = std::max(g.d1 + a * (g.d2 - g.d1), kMinDepth);
  }

  bool nearer(Segment& n, Segment& x, int c);
  void insert(Segment* n, int c);
  void walk(int c, Segment* next, Region* level, int wt, int wb);
  Region* start_region(int c);

  // Heights of a level at a point of a wall (units, relative to the eye).
  struct Heights {
    double floor = 0, ceil = 0;
  };
  Heights level_heights(const Region& r, const MapObject& w, double a) const;

  void add_flat(Region* r, bool ceiling, int c, int r0, int r1);
  void add_sky(const Texture* tex, Fixed cycle, Fixed offs_y, int c, int r0, int r1);
  void add_background(int c, int r0, int r1);
  // `fence_floor` and the decal's `floor`: the near floor, relative to the eye.
  void add_wall_piece(const Segment& g, const MapObject& w, const Region& near, int c, int r0, int r1, double inv,
                      bool see_through, double fence_floor, double near_floor);
  void add_decal(const Segment& g, const Texture& decal, int c, int r0, int r1, double inv, double floor,
                 int light_row);
  Slice* new_slice() {
    if (m_.slice_count >= static_cast<int>(m_.slices.size())) {
      m_.slices_ran_out = true;
      return nullptr;
    }
    return &m_.slices[static_cast<std::size_t>(m_.slice_count++)];
  }
  std::uint8_t* pixel(int c, int r) const {
    return m_.frame + static_cast<std::ptrdiff_t>(p_.top + r) * m_.pitch + p_.left + c;
  }
  FlatPlane* plane_for(Region* r, bool ceiling, int c);

  Region* start_cache_wall_region_ = nullptr;
  Region* start_cache_level_ = nullptr;
};

// ---------------------------------------------------------------------------------------------------
// Projection

// Every wall of the level, projected to the columns it covers and filed for the sweep.
void Sweep::project() {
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
inline void Sweep::begin_projection() {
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
inline std::int64_t Sweep::clip_distance() const {
  const Region* cam_region = m_.camera.region;
  std::int64_t clip = cam_region ? cam_region->clip_dist : kFarDistance;
  if (m_.clipping > 0) clip += clip / 2;
  return clip;
}

inline void Sweep::mark_clipped(const Region* r) {
  if (r && r->number >= 0 && r->number < script::kRegionSlots)
    m_.clipped_stamp[static_cast<std::size_t>(r->number)] = m_.stamp;
}

inline bool Sweep::clipped(const Region* r) const {
  return r && r->number >= 0 && r->number < script::kRegionSlots &&
         m_.clipped_stamp[static_cast<std::size_t>(r->number)] == m_.stamp;
}

// Pass 1: the clipped markers (a wall with both ends beyond the clip distance), needed before any
// wall can be skipped for them. Returns the number of walls, things and actors.
inline std::size_t Sweep::mark_clipped_regions(const Viewpoint& at) {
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
inline void Sweep::reserve_segments(std::size_t walls) {
  if (walls > m_.segments.size()) {
    try {
      m_.segments.resize(walls);
    } catch (const std::bad_alloc&) {
    }
  }
}

// A vertex in view space, and its distance from the camera as the clip distance measures it.
inline WallEnd Sweep::transform(const script::Vertex& v, const Viewpoint& at) const {
  const Fixed cx = at.cx, cy = at.cy;
  // Offsets in 64 bits: a vertex and the camera at opposite ends of the map lie further apart than
  // 32 bits can say.
  const std::int64_t ox = std::int64_t{v.x} - cx, oy = std::int64_t{v.y} - cy;
  const double dx = static_cast<double>(ox) / 1024.0, dy = static_cast<double>(oy) / 1024.0;
  return WallEnd{dx * m_.cos_v + dy * m_.sin_v, -dx * m_.sin_v + dy * m_.cos_v, std::llabs(ox) + std::llabs(oy)};
}

// One wall: false only when the segment pool is exhausted.
inline bool Sweep::project_wall(MapObject& o, const Viewpoint& at) {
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
inline bool Sweep::wall_clipped(const MapObject& o, const WallEnd& e1, const WallEnd& e2,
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
inline bool Sweep::wall_columns(ProjectedWall& pw, const Viewpoint& at) const {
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
inline void Sweep::record_segment(MapObject& o, const ProjectedWall& pw, std::int64_t wall_dist) {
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

// ---------------------------------------------------------------------------------------------------
// Sweep

bool Sweep::nearer(Segment& n, Segment& x, int c) {
  if (n.kind != SegmentKind::wall) return sprite_in_front(m_, n, x);
  if (x.kind != SegmentKind::wall) return !sprite_in_front(m_, x, n);
  column_values(n, c);
  column_values(x, c);
  const double dn = n.depth, dx = x.depth;
  // Far apart along this column's ray: the depth decides. Close (a shared vertex, a wall seen nearly
  // edge-on): the exact geometry of the two walls decides, so the order cannot flicker.
  if (std::abs(dn - dx) > 1e-6 * std::max(dn, dx)) return dn < dx;
  return world::in_front(*x.object, *n.object, world::Point{m_.camera.x, m_.camera.y});
}

void Sweep::insert(Segment* n, int c) {
  Segment** link = &m_.active;
  while (*link && !nearer(*n, **link, c)) link = &(*link)->active_next;
  n->active_next = *link;
  *link = n;
}

Region* Sweep::start_region(int c) {
  for (Segment* g = m_.active; g; g = g->active_next) {
    if (g->kind != SegmentKind::wall) continue;
    if (g->dist > (m_.camera.region ? m_.camera.region->clip_dist : kFarDistance)) continue;
    MapObject& w = *g->object;
    Region* near = top_of(g->from_left ? w.region2 : w.region1);
    if (near != start_cache_wall_region_) {
      start_cache_wall_region_ = near;
      start_cache_level_ = world::level_at(*m_.world, near, m_.camera.x, m_.camera.y, m_.camera.z);
    }
    return start_cache_level_;
  }
  return m_.camera.region;
}

void Sweep::sweep() {
  if (m_.slices_ran_out) {
    // A view with more pieces per column than the pool had room for: twice the room from now on.
    try {
      m_.slices.resize(m_.slices.size() * 2);
    } catch (const std::bad_alloc&) {
    }
    m_.slices_ran_out = false;
  }
  m_.slice_count = 0;
  m_.plane_count = 0;
  m_.visibles = 0;
  m_.spans = 0;
  m_.hpixels = 0;
  m_.lightmap_spans.clear();
  for (SkyColumn& sc : m_.sky) sc = SkyColumn{};
  const int w = p_.width;
  int c = w - 1;
  if (m_.step == 2) c -= c & 1;
  for (; c >= 0; c -= m_.step) {
    for (Segment* n = m_.buckets[static_cast<std::size_t>(c)]; n;) {
      Segment* following = n->bucket_next;
      insert(n, c);
      n = following;
    }
    Region* start = start_region(c);
    m_.recursion = 0;
    m_.covered_count = 0;
    if (start)
      walk(c, m_.active, start, 0, p_.height);
    else
      add_background(c, 0, p_.height);
    record_touch_column(m_.touch, c);
    for (Segment** link = &m_.active; *link;) {
      if ((*link)->first >= c)
        *link = (*link)->active_next;
      else
        link = &(*link)->active_next;
    }
  }
}

Sweep::Heights Sweep::level_heights(const Region& r, const MapObject& w, double a) const {
  Heights h{r.floor_hgt / 1024.0 - m_.eye, r.ceil_hgt / 1024.0 - m_.eye};
  const std::uint32_t slopes =
      script::kRegFloorAscend | script::kRegFloorDescend | script::kRegCeilAscend | script::kRegCeilDescend;
  if (r.flags & slopes) {
    // The wall's vertex heights give the slope's offset along it.
    const double z = (w.vertex1->z + a * static_cast<double>(std::int64_t{w.vertex2->z} - w.vertex1->z)) / 1024.0;
    if (r.flags & script::kRegFloorAscend) h.floor += z;
    if (r.flags & script::kRegFloorDescend) h.floor -= z;
    if (r.flags & script::kRegCeilAscend) h.ceil += z;
    if (r.flags & script::kRegCeilDescend) h.ceil -= z;
  }
  return h;
}

void Sweep::walk(int c, Segment* next, Region* level, int wt, int wb) {
  if (++m_.recursion > kMaxRecursion) return;
  const double horizon = p_.horizon;
  while (wt < wb) {
    m_.show(level);
    if (!next) {
      add_background(c, wt, wb);
      return;
    }
    Segment& g = *next;
    next = next->active_next;
    if (g.kind != SegmentKind::wall) {
      // A sprite: its piece of the window still open here, drawn before the nearer pieces recorded so far.
      clip_sprite(s_, g, c, level, wt, wb);
      continue;
    }
    MapObject& w = *g.object;
    Region* near_top = top_of(g.from_left ? w.region2 : w.region1);
    Region* far_top = top_of(g.from_left ? w.region1 : w.region2);
    if (near_top != top_of(level)) {
      // A wall of another stack's level does not bound this one; any other mismatch (a map whose
      // regions disagree) is followed from the wall's own side.
      if (near_top->below) continue;
      level = near_top;
    }
    column_values(g, c);
    ++m_.visibles;
    m_.show(&w);
    const double inv = p_.focal_y / g.depth;
    auto line = [&](double h) { return horizon - h * inv; };
    const Heights nh = level_heights(*level, w, g.a);
    const int r_nc = row_of(line(nh.ceil));
    const int r_nf = row_of(line(nh.floor));
    if (std::min(wb, r_nc) > wt) add_flat(level, true, c, wt, std::min(wb, r_nc));
    if (wb > std::max(wt, r_nf)) add_flat(level, false, c, std::max(wt, r_nf), wb);
    const int at = std::max(wt, r_nc), ab = std::min(wb, r_nf);
    if (at >= ab) return;  // the window is all floor and ceiling of this region
    wt = at;
    wb = ab;

    // Openings into the far stack's levels, top first.
    struct Opening {
      Region* level;
      double lo, hi;
      int rt, rb;
    };
    Opening open[kMaxLevels];
    int n_open = 0;
    const bool curtain = (w.flags & script::kObjCurtain) != 0;
    if (!curtain) {
      for (Region* f = far_top; f && n_open < kMaxLevels; f = f->below) {
        const Heights fh = level_heights(*f, w, g.a);
        const double lo = std::max(nh.floor, fh.floor), hi = std::min(nh.ceil, fh.ceil);
        if (lo < hi) open[n_open++] = {f, lo, hi, 0, 0};
        if (f->below == f) break;
      }
    }
    const bool invisible = (w.flags & script::kObjInvisible) != 0;
    const bool transparent = (w.flags & script::kObjTransparent) != 0;
    const bool fence = (w.flags & script::kObjFence) != 0;
    if (invisible || ((transparent || fence) && n_open == 0)) {
      // The view goes on through the whole height between the near floor and ceiling.
      Region* far_level = world::level_at(*m_.world, far_top, m_.camera.x, m_.camera.y, m_.camera.z);
      if (!invisible) add_wall_piece(g, w, *level, c, wt, wb, inv, true, nh.floor, nh.floor);
      level = far_level;
      continue;
    }
    for (int i = 0; i < n_open; ++i) {
      open[i].rt = std::max(wt, row_of(line(open[i].hi)));
      open[i].rb = std::min(wb, row_of(line(open[i].lo)));
    }
    // Wall pieces: the rows between the openings.
    int cursor = wt;
    for (int i = 0; i < n_open; ++i) {
      if (open[i].rt >= open[i].rb) continue;
      if (open[i].rt > cursor) add_wall_piece(g, w, *level, c, cursor, open[i].rt, inv, false, nh.floor, nh.floor);
      cursor = std::max(cursor, open[i].rb);
    }
    if (cursor < wb) add_wall_piece(g, w, *level, c, cursor, wb, inv, false, nh.floor, nh.floor);
    // See-through walls lay their texture over the openings; it is drawn after what lies behind.
    if (transparent || fence) {
      for (int i = 0; i < n_open; ++i)
        if (open[i].rt < open[i].rb)
          add_wall_piece(g, w, *level, c, open[i].rt, open[i].rb, inv, true, nh.floor, nh.floor);
    }
    // The lower openings are walked first, each on its own rows; the walk goes on in the top one.
    int last = -1;
    for (int i = 0; i < n_open; ++i)
      if (open[i].rt < open[i].rb) last = i;
    if (last < 0) return;  // solid
    for (int i = n_open - 1; i >= 0; --i)
      if (i != last && open[i].rt < open[i].rb) walk(c, next, open[i].level, open[i].rt, open[i].rb);
    level = open[last].level;
    wt = open[last].rt;
    wb = open[last].rb;
  }
}

// ---------------------------------------------------------------------------------------------------
// Recording

FlatPlane* Sweep::plane_for(Region* r, bool ceiling, int c) {
  if (r->number < 0 || r->number >= script::kRegionSlots) return nullptr;
  const std::size_t key = static_cast<std::size_t>(r->number) * 2 + (ceiling ? 1 : 0);
  if (m_.plane_stamp[key] == m_.stamp) {
    // A region seen more than once in a column (through a see-through wall, under a stacked region)
    // has several planes; any whose column is still free takes the rows.
    for (int idx = m_.plane_of[key]; idx >= 0;) {
      FlatPlane& fp = m_.planes[static_cast<std::size_t>(idx)];
      if (fp.top[c] == kNoRow) return &fp;
      idx = fp.next_same;
    }
    if (m_.plane_of[key] == kNoFlat) return nullptr;  // the region has no drawable flat here
  } else {
    m_.plane_stamp[key] = m_.stamp;
    m_.plane_of[key] = -1;
  }
  const Picture* img = plane_image(*r, ceiling);
  const FlatDrawers* drawers = img ? select_flat_drawers(img->width, img->height) : nullptr;
  if (!drawers) {
    m_.plane_of[key] = kNoFlat;
    return nullptr;
  }
  if (m_.plane_count >= static_cast<int>(m_.planes.size())) return nullptr;
  const int idx = m_.plane_count++;
  FlatPlane& fp = m_.planes[static_cast<std::size_t>(idx)];
  const std::size_t w = static_cast<std::size_t>(m_.frame_width);
  fp = FlatPlane{};
  fp.top = m_.plane_rows.data() + static_cast<std::size_t>(idx) * w * 4;
  fp.bottom = fp.top + w;
  fp.draw_top = fp.bottom + w;
  fp.draw_bottom = fp.draw_top + w;
  std::fill(fp.top, fp.top + p_.width, kNoRow);
  fp.region = r;
  fp.ceiling = ceiling;
  fp.min_col = c;
  fp.max_col = c;
  fp.image = img;
  fp.drawers = drawers;
  // A level of a stack shows the nearer of its own plane and its neighbour's.
  Fixed h;
  if (ceiling) {
    h = r->ceil_hgt;
    if (r->top && r->top != r) h = std::min(h, r->top->ceil_hgt);
  } else {
    h = r->floor_hgt;
    if (r->below) h = std::max(h, r->below->floor_hgt);
  }
  h += plane_offset(*m_.world, *r, ceiling, m_.camera.x, m_.camera.y);
  fp.height_rel = h / 1024.0 - m_.eye;
  const Texture* tex = ceiling ? r->ceil_tex : r->floor_tex;
  fp.ambient_sum = r->ambient + (tex ? tex->ambient : 0);
  fp.light_floor = std::max(-(tex ? tex->radiance : 0) * 16, -16384);
  fp.lightmap = tex && (tex->flags & script::kTexLightmap);
  const Fixed angle = ceiling ? r->ceil_angle : r->floor_angle;
  fp.cos_a = std::cos(angle / 1024.0);
  fp.sin_a = std::sin(angle / 1024.0);
  fp.scale_u = tex ? tex->scale_x / 1024.0 : 16.0;
  fp.scale_v = tex ? tex->scale_y / 1024.0 : 16.0;
  fp.offs_u = (ceiling ? r->ceil_offs_x : r->floor_offs_x) / 1024.0;
  fp.offs_v = (ceiling ? r->ceil_offs_y : r->floor_offs_y) / 1024.0;
  if (r->genius && r->genius->vertex1) {
    // The texture moves with the region's GENIUS (conveyors, water).
    fp.anchor_x = r->genius->vertex1->x / 1024.0;
    fp.anchor_y = r->genius->vertex1->y / 1024.0;
  }
  fp.next_same = m_.plane_of[key];
  m_.plane_of[key] = idx;
  return &fp;
}

void Sweep::add_flat(Region* r, bool ceiling, int c, int r0, int r1) {
  record_touch_flat(m_.touch, *r, ceiling, r0, r1);
  const Texture* tex = ceiling ? r->ceil_tex : r->floor_tex;
  if (tex && (tex->flags & script::kTexSky)) {
    const script::PlaneState& ps = ceiling ? r->ceil : r->floor;
    add_sky(tex, ps.cycle, ceiling ? r->ceil_offs_y : r->floor_offs_y, c, r0, r1);
    return;
  }
  if (!m_.floors) return;
  FlatPlane* fp = plane_for(r, ceiling, c);
  if (!fp) return;
  // Rows a nearer opaque sprite covers at an end of these are not drawn: its slice draws over them.
  // Rows it covers in between are drawn all the same.
  int a = r0, b = r1;
  if (m_.covered_count > 0) (void)cut_covered_ends(m_, a, b);
  if (a != r0 || b != r1 || fp->cut) {
    if (!fp->cut) {
      // The first cut: the columns so far are drawn whole.
      fp->cut = true;
      const auto from = static_cast<std::size_t>(fp->min_col), to = static_cast<std::size_t>(fp->max_col) + 1;
      if (from < to) {
        std::copy(fp->top + from, fp->top + to, fp->draw_top + from);
        std::copy(fp->bottom + from, fp->bottom + to, fp->draw_bottom + from);
      }
    }
    if (a >= b) a = 1, b = 1;
    fp->draw_top[c] = static_cast<std::uint16_t>(a);
    fp->draw_bottom[c] = static_cast<std::uint16_t>(b - 1);
  }
  fp->top[c] = static_cast<std::uint16_t>(r0);
  fp->bottom[c] = static_cast<std::uint16_t>(r1 - 1);
  fp->min_col = std::min(fp->min_col, c);
  fp->max_col = std::max(fp->max_col, c);
}

void Sweep::add_sky(const Texture* tex, Fixed cycle, Fixed offs_y, int c, int r0, int r1) {
  if (!m_.columns || r1 <= r0) return;
  SkyColumn& sc = m_.sky[static_cast<std::size_t>(c)];
  const int cyc = cycle_index(cycle, tex->cycles);
  if (sc.texture != tex || sc.cycle != cyc) {
    // The texture's sides form a panorama around the full turn.
    const int sides = std::max(tex->sides, 1);
    const std::int64_t a = (static_cast<std::int64_t>(p_.width - 1 - c) * p_.arc / p_.width + p_.angle) % kFullTurn;
    const std::int64_t e = sides * a * 16384 / kFullTurn;
    const std::size_t index = static_cast<std::size_t>(((e >> 14) % sides) * std::max(tex->cycles, 1) + cyc);
    sc = SkyColumn{tex, cyc, nullptr, 0};
    if (index < tex->frames.size()) {
      if (const Picture* img = bmap_picture(tex->frames[index].bmap)) {
        const std::int64_t col = ((e * img->width) >> 14) % img->width;
        sc.texels = img->pixels.data() + col * img->height;
        sc.height = img->height;
      }
    }
  }
  if (!sc.texels) return;
  Slice* sl = new_slice();
  if (!sl) return;
  const int rows_off = (offs_y + m_.sky_offs_y) >> 10;
  sl->draw = m_.columns->opaque;
  sl->span = ColumnSpan{};
  sl->span.dest = pixel(c, r1 - 1);
  sl->span.count = r1 - r0;
  sl->span.row = p_.top + r1 - 1;
  sl->span.texels = sc.texels;
  // Image rows count upward from the horizon.
  sl->span.v = static_cast<std::uint32_t>(p_.horizon - r1 + rows_off) << 16;
  sl->span.step = 1u << 16;
  sl->span.mask = column_mask(sc.height, false);
  clip_to_covered(m_);
}

void Sweep::add_background(int c, int r0, int r1) {
  if (!m_.columns || r1 <= r0) return;
  Slice* sl = new_slice();
  if (!sl) return;
  sl->draw = m_.columns->fill;
  sl->span = ColumnSpan{};
  sl->span.dest = pixel(c, r1 - 1);
  sl->span.count = r1 - r0;
  sl->span.row = p_.top + r1 - 1;
  sl->span.colour = 1;
  clip_to_covered(m_);
}

void Sweep::add_decal(const Segment& g, const Texture& decal, int c, int r0, int r1, double inv, double floor,
                      int light_row) {
  if (decal.frames.empty()) return;
  const Picture* img = bmap_picture(decal.frames.front().bmap);
  if (!img) return;
  // POS_X along the wall from its first vertex, POS_Y above the near floor; the image's own scale.
  const double sx = decal.scale_x / 1024.0, sy = decal.scale_y / 1024.0;
  if (sx <= 0 || sy <= 0) return;
  const double along = g.a * g.length - decal.pos_x / 1024.0;
  const int col = floor_to<int>(along * sx);
  if (col < 0 || col >= img->width) return;
  const double bottom = floor + decal.pos_y / 1024.0, top = bottom + img->height / sy;
  const double horizon = p_.horizon;
  const int d0 = std::max(r0, row_of(horizon - top * inv));
  const int d1 = std::min(r1, row_of(horizon - bottom * inv));
  if (d1 <= d0) return;
  const double h_bottom = (horizon - (d1 - 0.5)) / inv;
  const auto v16 = std::max<std::int64_t>(0, floor_to<std::int64_t>((h_bottom - bottom) * sy * 65536.0));
  const auto step16 = static_cast<std::int64_t>(sy / inv * 65536.0);
  int count = d1 - d0;
  // The decal is not repeated: never read above its top row.
  if (step16 > 0)
    count =
        static_cast<int>(std::min<std::int64_t>(count, (((std::int64_t{img->height} << 16) - 1 - v16) / step16) + 1));
  if (count <= 0) return;
  Slice* sl = new_slice();
  if (!sl) return;
  const PaletteState* pal = m_.palette;
  const ColumnDrawers& d = *m_.columns;
  const bool lit = pal && light_row != 0;
  sl->span = ColumnSpan{};
  sl->span.dest = pixel(c, d1 - 1);
  sl->span.count = count;
  sl->span.texels = img->pixels.data() + static_cast<std::size_t>(col) * static_cast<std::size_t>(img->height);
  sl->span.v = static_cast<std::uint32_t>(v16);
  sl->span.step = static_cast<std::uint32_t>(step16);
  sl->span.mask = 1023;
  sl->span.table = pal ? pal->light.row(light_row) : nullptr;
  sl->span.row = p_.top + d1 - 1;
  sl->span.column = p_.left + c;
  if ((decal.flags & script::kTexLightmap) && pal) {
    sl->draw = d.colour_map;
    sl->span.table = pal->light.colour_map();
  } else if (decal.flags & script::kTexGhost) {
    sl->draw = lit ? d.ghost_lit : d.ghost;
  } else if ((decal.flags & script::kTexDiaphanous) && pal && pal->blend) {
    sl->draw = lit ? d.diaphanous_lit : d.diaphanous;
    sl->span.blend = pal->blend->data();
  } else {
    sl->draw = lit ? d.transparent_lit : d.transparent;
  }
  clip_to_covered(m_);
}

void Sweep::add_wall_piece(const Segment& g, const MapObject& w, const Region& near, int c, int r0, int r1, double inv,
                           bool see_through, double fence_floor, double anchor_floor) {
  if (!m_.columns || r1 <= r0) return;
  const Texture* tex = w.texture;
  if (tex && (tex->flags & script::kTexSky)) {
    record_touch_wall(m_.touch, *g.object, g.depth, r0, r1);
    add_sky(tex, w.cycle, w.offset_y, c, r0, r1);
    return;
  }
  const Picture* img = wall_image(w);
  if (!img || !tex) return;
  const bool fence = (w.flags & script::kObjFence) != 0;
  const bool transparent = (w.flags & script::kObjTransparent) != 0;
  const double sx = tex->scale_x / 1024.0, sy = tex->scale_y / 1024.0;
  const double horizon = p_.horizon;
  // Rows are anchored to world height (height 0 plus OFFSET_Y), so neighbouring walls line up; a
  // fence stands on the near floor and is not repeated upward.
  double anchor = 0.0;  // height (relative to the eye) of texture row 0
  if (fence && see_through) {
    anchor = fence_floor;
    const double top = fence_floor + img->height / sy;
    r0 = std::max(r0, row_of(horizon - top * inv));
    if (r1 <= r0) return;
  } else {
    anchor = -m_.eye;
  }
  record_touch_wall(m_.touch, *g.object, g.depth, r0, r1);
  // Texture column from the position along the wall.
  const double along = (w.mirror ? 1.0 - g.a : g.a) * g.length;
  const double u = w.offset_x / 1024.0 + along * sx;
  int col = floor_to<int>(u);
  if ((img->width & (img->width - 1)) == 0) {
    col &= img->width - 1;  // the usual power-of-two width: the same wrap without a division
  } else {
    col %= img->width;
    if (col < 0) col += img->width;
  }
  // Texture row at the bottom pixel's centre and its step per row upward.
  const double h_bottom = (horizon - (r1 - 0.5)) / inv;
  const double v = (h_bottom - anchor) * sy - w.offset_y / 1024.0;
  const double dv = sy / inv;
  const auto v16 = floor_to<std::int64_t>(v * 65536.0);
  const auto step16 = static_cast<std::int64_t>(dv * 65536.0);
  int count = r1 - r0;
  if (fence && see_through && step16 > 0) {
    // Never read above the image's top row.
    const std::int64_t room = (static_cast<std::int64_t>(img->height) << 16) - 1 - v16;
    if (room < 0) return;
    count = static_cast<int>(std::min<std::int64_t>(count, room / step16 + 1));
  }
  // Light along the wall: the near region, the side's own light, the distance.
  const Fixed side_light = g.from_left ? w.light_left : w.light_right;
  int row = 0;
  const PaletteState* pal = m_.palette;
  if (pal && pal->light_enabled) {
    const int value = s_.light().value(g.depth, near.ambient + side_light);
    row = value >> 10;
    row = std::max(row, std::max(-(tex->radiance >> 6), -16));
  }
  const bool overlay = see_through && transparent;
  if (row > 15) {
    if (!overlay) {
      Slice* sl = new_slice();
      if (!sl) return;
      sl->draw = m_.columns->fill;
      sl->span = ColumnSpan{};
      sl->span.dest = pixel(c, r1 - 1);
      sl->span.count = count;
      sl->span.row = p_.top + r1 - 1;
      sl->span.colour = 1;
      clip_to_covered(m_);
      return;
    }
    row = 15;
  }
  // A decal (the wall's ATTACH, or the texture's own) lies over the piece: recorded first, drawn after.
  const Texture* decal = w.attach ? w.attach : tex->attach;
  if (decal && !overlay) add_decal(g, *decal, c, r0, r1, inv, anchor_floor, std::min(row, 15));

  Slice* sl = new_slice();
  if (!sl) return;
  sl->span = ColumnSpan{};
  sl->span.dest = pixel(c, r1 - 1);
  sl->span.count = count;
  sl->span.texels = img->pixels.data() + static_cast<std::size_t>(col) * static_cast<std::size_t>(img->height);
  sl->span.v = static_cast<std::uint32_t>(v16);
  sl->span.step = static_cast<std::uint32_t>(step16);
  sl->span.mask = column_mask(img->height, fence);
  const bool lit = row != 0;
  sl->span.table = pal ? pal->light.row(row) : nullptr;
  sl->span.row = p_.top + r1 - 1;
  sl->span.column = p_.left + c;
  const ColumnDrawers& d = *m_.columns;
  if (!overlay) {
    sl->draw = lit ? d.opaque_lit : d.opaque;
  } else if (tex->flags & script::kTexGhost) {
    sl->draw = lit ? d.ghost_lit : d.ghost;
  } else if ((tex->flags & script::kTexDiaphanous) && pal && pal->blend) {
    sl->draw = lit ? d.diaphanous_lit : d.diaphanous;
    sl->span.blend = pal->blend->data();
  } else {
    sl->draw = lit ? d.transparent_lit : d.transparent;
  }
  clip_to_covered(m_);
}

// ---------------------------------------------------------------------------------------------------
// Flats

// Row `row` of the plane from column `d0` to `d1`, mapped as the run that begins at column `c0`: a run's
// texture position is worked out at its first column, and the columns it leaves undrawn do not move it.
void map_plane_row(ViewState& state, const FlatPlane& fp, int row, int c0, int d0, int d1) {
  ViewState::Impl& m = state.impl();
  const ViewParams& p = state.params();
  if (d1 < d0) return;
  const double dy = p.horizon - (row + 0.5);
  if (dy == 0) return;
  const double depth = fp.height_rel * p.focal_y / dy;
  if (depth <= 0) return;  // the plane faces away from the eye in this row
  std::uint8_t* dest = m.frame + static_cast<std::ptrdiff_t>(p.top + row) * m.pitch + p.left + d0;
  const int count = d1 - d0 + 1;
  ++m.spans;
  m.hpixels += count;
  int light = 0;
  const PaletteState* pal = m.palette;
  if (pal && pal->light_enabled) {
    light = state.light().value(depth, fp.ambient_sum);
    light = std::max(light, fp.light_floor);
    if (light >= 16384) {
      fill_row(dest, count, 1);
      return;
    }
  }
  // World position of the first pixel's centre and the step per pixel to the right.
  const double k0 = m.column_slope[static_cast<std::size_t>(c0)];
  const double fx = p.focal_x;
  const double wx = m.cam_x + depth * (m.cos_v - k0 * m.sin_v) - fp.anchor_x;
  const double wy = m.cam_y + depth * (m.sin_v + k0 * m.cos_v) - fp.anchor_y;
  const double sx = depth / fx * m.sin_v, sy = -depth / fx * m.cos_v;
  // Texture rotation and scale.
  const double tu = (wx * fp.cos_a + wy * fp.sin_a) * fp.scale_u + fp.offs_u;
  const double tv = (-wx * fp.sin_a + wy * fp.cos_a) * fp.scale_v + fp.offs_v;
  const double du = (sx * fp.cos_a + sy * fp.sin_a) * fp.scale_u;
  const double dv = (-sx * fp.sin_a + sy * fp.cos_a) * fp.scale_v;
  const double size = fp.drawers->size;
  const double one = static_cast<double>(1u << fp.drawers->fraction_bits);
  auto wrap = [&](double t) {
    const double r = t - static_cast<double>(floor_to<std::int64_t>(t / size)) * size;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(r * one));
  };
  RowSpan span;
  span.dest = dest;
  span.count = count;
  span.texels = fp.image->pixels.data();
  span.du = static_cast<std::uint32_t>(round_half_away(du * one));
  span.dv = static_cast<std::uint32_t>(round_half_away(dv * one));
  // Where the drawers would be after the undrawn columns, modulo 2^32 like their own sums.
  const auto skipped = static_cast<std::uint32_t>(d0 - c0);
  span.u = wrap(tu) + skipped * span.du;
  span.v = wrap(tv) + skipped * span.dv;
  span.pixel_count = static_cast<std::uint32_t>(fp.image->pixels.size());
  const int row_light = light / 1024;
  if (light == 0 || !pal) {
    fp.drawers->unlit(span);
  } else {
    span.table = pal->light.row(row_light);
    fp.drawers->lit(span);
  }
  if (fp.lightmap && pal) {
    span.table = pal->light.colour_map();
    m.lightmap_spans.push_back({span, fp.drawers->lightmap});
  }
}

}  // namespace

void project_segments(ViewState& state) {
  Sweep sweep(state);
  sweep.project();
}

void sweep_columns(ViewState& state) {
  Sweep sweep(state);
  sweep.sweep();
}

namespace {

// A plane's row runs: rows entering and leaving the plane from one computed column to the next open
// and close them. A cut plane's drawn rows, a part of its rows, open and close the stretches drawn
// within those runs.
template <bool Cut>
void draw_plane(ViewState& state, const FlatPlane& fp) {
  ViewState::Impl& m = state.impl();
  const int step = m.step;
  std::vector<int>& start = m.span_start;
  std::vector<int>& drawn = Cut ? m.drawn_start : m.span_start;
  int t1 = 1, b1 = 0;    // the previous column's rows (empty)
  int dt1 = 1, db1 = 0;  // and those drawn in it
  const int last_col = std::min(fp.max_col + step - 1, state.params().width - 1);
  for (int x = fp.min_col; x <= fp.max_col + step; x += step) {
    int t2 = 1, b2 = 0;
    const bool present = x <= fp.max_col && fp.top[x] != kNoRow;
    if (present) {
      t2 = fp.top[x];
      b2 = fp.bottom[x];
    }
    int dt2 = t2, db2 = b2;
    if constexpr (Cut) {
      if (present) {
        dt2 = fp.draw_top[x];
        db2 = fp.draw_bottom[x];
      }
    }
    const int end = std::min(x - 1, last_col);
    if constexpr (!Cut) {
      // Runs drawn whole: those that end here, then those that start here.
      while (t1 < t2 && t1 <= b1) {
        map_plane_row(state, fp, t1, start[static_cast<std::size_t>(t1)], start[static_cast<std::size_t>(t1)], end);
        ++t1;
      }
      while (b1 > b2 && b1 >= t1) {
        map_plane_row(state, fp, b1, start[static_cast<std::size_t>(b1)], start[static_cast<std::size_t>(b1)], end);
        --b1;
      }
      int nt = t2, nb = b2;
      while (nt < t1 && nt <= nb) start[static_cast<std::size_t>(nt++)] = x;
      while (nb > b1 && nb >= nt) start[static_cast<std::size_t>(nb--)] = x;
    } else if (t2 != t1 || b2 != b1 || dt2 != dt1 || db2 != db1) {
      // Drawn stretches that end here, above and below this column's drawn rows, before any run of
      // their row starts again; then runs that start here, and drawn stretches.
      for (int r = dt1, e = std::min(db1, dt2 - 1); r <= e; ++r)
        map_plane_row(state, fp, r, start[static_cast<std::size_t>(r)], drawn[static_cast<std::size_t>(r)], end);
      for (int r = std::max(dt1, db2 + 1); r <= db1; ++r)
        map_plane_row(state, fp, r, start[static_cast<std::size_t>(r)], drawn[static_cast<std::size_t>(r)], end);
      for (int r = t2, e = std::min(b2, t1 - 1); r <= e; ++r) start[static_cast<std::size_t>(r)] = x;
      for (int r = std::max(t2, b1 + 1); r <= b2; ++r) start[static_cast<std::size_t>(r)] = x;
      for (int r = dt2, e = std::min(db2, dt1 - 1); r <= e; ++r) drawn[static_cast<std::size_t>(r)] = x;
      for (int r = std::max(dt2, db1 + 1); r <= db2; ++r) drawn[static_cast<std::size_t>(r)] = x;
    }
    t1 = t2;
    b1 = b2;
    dt1 = dt2;
    db1 = db2;
  }
}

}  // namespace

void draw_flats(ViewState& state) {
  ViewState::Impl& m = state.impl();
  for (int i = 0; i < m.plane_count; ++i) {
    const FlatPlane& fp = m.planes[static_cast<std::size_t>(i)];
    if (fp.cut)
      draw_plane<true>(state, fp);
    else
      draw_plane<false>(state, fp);
  }
  // LIGHTMAP flats: their texels shade what the first pass drew.
  for (const LightmapSpan& ls : m.lightmap_spans) ls.draw(ls.span);
}

void draw_columns(ViewState& state) {
  ViewState::Impl& m = state.impl();
  for (int i = m.slice_count - 1; i >= 0; --i) {
    const Slice& sl = m.slices[static_cast<std::size_t>(i)];
    if (sl.span.count > 0) sl.draw(sl.span);
  }
}

}  // namespace orbek::render
