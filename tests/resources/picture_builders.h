// Picture files built in memory for the loader tests.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "resources/test_support.h"

namespace orbek::resources::testing {

struct PcxHeader {
  int width = 1;
  int height = 1;
  int bytes_per_line = 0;  // 0: the width
  std::uint8_t version = 5;
  std::uint8_t encoding = 1;
  std::uint8_t planes = 1;
  int x_min = 0;
  int y_min = 0;
};

inline Bytes pcx_header(const PcxHeader& h) {
  Bytes b(128, 0);
  auto put16 = [&](std::size_t at, int v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
  };
  b[0] = 10;
  b[1] = h.version;
  b[2] = h.encoding;
  b[3] = 8;
  put16(4, h.x_min);
  put16(6, h.y_min);
  put16(8, h.x_min + h.width - 1);
  put16(10, h.y_min + h.height - 1);
  b[65] = h.planes;
  put16(66, h.bytes_per_line ? h.bytes_per_line : h.width);
  return b;
}

// Run-length codes for a sequence of values: runs of up to 63, and single values below 192 as they are.
inline void pcx_encode_values(Bytes& out, const Bytes& values) {
  for (std::size_t i = 0; i < values.size();) {
    std::size_t run = 1;
    while (i + run < values.size() && values[i + run] == values[i] && run < 63) ++run;
    if (run == 1 && values[i] < 192) {
      out.push_back(values[i]);
    } else {
      out.push_back(static_cast<std::uint8_t>(192 + run));
      out.push_back(values[i]);
    }
    i += run;
  }
}

// A whole PCX file: header, rows encoded line by line (each padded to bytes per line with `pad`),
// and the palette (8-bit components) when given.
inline Bytes pcx_file(const PcxHeader& h, const Bytes& rows, const Bytes* palette = nullptr, std::uint8_t pad = 0) {
  Bytes out = pcx_header(h);
  const std::size_t width = static_cast<std::size_t>(h.width);
  const std::size_t line = h.bytes_per_line ? static_cast<std::size_t>(h.bytes_per_line) : width;
  for (std::size_t row = 0; row < static_cast<std::size_t>(h.height); ++row) {
    Bytes values(rows.begin() + static_cast<std::ptrdiff_t>(row * width),
                 rows.begin() + static_cast<std::ptrdiff_t>((row + 1) * width));
    values.resize(line, pad);
    pcx_encode_values(out, values);
  }
  if (palette) {
    out.push_back(0x0C);
    out.insert(out.end(), palette->begin(), palette->end());
  }
  return out;
}

inline void append_chunk(Bytes& out, std::string_view id, const Bytes& data) {
  out.insert(out.end(), id.begin(), id.end());
  const auto n = static_cast<std::uint32_t>(data.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() & 1) out.push_back(0);
}

inline Bytes bmhd(int width, int height, std::uint8_t compression) {
  Bytes d(20, 0);
  d[0] = static_cast<std::uint8_t>(width >> 8);
  d[1] = static_cast<std::uint8_t>(width);
  d[2] = static_cast<std::uint8_t>(height >> 8);
  d[3] = static_cast<std::uint8_t>(height);
  d[8] = 8;  // planes
  d[10] = compression;
  return d;
}

// FORM....PBM followed by the chunks already encoded.
inline Bytes pbm_file(const Bytes& chunks, std::string_view form_type = "PBM ") {
  Bytes out = bytes_of("FORM");
  const auto n = static_cast<std::uint32_t>(chunks.size() + 4);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(n >> shift));
  out.insert(out.end(), form_type.begin(), form_type.end());
  out.insert(out.end(), chunks.begin(), chunks.end());
  return out;
}

}  // namespace orbek::resources::testing
