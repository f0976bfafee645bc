/*
 * Decodes FLI and FLC animations held in memory into an 8-bit indexed image and a palette of 0..63
 * levels. read_flic_header checks the magic and the size, and fixes the frame time in milliseconds
 * and where the frames start. FlicMemoryCursor steps from frame to frame by their size fields.
 * decode_flic_frame hands each chunk to a decoder that reads through a bounds-checked ChunkReader
 * and writes through a Window clipped to the canvas; each written row span is added to
 * canvas.changed. open_flic_animation sets up a FlicAnimation, decode_next advances it one frame,
 * and rewind returns it to the start.
 */
#include "resources/flic.h"

#include <algorithm>
#include <cstring>

#include "resources/images.h"

namespace orbek::resources {
namespace {

// Both read little-endian values, low byte first.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads a sub-chunk's data front to back; running past the end sets `over` and reads zeros, so a
// decoder checks once per packet rather than once per byte.
struct ChunkReader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  bool over = false;

  // Written as size - at so it cannot overflow. `at` only moves after has() succeeds, so it never
  // passes `size`, and once `over` is set every later read fails.
  bool has(std::size_t n) const { return !over && size - at >= n; }
  std::uint8_t byte() {
    if (!has(1)) {
      over = true;
      return 0;
    }
    return data[at++];
  }
  std::uint16_t word() {
    if (!has(2)) {
      over = true;
      return 0;
    }
    const std::uint16_t v = u16(data + at);
    at += 2;
    return v;
  }
  // `n` bytes in place, or null when fewer remain.
  const std::uint8_t* take(std::size_t n) {
    if (!has(n)) {
      over = true;
      return nullptr;
    }
    const std::uint8_t* p = data + at;
    at += n;
    return p;
  }
};

// The writable window, in the animation's own coordinates: the part of the animation rectangle that
// lies on the canvas. Every run is cut to it before a byte is written.
struct Window {
  FlicCanvas& canvas;
  int x0, x1, y0, y1;  // [x0, x1) x [y0, y1)

  // On a canvas 220 pixels wide with origin_x 100, a 320-wide animation gets x1 = min(320, 120) =
  // 120, so its columns from 120 on are dropped. An origin_x of -10 gives x0 = 10.
  Window(FlicCanvas& c, const FlicHeader& h)
      : canvas(c),
        x0(std::max(0, -c.origin_x)),
        x1(std::min(h.width, c.width - c.origin_x)),
        y0(std::max(0, -c.origin_y)),
        y1(std::min(h.height, c.height - c.origin_y)) {}

