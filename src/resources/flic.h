// FLIC animations: Autodesk's FLI (320 x 200 or 320 x 400, 64-level palettes) and FLC (any size,
// 256-level palettes). The header check, the frame cursors over a file held in memory or streamed,
// and the decoding of one frame onto an 8-bit canvas. Plain bytes in, plain structs out: the player
// that owns the screen is in flic_player.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace orbek::resources {

inline constexpr std::uint16_t kFliMagic = 0xAF11;
inline constexpr std::uint16_t kFlcMagic = 0xAF12;
inline constexpr std::uint16_t kFlicFrameMagic = 0xF1FA;
inline constexpr std::size_t kFlicHeaderSize = 128;
// The frame header: size (4, counting itself), magic (2), sub-chunk count (2), 8 reserved bytes.
inline constexpr std::size_t kFlicFrameHeaderSize = 16;
// A sub-chunk header: size (4, counting itself), type (2).
inline constexpr std::size_t kFlicChunkHeaderSize = 6;
// The largest frame a streamed animation reads: its one frame buffer has this many bytes.
inline constexpr std::size_t kFlicStreamFrameMax = 100015;
// Where a FLI's first frame starts; an FLC names its own.
inline constexpr std::uint32_t kFliFirstFrame = 128;

enum class FlicKind : std::uint8_t { fli, flc };

// The sub-chunk types that are decoded; every other type (the postage stamp, ...) is skipped.
enum class FlicChunk : std::uint16_t {
  color_256 = 4,   // 256-level colours (8-bit components)
  delta_flc = 7,   // word delta (SS2)
  color_64 = 11,   // 64-level colours (6-bit components)
  delta_fli = 12,  // byte delta (LC)
  black = 13,      // the whole animation becomes colour 0
  byte_run = 15,   // run-length picture (BRUN)
  copy = 16,       // raw picture
};

struct FlicHeader {
  FlicKind kind = FlicKind::flc;
  int frames = 0;
  int width = 0;
  int height = 0;
  std::uint32_t speed_ms = 0;     // the delay between frames
  std::uint32_t first_frame = 0;  // offset of the first frame in the file
};

enum class FlicFault : std::uint8_t {
  none,
  short_header,    // fewer than 128 bytes
  bad_magic,       // neither 0xAF11 nor 0xAF12
  bad_fli_size,    // a FLI that is not 320 x 200 or 320 x 400
  bad_size,        // width or height 0
  bad_first_frame, // an FLC first-frame offset inside the header
  too_large,       // more pixels than a picture may have
};

// Reads and checks the 128-byte header (`bytes` may hold more). A FLI's speed comes in 1/70 s and is
// converted to milliseconds.
FlicFault read_flic_header(std::span<const std::uint8_t> bytes, FlicHeader& header);

// One frame's bytes: the frame header and its sub-chunks; empty when the frame is missing.
using FlicFrameBytes = std::span<const std::uint8_t>;

// The next frame of an animation held whole in memory. The first call takes the frame at the header's
// first-frame offset, every later one the frame `size` bytes after the previous one. A frame without
// the magic, or whose size runs past the file, gives no bytes; `ended` is set once the cursor cannot
// move on, so the caller stops.
struct FlicMemoryCursor {
  std::size_t position = 0;  // the frame the next call takes
  bool started = false;
  bool ended = false;

  void restart() { *this = FlicMemoryCursor{}; }
  FlicFrameBytes next(std::span<const std::uint8_t> file, const FlicHeader& header);
};

// A rectangle in the animation's own coordinates, [x0, x1) x [y0, y1); empty when x0 >= x1.
struct FlicRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  void add(int ax0, int ay0, int ax1, int ay1) {
    if (empty()) {
      *this = FlicRect{ax0, ay0, ax1, ay1};
      return;
    }
    x0 = ax0 < x0 ? ax0 : x0;
    y0 = ay0 < y0 ? ay0 : y0;
    x1 = ax1 > x1 ? ax1 : x1;
    y1 = ay1 > y1 ? ay1 : y1;
  }
};

// The canvas a frame is decoded onto: 8-bit pixels row by row with a pitch, and where the animation's
// top-left corner lies on it (the corner may lie off the canvas). Every write is clipped to both the
// animation's own width x height and the canvas, so nothing a file says can write outside either.
struct FlicCanvas {
  std::uint8_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;
  int origin_x = 0;
  int origin_y = 0;
  FlicRect changed;  // grows by every run written, so a copy of the picture can follow only the changes
};

// The animation's palette: 256 entries of red, green, blue, 0 to 63 each.
struct FlicPalette {
  std::array<std::uint8_t, 768> colours{};
  bool changed = false;  // a colour chunk was decoded since the flag was last cleared
};

enum class FrameFault : std::uint8_t {
  none,
  no_magic,         // not a frame chunk
  truncated,        // a frame or sub-chunk size past the bytes given, or below its header
  bad_data,         // a sub-chunk whose contents run past its own size, or a zero run count
};

// Decodes one frame's sub-chunks onto the canvas. A fault stops the frame where it was found: what
// was decoded before it stays.
FrameFault decode_flic_frame(FlicFrameBytes frame, const FlicHeader& header, FlicCanvas& canvas, FlicPalette& palette);

// An animation held whole in memory, decoded frame by frame onto a picture of its own size: what a
// FLIC texture shows.
struct FlicAnimation {
  FlicHeader header;
  std::vector<std::uint8_t> file;
  FlicMemoryCursor cursor;
  std::vector<std::uint8_t> pixels;  // width x height, row by row
  FlicPalette palette;
  int frame = -1;  // the frame that the pixels show, from 0; -1 none yet
  FlicRect changed;  // the pixels the last decoded frame wrote

  // Back to the first frame (nothing decoded yet).
  void rewind();
  // Decodes the next frame; false when the cursor cannot move on (the end, or a frame whose size is
  // impossible).
  bool decode_next();
};

// Takes a whole file: the header is checked and the picture sized.
FlicFault open_flic_animation(std::vector<std::uint8_t> file, FlicAnimation& animation);

}  // namespace orbek::resources
