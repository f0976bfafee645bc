// Models in the MDL layout (the Quake model format): bytes in, a plain model out. Every count and size
// is checked against the bytes that are there, so a damaged file is rejected and never read past.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/fixed.h"
#include "core/result.h"

namespace orbek::script {

inline constexpr int kMdlHeaderSize = 84;
inline constexpr int kMdlMaxCount = 4096;  // skins, vertices, triangles and frames each 1..4096

struct MdlTexCoord {
  std::int32_t on_seam = 0, s = 0, t = 0;
};
struct MdlTriangle {
  std::int32_t front = 0;
  std::array<std::int32_t, 3> vertex{};
};
struct MdlPose {
  std::string name;                            // at most 16 characters
  std::vector<std::array<Fixed, 3>> vertices;  // unpacked, z lowered so that the model stands on 0
};
struct MdlFrame {
  bool group = false;
  std::vector<float> times;    // groups only
  std::vector<MdlPose> poses;  // one for a single frame
};
struct MdlSkin {
  bool group = false;
  std::vector<float> times;
  std::vector<std::vector<std::uint8_t>> images;  // width × height bytes each, rows from the top
};

struct MdlModel {
  std::int32_t ident = 0, version = 0;  // kept, not checked
  std::array<float, 3> scale{}, origin{}, eye{};
  float radius = 0;
  std::int32_t skin_width = 0, skin_height = 0;
  std::int32_t sync_type = 0, flags = 0;
  float size = 0;
  std::vector<MdlSkin> skins;
  std::vector<MdlTexCoord> tex_coords;
  std::vector<MdlTriangle> triangles;
  std::vector<MdlFrame> frames;
  std::int32_t vertex_count = 0;
  std::array<Fixed, 3> min{}, max{};  // bounding box over every frame, before z was lowered
  int height = 0;                     // (highest z - lowest z) >> 10
  int width = 0;                      // 2 × max(|min x| + |min y|, |max x| + |max y|) >> 10
};

// Done; failed when rejected (bad counts, truncated or oversized data).
Result read_mdl(std::span<const std::uint8_t> bytes, MdlModel& out);

}  // namespace orbek::script
