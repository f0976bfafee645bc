// orbek-model FILE.MDL: writes the demo game's crystal, a small model of our own, in the MDL layout.
#include <cstdio>

#include "models.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orbek-model FILE.MDL\n");
    return 2;
  }
  // The demo palette's gold and teal ramps, at their brightest.
  const std::vector<std::uint8_t> bytes = orbek::assets::write_mdl(orbek::assets::make_crystal(178, 210));
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "orbek-model: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
