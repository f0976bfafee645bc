#include "resources/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "resources/test_support.h"

namespace orbek::resources {
namespace {

using testing::Bytes;
using testing::bytes_of;
using testing::text_of;

Bytes decode(const Bytes& packed, std::size_t limit) {
  Bytes out(limit);
  out.resize(lzss_decode(packed, out));
  return out;
}

// The two bytes of a match of `length` (3 to 18) from ring position `position`.
std::pair<std::uint8_t, std::uint8_t> match(unsigned position, unsigned length) {
  return {static_cast<std::uint8_t>(position & 0xFF),
          static_cast<std::uint8_t>(((position >> 4) & 0xF0) | (length - 3))};
}

TEST(LzssDecode, FlagByteOfOnesIsEightLiterals) {
  const Bytes packed = {0xFF, 'W', 'A', 'L', 'L', '.', 'P', 'C', 'X'};
  EXPECT_EQ(text_of(decode(packed, 100)), "WALL.PCX");
}

TEST(LzssDecode, StartOfStreamCopiesThePrefilledSpaces) {
  const auto [b1, b2] = match(4077, 3);
  EXPECT_EQ(text_of(decode({0x00, b1, b2}, 100)), "   ");
}

TEST(LzssDecode, MatchReadsPrefillThenBytesJustWritten) {
  // "AB" lands at 4078 and 4079; copying 5 bytes from 4076 reads two spaces, A, B and then the
  // space the copy itself wrote at 4080.
  const auto [b1, b2] = match(4076, 5);
  EXPECT_EQ(text_of(decode({0x03, 'A', 'B', b1, b2}, 100)), "AB  AB ");
}

TEST(LzssDecode, OverlappingMatchRepeatsAByte) {
  const auto [b1, b2] = match(4078, 18);
  EXPECT_EQ(text_of(decode({0x01, 'x', b1, b2}, 100)), std::string(19, 'x'));
}

TEST(LzssDecode, MatchWrapsAroundTheRing) {
  // 20 literals fill 4078..4095 and wrap to 0 and 1; a match from 4094 crosses the end.
  Bytes packed;
  std::string written;
  for (int group = 0; group < 3; ++group) {
    packed.push_back(0xFF);
    for (int i = 0; i < 8; ++i) {
      const char c = static_cast<char>('a' + (group * 8 + i) % 26);
      packed.push_back(static_cast<std::uint8_t>(c));
      written += c;
    }
  }
  // 24 literals written at 4078..4095 and 0..5; now a match from 4094, length 4.
  packed.push_back(0x00);
  const auto [b1, b2] = match(4094, 4);
  packed.push_back(b1);
  packed.push_back(b2);
  EXPECT_EQ(text_of(decode(packed, 100)), written + written.substr(16, 4));
}

TEST(LzssDecode, StopsAtTheOutputLimitAndAtTheEndOfData) {
  const Bytes packed = {0xFF, '1', '2', '3', '4', '5', '6', '7', '8', 0x01, '9'};
  EXPECT_EQ(text_of(decode(packed, 5)), "12345");
  EXPECT_EQ(text_of(decode(packed, 100)), "123456789");
  // A match whose second byte is missing produces nothing more.
  EXPECT_EQ(text_of(decode({0x01, 'a', 0x10}, 100)), "a");
  EXPECT_TRUE(decode({}, 100).empty());
}

TEST(LzssDecode, ResumesAnywhereWithTheSameResult) {
  const Bytes original = testing::script_text(20000);
  const Bytes packed = lzss_encode(original);
  struct Cut {
    std::size_t input;
    std::size_t output;
  };
  // Pieces that split flag bytes, match pairs and matches in every way.
  for (const Cut cut : {Cut{1, 1}, Cut{1, 7}, Cut{2, 3}, Cut{3, 17}, Cut{17, 2}, Cut{4096, 4096}, Cut{5, 100000}}) {
    LzssDecoder decoder;
    Bytes out;
    std::size_t used = 0;
    Bytes piece(cut.output);
    for (int guard = 0; guard < 10'000'000; ++guard) {
      const std::size_t available = std::min(cut.input, packed.size() - used);
      const LzssProgress step = decoder.decode(std::span(packed).subspan(used, available), piece);
      used += step.consumed;
      out.insert(out.end(), piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(step.produced));
      if (step.produced == 0 && step.consumed == 0) break;
    }
    EXPECT_EQ(used, packed.size()) << cut.input << "/" << cut.output;
    ASSERT_GE(out.size(), original.size());
    out.resize(original.size());  // the last flag byte's unused bits read as matches with no data
    EXPECT_EQ(out, original) << cut.input << "/" << cut.output;
  }
}

TEST(LzssEncode, RoundTripsEveryKindOfData) {
  struct Case {
    const char* what;
    Bytes data;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x41}},
      {"leading spaces", bytes_of("                              begins with spaces")},
      {"one colour", Bytes(100000, 0)},
      {"spaces", Bytes(5000, ' ')},
      {"script", testing::script_text(70000)},
      {"picture", testing::picture_bytes(70000)},
      {"noise", testing::random_bytes(20000)},
      {"period 4095", [] {
         Bytes b = testing::random_bytes(4095);
         Bytes twice = b;
         twice.insert(twice.end(), b.begin(), b.end());
         return twice;
       }()},
  };
  for (const Case& c : cases) {
    const Bytes packed = lzss_encode(c.data);
    EXPECT_EQ(decode(packed, c.data.size()), c.data) << c.what;
    EXPECT_LE(packed.size(), c.data.size() + c.data.size() / 8 + 1) << c.what;
  }
  // 18 bytes in a 2-byte match and an eighth of a flag byte: the best the format can do.
  // Spaces match the pre-filled ring from the first byte on.
  EXPECT_EQ(lzss_encode(Bytes(18 * 8 * 100, ' ')).size(), 17u * 100);
}

// The family's packer parses greedily with the longest match the window holds. Ours must come out
// no larger on the data games are made of.
std::size_t greedy_longest_match_size(const Bytes& data) {
  Bytes history(kLzssRingStart + data.size(), ' ');
  for (std::size_t i = 0; i < data.size(); ++i) history[kLzssRingStart + i] = data[i];
  std::size_t items = 0;
  std::size_t bytes = 0;
  for (std::size_t p = kLzssRingStart; p < history.size();) {
    const std::size_t limit = std::min(kLzssMaxMatch, history.size() - p);
    std::size_t best = 0;
    for (std::size_t q = p > kLzssRingStart ? p - kLzssRingStart : 0; q < p; ++q) {
      std::size_t n = 0;
      while (n < limit && history[q + n] == history[p + n]) ++n;
      best = std::max(best, n);
    }
    ++items;
    if (best > kLzssThreshold) {
      bytes += 2;
      p += best;
    } else {
      bytes += 1;
      ++p;
    }
  }
  return bytes + (items + 7) / 8;
}

TEST(LzssEncode, AtLeastAsSmallAsGreedyLongestMatch) {
  for (const Bytes& data : {testing::script_text(12000, 7), testing::picture_bytes(12000, 8)}) {
    const std::size_t ours = lzss_encode(data).size();
    const std::size_t greedy = greedy_longest_match_size(data);
    EXPECT_LE(ours, greedy);
    EXPECT_LT(ours, data.size() / 2);
  }
}

}  // namespace
}  // namespace orbek::resources
