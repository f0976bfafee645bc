// An 8 x 8 font for the loading window's text (printable ASCII; anything else draws nothing).
#pragma once

#include <cstdint>

namespace orbek::platform {

// Eight rows from the top; bit 0 of a row is its leftmost pixel.
const std::uint8_t* debug_glyph(char c);

}  // namespace orbek::platform
