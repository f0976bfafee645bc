// Small models of our own in the MDL layout: a crystal (a double pyramid) for the demo game and the
// renderer's tests, and the writer that packs a model into the file's bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "script/mdl.h"

namespace orbek::assets {

// A crystal one unit and a half wide and two and a half high at SCALE 16: a double pyramid of four
// sides over a square belt, its upper half `upper` and its lower half `lower` on an 8 x 8 skin. Every
// triangle is wound counter-clockwise as seen from outside. `frames` poses: the tip rises and sinks.
script::MdlModel make_crystal(std::uint8_t upper, std::uint8_t lower, int frames = 2);

// The MDL file of a model whose vertices are whole model units from 0 to 255 after `origin`.
std::vector<std::uint8_t> write_mdl(const script::MdlModel& model);

}  // namespace orbek::assets