  bool row_visible(int y) const { return y >= y0 && y < y1 && x0 < x1 && canvas.pixels; }
  std::uint8_t* at(int x, int y) const {
    // Animation coordinates are shifted by the canvas origin, and rows are pitch bytes apart.
    return canvas.pixels + static_cast<std::ptrdiff_t>(y + canvas.origin_y) * canvas.pitch + (x + canvas.origin_x);
  }
  // Copies n bytes to (x, y); whatever falls outside the window is dropped.
  void copy(int x, int y, const std::uint8_t* src, int n) const {
    if (!row_visible(y)) return;
    // With x = -5, n = 10 and x0 = 0, this copies src[5..10) to columns 0..5.
    int from = std::max(x, x0), to = std::min(x + n, x1);
    if (from >= to) return;
    std::memcpy(at(from, y), src + (from - x), static_cast<std::size_t>(to - from));
    canvas.changed.add(from, y, to, y + 1);
  }
  void fill(int x, int y, std::uint8_t value, int n) const {
    if (!row_visible(y)) return;
    int from = std::max(x, x0), to = std::min(x + n, x1);
    if (from >= to) return;
    std::memset(at(from, y), value, static_cast<std::size_t>(to - from));
    canvas.changed.add(from, y, to, y + 1);
  }
  // n copies of the pixel pair (a, b) from x.
  void fill_pairs(int x, int y, std::uint8_t a, std::uint8_t b, int n) const {
    if (!row_visible(y)) return;
    const int from = std::max(x, x0), to = std::min(x + 2 * n, x1);
    // (i - x) & 1 keeps the pair in step when the start is clipped: a pixel an odd distance from x
    // gets b.
    for (int i = from; i < to; ++i) *at(i, y) = ((i - x) & 1) ? b : a;
    if (from < to) canvas.changed.add(from, y, to, y + 1);
  }
};

// Colour packets: skip count, copy count (0 means 256), then the triples. Indices past 255 are dropped.
bool decode_colours(ChunkReader& in, FlicPalette& palette, int shift) {
  const int packets = in.word();
  int index = 0;
  for (int p = 0; p < packets && !in.over; ++p) {
    // The skip moves on from where the last packet ended, so skips add up across packets.
    index += in.byte();
    int count = in.byte();
    if (count == 0) count = 256;
    const std::uint8_t* rgb = in.take(static_cast<std::size_t>(count) * 3);
    if (!rgb) return false;
    for (int i = 0; i < count; ++i, ++index) {
      // Index 250 with a count of 10 writes 250..255 and drops four triples; all 30 bytes are
      // still consumed.
      if (index > 255) continue;
      for (int c = 0; c < 3; ++c)
        palette.colours[static_cast<std::size_t>(index) * 3 + c] = static_cast<std::uint8_t>((rgb[i * 3 + c] >> shift) & 63);
    }
    palette.changed = true;
  }
  return !in.over;
}

bool decode_byte_run(ChunkReader& in, const FlicHeader& h, const Window& w) {
  for (int y = 0; y < h.height; ++y) {
    in.byte();  // the packet count: lines are decoded until their width is covered
    int x = 0;
    while (x < h.width) {
      const auto count = static_cast<std::int8_t>(in.byte());
      // A positive count repeats the next byte that many times; a negative count copies that many
      // literal bytes. A zero count or running out of data is damage. The last packet may pass the
      // width, and the window cuts it off.
      if (in.over || count == 0) return false;
      if (count > 0) {
        w.fill(x, y, in.byte(), count);
        x += count;
      } else {
        const std::uint8_t* src = in.take(static_cast<std::size_t>(-count));
        if (!src) return false;
        w.copy(x, y, src, -count);
        x += -count;
      }
    }
    if (in.over) return false;
  }
  return true;
}

bool decode_byte_delta(ChunkReader& in, const FlicHeader& h, const Window& w) {
  // The first line to change, then how many lines follow.
  int y = in.word();
  const int lines = in.word();
  for (int line = 0; line < lines && y < h.height; ++line, ++y) {
    // Each packet is a column skip and a count. A positive count copies literal bytes, a negative
    // count repeats one byte, and zero writes nothing.
    const int packets = in.byte();
    int x = 0;
    for (int p = 0; p < packets; ++p) {
      x += in.byte();
      const auto count = static_cast<std::int8_t>(in.byte());
      if (in.over) return false;
      if (count > 0) {
        const std::uint8_t* src = in.take(static_cast<std::size_t>(count));
        if (!src) return false;
        w.copy(x, y, src, count);
        x += count;
      } else if (count < 0) {
        w.fill(x, y, in.byte(), -count);
        x += -count;
      }
    }
  }
  return !in.over;
}

bool decode_word_delta(ChunkReader& in, const FlicHeader& h, const Window& w) {
  int lines = in.word();
  int y = 0;
  while (lines > 0 && y < h.height) {
    const std::uint16_t opcode = in.word();
    if (in.over) return false;
    if ((opcode & 0xC000) == 0xC000) {  // skip lines: the word is a negative count
      // 0xFFFE skips 0x10000 - 0xFFFE = 2 lines. A skip does not use up the line count.
      y += 0x10000 - opcode;
      continue;
    }
    if ((opcode & 0xC000) == 0x8000) {  // the line's last pixel, then the packet count follows
      // Neither `lines` nor `y` moves, so the next word belongs to the same line.
      w.fill(h.width - 1, y, static_cast<std::uint8_t>(opcode & 0xFF), 1);
      continue;
    }
    int x = 0;
    // Here the word is the line's packet count, and counts are measured in two-pixel words.
    for (int p = 0; p < opcode; ++p) {
      x += in.byte();
      const auto count = static_cast<std::int8_t>(in.byte());
      if (in.over) return false;
      if (count > 0) {
        const std::uint8_t* src = in.take(static_cast<std::size_t>(count) * 2);
        if (!src) return false;
        w.copy(x, y, src, 2 * count);
        x += 2 * count;
      } else if (count < 0) {
        const std::uint8_t a = in.byte(), b = in.byte();
        w.fill_pairs(x, y, a, b, -count);
        x += -2 * count;
      }
    }
    --lines;
    ++y;
  }
  return !in.over;
}

bool decode_copy(ChunkReader& in, const FlicHeader& h, const Window& w) {
  for (int y = 0; y < h.height; ++y) {
    const std::uint8_t* src = in.take(static_cast<std::size_t>(h.width));
    if (!src) return false;
    w.copy(0, y, src, h.width);
  }
  return true;
}

}  // namespace

