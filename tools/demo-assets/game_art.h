// The demo game's own pieces: the golden key the player looks for, the door it opens, the lift's
// plate and the beacon that marks the way out.
#pragma once

#include <vector>

#include "things.h"

namespace orbek::tools {

std::vector<NamedPicture> game_pictures();

}  // namespace orbek::tools
