/*
 * Computes SHA-256 digests of byte spans with OpenSSL's one-shot EVP_Digest and prints a digest as
 * 64 lower-case hex digits, two per byte.
 */
#include "core/sha256.h"

#include <openssl/evp.h>

namespace orbek {

Sha256 sha256(std::span<const std::uint8_t> bytes) {
  Sha256 digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

std::string to_hex(const Sha256& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (std::uint8_t b : digest) {
    // High nibble first, so the byte 0xA5 gives "a5".
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  }
  return text;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) { return to_hex(sha256(bytes)); }

}  // namespace orbek
