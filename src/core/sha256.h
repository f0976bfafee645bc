// SHA-256 of byte strings, printed in lower-case hexadecimal (patch files, known games, profiles).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace orbek {

using Sha256 = std::array<std::uint8_t, 32>;

Sha256 sha256(std::span<const std::uint8_t> bytes);
std::string sha256_hex(std::span<const std::uint8_t> bytes);
std::string to_hex(const Sha256& digest);

}  // namespace orbek
