/*
 * Reads a model in the MDL layout from a byte span into an MdlModel, checking each count and size
 * against the bytes left before it allocates or reads. Reader is a bounds-checked little-endian
 * cursor over the span. read_mdl takes the header, skins, texture coordinates, triangles and
 * frames in that order, and read_pose unpacks each frame's vertices into fixed coordinates.
 * Afterwards the bounding box over every pose is computed, and each z is lowered so the lowest
 * vertex stands at 0.
 */
#include "script/mdl.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/result.h"

namespace orbek::script {
namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> b) : bytes_(b) {}
  // Compares against the bytes left, so a large 64-bit n is tested without overflow; pos_ never
  // passes the end.
  bool has(std::uint64_t n) const { return n <= bytes_.size() - pos_; }
  std::size_t left() const { return bytes_.size() - pos_; }
  bool i32(std::int32_t& v) {
    if (!has(4)) return false;
    const std::uint8_t* p = bytes_.data() + pos_;
    // Little-endian whatever the host order: the bytes 01 00 00 00 read as 1.
    v = static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                  static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24);
    pos_ += 4;
    return true;
  }
  bool f32(float& v) {
    std::int32_t i;
    if (!i32(i)) return false;
    // The float's bits are copied unchanged, not converted.
    std::memcpy(&v, &i, 4);
    return true;
  }
  const std::uint8_t* take(std::size_t n) {
    if (!has(n)) return nullptr;
    const std::uint8_t* p = bytes_.data() + pos_;
    pos_ += n;
    return p;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// Each of the four header counts must lie in 1..kMdlMaxCount; a zero or negative count rejects the
// file.
bool in_count_range(std::int32_t n) { return n >= 1 && n <= kMdlMaxCount; }

// A fixed value from a float coordinate; false when it is not a number or does not fit.
bool to_fixed(float v, Fixed& out) {
  const double d = static_cast<double>(v) * 1024.0;
  // NaN, infinities and values that would not fit after the ×1024 scaling reject the pose.
  if (!std::isfinite(d) || d >= 2147483647.0 || d <= -2147483648.0) return false;
  out = static_cast<Fixed>(d);
  return true;
}

bool read_pose(Reader& r, const MdlModel& m, MdlPose& pose) {
  // The 8-byte box is not used. The 16-byte name need not end in a zero, so strnlen bounds it.
  const std::uint8_t* head = r.take(8 + 16);  // bounding box (two packed vertices) and name
  if (!head) return false;
  const char* name = reinterpret_cast<const char*>(head + 8);
  pose.name.assign(name, strnlen(name, 16));
  const std::uint8_t* packed = r.take(static_cast<std::size_t>(m.vertex_count) * 4);
  if (!packed) return false;
  pose.vertices.resize(static_cast<std::size_t>(m.vertex_count));
  for (std::int32_t i = 0; i < m.vertex_count; ++i)
    for (int a = 0; a < 3; ++a) {
      // Each packed vertex has four bytes, and only the first three are read as coordinates: value
      // = scale × byte + origin. For example, scale 0.5, byte 10 and origin -2 give 3.0, stored as
      // 3072.
      const float v = m.scale[a] * static_cast<float>(packed[i * 4 + a]) + m.origin[a];
      if (!to_fixed(v, pose.vertices[static_cast<std::size_t>(i)][a])) return false;
    }
  return true;
}

}  // namespace

