/*
 * Encodes 8-bit pictures and 6-bit palettes as FLIC chunk data and assembles them into a FLI or
 * FLC file. FlicWriter appends each frame to body_ and remembers the last written picture and
 * palette, so a frame carries only the palette entries that changed and can be a delta against the
 * last picture. finish() then puts the 128-byte header in front. All three row coders share
 * pack_span: it packs in single bytes for byte run and byte delta, and in byte pairs for word
 * delta. add_prefix must come before the first frame.
 */
#include "flic/flic_writer.h"

#include <algorithm>
#include <stdexcept>

namespace orbek::tools {
namespace {

constexpr std::uint16_t kFliMagic = 0xAF11;
constexpr std::uint16_t kFlcMagic = 0xAF12;
constexpr std::uint16_t kFrameMagic = 0xF1FA;
constexpr std::uint16_t kPrefixMagic = 0xF100;
constexpr std::size_t kHeaderSize = 128;

void put8(FlicBytes& out, int v) { out.push_back(static_cast<std::uint8_t>(v)); }
void put16(FlicBytes& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(FlicBytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Overwrites bytes already appended, little-endian, so counts and sizes known only after packing
// can be patched in.
void set16(FlicBytes& out, std::size_t at, int v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void set32(FlicBytes& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The offset is computed in size_t so that y * width cannot overflow int.
const std::uint8_t* row(const FlicPixels& p, int y, int width) { return p.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width); }

// Units (bytes or byte pairs) of a row: equal() and the unit's bytes, so one packer serves both deltas.
struct Units {
  const std::uint8_t* cur;
  int size;  // bytes per unit
  bool same(int a, int b) const {
    for (int i = 0; i < size; ++i)
      if (cur[a * size + i] != cur[b * size + i]) return false;
    return true;
  }
};

// The length of the run of equal units from i (at most `cap`, within `end`).
int run_length(const Units& u, int i, int end, int cap) {
  // Starts at 1 because unit i always matches itself, so a run is at least 1 even when i + 1
  // reaches end.
  int n = 1;
  while (i + n < end && n < cap && u.same(i, i + n)) ++n;
  return n;
}

// Packets for the changed units [from, to): repeats of 3 or more, literals between. `literal_sign` is
// the sign a copy count carries (+1 in the deltas, -1 in the byte run).
int pack_span(FlicBytes& out, const Units& u, int from, int to, int first_skip, int literal_sign, bool with_skip) {
  int packets = 0;
  int skip = first_skip;
  int i = from;
  while (i < to) {
    // The cap of 127 keeps a count within a signed byte.
    const int repeat = run_length(u, i, to, 127);
    // Only a span's first packet carries the skip; later packets in the span skip 0.
    if (with_skip) put8(out, skip);
    skip = 0;
    ++packets;
    // A run that reaches the end of the span is written as a repeat even when it is only 1 or 2
    // units, since no literal would follow it.
    if (repeat >= 3 || i + repeat == to) {
      // A repeat count has the opposite sign to a literal; put8 keeps the low byte, so -3 is
      // stored as 0xFD.
      put8(out, literal_sign > 0 ? -repeat : repeat);
      out.insert(out.end(), u.cur + i * u.size, u.cur + (i + 1) * u.size);
      i += repeat;
      continue;
    }
    int n = 0;
    while (i + n < to && n < 127 && run_length(u, i + n, to, 3) < 3) ++n;
    if (n == 0) n = 1;
    put8(out, literal_sign * n);
    out.insert(out.end(), u.cur + i * u.size, u.cur + (i + n) * u.size);
    i += n;
  }
  return packets;
}

// Delta packets of one row in units of `unit` bytes over `units` units; returns the packet count.
int delta_row(FlicBytes& out, const std::uint8_t* prev, const std::uint8_t* cur, int units, int unit) {
  const Units u{cur, unit};
  auto changed = [&](int k) {
    for (int i = 0; i < unit; ++i)
      if (prev[k * unit + i] != cur[k * unit + i]) return true;
    return false;
  };
  int packets = 0;
  int k = 0;
  int skip_units = 0;
  while (k < units) {
    if (!changed(k)) {
      ++skip_units;
      ++k;
      continue;
    }
    int end = k;
    while (end < units && changed(end)) ++end;
    // A gap wider than one skip byte: empty packets carry it.
    const int max_skip_units = 255 / unit;
    while (skip_units > max_skip_units) {
      // An empty packet is the skip followed by a literal of 0 units. With 300 unchanged bytes
      // this writes skip 255 here, and the next span's packet carries skip 45.
      put8(out, max_skip_units * unit);
      put8(out, 0);
      ++packets;
      skip_units -= max_skip_units;
    }
    // Only the changed units [k, end) are packed, taken from the current picture.
    packets += pack_span(out, u, k, end, skip_units * unit, +1, true);
    skip_units = 0;
    k = end;
  }
  return packets;
}

}  // namespace

FlicBytes encode_byte_run(const FlicPixels& picture, int width, int height) {
  FlicBytes out;
  for (int y = 0; y < height; ++y) {
    // Each row begins with a packet-count byte, which is filled in after the row is packed.
    const std::size_t count_at = out.size();
    put8(out, 0);
    const int packets = pack_span(out, Units{row(picture, y, width), 1}, 0, width, 0, -1, false);
    out[count_at] = static_cast<std::uint8_t>(std::min(packets, 255));
  }
  return out;
}

FlicBytes encode_byte_delta(const FlicPixels& previous, const FlicPixels& picture, int width, int height) {
  // Only the rows between the first and last changed rows are coded. An unchanged picture gives no
  // data, and add_frame then writes no chunk.
  int first = 0, last = height - 1;
  while (first < height && std::equal(row(previous, first, width), row(previous, first, width) + width, row(picture, first, width)))
    ++first;
  if (first == height) return {};
  while (std::equal(row(previous, last, width), row(previous, last, width) + width, row(picture, last, width))) --last;
  FlicBytes out;
  put16(out, first);
  put16(out, last - first + 1);
  for (int y = first; y <= last; ++y) {
    FlicBytes line;
    int packets = delta_row(line, row(previous, y, width), row(picture, y, width), width, 1);
    // The fallback writes packets of skip 0 and up to 127 literal bytes. A 320-wide row needs
    // three of them: 127, 127 and 66.
    if (packets > 255) {  // the count is one byte: the whole row as literals instead
      line.clear();
      packets = 0;
      for (int x = 0; x < width; x += 127, ++packets) {
        const int n = std::min(127, width - x);
        put8(line, 0);
        put8(line, n);
        line.insert(line.end(), row(picture, y, width) + x, row(picture, y, width) + x + n);
      }
    }
    put8(out, packets);
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

FlicBytes encode_word_delta(const FlicPixels& previous, const FlicPixels& picture, int width, int height) {
  FlicBytes out;
  put16(out, 0);
  int lines = 0;
  int skipped = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* prev = row(previous, y, width);
    const std::uint8_t* cur = row(picture, y, width);
    if (std::equal(prev, prev + width, cur)) {
      ++skipped;
      continue;
    }
    while (skipped > 0) {  // a skip word is a negative line count, at most 16384
      const int n = std::min(skipped, 16384);
      // 0x10000 - n is n negated in 16 bits; 5 skipped rows give 0xFFFB. Unchanged rows at the
      // bottom write no skip word.
      put16(out, 0x10000 - n);
      skipped -= n;
    }
    // With an odd width the last byte is outside every pair, so when it changes it is sent in its
    // own word before the packet count.
    if ((width & 1) && prev[width - 1] != cur[width - 1]) put16(out, 0x8000 | cur[width - 1]);
    FlicBytes line;
    const int packets = delta_row(line, prev, cur, width / 2, 2);
    put16(out, packets);
    out.insert(out.end(), line.begin(), line.end());
    ++lines;
  }
  if (lines == 0) return {};
  set16(out, 0, lines);
  return out;
}

FlicBytes encode_copy(const FlicPixels& picture, int width, int height) {
  return FlicBytes(picture.begin(), picture.begin() + static_cast<std::ptrdiff_t>(width) * height);
}

// The chunk holds a single packet: it skips `first` entries, and its count byte is 0 when count is
// 256.
FlicBytes encode_colours(const FlicColours& colours, int first, int count, FlicFormat format) {
  FlicBytes out;
  put16(out, 1);
  put8(out, first);
  put8(out, count & 0xFF);
  for (int i = first * 3; i < (first + count) * 3; ++i) {
    const int v = colours[static_cast<std::size_t>(i)] & 63;
    // FLC widens the 6-bit level to 8 bits. For example 63 becomes 252 | 3 = 255, and 32 becomes
    // 128 | 2 = 130.
    put8(out, format == FlicFormat::flc ? (v << 2) | (v >> 4) : v);
  }
  return out;
}

FlicWriter::FlicWriter(FlicFormat format, int width, int height, std::uint32_t speed)
    : format_(format), width_(width), height_(height), speed_(speed) {
  if (format == FlicFormat::fli && (width != 320 || (height != 200 && height != 400)))
    throw std::invalid_argument("a FLI is 320 x 200 or 320 x 400");
  // previous_ starts all zero, and it is the picture the deltas compare against.
  previous_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
}

void FlicWriter::add_prefix(std::uint32_t size) {
  // The size includes the 6-byte chunk header; the remaining bytes are filled with zeros.
  if (frames_ > 0 || prefix_ > 0 || size < 6) throw std::logic_error("one prefix chunk of 6 bytes or more, before the frames");
  prefix_ = size;
  put32(body_, size);
  put16(body_, kPrefixMagic);
  body_.resize(body_.size() + size - 6, 0);
}

void FlicWriter::add_raw_frame(const std::vector<std::pair<std::uint16_t, FlicBytes>>& chunks) {
  // Records the file offset of the frame now being added, header included, when it is the second
  // frame.
  if (frames_ == 1) second_frame_ = static_cast<std::uint32_t>(kHeaderSize + body_.size());
  const std::size_t start = body_.size();
  put32(body_, 0);
  put16(body_, kFrameMagic);
  put16(body_, static_cast<int>(chunks.size()));
  body_.resize(body_.size() + 8, 0);
  for (const auto& [type, data] : chunks) {
    put32(body_, static_cast<std::uint32_t>(data.size() + 6));
    put16(body_, type);
    body_.insert(body_.end(), data.begin(), data.end());
  }
  set32(body_, start, static_cast<std::uint32_t>(body_.size() - start));
  ++frames_;
}

void FlicWriter::add_frame(const FlicPixels& picture, const FlicColours& colours, FrameCoding coding) {
  std::vector<std::pair<std::uint16_t, FlicBytes>> chunks;
  // The first frame sends all 256 entries. Later frames trim equal entries from both ends, and
  // send no colour chunk when nothing changed.
  int first = 0, last = 255;
  if (frames_ > 0) {
    while (first < 256 && std::equal(&colours[first * 3], &colours[first * 3] + 3, &previous_colours_[first * 3])) ++first;
    while (last >= first && std::equal(&colours[last * 3], &colours[last * 3] + 3, &previous_colours_[last * 3])) --last;
  }
  if (first <= last)
    chunks.emplace_back(format_ == FlicFormat::flc ? kChunkColour256 : kChunkColour64,
                        encode_colours(colours, first, last - first + 1, format_));
  if (coding == FrameCoding::automatic) {
    if (std::all_of(picture.begin(), picture.end(), [](std::uint8_t v) { return v == 0; }))
      coding = FrameCoding::black;
    else
      coding = frames_ == 0 ? FrameCoding::byte_run : FrameCoding::delta;
  }
  switch (coding) {
    case FrameCoding::byte_run: chunks.emplace_back(kChunkByteRun, encode_byte_run(picture, width_, height_)); break;
    case FrameCoding::copy: chunks.emplace_back(kChunkCopy, encode_copy(picture, width_, height_)); break;
    case FrameCoding::black: chunks.emplace_back(kChunkBlack, FlicBytes{}); break;
    case FrameCoding::byte_delta:
    case FrameCoding::delta: {
      // Word delta is used only for delta coding in an FLC; a FLI always gets the byte delta.
      const bool word = coding == FrameCoding::delta && format_ == FlicFormat::flc;
      FlicBytes data = word ? encode_word_delta(previous_, picture, width_, height_)
                            : encode_byte_delta(previous_, picture, width_, height_);
      // An unchanged picture adds no chunk, so the frame may hold only colours or be empty.
      if (!data.empty()) chunks.emplace_back(word ? kChunkWordDelta : kChunkByteDelta, std::move(data));
      break;
    }
    case FrameCoding::automatic:
    case FrameCoding::none: break;
  }
  add_raw_frame(chunks);
  // With none the reader's picture is unchanged, so the next delta must still compare against the
  // old one.
  if (coding != FrameCoding::none) previous_ = picture;
  previous_colours_ = colours;
}

FlicBytes FlicWriter::finish() const {
  FlicBytes out(kHeaderSize, 0);
  set32(out, 0, static_cast<std::uint32_t>(kHeaderSize + body_.size()));
  set16(out, 4, format_ == FlicFormat::flc ? kFlcMagic : kFliMagic);
  set16(out, 6, frames_);
  set16(out, 8, width_);
  set16(out, 10, height_);
  set16(out, 12, 8);  // bits per pixel
  if (format_ == FlicFormat::flc) {
    set16(out, 14, 3);  // the file was closed cleanly and its header is complete
    set32(out, 16, speed_);
    // The offset of the first frame, which comes after any prefix chunk.
    set32(out, 80, static_cast<std::uint32_t>(kHeaderSize + prefix_));
    // Stays 0 when there are fewer than two frames.
    set32(out, 84, second_frame_);
  } else {
    // A FLI stores its speed in 16 bits at the same offset.
    set16(out, 16, static_cast<int>(speed_));
  }
  out.insert(out.end(), body_.begin(), body_.end());
  return out;
}

}  // namespace orbek::tools
