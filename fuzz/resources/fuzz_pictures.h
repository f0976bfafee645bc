// Shared checks of the picture fuzz targets: whatever the bytes, a decoded picture is consistent.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "resources/images.h"

namespace orbek::resources::fuzzing {

inline void check_picture(const ImageDecode& decoded) {
  const Image& image = decoded.image;
  bool ok = true;
  if (decoded.fault == ImageFault::none) {
    ok = image.width >= 1 && image.height >= 1 &&
         image.pixels.size() == static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) &&
         image.pixels.size() <= kImagePixelMax;
  } else {
    ok = image.pixels.empty();
  }
  if (!ok) {
    std::fprintf(stderr, "inconsistent picture: fault %d, %d x %d, %zu pixels\n", static_cast<int>(decoded.fault),
                 image.width, image.height, image.pixels.size());
    std::abort();
  }
}

}  // namespace orbek::resources::fuzzing
