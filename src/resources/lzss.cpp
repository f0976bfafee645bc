#include "resources/lzss.h"

#include <algorithm>
#include <cstring>

namespace orbek::resources {

namespace {
constexpr unsigned kRingMask = kLzssRingSize - 1;
}

void LzssDecoder::reset() {
  std::memset(ring_.data(), kLzssRingFill, kLzssRingStart);
  // Positions 4078 to 4095 are written before anything can read them in a stream from a
  // well-behaved packer; a hostile stream reads zeros there rather than leftovers of a previous one.
  std::memset(ring_.data() + kLzssRingStart, 0, kLzssRingSize - kLzssRingStart);
  ring_pos_ = kLzssRingStart;
  flags_ = 0;
  have_item_ = false;
  have_low_byte_ = false;
  low_byte_ = 0;
  match_pos_ = 0;
  match_left_ = 0;
}

LzssProgress LzssDecoder::decode(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  const std::uint8_t* ip = input.data();
  const std::uint8_t* const iend = ip + input.size();
  std::uint8_t* op = output.data();
  std::uint8_t* const oend = op + output.size();
  std::uint8_t* const ring = ring_.data();
  unsigned r = ring_pos_;
  unsigned flags = flags_;

  auto copy_match = [&](unsigned pos, unsigned count) {
    // The copy may overlap the bytes it writes, so it goes byte by byte through the ring.
    for (unsigned k = 0; k < count; ++k) {
      const std::uint8_t c = ring[(pos + k) & kRingMask];
      op[k] = c;
      ring[r] = c;
      r = (r + 1) & kRingMask;
    }
    op += count;
  };

  while (op < oend) {
    if (match_left_ != 0) {
      const unsigned n = static_cast<unsigned>(std::min<std::size_t>(match_left_, oend - op));
      copy_match(match_pos_, n);
      match_pos_ = (match_pos_ + n) & kRingMask;
      match_left_ -= n;
      continue;
    }

    // Fast path: whole items while there is room for the longest one and input for a flag byte and
    // a match, so no item can stop half-way.
    if (!have_item_) {
      while (iend - ip >= 3 && oend - op >= static_cast<std::ptrdiff_t>(kLzssMaxMatch)) {
        flags >>= 1;
        if ((flags & 0x100) == 0) flags = 0xFF00u | *ip++;
        if (flags & 1) {
          const std::uint8_t c = *ip++;
          *op++ = c;
          ring[r] = c;
          r = (r + 1) & kRingMask;
        } else {
          const unsigned b1 = ip[0];
          const unsigned b2 = ip[1];
          ip += 2;
          const unsigned pos = b1 | ((b2 & 0xF0u) << 4);
          const unsigned len = (b2 & 0x0Fu) + 3;
          // Neither end wraps and the copy does not read what it writes: one block move. All 18
          // bytes are read before anything is written; the output has room for them.
          const unsigned distance = (r - pos) & kRingMask;
          if ((distance == 0 || distance >= len) && pos <= kLzssRingSize - kLzssMaxMatch &&
              r <= kLzssRingSize - kLzssMaxMatch) {
            std::uint8_t block[kLzssMaxMatch];
            std::memcpy(block, ring + pos, kLzssMaxMatch);
            std::memcpy(op, block, kLzssMaxMatch);
            std::memcpy(ring + r, block, len);
            op += len;
            r = (r + len) & kRingMask;
          } else {
            copy_match(pos, len);
          }
        }
      }
      if (op >= oend) break;
    }

    // Slow path: one item, any of whose bytes may be missing; what was read is kept for the next call.
    if (!have_item_) {
      unsigned next = flags >> 1;
      if ((next & 0x100) == 0) {
        if (ip == iend) break;
        next = 0xFF00u | *ip++;
      }
      flags = next;
      have_item_ = true;
    }
    if (flags & 1) {
      if (ip == iend) break;
      const std::uint8_t c = *ip++;
      *op++ = c;
      ring[r] = c;
      r = (r + 1) & kRingMask;
      have_item_ = false;
    } else {
      if (!have_low_byte_) {
        if (ip == iend) break;
        low_byte_ = *ip++;
        have_low_byte_ = true;
      }
      if (ip == iend) break;
      const unsigned b2 = *ip++;
      have_low_byte_ = false;
      have_item_ = false;
      match_pos_ = low_byte_ | ((b2 & 0xF0u) << 4);
      match_left_ = (b2 & 0x0Fu) + 3;
    }
  }

  ring_pos_ = r;
  flags_ = flags;
  return {static_cast<std::size_t>(op - output.data()), static_cast<std::size_t>(ip - input.data())};
}

std::size_t lzss_decode(std::span<const std::uint8_t> packed, std::span<std::uint8_t> output) {
  LzssDecoder decoder;
  return decoder.decode(packed, output).produced;
}

namespace {

// Matches reach back no further than the ring minus the lookahead, as the family's packer does.
constexpr std::size_t kMaxDistance = kLzssRingStart;
constexpr unsigned kHashBits = 15;

struct Match {
  std::size_t length = 0;
  std::size_t position = 0;  // index into the history
};

class Encoder {
 public:
  Encoder(std::span<const std::uint8_t> data, unsigned depth)
      : depth_(std::max(depth, 1u)), history_(kLzssRingStart + data.size(), kLzssRingFill) {
    std::copy(data.begin(), data.end(), history_.begin() + kLzssRingStart);
    head_.assign(std::size_t{1} << kHashBits, -1);
    previous_.assign(history_.size(), -1);
  }

