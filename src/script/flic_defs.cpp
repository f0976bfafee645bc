#include "script/flic_defs.h"

#include <algorithm>

#include "script/world_records.h"

namespace orbek::script {
namespace {

// What the last frame wrote of the animation's picture (rows from the top) into the engine's column
// layout (columns from the left, each from its bottom pixel up). Only the changed rectangle is turned,
// so a large animation that changes a little costs a little; it goes in tiles, so that the reads of
// rows and the writes of columns both stay within a few cache lines.
void copy_to_picture(const resources::FlicAnimation& a, Picture& picture) {
  const resources::FlicRect r = a.changed;
  if (r.empty()) return;
  const std::size_t w = static_cast<std::size_t>(a.header.width), h = static_cast<std::size_t>(a.header.height);
  constexpr int kTile = 64;
  for (int ty = r.y0; ty < r.y1; ty += kTile) {
    const int y_end = std::min(ty + kTile, r.y1);
    for (int tx = r.x0; tx < r.x1; tx += kTile) {
      const int x_end = std::min(tx + kTile, r.x1);
      for (int y = ty; y < y_end; ++y) {
        const std::uint8_t* src = a.pixels.data() + static_cast<std::size_t>(y) * w;
        std::uint8_t* column_row = picture.pixels.data() + (h - 1 - static_cast<std::size_t>(y));
        for (int x = tx; x < x_end; ++x) column_row[static_cast<std::size_t>(x) * h] = src[x];
      }
    }
  }
}

bool decode_into_picture(Flic& flic) {
  if (!flic.animation.decode_next()) return false;
  copy_to_picture(flic.animation, flic.picture.picture);
  return true;
}

}  // namespace

Result load_flic(ScriptReader& s, Flic& flic) {
  auto bytes = s.read_file(flic.file);
  if (!bytes || resources::open_flic_animation(std::move(*bytes), flic.animation) != resources::FlicFault::none) {
    flic.animation = resources::FlicAnimation{};
    s.log.report();
    return Result::failed;
  }
  Picture& p = flic.picture.picture;
  p.width = flic.animation.header.width;
  p.height = flic.animation.header.height;
  p.pixels.assign(flic.animation.pixels.size(), 0);
  flic.picture.loaded = true;
  return Result::done;
}

int flic_frames(const Flic& flic) { return flic.animation.header.frames > 0 ? flic.animation.header.frames : 1; }

void restart_flic_texture(Texture& texture) {
  Flic* flic = texture.flic;
  if (!flic || flic->animation.file.empty()) return;
  flic->animation.rewind();
  (void)decode_into_picture(*flic);
}

void show_flic_texture_frame(Texture& texture, int n) {
  Flic* flic = texture.flic;
  if (!flic || flic->animation.file.empty()) return;
  resources::FlicAnimation& a = flic->animation;
  if (n < 0 || n >= a.header.frames || n == a.frame || n < a.frame) return;
  if (n == 0) a.rewind();
  if (decode_into_picture(*flic)) a.frame = n;
}

}  // namespace orbek::script
