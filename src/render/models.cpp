// Things and actors with a MODEL texture: the model's current frame turned to the object's angle,
// projected like the walls and rasterised, far triangles first, into a small picture of the screen
// rectangle it covers. That picture then joins the column sweep as a sprite drawn one to one, so walls
// in front hide the model column by column and its region's floor and ceiling cut it, as they do a
// sprite. The actor the player holds is drawn the same way after the view, over everything.
#include <algorithm>
#include <cmath>
#include <memory>

#include "render/view_impl.h"
#include "script/mdl.h"

namespace orbek::render {

using script::MapObject;
using script::Picture;
using script::Texture;

namespace {

constexpr double kMinDepth = 0.5;  // a triangle with a corner this near or nearer is dropped
constexpr std::size_t kMaxTriangles = 2048;

// A model vertex on the screen.
struct ScreenVertex {
  double x = 0, y = 0, depth = 0;
};

// Where the model stands and how it is seen: the object's position relative to the eye, its turn, and
// the projection of one view (or of the held actor's window).
struct ModelPlacement {
  double x = 0, y = 0, z = 0;  // the model's origin relative to the camera (units; z from the eye)
  double cos_a = 1, sin_a = 0;  // the object's angle
  double units_xy = 1, units_z = 1;  // world units per model unit
  double cos_v = 1, sin_v = 0;       // the view's direction
  double centre_x = 0, horizon = 0, focal_x = 1, focal_y = 1;
};

const script::MdlPose* current_pose(const script::Model& model, Fixed cycle) {
  const auto& frames = model.mdl.frames;
  if (frames.empty()) return nullptr;
  const int f = std::clamp(fixed_int(cycle), 1, static_cast<int>(frames.size())) - 1;
  const script::MdlFrame& frame = frames[static_cast<std::size_t>(f)];
  if (frame.poses.empty()) return nullptr;
  return &frame.poses.front();
}

ScreenVertex project(const ModelPlacement& at, const std::array<Fixed, 3>& v) {
  const double mx = v[0] / 1024.0, my = v[1] / 1024.0, mz = v[2] / 1024.0;
  const double dx = at.x + (mx * at.cos_a - my * at.sin_a) * at.units_xy;
  const double dy = at.y + (mx * at.sin_a + my * at.cos_a) * at.units_xy;
  const double dz = at.z + mz * at.units_z;
  ScreenVertex s;
  s.depth = dx * at.cos_v + dy * at.sin_v;
  const double lateral = -dx * at.sin_v + dy * at.cos_v;
  if (s.depth > 0) {
    s.x = at.centre_x - lateral / s.depth * at.focal_x;
    s.y = at.horizon - dz * at.focal_y / s.depth;
  }
  return s;
}

double edge(const ScreenVertex& a, const ScreenVertex& b, double px, double py) {
  return (b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x);
}

// The picture's pixel at screen (x, y): stored column by column, bottom row first.
std::uint8_t& pixel_at(Picture& pic, int left, int bottom, int x, int y) {
  return pic.pixels[static_cast<std::size_t>(x - left) * static_cast<std::size_t>(pic.height) +
                    static_cast<std::size_t>(bottom - 1 - y)];
}

struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;  // [left, right) x [top, bottom)
};

// Rasterises the model's current frame into `pic`, covering the part of its screen rectangle inside
// `clip`; false when nothing of it is in view. Colour 0 stays where no triangle lies.
bool rasterise(const MapObject& o, const Texture& t, const ModelPlacement& at, const Rect& clip, Picture& pic,
               Rect& rect) {
  const script::Model& model = *t.model;
  const script::MdlModel& mdl = model.mdl;
  const script::MdlPose* pose = current_pose(model, o.cycle);
  if (!pose || mdl.triangles.empty()) return false;
  std::vector<ScreenVertex> sv(pose->vertices.size());
  for (std::size_t i = 0; i < sv.size(); ++i) sv[i] = project(at, pose->vertices[i]);

  // Triangles facing the camera, farthest first (by the sum of their corners' depths).
  struct Kept {
    double depth_sum;
    std::size_t index;
  };
  std::vector<Kept> kept;
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  const std::size_t count = std::min(mdl.triangles.size(), kMaxTriangles);
  for (std::size_t i = 0; i < count; ++i) {
    const auto& tri = mdl.triangles[i];
    bool ok = true;
    for (std::int32_t v : tri.vertex) ok = ok && v >= 0 && static_cast<std::size_t>(v) < sv.size();
    if (!ok) continue;
    const ScreenVertex& a = sv[static_cast<std::size_t>(tri.vertex[0])];
    const ScreenVertex& b = sv[static_cast<std::size_t>(tri.vertex[1])];
    const ScreenVertex& c = sv[static_cast<std::size_t>(tri.vertex[2])];
    if (a.depth < kMinDepth || b.depth < kMinDepth || c.depth < kMinDepth) continue;
    // A triangle wound counter-clockwise as seen from outside (z up) faces the camera: on the
    // screen, whose rows run downward, its area is negative.
    if (edge(a, b, c.x, c.y) >= 0) continue;
    kept.push_back({a.depth + b.depth + c.depth, i});
    for (const ScreenVertex* s : {&a, &b, &c}) {
      x0 = std::min(x0, s->x);
      x1 = std::max(x1, s->x);
      y0 = std::min(y0, s->y);
      y1 = std::max(y1, s->y);
    }
  }
  if (kept.empty()) return false;
  rect.left = std::max(clip.left, static_cast<int>(std::floor(x0)));
  rect.right = std::min(clip.right, static_cast<int>(std::ceil(x1)) + 1);
  rect.top = std::max(clip.top, static_cast<int>(std::floor(y0)));
  rect.bottom = std::min(clip.bottom, static_cast<int>(std::ceil(y1)) + 1);
  if (rect.right <= rect.left || rect.bottom <= rect.top) return false;
  std::stable_sort(kept.begin(), kept.end(), [](const Kept& p, const Kept& q) { return p.depth_sum > q.depth_sum; });

  pic.width = rect.right - rect.left;
  pic.height = rect.bottom - rect.top;
  pic.pixels.assign(static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height), 0);
  const bool wire = (t.flags & script::kTexWire) != 0, cluster = (t.flags & script::kTexCluster) != 0;
  const std::uint8_t own_colour = o.map_color;
  const std::vector<std::uint8_t>* skin =
      !mdl.skins.empty() && !mdl.skins.front().images.empty() ? &mdl.skins.front().images.front() : nullptr;
  const int sw = mdl.skin_width, sh = mdl.skin_height;
  auto plot = [&](double x, double y, std::uint8_t colour) {
    const int px = static_cast<int>(std::floor(x)), py = static_cast<int>(std::floor(y));
    if (px >= rect.left && px < rect.right && py >= rect.top && py < rect.bottom)
      pixel_at(pic, rect.left, rect.bottom, px, py) = colour;
  };
  for (const Kept& k : kept) {
    const auto& tri = mdl.triangles[k.index];
    const ScreenVertex* v[3];
    double s[3], tc[3];
    for (int j = 0; j < 3; ++j) {
      const std::size_t vi = static_cast<std::size_t>(tri.vertex[static_cast<std::size_t>(j)]);
      v[j] = &sv[vi];
      const script::MdlTexCoord tcv = vi < mdl.tex_coords.size() ? mdl.tex_coords[vi] : script::MdlTexCoord{};
      // A back triangle's corner on the seam takes the skin's other half.
      s[j] = tcv.s + (tcv.on_seam && !tri.front ? sw / 2 : 0) + 0.5;
      tc[j] = tcv.t + 0.5;
    }
    if (cluster) {
      for (int j = 0; j < 3; ++j) plot(v[j]->x, v[j]->y, own_colour);
      continue;
    }
    if (wire) {
      for (int j = 0; j < 3; ++j) {
        const ScreenVertex& a = *v[j];
        const ScreenVertex& b = *v[(j + 1) % 3];
        const int steps = static_cast<int>(std::max(std::abs(b.x - a.x), std::abs(b.y - a.y))) + 1;
        for (int i = 0; i <= steps; ++i) plot(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps, own_colour);
      }
      continue;
    }
    const double area = edge(*v[0], *v[1], v[2]->x, v[2]->y);
    const int bx0 = std::max(rect.left, static_cast<int>(std::floor(std::min({v[0]->x, v[1]->x, v[2]->x}))));
    const int bx1 = std::min(rect.right - 1, static_cast<int>(std::ceil(std::max({v[0]->x, v[1]->x, v[2]->x}))));
    const int by0 = std::max(rect.top, static_cast<int>(std::floor(std::min({v[0]->y, v[1]->y, v[2]->y}))));
    const int by1 = std::min(rect.bottom - 1, static_cast<int>(std::ceil(std::max({v[0]->y, v[1]->y, v[2]->y}))));
    for (int y = by0; y <= by1; ++y)
      for (int x = bx0; x <= bx1; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double w0 = edge(*v[1], *v[2], px, py) / area;
        const double w1 = edge(*v[2], *v[0], px, py) / area;
        const double w2 = 1.0 - w0 - w1;
        if (w0 < 0 || w1 < 0 || w2 < 0) continue;
        std::uint8_t colour = own_colour;
        if (skin && sw > 0 && sh > 0) {
          const int u = std::clamp(static_cast<int>(w0 * s[0] + w1 * s[1] + w2 * s[2]), 0, sw - 1);
          const int w = std::clamp(static_cast<int>(w0 * tc[0] + w1 * tc[1] + w2 * tc[2]), 0, sh - 1);
          colour = (*skin)[static_cast<std::size_t>(w) * static_cast<std::size_t>(sw) + static_cast<std::size_t>(u)];
        }
        pixel_at(pic, rect.left, rect.bottom, x, y) = colour;
      }
  }
  return true;
}

