#include "render/touch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/view_impl.h"

namespace orbek::render {
namespace {

constexpr int kMaxCrossings = 64;  // portals a touch ray passes; more is a loop in a broken map

struct Ray {
  double x = 0, y = 0;    // the camera, units
  double dx = 0, dy = 0;  // per unit of view depth
  double fx = 0, fy = 0;  // the view's forward direction
  double slope = 0;       // lateral offset (to the left) per unit of depth
  double eye = 0;         // units
  double rise = 0;        // height change per unit of depth along the mouse row
  double height_at(double depth) const { return eye + rise * depth; }
};

double units(Fixed v) { return v / 1024.0; }

// Depth along the ray where it crosses the wall from a to b, and the wall's position there (0..1).
bool cross(const Ray& ray, const script::Vertex& a, const script::Vertex& b, double& depth, double& along) {
  const double ex = units(b.x) - units(a.x), ey = units(b.y) - units(a.y);
  const double den = ray.dx * ey - ray.dy * ex;
  if (std::abs(den) < 1e-12) return false;
  const double ax = units(a.x) - ray.x, ay = units(a.y) - ray.y;
  depth = (ax * ey - ay * ex) / den;
  along = (ax * ray.dy - ay * ray.dx) / den;
  return depth > 1e-6 && along >= 0 && along <= 1;
}

bool open(const script::Region* r) { return r && r->floor_hgt < r->ceil_hgt; }

// Whether the wall, seen from `near`, covers height z: the whole wall when the far side is closed,
// else its lower and upper steps.
bool wall_covers(const script::MapObject& w, const script::Region& near, const script::Region* far, double z) {
  const double nf = units(near.floor_hgt), nc = units(near.ceil_hgt);
  if (z < nf || z > nc) return false;
  if (!open(far) || (w.flags & script::kObjTransparent)) return true;
  return z < units(far->floor_hgt) || z > units(far->ceil_hgt);
}

// The scale of a surface at `depth` below the view's scale at TOUCH_RANGE: too far to touch.
bool too_far(double depth, Fixed touch_range) { return depth > units(touch_range); }

// A thing or actor under the ray nearer than `limit`: its image's pixel under the mouse is not 0.
void try_sprite(const Ray& ray, const script::MapObject& o, double limit, Fixed touch_range, TouchResult& best,
                double& best_depth) {
  if (o.kind != script::Kind::thing || !o.vertex1 || (o.flags & (script::kObjInvisible | script::kObjImmaterial)))
    return;
  const double px = units(o.vertex1->x) - ray.x, py = units(o.vertex1->y) - ray.y;
  const double depth = px * ray.fx + py * ray.fy;
  if (depth <= 0.01 || depth >= limit || depth >= best_depth || too_far(depth, touch_range)) return;
  // The sprite faces the camera: its lateral offset from the ray at its depth.
  const double lateral = -px * ray.fy + py * ray.fx;
  const double half = units(o.size_x) / 2, height = units(o.size_y);
  const double u = (lateral + half - ray.slope * depth) / (2 * half);  // 0 at its left edge
  const double base = units(o.vertex1->z);
  const double v = (ray.height_at(depth) - base) / height;  // 0 at its foot
  if (u < 0 || u >= 1 || v < 0 || v >= 1 || half <= 0 || height <= 0) return;
  if (o.image && !o.image->picture.pixels.empty()) {
    const script::Picture& pic = o.image->picture;
    const int col = std::clamp(static_cast<int>(u * pic.width), 0, pic.width - 1);
    const int row_from_bottom = std::clamp(static_cast<int>(v * pic.height), 0, pic.height - 1);
    if (pic.pixels[static_cast<std::size_t>(col) * pic.height + static_cast<std::size_t>(row_from_bottom)] == 0) return;
  }
  best = TouchResult{const_cast<script::MapObject*>(&o), o.texture, depth};
  best_depth = depth;
}

}  // namespace

TouchResult touch_at(ViewState& view, int x, int y, Fixed touch_range) {
  ViewState::Impl& m = view.impl();
  const ViewParams& p = view.params();
  TouchResult none;
  if (!m.world || !m.camera.region || p.width <= 1 || p.height <= 1) return none;
  int col = std::clamp(x - p.left, 0, p.width - 1);
  if (p.half_resolution) col &= ~1;
  const int row = std::clamp(y - p.top, 0, p.height - 1);
  if (static_cast<std::size_t>(col) >= m.column_slope.size()) return none;

  Ray ray;
  ray.x = m.cam_x;
  ray.y = m.cam_y;
  ray.fx = m.cos_v;
  ray.fy = m.sin_v;
  const double slope = m.column_slope[static_cast<std::size_t>(col)];  // lateral (to the left) per unit depth
  ray.dx = m.cos_v - m.sin_v * slope;
  ray.dy = m.sin_v + m.cos_v * slope;
  ray.slope = slope;
  ray.eye = m.eye;
  ray.rise = (p.horizon - (row + 0.5)) / p.focal_y;

  const script::Region* region = m.camera.region;
  const script::Region* top = region->top ? region->top : region;
  double from = 0;
  TouchResult sprite;
  double sprite_depth = std::numeric_limits<double>::infinity();
  for (int crossing = 0; crossing < kMaxCrossings; ++crossing) {
    // The nearest wall of this region beyond `from`.
    const script::MapObject* hit = nullptr;
    double hit_depth = std::numeric_limits<double>::infinity();
    const script::Region* far = nullptr;
    const auto scan = [&](const script::MapObject* w, bool right) {
      for (; w; w = right ? w->next_right : w->next_left) {
        if (w->kind != script::Kind::wall) {
          if (right) try_sprite(ray, *w, std::numeric_limits<double>::infinity(), touch_range, sprite, sprite_depth);
          continue;
        }
        if (!w->vertex1 || !w->vertex2 || (w->flags & script::kObjCurtain)) continue;
        double depth = 0, along = 0;
        if (!cross(ray, *w->vertex1, *w->vertex2, depth, along) || depth <= from + 1e-9 || depth >= hit_depth) continue;
        hit = w;
        hit_depth = depth;
        far = right ? w->region2 : w->region1;
      }
    };
    scan(top->walls_right, true);
    scan(top->walls_left, false);

    // The floor or ceiling of this region before the wall: hit at any distance.
    const double limit = std::min(hit_depth, sprite_depth);
    if (ray.rise != 0) {
      const bool down = ray.rise < 0;
      const double plane = units(down ? region->floor_hgt : region->ceil_hgt);
      const double depth = (plane - ray.eye) / ray.rise;
      if (depth > from && depth < limit) {
        if (sprite_depth < depth) return sprite;
        return TouchResult{nullptr, down ? region->floor_tex : region->ceil_tex, depth};
      }
    }
    if (sprite_depth <= hit_depth) return sprite;
    if (!hit) return none;
    const double z = ray.height_at(hit_depth);
    if (wall_covers(*hit, *region, far, z)) {
      const bool sky = hit->texture && (hit->texture->flags & script::kTexSky);
      if ((hit->flags & script::kObjImmaterial) || sky || too_far(hit_depth, touch_range)) return none;
      return TouchResult{const_cast<script::MapObject*>(hit), hit->texture, hit_depth};
    }
    if (!far) return none;
    region = far;
    top = region->top ? region->top : region;
    from = hit_depth;
  }
  return none;
}

}  // namespace orbek::render
