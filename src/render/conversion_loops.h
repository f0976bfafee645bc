// The two inner loops of the plane conversion, for measuring them side by side (`convert_plane` in
// plane.h draws with the one that measured faster here).
#pragma once

#include <cstdint>

#include "render/plane.h"

namespace orbek::render {

// One table load and one store per pixel.
void convert_plane_table(const std::uint8_t* plane, int plane_pitch, int width, int height, const ColourTable& colours,
                         std::uint32_t* out, int out_pitch);
// Eight table entries per AVX2 gather (the table loop where the processor has no AVX2).
void convert_plane_gather(const std::uint8_t* plane, int plane_pitch, int width, int height,
                          const ColourTable& colours, std::uint32_t* out, int out_pitch);

// Sixty-four pixels per step through byte permutes where the processor has AVX-512 VBMI (the table
// loop elsewhere).
void convert_plane_wide(const std::uint8_t* plane, int plane_pitch, int width, int height, const ColourTable& colours,
                        std::uint32_t* out, int out_pitch);

}  // namespace orbek::render