Result read_mdl(std::span<const std::uint8_t> bytes, MdlModel& out) {
  // Cleared first, so any failure leaves out empty; the model is built in m and moved in only on
  // success.
  out = MdlModel{};
  MdlModel m;
  Reader r(bytes);
  std::int32_t skins = 0, verts = 0, tris = 0, frames = 0;
  // The header fields are read in file order, 84 bytes in all. Once one read comes up short, ok
  // stops every later read.
  bool ok = r.i32(m.ident) && r.i32(m.version);
  for (float& v : m.scale) ok = ok && r.f32(v);
  for (float& v : m.origin) ok = ok && r.f32(v);
  ok = ok && r.f32(m.radius);
  for (float& v : m.eye) ok = ok && r.f32(v);
  ok = ok && r.i32(skins) && r.i32(m.skin_width) && r.i32(m.skin_height) && r.i32(verts) && r.i32(tris) &&
       r.i32(frames) && r.i32(m.sync_type) && r.i32(m.flags) && r.f32(m.size);
  if (!ok) return Result::failed;
  if (!in_count_range(skins) || !in_count_range(verts) || !in_count_range(tris) || !in_count_range(frames))
    return Result::failed;
  if (m.skin_width < 0 || m.skin_height < 0) return Result::failed;
  m.vertex_count = verts;
  const std::uint64_t image = static_cast<std::uint64_t>(m.skin_width) * static_cast<std::uint64_t>(m.skin_height);
  // A single skin image larger than the whole input is rejected before any skin is read.
  if (image > bytes.size()) return Result::failed;

  m.skins.resize(static_cast<std::size_t>(skins));
  for (MdlSkin& skin : m.skins) {
    std::int32_t type = 0;
    if (!r.i32(type)) return Result::failed;
    std::int32_t count = 1;
    if (type != 0) {
      skin.group = true;
      if (!r.i32(count) || count < 1) return Result::failed;
      // The whole group, count times plus count images, is checked before resizing, so a huge
      // count cannot cause a large allocation. The unchecked reads of the times below then stay
      // within bounds.
      if (!r.has(static_cast<std::uint64_t>(count) * (4 + image))) return Result::failed;
      skin.times.resize(static_cast<std::size_t>(count));
      for (float& t : skin.times) r.f32(t);
    }
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t* p = r.take(image);
      if (!p) return Result::failed;
      skin.images.emplace_back(p, p + image);
    }
  }

  // Twelve bytes per texture coordinate. Once has succeeds, the reads in the loop cannot fail.
  if (!r.has(static_cast<std::uint64_t>(verts) * 12)) return Result::failed;
  m.tex_coords.resize(static_cast<std::size_t>(verts));
  for (MdlTexCoord& c : m.tex_coords) r.i32(c.on_seam), r.i32(c.s), r.i32(c.t);

  // Sixteen bytes per triangle: the front value and three vertex indices, which are stored as read
  // and not compared with the vertex count.
  if (!r.has(static_cast<std::uint64_t>(tris) * 16)) return Result::failed;
  m.triangles.resize(static_cast<std::size_t>(tris));
  for (MdlTriangle& t : m.triangles) {
    r.i32(t.front);
    for (auto& v : t.vertex) r.i32(v);
  }

  // Matches what read_pose takes: 8 bytes of box, 16 of name and 4 per vertex.
  const std::uint64_t pose_size = 24 + static_cast<std::uint64_t>(verts) * 4;
  m.frames.resize(static_cast<std::size_t>(frames));
  for (MdlFrame& frame : m.frames) {
    std::int32_t type = 0;
    if (!r.i32(type)) return Result::failed;
    std::int32_t count = 1;
    if (type != 0) {
      frame.group = true;
      if (!r.i32(count) || count < 1) return Result::failed;
      if (!r.take(8)) return Result::failed;  // the group's bounding box
      if (!r.has(static_cast<std::uint64_t>(count) * (4 + pose_size))) return Result::failed;
      frame.times.resize(static_cast<std::size_t>(count));
      for (float& t : frame.times) r.f32(t);
    }
    frame.poses.resize(static_cast<std::size_t>(count));
    for (MdlPose& pose : frame.poses)
      if (!read_pose(r, m, pose)) return Result::failed;
  }

  // Bounding box over every frame; then every vertex stands on the lowest z.
  std::array<Fixed, 3> lo{std::numeric_limits<Fixed>::max(), std::numeric_limits<Fixed>::max(),
                          std::numeric_limits<Fixed>::max()};
  std::array<Fixed, 3> hi{std::numeric_limits<Fixed>::min(), std::numeric_limits<Fixed>::min(),
                          std::numeric_limits<Fixed>::min()};
  // There is at least one frame with one pose of at least one vertex, so lo and hi always move off
  // their starting extremes.
  for (const MdlFrame& frame : m.frames)
    for (const MdlPose& pose : frame.poses)
      for (const auto& v : pose.vertices)
        for (int a = 0; a < 3; ++a) {
          if (v[a] < lo[a]) lo[a] = v[a];
          if (v[a] > hi[a]) hi[a] = v[a];
        }
  m.min = lo;
  m.max = hi;
  for (MdlFrame& frame : m.frames)
    for (MdlPose& pose : frame.poses)
      for (auto& v : pose.vertices) v[2] = static_cast<Fixed>(static_cast<std::int64_t>(v[2]) - lo[2]);
  // For example, z from -2048 to 10240 spans 12288, and 12288 >> 10 = 12.
  m.height = static_cast<int>((static_cast<std::int64_t>(hi[2]) - lo[2]) >> 10);
  const std::int64_t low = std::llabs(static_cast<std::int64_t>(lo[0])) + std::llabs(static_cast<std::int64_t>(lo[1]));
  const std::int64_t high = std::llabs(static_cast<std::int64_t>(hi[0])) + std::llabs(static_cast<std::int64_t>(hi[1]));
  // For example, lo x,y = -3072,-1024 and hi x,y = 2048,2048 both sum to 4096 in absolute value,
  // so width = 8192 >> 10 = 8.
  m.width = static_cast<int>((2 * (low > high ? low : high)) >> 10);
  out = std::move(m);
  return Result::done;
}

}  // namespace orbek::script
