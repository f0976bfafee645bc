// Any bytes as a FLIC animation: the header check, every frame through the memory cursor onto the
// animation's own picture, and the same frames onto a smaller screen with the animation partly off it.
// Every canvas is a vector of exactly its size, so a write outside it is a sanitizer fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "resources/flic.h"

using namespace orbek::resources;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FlicAnimation animation;
  if (open_flic_animation(std::vector<std::uint8_t>(data, data + size), animation) != FlicFault::none) return 0;
  // Frames beyond a few hundred add nothing but time.
  for (int f = 0; f < 300 && animation.decode_next(); ++f) {
  }
  std::vector<std::uint8_t> screen(97 * 61);
  FlicCanvas canvas{screen.data(), 97, 61, 97, -(animation.header.width / 3), 61 - animation.header.height / 2, {}};
  FlicMemoryCursor cursor;
  FlicPalette palette;
  for (int f = 0; f < 300; ++f) {
    const FlicFrameBytes frame = cursor.next(animation.file, animation.header);
    if (cursor.ended) break;
    if (!frame.empty()) (void)decode_flic_frame(frame, animation.header, canvas, palette);
  }
  return 0;
}
