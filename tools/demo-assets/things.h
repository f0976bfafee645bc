// The demo game's things and actors: pictures for the lamps, the crates with a face on each side, the
// sparkling pickup, the walker seen from four sides in two steps, and the follower.
#pragma once

#include <string>
#include <vector>

#include "pcx_writer.h"

namespace orbek::tools {

struct NamedPicture {
  std::string name;
  Picture picture;
};

std::vector<NamedPicture> thing_pictures();

}  // namespace orbek::tools
