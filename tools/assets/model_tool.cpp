// orbek-model FILE.MDL: writes the demo game's crystal, a small model of our own, in the MDL layout.
#include <cstdio>

#include "models.h"
#include "resources/file_io.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orbek-model FILE.MDL\n");
    return 2;
  }
  // The demo palette's gold and teal ramps, at their brightest.
  const std::vector<std::uint8_t> bytes = orbek::assets::write_mdl(orbek::assets::make_crystal(178, 210));
  if (const orbek::resources::WriteResult written = orbek::resources::replace_file(argv[1], bytes);
      !written.written()) {
    std::fprintf(stderr, "orbek-model: %s %s\n", argv[1], written.message().c_str());
    return 1;
  }
  return 0;
}