Picture& next_model_picture(ViewState::Impl& m) {
  if (m.model_count >= static_cast<int>(m.model_pictures.size()))
    m.model_pictures.push_back(std::make_unique<Picture>());
  return *m.model_pictures[static_cast<std::size_t>(m.model_count++)];
}

}  // namespace

bool project_model(ViewState& state, MapObject& o, double depth, std::int64_t dist) {
  ViewState::Impl& m = state.impl();
  const ViewParams& p = state.params();
  const Texture& t = *o.texture;
  if (!t.model || t.scale_x <= 0 || t.scale_y <= 0) return false;
  ModelPlacement at;
  at.x = (std::int64_t{o.vertex1->x} - m.camera.x) / 1024.0;
  at.y = (std::int64_t{o.vertex1->y} - m.camera.y) / 1024.0;
  at.z = (std::int64_t{o.vertex1->z} + o.height) / 1024.0 - m.eye;
  at.cos_a = std::cos(o.length_or_angle / 1024.0);
  at.sin_a = std::sin(o.length_or_angle / 1024.0);
  at.units_xy = 1024.0 / t.scale_x;
  at.units_z = 1024.0 / t.scale_y;
  at.cos_v = m.cos_v;
  at.sin_v = m.sin_v;
  at.centre_x = p.width / 2.0;
  at.horizon = p.horizon;
  at.focal_x = p.focal_x;
  at.focal_y = p.focal_y;
  Picture& pic = next_model_picture(m);
  Rect rect;
  if (!rasterise(o, t, at, Rect{0, 0, p.width, p.height}, pic, rect)) {
    --m.model_count;
    return false;
  }
  if (m.step == 2) {
    // Half resolution: the sweep visits even columns only, and so does the picture.
  }
  if (m.segment_count >= static_cast<int>(m.segments.size())) return false;
  Segment& g = m.segments[static_cast<std::size_t>(m.segment_count++)];
  g = Segment{};
  g.object = &o;
  g.kind = SegmentKind::sprite;
  g.first = rect.left;
  g.last = rect.right - 1;
  if (m.step == 2) {
    g.first += g.first & 1;
    g.last -= g.last & 1;
    if (g.first > g.last) {
      --m.segment_count;
      return false;
    }
  }
  g.depth = g.near_depth = g.far_depth = depth;
  g.dist = dist;
  g.image = &pic;
  g.texture = &t;
  g.model_left = rect.left;
  g.model_top = rect.top;
  g.model_bottom = rect.bottom;
  clip_and_light_sprite(state, g, o, t, depth);
  prepare_sprite(state, g);
  g.bucket_next = m.buckets[static_cast<std::size_t>(g.last)];
  m.buckets[static_cast<std::size_t>(g.last)] = &g;
  return true;
}