FlicFault read_flic_header(std::span<const std::uint8_t> bytes, FlicHeader& header) {
  // kFlicHeaderSize bytes must be present before any field is read.
  if (bytes.size() < kFlicHeaderSize) return FlicFault::short_header;
  const std::uint8_t* p = bytes.data();
  const std::uint16_t magic = u16(p + 4);
  FlicHeader h;
  if (magic == kFliMagic)
    h.kind = FlicKind::fli;
  else if (magic == kFlcMagic)
    h.kind = FlicKind::flc;
  else
    return FlicFault::bad_magic;
  h.frames = u16(p + 6);
  h.width = u16(p + 8);
  h.height = u16(p + 10);
  const std::uint32_t speed = u32(p + 16);
  if (h.kind == FlicKind::fli) {
    // An FLI must be 320 by 200 or 320 by 400. Its speed is in 1/70 second ticks: 5 ticks give 5 *
    // 1000 / 70 = 71 ms. The 64-bit product cannot overflow.
    if (h.width != 320 || (h.height != 200 && h.height != 400)) return FlicFault::bad_fli_size;
    h.speed_ms = static_cast<std::uint32_t>(std::uint64_t{speed} * 1000 / 70);
    h.first_frame = kFliFirstFrame;
  } else {
    if (h.width == 0 || h.height == 0) return FlicFault::bad_size;
    h.speed_ms = speed;
    // The FLC header gives the first frame's offset at byte 80, and it must lie past the header.
    h.first_frame = u32(p + 80);
    if (h.first_frame < kFlicHeaderSize) return FlicFault::bad_first_frame;
  }
  // The product is taken in size_t, so two 65535 dimensions cannot overflow before the cap is
  // checked.
  if (static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) > kImagePixelMax) return FlicFault::too_large;
  header = h;
  return FlicFault::none;
}

FlicFrameBytes FlicMemoryCursor::next(std::span<const std::uint8_t> file, const FlicHeader& header) {
  if (ended) return {};
  if (!started) {
    started = true;
    position = header.first_frame;
  }
  // A position past the file, or too few bytes left for a frame header, ends the walk for good.
  if (position > file.size() || file.size() - position < kFlicFrameHeaderSize) {
    ended = true;
    return {};
  }
  const std::uint8_t* p = file.data() + position;
  const std::uint32_t size = u32(p);
  // A size that cannot cover its own header, or that runs past the file, also ends the walk
  // without moving the position.
  if (size < kFlicFrameHeaderSize || size > file.size() - position) {
    ended = true;
    return {};
  }
  position += size;
  if (u16(p + 4) != kFlicFrameMagic) return {};  // no frame, but the next one is found after it
  return FlicFrameBytes(p, size);
}

