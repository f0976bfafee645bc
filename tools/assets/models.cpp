/*
 * Builds the crystal model in memory and turns any MdlModel into file bytes. write_mdl writes in a
 * fixed order: the header fields, the counts, the skins, the texture coordinates, the triangles
 * and then the frames. Multi-byte values are written least significant byte first. Each vertex
 * coordinate is packed into one byte relative to origin and scale. Only the first image of each
 * skin and the first pose of each frame are written.
 */
#include "models.h"

#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace orbek::assets {
namespace {

constexpr int kRadius = 12, kHeight = 40;

// Writes the least significant byte first, so 0x01020304 becomes 04 03 02 01.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putf(std::vector<std::uint8_t>& b, float f) {
  std::uint32_t v;
  // Copies the float's bit pattern unchanged into an integer so it can be written as four bytes.
  std::memcpy(&v, &f, 4);
  put32(b, v);
}

}  // namespace

script::MdlModel make_crystal(std::uint8_t upper, std::uint8_t lower, int frames) {
  script::MdlModel m;
  m.ident = 0x4F504449;  // "IDPO"
  m.version = 6;
  m.scale = {1, 1, 1};
  // Placing the origin at -radius makes belt x and y values from -12..12 pack to bytes 0..24 at
  // scale 1, and the tip packs to 40.
  m.origin = {-static_cast<float>(kRadius), -static_cast<float>(kRadius), 0};
  m.radius = static_cast<float>(kRadius);
  m.skin_width = 8;
  m.skin_height = 8;
  script::MdlSkin skin;
  skin.images.emplace_back(64, upper);
  for (int i = 32; i < 64; ++i) skin.images[0][static_cast<std::size_t>(i)] = lower;  // rows 4..7
  m.skins.push_back(skin);
  // Vertices: 0 the tip, 1 the foot, 2..5 the belt counter-clockwise from east.
  m.vertex_count = 6;
  // Each entry is {on_seam, s, t}. The tip sits in the upper rows, the foot in the last row, and
  // the belt on row 4.
  m.tex_coords = {{0, 4, 0}, {0, 4, 7}, {0, 1, 4}, {0, 3, 4}, {0, 5, 4}, {0, 7, 4}};
  for (int i = 0; i < 4; ++i) {
    // The modulo wraps the last edge, so i = 3 pairs corner 5 with corner 2, giving eight
    // triangles in all.
    const int a = 2 + i, b = 2 + (i + 1) % 4;
    m.triangles.push_back({1, {a, b, 0}});  // upper faces: belt, next belt corner, tip
    // The corner order is reversed so the lower faces wind the same way as the upper ones when
    // seen from outside.
    m.triangles.push_back({1, {b, a, 1}});  // lower faces: the other way round to the foot
  }
  for (int f = 0; f < frames; ++f) {
    script::MdlPose pose;
    pose.name = "pulse" + std::to_string(f);
    // The tip drops 4 units per frame, giving 40 then 36. From frame 11 on, the tip goes negative
    // and write_mdl clamps it to 0.
    const int tip = kHeight - 4 * f;
    const std::array<std::array<int, 3>, 6> v = {{{0, 0, tip},
                                                  {0, 0, 0},
                                                  {kRadius, 0, kHeight / 2},
                                                  {0, kRadius, kHeight / 2},
                                                  {-kRadius, 0, kHeight / 2},
                                                  {0, -kRadius, kHeight / 2}}};
    for (const auto& p : v) pose.vertices.push_back({p[0] * 1024, p[1] * 1024, p[2] * 1024});
    script::MdlFrame frame;
    frame.poses.push_back(pose);
    m.frames.push_back(frame);
  }
  // The bounds come from frame 0, which has the tallest tip.
  m.min = {-kRadius * 1024, -kRadius * 1024, 0};
  m.max = {kRadius * 1024, kRadius * 1024, kHeight * 1024};
  m.height = kHeight;
  m.width = 2 * kRadius;
  return m;
}

std::vector<std::uint8_t> write_mdl(const script::MdlModel& m) {
  std::vector<std::uint8_t> b;
  put32(b, static_cast<std::uint32_t>(m.ident));
  put32(b, static_cast<std::uint32_t>(m.version));
  for (float v : m.scale) putf(b, v);
  for (float v : m.origin) putf(b, v);
  putf(b, m.radius);
  for (float v : m.eye) putf(b, v);
  // The reader expects the counts in exactly this order.
  const std::int32_t counts[] = {static_cast<std::int32_t>(m.skins.size()),
                                 m.skin_width,
                                 m.skin_height,
                                 m.vertex_count,
                                 static_cast<std::int32_t>(m.triangles.size()),
                                 static_cast<std::int32_t>(m.frames.size()),
                                 m.sync_type,
                                 m.flags};
  for (std::int32_t c : counts) put32(b, static_cast<std::uint32_t>(c));
  putf(b, m.size);
  for (const script::MdlSkin& s : m.skins) {
    put32(b, 0);  // a single skin
    // front() requires every skin to hold at least one image.
    b.insert(b.end(), s.images.front().begin(), s.images.front().end());
  }
  for (const script::MdlTexCoord& t : m.tex_coords) {
    put32(b, static_cast<std::uint32_t>(t.on_seam));
    put32(b, static_cast<std::uint32_t>(t.s));
    put32(b, static_cast<std::uint32_t>(t.t));
  }
  for (const script::MdlTriangle& t : m.triangles) {
    put32(b, static_cast<std::uint32_t>(t.front));
    for (std::int32_t v : t.vertex) put32(b, static_cast<std::uint32_t>(v));
  }
  auto pack = [&](Fixed v, int axis) {
    // Example: a Fixed value of -12 * 1024 with origin -12 and scale 1 gives p = 0. Results
    // outside 0..255 are clamped, so the model must fit that box.
    const long p = std::lround((v / 1024.0 - m.origin[static_cast<std::size_t>(axis)]) / m.scale[static_cast<std::size_t>(axis)]);
    return static_cast<std::uint8_t>(p < 0 ? 0 : p > 255 ? 255 : p);
  };
  for (const script::MdlFrame& f : m.frames) {
    const script::MdlPose& pose = f.poses.front();
    put32(b, 0);  // a single pose
    for (int a = 0; a < 3; ++a) b.push_back(pack(m.min[static_cast<std::size_t>(a)], a));
    // A zero fourth byte follows each packed triple, here and for every vertex.
    b.push_back(0);
    for (int a = 0; a < 3; ++a) b.push_back(pack(m.max[static_cast<std::size_t>(a)], a));
    b.push_back(0);
    char name[16] = {};
    // The name field is always 16 bytes: at most 15 characters followed by zero padding.
    std::strncpy(name, pose.name.c_str(), sizeof name - 1);
    b.insert(b.end(), name, name + 16);
    for (const auto& v : pose.vertices) {
      for (int a = 0; a < 3; ++a) b.push_back(pack(v[static_cast<std::size_t>(a)], a));
      b.push_back(0);
    }
  }
  return b;
}

}  // namespace orbek::assets
