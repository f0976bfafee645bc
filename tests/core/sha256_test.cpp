/*
 * Checks that sha256_hex matches two published test vectors, for empty and "abc" input, written in
 * lower-case hex.
 */
#include "core/sha256.h"

#include <gtest/gtest.h>

#include <string_view>

namespace orbek {
namespace {

// Views the string's bytes without copying. The span is valid only while the text lives.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Sha256, MatchesPublishedVectorsInLowerCaseHex) {
  EXPECT_EQ(sha256_hex(bytes_of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex(bytes_of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace orbek
