// The second stage of a view: the column sweep walks the depth-ordered segments of every column
// through portals and stacked regions and records what each column shows: wall pieces, sky, decals
// and sprite pieces as slices, floors and ceilings as plane rows (drawn by the flats stage).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "render/view_impl.h"
#include "render/wall_math.h"

namespace orbek::render {

using script::MapObject;
using script::Picture;
using script::Region;
using script::Texture;

namespace {

constexpr int kMaxLevels = 8;
constexpr int kMaxRecursion = 32;
constexpr int kNoFlat = -2;  // plane_of: the region's flat cannot be drawn

Region* top_of(Region* r) { return r && r->top ? r->top : r; }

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

// The walker of one view: the sweep's state and the recording of slices and plane rows.
class Sweep {
 public:
  Sweep(ViewState& state) : s_(state), m_(state.impl()), p_(state.params()) {}

  void sweep();

 private:
  ViewState& s_;
  ViewState::Impl& m_;
  const ViewParams& p_;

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

}  // namespace

void sweep_columns(ViewState& state) {
  Sweep sweep(state);
  sweep.sweep();
}

void draw_columns(ViewState& state) {
  ViewState::Impl& m = state.impl();
  for (int i = m.slice_count - 1; i >= 0; --i) {
    const Slice& sl = m.slices[static_cast<std::size_t>(i)];
    if (sl.span.count > 0) sl.draw(sl.span);
  }
}

}  // namespace orbek::render