  std::vector<std::uint8_t> run() {
    const std::size_t end = history_.size();
    std::size_t p = kLzssRingStart;
    Match pending;
    bool have_pending = false;
    out_.reserve(end - p + (end - p) / 8 + 16);
    while (p < end) {
      insert_up_to(p);
      Match m = have_pending ? pending : find(p);
      have_pending = false;
      if (m.length <= kLzssThreshold) {
        literal(history_[p]);
        ++p;
        continue;
      }
      if (m.length < kLzssMaxMatch && p + 1 < end) {
        insert_up_to(p + 1);
        const Match later = find(p + 1);
        if (later.length > m.length) {
          literal(history_[p]);
          ++p;
          pending = later;
          have_pending = true;
          continue;
        }
      }
      match(m);
      p += m.length;
    }
    return std::move(out_);
  }

 private:
  unsigned hash_at(std::size_t p) const {
    const std::uint32_t v = history_[p] | (history_[p + 1] << 8) | (history_[p + 2] << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  }

  void insert_up_to(std::size_t limit) {
    const std::size_t last = history_.size() >= 3 ? history_.size() - 2 : 0;
    for (; inserted_ < limit && inserted_ < last; ++inserted_) {
      const unsigned h = hash_at(inserted_);
      previous_[inserted_] = head_[h];
      head_[h] = static_cast<std::int32_t>(inserted_);
    }
    if (inserted_ < limit) inserted_ = limit;
  }

  Match find(std::size_t p) const {
    Match best;
    const std::size_t limit = std::min(kLzssMaxMatch, history_.size() - p);
    if (limit <= kLzssThreshold) return best;
    const std::uint8_t* const here = history_.data() + p;
    unsigned tries = depth_;
    for (std::int32_t q = head_[hash_at(p)]; q >= 0 && p - q <= kMaxDistance && tries-- > 0; q = previous_[q]) {
      const std::uint8_t* const there = history_.data() + q;
      if (there[best.length] != here[best.length] || there[0] != here[0]) continue;
      std::size_t n = 0;
      while (n < limit && there[n] == here[n]) ++n;
      if (n > best.length) {
        best = {n, static_cast<std::size_t>(q)};
        if (n == limit) break;
      }
    }
    return best;
  }

  void next_item() {
    if (bit_ == 8) {
      flag_index_ = out_.size();
      out_.push_back(0);
      bit_ = 0;
    }
  }

  void literal(std::uint8_t c) {
    next_item();
    out_[flag_index_] |= static_cast<std::uint8_t>(1u << bit_++);
    out_.push_back(c);
  }

  void match(const Match& m) {
    next_item();
    ++bit_;
    // History index 0 is ring position 0: the pre-filled spaces come first.
    const unsigned pos = static_cast<unsigned>(m.position) & kRingMask;
    out_.push_back(static_cast<std::uint8_t>(pos & 0xFF));
    out_.push_back(static_cast<std::uint8_t>(((pos >> 4) & 0xF0) | (m.length - 3)));
  }

  unsigned depth_;
  std::vector<std::uint8_t> history_;
  std::vector<std::int32_t> head_;
  std::vector<std::int32_t> previous_;
  std::size_t inserted_ = 0;
  std::vector<std::uint8_t> out_;
  std::size_t flag_index_ = 0;
  unsigned bit_ = 8;
};

}  // namespace

std::vector<std::uint8_t> lzss_encode(std::span<const std::uint8_t> data, unsigned search_depth) {
  if (data.empty()) return {};
  return Encoder(data, search_depth).run();
}

}  // namespace orbek::resources
