// The third stage of a view: the floor and ceiling planes the sweep recorded, turned into row runs
// and drawn with their texture mapping and light; then the LIGHTMAP flats over them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "render/view_impl.h"
#include "render/wall_math.h"

namespace orbek::render {

namespace {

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

}  // namespace orbek::render
