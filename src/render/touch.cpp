#include "render/touch.h"

#include <algorithm>
#include <new>

#include "render/view_impl.h"

namespace orbek::render {
namespace {

// Whether the world the record was made from still stands: the same world, and either nothing moved
// since or only walls moved (the same records, so the pieces' pointers hold).
bool record_current(const TouchRecord& t) {
  if (!t.valid || !t.world) return false;
  const world::WorldState& w = *t.world;
  if (w.geometry_version == t.version) return true;
  const script::WorldLists& lists = w.script.world;
  return lists.objects == t.head && lists.object_count == t.object_count && lists.region_count == t.region_count &&
         lists.vertex_count == t.vertex_count;
}

// The texel a sprite piece shows in view row `row`: rows count up from the piece's bottom.
std::uint8_t sprite_texel(const TouchRecord& t, const TouchPiece& p, int row) {
  const TouchTexels& x = t.texels[p.texels];
  const std::uint64_t v = x.v16 + std::uint64_t{x.step16} * static_cast<std::uint64_t>(p.bottom - 1 - row);
  const std::uint64_t texel_row = v >> 16;
  return texel_row < x.rows ? x.texels[texel_row] : 0;
}

// The height of the plane a floor or ceiling run shows, as the view drew it: a level of a stack shows
// the nearer of its own plane and its neighbour's, and a sloped plane is taken under the camera.
double plane_height(const world::WorldState& w, const script::Region& r, bool ceiling, Fixed cx, Fixed cy) {
  Fixed h;
  if (ceiling) {
    h = r.ceil_hgt;
    if (r.top && r.top != &r) h = std::min(h, r.top->ceil_hgt);
  } else {
    h = r.floor_hgt;
    if (r.below) h = std::max(h, r.below->floor_hgt);
  }
  const std::uint32_t up = ceiling ? script::kRegCeilAscend : script::kRegFloorAscend;
  const std::uint32_t down = ceiling ? script::kRegCeilDescend : script::kRegFloorDescend;
  if (r.flags & (up | down)) {
    const Fixed off = world::slope_offset(w, cx, cy, &r);
    h += (r.flags & up) ? off : -off;
  }
  return h / 1024.0;
}

TouchResult plane_touch(const TouchRecord& t, const TouchPiece& p, int row) {
  const bool ceiling = p.kind == TouchKind::ceiling;
  const script::Region& r = *p.of.region;
  const double dy = t.horizon - (row + 0.5);
  double depth = 0;
  if (dy != 0) depth = (plane_height(*t.world, r, ceiling, t.cam_x, t.cam_y) - t.eye) * t.focal_y / dy;
  return TouchResult{nullptr, ceiling ? r.ceil_tex : r.floor_tex, std::max(depth, 0.0)};
}

}  // namespace

void begin_touch_record(ViewState& state) {
  ViewState::Impl& m = state.impl();
  const ViewParams& p = state.params();
  TouchRecord& t = m.touch;
  if (t.ran_out) {
    // A view with more pieces than room: twice the room from the next view on.
    try {
      t.pieces.resize(t.pieces.size() * 2 + 64);
      t.texels.resize(t.texels.size() * 2 + 64);
    } catch (const std::bad_alloc&) {
    }
    t.ran_out = false;
  }
  t.next = t.pieces.data();
  t.end = t.next + t.pieces.size();
  t.texel_count = 0;
  t.mark = t.next;
  t.valid = m.world && p.width > 0 && p.height > 0 && static_cast<std::size_t>(p.width) <= t.column_first.size();
  if (!t.valid) {
    t.stop();
    return;
  }
  // Every column the hit test reads is swept (the odd ones at half resolution are neither), so the
  // column table needs no clearing.
  t.left = p.left;
  t.top = p.top;
  t.width = p.width;
  t.height = p.height;
  t.half_resolution = p.half_resolution;
  t.horizon = p.horizon;
  t.focal_y = p.focal_y;
  t.eye = m.eye;
  t.cam_x = m.camera.x;
  t.cam_y = m.camera.y;
  const world::WorldState& w = *m.world;
  t.world = &w;
  t.version = w.geometry_version;
  t.head = w.script.world.objects;
  t.object_count = w.script.world.object_count;
  t.region_count = w.script.world.region_count;
  t.vertex_count = w.script.world.vertex_count;
}

TouchResult touch_at(ViewState& view, int x, int y, Fixed touch_range) {
  const TouchRecord& t = view.impl().touch;
  if (!record_current(t)) return TouchResult{};
  int col = std::clamp(x - t.left, 0, t.width - 1);
  if (t.half_resolution) col &= ~1;
  const int row = std::clamp(y - t.top, 0, t.height - 1);
  const double range = touch_range / 1024.0;
  const TouchPiece* last = t.column_last[static_cast<std::size_t>(col)];
  // Front to back: the first piece under the mouse that may be touched is.
  for (const TouchPiece* piece = t.column_first[static_cast<std::size_t>(col)]; piece != last; ++piece) {
    const TouchPiece& p = *piece;
    if (row < p.top || row >= p.bottom) continue;
    if (p.kind == TouchKind::floor || p.kind == TouchKind::ceiling) return plane_touch(t, p, row);
    script::MapObject& o = *p.of.object;
    // Only what shows can be touched: a sprite's transparent texel shows what lies behind it.
    if (p.kind == TouchKind::sprite && sprite_texel(t, p, row) == 0) continue;
    if (o.flags & script::kObjImmaterial) continue;
    if (p.kind == TouchKind::wall && o.texture && (o.texture->flags & script::kTexSky)) continue;
    if (p.depth > range) continue;  // its scale below the view's scale at TOUCH_RANGE
    return TouchResult{&o, o.texture, p.depth};
  }
  return TouchResult{};
}

}  // namespace orbek::render