namespace {

bool shows_as_held_model(const MapObject& o) {
  return (o.flags & script::kObjActor) && o.target_kind == script::TargetKind::hold && o.texture &&
         (o.texture->flags & script::kTexModel) && o.texture->model && o.vertex1;
}

// The first actor in list order that the player holds and that shows a model. Only things can be
// actors, and the grid keeps the things in list order, so a map of many walls costs nothing here; the
// whole list is walked only when the grid could not be made.
MapObject* held_actor(ViewState::Impl& m) {
  if (refresh_grid(m, *m.world)) {
    for (MapObject* o : m.grid.things)
      if (shows_as_held_model(*o)) return o;
    return nullptr;
  }
  for (MapObject* o = m.world->script.world.objects; o; o = o->next)
    if (shows_as_held_model(*o)) return o;
  return nullptr;
}

}  // namespace

void draw_held_model(ViewState& state) {
  ViewState::Impl& m = state.impl();
  const ViewParams& p = state.params();
  if (!m.world || !m.columns) return;
  MapObject* held = held_actor(m);
  if (!held) return;
  const Texture& t = *held->texture;
  if (t.scale_x <= 0 || t.scale_y <= 0) return;
  // The held model is laid out in the camera's own frame: its x ahead, its y to the left, its z up,
  // with its origin TARGET_X ahead of the eye, TARGET_Y to the left and HEIGHT up (a carried actor
  // has no other use for them); its horizon is the view's middle row whatever the tilt, and the whole
  // view is its window.
  ModelPlacement at;
  at.x = held->offset_x / 1024.0;
  at.y = held->offset_y / 1024.0;
  at.z = held->height / 1024.0;
  at.cos_a = 1;
  at.sin_a = 0;
  at.units_xy = 1024.0 / t.scale_x;
  at.units_z = 1024.0 / t.scale_y;
  at.cos_v = 1;
  at.sin_v = 0;
  at.centre_x = p.width / 2.0;
  at.horizon = p.height / 2.0;
  at.focal_x = p.focal_x;
  at.focal_y = p.focal_y;
  Picture& pic = next_model_picture(m);
  Rect rect;
  if (!rasterise(*held, t, at, Rect{0, 0, p.width, p.height}, pic, rect)) return;
  int row = 0;
  const PaletteState* pal = m.palette;
  if (pal && pal->light_enabled && m.camera.region) {
    row = state.light().value(0.0, m.camera.region->ambient + t.ambient) >> 10;
    row = std::min(row, 15);
    row = std::max(row, std::max(-(t.radiance >> 6), -16));
  }
  const std::uint8_t* table = pal && row != 0 ? pal->light.row(row) : nullptr;
  for (int x = rect.left; x < rect.right; ++x)
    for (int y = rect.top; y < rect.bottom; ++y) {
      const std::uint8_t texel = pixel_at(pic, rect.left, rect.bottom, x, y);
      if (texel == 0) continue;
      m.frame[static_cast<std::ptrdiff_t>(p.top + y) * m.pitch + p.left + x] = table ? table[texel] : texel;
    }
}

}  // namespace orbek::render
