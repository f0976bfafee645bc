// Our own FLIC writer: FLI (320 x 200 or 320 x 400, 64-level palettes) and FLC (any size, 256 levels),
// with the run-length (BRUN), delta (FLI byte delta, FLC word delta), colour, black and copy chunks.
// It makes the demo game's animations and the test files; nothing is taken from anyone else's files.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace orbek::tools {

using FlicBytes = std::vector<std::uint8_t>;

// Colours as the engine keeps them: 256 entries of red, green, blue, 0 to 63 each. An FLC stores them
// widened to 8 bits (63 -> 255), so a reader that shifts right by 2 gets them back.
using FlicColours = std::array<std::uint8_t, 768>;

// A picture of the animation's size, row by row.
using FlicPixels = std::vector<std::uint8_t>;

enum class FlicFormat : std::uint8_t { fli, flc };

// How a frame's picture is written.
enum class FrameCoding : std::uint8_t {
  automatic,  // black when all 0, else byte run for the first frame, else the delta of the format
  byte_run,
  delta,      // FLI: byte delta; FLC: word delta
  byte_delta, // the FLI byte delta, also inside an FLC
  copy,
  black,
  none,       // the picture is not written (a palette-only frame)
};

// Sub-chunk types.
inline constexpr std::uint16_t kChunkColour256 = 4;
inline constexpr std::uint16_t kChunkWordDelta = 7;
inline constexpr std::uint16_t kChunkColour64 = 11;
inline constexpr std::uint16_t kChunkByteDelta = 12;
inline constexpr std::uint16_t kChunkBlack = 13;
inline constexpr std::uint16_t kChunkByteRun = 15;
inline constexpr std::uint16_t kChunkCopy = 16;

// Chunk encoders. `previous` is the picture the reader holds before the frame.
FlicBytes encode_byte_run(const FlicPixels& picture, int width, int height);
FlicBytes encode_byte_delta(const FlicPixels& previous, const FlicPixels& picture, int width, int height);
FlicBytes encode_word_delta(const FlicPixels& previous, const FlicPixels& picture, int width, int height);
FlicBytes encode_copy(const FlicPixels& picture, int width, int height);
// The colours first .. first + count - 1 as one packet (count 1 to 256), in the format's levels.
FlicBytes encode_colours(const FlicColours& colours, int first, int count, FlicFormat format);

class FlicWriter {
 public:
  // `speed`: FLI in 1/70 s, FLC in milliseconds.
  FlicWriter(FlicFormat format, int width, int height, std::uint32_t speed);

  // A frame: the palette entries that differ from the previous frame's are written (all of them in
  // the first frame), then the picture in the given coding.
  void add_frame(const FlicPixels& picture, const FlicColours& colours, FrameCoding coding = FrameCoding::automatic);
  // A frame made of the given sub-chunks as they are (type, data), for files that test readers.
  void add_raw_frame(const std::vector<std::pair<std::uint16_t, FlicBytes>>& chunks);
  // FLC only, before the first frame: a chunk of `size` bytes that readers skip (a prefix chunk), so the
  // first frame starts at 128 + size.
  void add_prefix(std::uint32_t size);

  // The whole file.
  FlicBytes finish() const;
  int frames() const { return frames_; }

 private:
  FlicFormat format_;
  int width_, height_;
  std::uint32_t speed_;
  FlicBytes body_;  // everything after the header
  std::uint32_t prefix_ = 0;
  std::uint32_t second_frame_ = 0;
  int frames_ = 0;
  FlicPixels previous_;
  FlicColours previous_colours_{};
};

}  // namespace orbek::tools
