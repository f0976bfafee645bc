// The engine's LZSS: the packing of every archive member and of saved games.
//
// The classic scheme with a 4096-byte window: items are grouped by eight behind a flag byte whose bits,
// from the lowest, say 1 = one literal byte follows, 0 = a two-byte match follows. A match holds the
// low 8 bits of a ring position in its first byte, the position's high 4 bits in the upper nibble of
// the second and the length minus 3 in its lower nibble (lengths 3 to 18). The ring starts with
// positions 0 to 4077 filled with spaces and writing at 4078, so a stream may copy spaces it never sent.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orbek::resources {

inline constexpr std::size_t kLzssRingSize = 4096;
inline constexpr std::size_t kLzssMaxMatch = 18;   // lookahead
inline constexpr std::size_t kLzssThreshold = 2;   // matches of up to 2 bytes are sent as literals
inline constexpr std::size_t kLzssRingStart = kLzssRingSize - kLzssMaxMatch;  // 4078
inline constexpr std::uint8_t kLzssRingFill = 0x20;

// The most bytes `packed_size` packed bytes can decode to: a flag byte and eight 18-byte matches
// take 17 bytes. Readers size their buffers by it so that a lying header cannot make them allocate
// more than the data could ever fill.
constexpr std::uint64_t lzss_decoded_bound(std::uint64_t packed_size) {
  return (packed_size / 17 + 1) * 8 * kLzssMaxMatch;
}

struct LzssProgress {
  std::size_t produced = 0;  // bytes written to the output
  std::size_t consumed = 0;  // packed bytes taken from the input
};

// A resumable decoder. `decode` may be called with the packed data cut anywhere and with any output
// size: it stops when the output is full or the input runs out, and the next call carries on exactly
// where it stopped (a match cut off by a full output resumes with its remaining bytes). The state is
// about 4 KiB; the streaming reader keeps one for as long as its stream lives.
class LzssDecoder {
 public:
  LzssDecoder() { reset(); }
  // A fresh stream: the space-filled ring, writing at 4078, no flag byte loaded.
  void reset();
  // Output bytes past the count produced may be overwritten (matches are moved as whole blocks).
  LzssProgress decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

 private:
  std::array<std::uint8_t, kLzssRingSize> ring_;
  unsigned ring_pos_ = 0;
  unsigned flags_ = 0;          // flag byte with 0xFF00 above it, shifted once per item
  bool have_item_ = false;      // flags_ bit 0 belongs to an item not yet read in full
  bool have_low_byte_ = false;  // first byte of a match read, the second still missing
  std::uint8_t low_byte_ = 0;
  unsigned match_pos_ = 0;
  unsigned match_left_ = 0;
};

// Decodes a whole stream with a fresh decoder into `output` (at most its size); returns the count
// produced, less than the output size when the packed data ends first.
std::size_t lzss_decode(std::span<const std::uint8_t> packed, std::span<std::uint8_t> output);

// Packs `data` into a stream the decoder above turns back into the same bytes. Longest-match search
// over hash chains, with one step of lookahead (a match is put off by one literal when the next
// position starts a longer one). `search_depth` bounds how many earlier positions one search tries.
// Matches reach back at most 4078 bytes, so any decoder of the family, whatever it does with the
// last 18 ring positions, reads the stream alike.
std::vector<std::uint8_t> lzss_encode(std::span<const std::uint8_t> data, unsigned search_depth = 1024);

}  // namespace orbek::resources
