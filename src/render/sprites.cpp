// Things and actors: upright pictures that always face the camera, chosen among the sides and cycles of
// their TEXTURE. They join the column sweep (column_sweep.cpp) as segments of their own kind, so a wall in
// front hides them column by column and the walk's open window clips them to what the nearer walls,
// floors and ceilings leave.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "render/view_impl.h"
#include "world/world.h"

namespace orbek::render {

using script::MapObject;
using script::Picture;
using script::Region;
using script::Texture;

namespace {

constexpr double kMinDepth = 0.5;  // a sprite at half a unit or nearer is not drawn

const Picture* picture_of(const script::Bmap* b) {
  if (!b || b->picture.width <= 0 || b->picture.height <= 0 || b->picture.pixels.empty()) return nullptr;
  return &b->picture;
}

inline int row_of(double y) {
  if (y < -1e6) y = -1e6;
  if (y > 1e6) y = 1e6;
  const double t = y - 0.5;
  const int i = static_cast<int>(t);
  return i + (i < t);
}

inline int floor_int(double x) {
  const int i = static_cast<int>(x);
  return i - (x < static_cast<double>(i));
}

}  // namespace

void region_planes(const world::WorldState& w, const MapObject& o, Fixed& floor, Fixed& ceil) {
  const Region& r = *o.region1;
  floor = r.floor_hgt;
  ceil = r.ceil_hgt;
  if (r.flags & (script::kRegFloorAscend | script::kRegFloorDescend | script::kRegCeilAscend |
                 script::kRegCeilDescend)) {
    const Fixed off = world::slope_offset(w, o.vertex1->x, o.vertex1->y, &r);
    if (r.flags & script::kRegFloorAscend) floor += off;
    if (r.flags & script::kRegFloorDescend) floor -= off;
    if (r.flags & script::kRegCeilAscend) ceil += off;
    if (r.flags & script::kRegCeilDescend) ceil -= off;
  }
}

namespace {

// The clip distance the object must lie within: THING_DIST or ACTOR_DIST parts of the camera region's.
std::int64_t sprite_limit(const ViewState::Impl& m, const MapObject& o) {
  const std::int64_t clip = m.camera.region ? m.camera.region->clip_dist : std::int64_t{67108863};
  const Fixed part = (o.flags & script::kObjActor) ? m.actor_dist : m.thing_dist;
  return (clip * part) >> 10;
}

}  // namespace

const ColumnExtent* picture_extents(ViewState::Impl& m, const Picture& picture) {
  PictureExtents& e = m.extents[&picture];
  if (e.pixels == picture.pixels.data() && e.width == picture.width && e.height == picture.height)
    return e.columns.data();
  e.pixels = picture.pixels.data();
  e.width = picture.width;
  e.height = picture.height;
  e.columns.assign(static_cast<std::size_t>(picture.width), ColumnExtent{});
  const int h = std::min(picture.height, 0xFFFF);
  for (int x = 0; x < picture.width; ++x) {
    const std::uint8_t* col = picture.pixels.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(picture.height);
    int lo = 0, hi = h - 1;
    while (lo < h && col[lo] == 0) ++lo;
    if (lo == h) continue;  // wholly transparent
    while (col[hi] == 0) --hi;
    ColumnExtent& c = e.columns[static_cast<std::size_t>(x)];
    c.lo = static_cast<std::uint16_t>(lo);
    c.hi = static_cast<std::uint16_t>(hi);
    c.solid = std::find(col + lo, col + hi + 1, std::uint8_t{0}) == col + hi + 1;
  }
  return e.columns.data();
}

namespace {

// Adds rows [top, bottom) to the column's covered rows, merged with those they meet or touch, so the
// test of every later slice stays short.
void cover_rows(ViewState::Impl& m, int top, int bottom) {
  for (int i = 0; i < m.covered_count;) {
    const CoveredRows cv = m.covered[i];
    if (cv.top <= bottom && cv.bottom >= top) {
      top = std::min(top, cv.top);
      bottom = std::max(bottom, cv.bottom);
      m.covered[i] = m.covered[--m.covered_count];
    } else {
      ++i;
    }
  }
  if (m.covered_count < kMaxCovered) m.covered[m.covered_count++] = CoveredRows{top, bottom};
}

}  // namespace

void clip_to_covered(ViewState::Impl& m) {
  if (m.covered_count == 0 || m.slice_count == 0) return;
  const std::size_t at = static_cast<std::size_t>(m.slice_count - 1);
  Slice& last = m.slices[at];
  const int count = last.span.count;
  if (count <= 0) return;
  // The slice's rows [top, bottom) in the view; most slices meet no covered rows.
  const int bottom = last.span.row - m.view_top + 1;
  const int top = bottom - count;
  int kept_top = top, kept_bottom = bottom;
  if (!cut_covered_ends(m, kept_top, kept_bottom)) {
    if (kept_top >= kept_bottom) {
      --m.slice_count;  // wholly covered: the slice goes
    } else if (kept_top != top || kept_bottom != bottom) {
      const int up = bottom - kept_bottom;  // rows cut off below
      last.span.dest -= static_cast<std::ptrdiff_t>(up) * m.pitch;
      last.span.count = kept_bottom - kept_top;
      last.span.v += static_cast<std::uint32_t>(up) * last.span.step;
      last.span.row -= up;
    }
    return;
  }
  int pieces[kMaxCovered + 1][2] = {{top, bottom}};  // visible [top, bottom) ranges
  int n = 1;
  for (int i = 0; i < m.covered_count && n > 0; ++i) {
    const CoveredRows cv = m.covered[i];
    const int before = n;
    for (int j = 0; j < before; ++j) {
      int& a = pieces[j][0];
      int& b = pieces[j][1];
      if (cv.bottom <= a || cv.top >= b) continue;
      if (a < cv.top && cv.bottom < b) {
        // Split: the part above stays here, the part below becomes a new piece.
        if (n > kMaxCovered) continue;  // no room to split: keep it whole (drawn, never wrong)
        pieces[n][0] = cv.bottom;
        pieces[n++][1] = b;
        b = cv.top;
      } else if (a < cv.top) {
        b = cv.top;
      } else if (cv.bottom < b) {
        a = cv.bottom;
      } else {
        a = b;  // wholly covered
      }
    }
  }
  // The first visible piece takes the slice's place, the others follow it. The pieces' rows are
  // disjoint, so their order does not matter. The fields are read one by one: the slice was just
  // written field by field, and a wider copy of it would wait for those stores.
  std::uint8_t* const dest = last.span.dest;
  const std::uint32_t v = last.span.v, step = last.span.step;
  const int row = last.span.row;
  Slice* first = nullptr;
  for (int j = 0; j < n; ++j) {
    if (pieces[j][1] <= pieces[j][0]) continue;
    Slice* sl = &last;
    if (first) {
      sl = take_slice(m);
      if (!sl) return;
      *sl = *first;
    }
    const int up = bottom - pieces[j][1];  // rows above the whole slice's bottom pixel
    sl->span.dest = dest - static_cast<std::ptrdiff_t>(up) * m.pitch;
    sl->span.count = pieces[j][1] - pieces[j][0];
    sl->span.v = v + static_cast<std::uint32_t>(up) * step;
    sl->span.row = row - up;
    if (!first) first = sl;
  }
  if (!first) --m.slice_count;  // wholly covered: the slice goes
}

void choose_image(MapObject& o, Fixed player_x, Fixed player_y) {
  const Texture* t = o.texture;
  if (!t || t->frames.empty()) return;
  if (t->flags & (script::kTexFlic | script::kTexText | script::kTexModel)) return;  // always their first frame
  const int n = std::max(t->sides, 1);
  const int cycles = std::max(t->cycles, 1);
  int side = 0;
  if (n > 1 && o.vertex1) {
    // The angle from the object to the player; side 0 faces him when the object faces him.
    const double c = std::atan2(static_cast<double>(std::int64_t{player_y} - o.vertex1->y),
                                static_cast<double>(std::int64_t{player_x} - o.vertex1->x));
    const std::int64_t toward = static_cast<std::int64_t>(c * 1024.0);
    const std::int64_t turn = (toward + kPi / n - o.length_or_angle + 823424) % kFullTurn;
    side = static_cast<int>(n * turn / kFullTurn);
  }
  o.side_base = side * cycles;
  const int cycle = std::clamp(fixed_int(o.cycle), 1, cycles);
  const std::size_t index = static_cast<std::size_t>(o.side_base + cycle - 1);
  if (index >= t->frames.size()) return;
  const script::TextureFrame& f = t->frames[index];
  const script::Bmap* previous = o.image;
  o.frame = static_cast<int>(index);
  o.image = f.bmap;
  // The mirror bit of a side sits in the entry of that side's number.
  const std::size_t mirror_entry = static_cast<std::size_t>(side);
  o.mirror = mirror_entry < t->frames.size() && (t->frames[mirror_entry].word & script::kFrameMirror);
  const Picture* img = picture_of(f.bmap);
  const Picture* before = picture_of(previous);
  if (img && (!before || before->width != img->width || before->height != img->height)) {
    if (t->scale_x != 0)
      o.size_x = static_cast<Fixed>((static_cast<std::int64_t>(img->width) * 1048576 - 1024) / t->scale_x);
    if (t->scale_y != 0)
      o.size_y = static_cast<Fixed>((static_cast<std::int64_t>(img->height) * 1024 - 1) * 1024 / t->scale_y);
  }
}

void choose_wall_image(MapObject& w, std::int64_t dist1, std::int64_t dist2, double slope1, double slope2) {
  const Texture* t = w.texture;
  if (!t || t->frames.empty() || !(t->flags & script::kTexAnimated)) return;  // one frame: the setter's
  if (t->flags & (script::kTexFlic | script::kTexText | script::kTexModel | script::kTexSky)) return;
  const int n = std::max(t->sides, 1);
  const int cycles = std::max(t->cycles, 1);
  // A wall's sides are told apart by which end is nearer and, with four or more sides, by which end
  // lies further to the right on screen: a door shows its other face from the other room.
  int side = 0;
  if (n > 1) {
    side = dist1 >= dist2 ? 1 : 0;
    if (n > 3 && slope2 < slope1) side += 2;
  }
  w.side_base = side * cycles;
  const int cycle = std::clamp(fixed_int(w.cycle), 1, cycles);
  const std::size_t index = static_cast<std::size_t>(w.side_base + cycle - 1);
  if (index >= t->frames.size()) return;
  w.frame = static_cast<int>(index);
  w.image = t->frames[index].bmap;
  const std::size_t mirror_entry = static_cast<std::size_t>(side);
  w.mirror = mirror_entry < t->frames.size() && (t->frames[mirror_entry].word & script::kFrameMirror);
}

namespace {

// What one sprite segment is made from: the picture and its texture, where it stands in view space,
// and its heights relative to the eye.
struct SpriteShape {
  const Picture* image = nullptr;
  const Texture* texture = nullptr;
  int frame = -1;
  bool mirror = false;
  double centre = 0, half_width = 0;  // lateral, units
  double bottom = 0, top = 0;         // relative to the eye, units
};

// The sprite's segment, filed in the bucket of its last column; false when it covers no column or the
// pool is exhausted.
bool push_sprite(ViewState& state, MapObject& o, SegmentKind kind, const SpriteShape& sh, double depth,
                 std::int64_t dist) {
  ViewState::Impl& m = state.impl();
  const ViewParams& p = state.params();
  const Texture& t = *sh.texture;
  const double fx = p.focal_x;
  const double x_left = p.width / 2.0 - (sh.centre + sh.half_width) / depth * fx;
  const double x_right = p.width / 2.0 - (sh.centre - sh.half_width) / depth * fx;
  if (x_right <= 0 || x_left >= p.width) return false;  // wholly outside the view cone
  int first = std::max(static_cast<int>(std::ceil(x_left - 0.5)), 0);
  int last = std::min(static_cast<int>(std::ceil(x_right - 0.5)) - 1, p.width - 1);
  if (m.step == 2) {
    first += first & 1;
    last -= last & 1;
  }
  if (first > last) return false;
  if (m.segment_count >= static_cast<int>(m.segments.size())) return false;  // pool exhausted: not drawn

  Segment& g = m.segments[static_cast<std::size_t>(m.segment_count++)];
  g = Segment{};
  g.object = &o;
  g.kind = kind;
  g.first = first;
  g.last = last;
  g.depth = g.near_depth = g.far_depth = depth;
  g.dist = dist;
  g.image = sh.image;
  g.texture = &t;
  g.mirror = sh.mirror;
  g.centre = sh.centre;
  g.half_width = sh.half_width;
  g.bottom = sh.bottom;
  g.top = sh.top;
  g.texels_per_unit = t.scale_y / 1024.0;
  g.shadow = kind == SegmentKind::attachment && (t.flags & script::kTexShadow);
  clip_and_light_sprite(state, g, o, t, depth);
  prepare_sprite(state, g);
  g.bucket_next = m.buckets[static_cast<std::size_t>(last)];
  m.buckets[static_cast<std::size_t>(last)] = &g;
  return true;
}

// An object's ATTACH: the frame of the object's side and cycle when both textures have as many, the
// first frame otherwise; centred on the object's floor for a SHADOW, else hanging from the sprite's top.
bool attachment_shape(const ViewState::Impl& m, const MapObject& o, double lateral, const SpriteShape& sprite,
                      SpriteShape& sh) {
  const Texture& a = *o.attach;
  const Texture& t = *o.texture;
  if (a.frames.empty() || a.scale_x <= 0 || a.scale_y <= 0) return false;
  std::size_t index = 0;
  if (a.sides == t.sides && a.cycles == t.cycles && o.frame >= 0) index = static_cast<std::size_t>(o.frame);
  if (index >= a.frames.size()) return false;
  const script::TextureFrame& f = a.frames[index];
  const Picture* img = picture_of(f.bmap);
  if (!img) return false;
  const double width = static_cast<double>(static_cast<std::int64_t>(img->width) * 1048576 - 1024) / a.scale_x;
  const double height = static_cast<double>((static_cast<std::int64_t>(img->height) * 1024 - 1) * 1024) / a.scale_y;
  sh.image = img;
  sh.texture = &a;
  sh.frame = static_cast<int>(index);
  // The mirror bit of a side sits in the entry of that side's number.
  const std::size_t mirror_entry = index / static_cast<std::size_t>(std::max(a.cycles, 1));
  sh.mirror = mirror_entry < a.frames.size() && (a.frames[mirror_entry].word & script::kFrameMirror);
  sh.centre = lateral - static_cast<double>(f.offset_x) / a.scale_x;
  sh.half_width = width / 2048.0;
  const double lift = static_cast<double>(f.offset_y) / a.scale_y;
  if (a.flags & script::kTexShadow) {
    const double floor = o.floor_hgt / 1024.0 - m.eye;
    sh.bottom = floor - height / 2048.0 + lift;
  } else {
    sh.bottom = sprite.top - height / 1024.0 + lift;
  }
  sh.top = sh.bottom + height / 1024.0;
  return true;
}

}  // namespace

void project_sprites(ViewState& state) {
  ViewState::Impl& m = state.impl();
  m.model_count = 0;
  const bool listed = refresh_grid(m, *m.world);
  const std::vector<MapObject*>& things = m.grid.things;
  MapObject* walker = listed ? nullptr : m.world->script.world.objects;
  for (std::size_t i = 0;; ++i) {
    // The grid's list of things, or (when it could not be made) the whole object list.
    MapObject* o = nullptr;
    if (listed) {
      if (i >= things.size()) break;
      o = things[i];
    } else {
      if (!walker) break;
      o = walker;
      walker = walker->next;
    }
    if (!(o->flags & script::kObjThing) || !o->vertex1 || !o->region1 || !o->texture) continue;
    // A definition the map did not place stands nowhere.
    if (!o->placed || (o->flags & script::kObjInvisible)) continue;
    const script::Vertex& v = *o->vertex1;
    const std::int64_t ox = std::int64_t{v.x} - m.camera.x, oy = std::int64_t{v.y} - m.camera.y;
    const std::int64_t dist = std::llabs(ox) + std::llabs(oy);
    if (dist >= sprite_limit(m, *o)) continue;
    if (!(o->flags & script::kObjActor) && dist > o->region1->clip_dist) continue;
    const double dx = static_cast<double>(ox) / 1024.0, dy = static_cast<double>(oy) / 1024.0;
    const double depth = dx * m.cos_v + dy * m.sin_v;
    if (depth <= kMinDepth) continue;
    const double lateral = -dx * m.sin_v + dy * m.cos_v;

    if ((o->texture->flags & script::kTexModel) && o->texture->model) {
      // The actor the player holds is drawn over the view, not where it stands.
      if ((o->flags & script::kObjActor) && o->target_kind == script::TargetKind::hold) continue;
      if (!project_model(state, *o, depth, dist) && m.segment_count >= static_cast<int>(m.segments.size())) return;
      continue;
    }
    choose_image(*o, m.player_x, m.player_y);
    const Texture& t = *o->texture;
    const Picture* img = picture_of(o->image);
    if (!img || t.scale_x <= 0 || t.scale_y <= 0) continue;  // a MODEL texture has no picture: drawn as a mesh
    const script::TextureFrame* frame =
        o->frame >= 0 && o->frame < static_cast<int>(t.frames.size()) ? &t.frames[static_cast<std::size_t>(o->frame)]
                                                                        : nullptr;
    const double hot_x = frame ? static_cast<double>(frame->offset_x) / t.scale_x : 0.0;
    const double hot_y = frame ? static_cast<double>(frame->offset_y) / t.scale_y : 0.0;

    // SIZE_X wide round the vertex's column, moved right by the hot spot.
    SpriteShape sh;
    sh.image = img;
    sh.texture = &t;
    sh.frame = o->frame;
    sh.mirror = o->mirror;
    sh.centre = lateral - hot_x;
    sh.half_width = o->size_x / 2048.0;
    sh.bottom = (std::int64_t{v.z} + o->height) / 1024.0 + hot_y - m.eye;
    sh.top = sh.bottom + o->size_y / 1024.0;
    const bool pushed = push_sprite(state, *o, SegmentKind::sprite, sh, depth, dist);
    if (!pushed && m.segment_count >= static_cast<int>(m.segments.size())) return;  // pool exhausted
    SpriteShape attached;
    if (o->attach && attachment_shape(m, *o, lateral, sh, attached)) {
      if (!push_sprite(state, *o, SegmentKind::attachment, attached, depth, dist) &&
          m.segment_count >= static_cast<int>(m.segments.size()))
        return;
    }
  }
}

bool sprite_in_front(const ViewState::Impl& m, const Segment& s, const Segment& x) {
  if (x.kind != SegmentKind::wall) {
    // An object and its attachment: the attachment lies over the picture, a shadow under it.
    if (s.object == x.object) return s.kind == SegmentKind::attachment ? !s.shadow : x.shadow;
    // Nearer sprites first.
    return s.depth <= x.depth;
  }
  // A wall wholly nearer stays in front; one wholly farther goes behind; otherwise the wall's line
  // decides: a sprite on the camera's side of it stands before it (a lamp against a wall).
  if (x.far_depth < s.depth) return false;
  if (x.near_depth > s.depth) return true;
  const MapObject& w = *x.object;
  const world::Point a = world::point_of(*w.vertex1), b = world::point_of(*w.vertex2);
  const world::Point cam{m.camera.x, m.camera.y};
  const world::Point at = world::point_of(*s.object->vertex1);
  return world::side_of(a, cam, b) == world::side_of(a, at, b);
}

namespace {

// Image rows from the sprite's own bottom (a cut does not move the picture) for a piece whose lowest
// screen row is r1 - 1, and how many rows it may draw before running past the image's top.
void sprite_rows(const Segment& s, double horizon, int r1, int rows, std::int64_t& v16, int& count) {
  const double h_bottom = (horizon - (r1 - 0.5)) / s.inv;
  const double v = std::max(0.0, (h_bottom - s.bottom) * s.texels_per_unit);
  v16 = static_cast<std::int64_t>(v * 65536.0);
  const std::int64_t room = (static_cast<std::int64_t>(s.image->height) << 16) - 1 - v16;
  if (room < 0) {
    count = 0;
    return;
  }
  count = rows;
  if (s.step16 > 0) count = static_cast<int>(std::min<std::int64_t>(count, room / s.step16 + 1));
}

}  // namespace

// What is the same in every column of a sprite: a sprite's depth, and so its scale and rows, do not
// change across its width, so the column walk only clamps them to its open window.
void clip_and_light_sprite(ViewState& state, Segment& g, const MapObject& o, const Texture& t, double depth) {
  ViewState::Impl& m = state.impl();
  const bool ground = (o.flags & script::kObjGround) != 0;
  g.region_clip = (ground && !(t.flags & script::kTexNoClip)) || (t.flags & script::kTexClip);
  if (g.region_clip) {
    Fixed floor = 0, ceil = 0;
    region_planes(*m.world, o, floor, ceil);
    g.clip_floor = floor / 1024.0 - m.eye;
    g.clip_ceil = ceil / 1024.0 - m.eye;
  }
  int row = 0;
  const PaletteState* pal = m.palette;
  if (pal && pal->light_enabled) {
    row = state.light().value(depth, o.region1->ambient + t.ambient) >> 10;
    row = std::min(row, 15);
    row = std::max(row, std::max(-(t.radiance >> 6), -16));
  }
  g.light_row = row;
}

void prepare_sprite(ViewState& state, Segment& s) {
  const ViewParams& p = state.params();
  if (s.model_left >= 0) {
    // A model's picture is drawn one to one: its rows are its rectangle's, cut to its region.
    s.extents = nullptr;
    s.step16 = 1 << 16;
    s.row_top = s.model_top;
    s.row_bottom = s.model_bottom;
    if (s.region_clip) {
      const double inv = p.focal_y / s.depth;
      s.row_top = std::max(s.row_top, row_of(p.horizon - s.clip_ceil * inv));
      s.row_bottom = std::min(s.row_bottom, row_of(p.horizon - s.clip_floor * inv));
    }
    s.empty = s.row_bottom <= s.row_top;
    return;
  }
  s.inv = p.focal_y / s.depth;
  s.lead = s.centre + s.half_width;
  s.span_width = 2 * s.half_width;
  s.step16 = static_cast<std::int64_t>(s.texels_per_unit / s.inv * 65536.0);
  double bottom = s.bottom, top = s.top;
  s.empty = false;
  if (s.region_clip) {
    // A sprite wholly below its floor or above its ceiling is not drawn; the rest is cut to them.
    if (top <= s.clip_floor || bottom >= s.clip_ceil) s.empty = true;
    bottom = std::max(bottom, s.clip_floor);
    top = std::min(top, s.clip_ceil);
  }
  const double horizon = p.horizon;
  s.extents = nullptr;
  if (state.impl().cut_hidden && s.image && s.texture && !(s.texture->flags & script::kTexFlic))
    s.extents = picture_extents(state.impl(), *s.image);
  s.row_top = row_of(horizon - top * s.inv);
  s.row_bottom = row_of(horizon - bottom * s.inv);
  if (s.row_bottom <= s.row_top) s.empty = true;
  if (!s.empty && s.image) {
    sprite_rows(s, horizon, s.row_bottom, s.row_bottom - s.row_top, s.full_v16, s.full_count);
    s.empty = s.full_count <= 0;
  }
}

void clip_sprite(ViewState& state, Segment& s, int c, const Region* level, int wt, int wb) {
  ViewState::Impl& m = state.impl();
  if (s.empty || !m.columns) return;
  MapObject& o = *s.object;
  if (s.region_clip) {
    // Drawn once, in the walk through its own level of a stack.
    const Region* own = o.region1;
    if (own != level) {
      const Region* own_top = own->top ? own->top : own;
      const Region* level_top = level->top ? level->top : level;
      if (own_top == level_top) return;
    }
  }
  const ViewParams& p = state.params();
  const int r0 = std::max(wt, s.row_top);
  int r1 = std::min(wb, s.row_bottom);
  if (r1 <= r0) return;
  std::int64_t v16 = s.full_v16;
  int count = s.full_count;
  int col = 0;
  if (s.model_left >= 0) {
    col = c - s.model_left;
    if (col < 0 || col >= s.image->width) return;
    v16 = std::int64_t{s.model_bottom - r1} << 16;
    count = r1 - r0;
  } else if (r1 != s.row_bottom) {
    sprite_rows(s, p.horizon, r1, r1 - r0, v16, count);
  } else if (r0 != s.row_top) {
    count = std::min(count, r1 - r0);
  }
  if (count <= 0) return;

  // Seen in this column, whatever of it shows: VISIBLE drives its behaviour (and skipped ticks).
  m.show(&o);
  // A piece wholly behind a nearer opaque one draws nothing (covered rows are merged, so one range
  // holds it): taken out before its picture's column is worked out.
  for (int i = 0; i < m.covered_count; ++i)
    if (m.covered[i].top <= r1 - count && m.covered[i].bottom >= r1) return;

  if (s.model_left < 0) {
    // The image column under this screen column.
    const double ray = m.column_slope[static_cast<std::size_t>(c)] * s.depth;
    const int width = s.image->width;
    col = floor_int((s.lead - ray) / s.span_width * width);
    col = std::clamp(col, 0, width - 1);
    if (s.mirror) col = width - 1 - col;
  }

  // Rows whose texels are all transparent at either end draw nothing: the piece starts and ends where
  // the column's picture does. A column without a transparent texel in between hides what lies behind.
  bool solid = false;
  if (s.extents) {
    const ColumnExtent e = s.extents[col];
    if (e.lo > e.hi) return;
    const std::int64_t lo16 = std::int64_t{e.lo} << 16, hi16 = (std::int64_t{e.hi} << 16) | 0xFFFF;
    std::int64_t k0 = 0, k1 = count - 1;
    if (v16 < lo16) {
      if (s.step16 <= 0) return;
      k0 = (lo16 - v16 + s.step16 - 1) / s.step16;
    }
    if (v16 + k1 * s.step16 > hi16) k1 = s.step16 > 0 ? (hi16 - v16) / s.step16 : -1;
    if (k1 < k0) return;
    v16 += k0 * s.step16;
    r1 -= static_cast<int>(k0);
    count = static_cast<int>(k1 - k0 + 1);
    solid = e.solid;
  }

  record_touch_sprite(m.touch, o, s.depth, r1, count, s.image->pixels.data(), col, s.image->height, v16, s.step16);
  // Rows nearer opaque pieces cover are cut before the slice is written; a split is left to the
  // general cut once it is.
  const int cover_top = r1 - count, cover_bottom = r1;
  int a = cover_top, b = r1;
  const bool split = cut_covered_ends(m, a, b);
  if (a >= b) return;
  v16 += std::int64_t{r1 - b} * s.step16;
  r1 = b;
  count = b - a;
  Slice* sl = take_slice(m);
  if (!sl) return;
  const PaletteState* pal = m.palette;
  const ColumnDrawers& d = *m.columns;
  const Texture& t = *s.texture;
  const bool lit = pal && s.light_row != 0;
  // Every field written once (a cleared span first would write it twice).
  sl->span.blend = nullptr;
  sl->span.colour = 1;
  sl->span.dest = m.frame + static_cast<std::ptrdiff_t>(p.top + r1 - 1) * m.pitch + p.left + c;
  sl->span.count = count;
  sl->span.texels = s.image->pixels.data() + static_cast<std::size_t>(col) * static_cast<std::size_t>(s.image->height);
  sl->span.v = static_cast<std::uint32_t>(v16);
  sl->span.step = static_cast<std::uint32_t>(s.step16);
  sl->span.mask = column_mask(s.image->height, true);
  sl->span.table = pal ? pal->light.row(s.light_row) : nullptr;
  sl->span.row = p.top + r1 - 1;
  sl->span.column = p.left + c;
  bool hides = false;
  if (t.flags & script::kTexGhost) {
    sl->draw = lit ? d.ghost_lit : d.ghost;
  } else if ((t.flags & script::kTexDiaphanous) && pal && pal->blend) {
    sl->draw = lit ? d.diaphanous_lit : d.diaphanous;
    sl->span.blend = pal->blend->data();
  } else if (solid) {
    // No texel of this piece is transparent: the plain drawer, and the rows are covered.
    sl->draw = lit ? d.opaque_lit : d.opaque;
    hides = true;
  } else {
    sl->draw = lit ? d.transparent_lit : d.transparent;
  }
  if (split) clip_to_covered(m);
  // Covered rows are left undrawn by everything behind, floors included, so they may only name rows
  // this slice (or a nearer one) surely draws: not once the pool has run out, which may have cut it.
  if (hides && !m.slices_ran_out) cover_rows(m, cover_top, cover_bottom);
}

}  // namespace orbek::render