FrameFault decode_flic_frame(FlicFrameBytes frame, const FlicHeader& header, FlicCanvas& canvas, FlicPalette& palette) {
  if (frame.size() < kFlicFrameHeaderSize) return FrameFault::truncated;
  const std::uint8_t* p = frame.data();
  const std::uint32_t size = u32(p);
  // The frame's own size field must fit in the bytes handed in. Chunks are then checked against
  // that size.
  if (size < kFlicFrameHeaderSize || size > frame.size()) return FrameFault::truncated;
  if (u16(p + 4) != kFlicFrameMagic) return FrameFault::no_magic;
  const int chunks = u16(p + 6);
  const Window window(canvas, header);
  std::size_t at = kFlicFrameHeaderSize;
  for (int c = 0; c < chunks; ++c) {
    if (size - at < kFlicChunkHeaderSize) return FrameFault::truncated;
    const std::uint32_t chunk_size = u32(p + at);
    if (chunk_size < kFlicChunkHeaderSize || chunk_size > size - at) return FrameFault::truncated;
    // The reader only sees this chunk's data, so a decoder cannot read into the next chunk.
    ChunkReader in{p + at + kFlicChunkHeaderSize, chunk_size - kFlicChunkHeaderSize};
    bool ok = true;
    switch (static_cast<FlicChunk>(u16(p + at + 4))) {
      case FlicChunk::color_256: ok = decode_colours(in, palette, 2); break;
      case FlicChunk::color_64: ok = decode_colours(in, palette, 0); break;
      case FlicChunk::delta_flc: ok = decode_word_delta(in, header, window); break;
      case FlicChunk::delta_fli: ok = decode_byte_delta(in, header, window); break;
      case FlicChunk::black:
        // Fills the whole animation area with index 0, clipped to the canvas like any other write.
        for (int y = 0; y < header.height; ++y) window.fill(0, y, 0, header.width);
        break;
      case FlicChunk::byte_run: ok = decode_byte_run(in, header, window); break;
      case FlicChunk::copy: ok = decode_copy(in, header, window); break;
      default: break;  // postage stamps and the rest are not shown
    }
    // A failed chunk stops the frame. Chunks before it stay applied, along with whatever the
    // failing decoder wrote.
    if (!ok) return FrameFault::bad_data;
    // chunk_size is at least the chunk header's size, so `at` moves on every pass.
    at += chunk_size;
  }
  return FrameFault::none;
}

void FlicAnimation::rewind() {
  cursor.restart();
  frame = -1;
}

bool FlicAnimation::decode_next() {
  const FlicFrameBytes bytes = cursor.next(file, header);
  if (cursor.ended) return false;
  ++frame;  // a chunk without the frame magic shows nothing new but still counts
  // The changed area is cleared for each frame, so a frame without the magic reports nothing
  // changed.
  changed = FlicRect{};
  if (bytes.empty()) return true;
  FlicCanvas canvas{pixels.data(), header.width, header.height, header.width, 0, 0, {}};
  // A damaged frame keeps what it decoded before the damage; the next frame may still be whole.
  (void)decode_flic_frame(bytes, header, canvas, palette);
  // The canvas starts with an empty changed area, so this is exactly what this frame wrote.
  changed = canvas.changed;
  return true;
}

FlicFault open_flic_animation(std::vector<std::uint8_t> file, FlicAnimation& animation) {
  FlicHeader header;
  if (const FlicFault fault = read_flic_header(file, header); fault != FlicFault::none) return fault;
  // On a header fault the function has already returned, so `animation` keeps its old contents.
  animation = FlicAnimation{};
  animation.header = header;
  animation.file = std::move(file);
  // The image starts as width times height pixels of index 0, before the first frame is drawn.
  animation.pixels.assign(static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height), 0);
  return FlicFault::none;
}

}  // namespace orbek::resources
