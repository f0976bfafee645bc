// The FLIC reader against our own writer, against ffmpeg's decoder, and on damaged files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "flic/flic_writer.h"
#include "resources/flic.h"

namespace {

using namespace orbek::resources;
using orbek::tools::FlicBytes;
using orbek::tools::FlicColours;
using orbek::tools::FlicFormat;
using orbek::tools::FlicPixels;
using orbek::tools::FlicWriter;
using orbek::tools::FrameCoding;

// A picture that changes in places from frame to frame: runs, noise, a moving block and untouched rows,
// so every packet kind of every coding is used.
FlicPixels test_picture(int width, int height, int frame) {
  FlicPixels p(static_cast<std::size_t>(width) * height);
  // The seed depends on the frame, so the noise differs from frame to frame.
  std::uint32_t noise = 12345u + static_cast<std::uint32_t>(frame) * 7919u;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t v = static_cast<std::uint8_t>((x / 16 + y / 8) % 7 + 1);
      // Noisy strips on every fifth row move 3 pixels right with each frame.
      if (y % 5 == 2 && x > frame * 3 && x < frame * 3 + 40) {
        // A linear congruential step that wraps in 32 bits. Its top byte gives the noise value.
        noise = noise * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(noise >> 24);
      }
      // A 30 × 20 block that moves 7 pixels right with each frame.
      if (x >= 20 + frame * 7 && x < 50 + frame * 7 && y >= 10 && y < 30) v = static_cast<std::uint8_t>(200 + frame);
      // From frame 1 on, the bottom row changes colour with each frame, so every frame differs
      // from the one before on at least one line.
      if (frame > 0 && y == height - 1) v = static_cast<std::uint8_t>(frame);
      p[static_cast<std::size_t>(y) * width + x] = v;
    }
  return p;
}

FlicColours test_colours(int frame) {
  FlicColours c{};
  // Values are kept within 0 to 63. Entries 0 to 15 (indices below 48) shift with the frame, so
  // later frames carry palette changes.
  for (int i = 0; i < 768; ++i) c[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + (i / 3 < 16 ? frame : 0)) % 64);
  return c;
}

struct Sample {
  const char* name;
  FlicFormat format;
  int width, height;
  FrameCoding first, later;
};

// One file per coding; the widths are multiples of 64 so that a decoder's row padding cannot show.
const Sample kSamples[] = {
    {"fli_run_delta", FlicFormat::fli, 320, 200, FrameCoding::byte_run, FrameCoding::delta},
    {"fli_400_copy", FlicFormat::fli, 320, 400, FrameCoding::copy, FrameCoding::delta},
    {"flc_run_word_delta", FlicFormat::flc, 256, 96, FrameCoding::byte_run, FrameCoding::delta},
    {"flc_black_byte_delta", FlicFormat::flc, 128, 64, FrameCoding::black, FrameCoding::byte_delta},
    {"flc_copy_run", FlicFormat::flc, 640, 48, FrameCoding::copy, FrameCoding::byte_run},
};
constexpr int kSampleFrames = 6;

struct Made {
  FlicBytes file;
  std::vector<FlicPixels> pictures;
  std::vector<FlicColours> colours;
};

Made make_sample(const Sample& s) {
  Made m;
  FlicWriter writer(s.format, s.width, s.height, 5);
  for (int f = 0; f < kSampleFrames; ++f) {
    // A black first frame is decoded as an all-zero picture, so that is the picture expected.
    FlicPixels p = f == 0 && s.first == FrameCoding::black ? FlicPixels(static_cast<std::size_t>(s.width) * s.height, 0)
                                                           : test_picture(s.width, s.height, f);
    writer.add_frame(p, test_colours(f), f == 0 ? s.first : s.later);
    m.pictures.push_back(p);
    m.colours.push_back(test_colours(f));
  }
  m.file = writer.finish();
  return m;
}

TEST(FlicReader, DecodesEveryCodingOfOurWriterExactly) {
  for (const Sample& s : kSamples) {
    const Made made = make_sample(s);
    FlicAnimation a;
    ASSERT_EQ(open_flic_animation(made.file, a), FlicFault::none) << s.name;
    EXPECT_EQ(a.header.frames, kSampleFrames);
    EXPECT_EQ(a.header.width, s.width);
    EXPECT_EQ(a.header.height, s.height);
    for (int f = 0; f < kSampleFrames; ++f) {
      ASSERT_TRUE(a.decode_next()) << s.name << " frame " << f;
      EXPECT_EQ(a.pixels, made.pictures[static_cast<std::size_t>(f)]) << s.name << " frame " << f;
      EXPECT_EQ(a.palette.colours, made.colours[static_cast<std::size_t>(f)]) << s.name << " frame " << f;
    }
    // The cursor gives no frame after the one the header counts last.
    EXPECT_FALSE(a.decode_next()) << s.name << ": no frame after the last";
  }
}

// ffmpeg's FLIC decoder is an independent reader: every frame of every sample must come out the same,
// pixel for pixel and colour for colour.
TEST(FlicReader, AgreesWithFfmpeg) {
  if (std::system("ffmpeg -version >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg is not installed";
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("orbek-flic-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const Sample& s : kSamples) {
    const Made made = make_sample(s);
    const std::filesystem::path file = dir / (std::string(s.name) + (s.format == FlicFormat::fli ? ".fli" : ".flc"));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(made.file.data()),
                                                static_cast<std::streamsize>(made.file.size()));
    const std::filesystem::path raw = dir / (std::string(s.name) + ".raw");
    const std::string command = "ffmpeg -v error -y -i '" + file.string() +
                                "' -vsync passthrough -f rawvideo -pix_fmt pal8 '" + raw.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(raw, std::ios::binary);
    const std::vector<std::uint8_t> out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each frame: the indices, then 256 palette entries of 4 bytes (blue, green, red, alpha).
    const std::size_t pixels = static_cast<std::size_t>(s.width) * s.height;
    // For 320 × 200 this is 64000 + 1024 = 65024 bytes per frame.
    const std::size_t frame_bytes = pixels + 1024;
    ASSERT_EQ(out.size(), frame_bytes * kSampleFrames) << s.name;

    FlicAnimation a;
    ASSERT_EQ(open_flic_animation(made.file, a), FlicFault::none);
    for (int f = 0; f < kSampleFrames; ++f) {
      ASSERT_TRUE(a.decode_next());
      const std::uint8_t* theirs = out.data() + frame_bytes * static_cast<std::size_t>(f);
      EXPECT_TRUE(std::equal(a.pixels.begin(), a.pixels.end(), theirs)) << s.name << " frame " << f;
      for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(a.palette.colours[static_cast<std::size_t>(i) * 3 + c], theirs[pixels + i * 4 + (2 - c)] >> 2)
              << s.name << " frame " << f << " colour " << i;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(FlicReader, HeaderChecks) {
  struct Case {
    const char* name;
    std::uint16_t magic;
    int width, height;
    std::uint32_t speed;
    FlicFault fault;
    std::uint32_t speed_ms;
  };
  const Case cases[] = {
      {"fli 320x200, speed 5 is 71 ms", 0xAF11, 320, 200, 5, FlicFault::none, 71},
      {"fli 320x400", 0xAF11, 320, 400, 5, FlicFault::none, 71},
      {"fli 320x300", 0xAF11, 320, 300, 5, FlicFault::bad_fli_size, 0},
      {"fli 640x200", 0xAF11, 640, 200, 5, FlicFault::bad_fli_size, 0},
      {"flc any size, speed in ms", 0xAF12, 33, 7, 40, FlicFault::none, 40},
      {"flc width 0", 0xAF12, 0, 7, 40, FlicFault::bad_size, 0},
      {"wrong magic", 0xAF13, 320, 200, 5, FlicFault::bad_magic, 0},
  };
  for (const Case& c : cases) {
    // A bare 128-byte header: magic at 4, width at 8, height at 10, and speed at 16 (the low byte
    // is enough for 5 and 40). Offset 80 holds the first frame's position, set to 128, just past
    // the header.
    FlicBytes h(128, 0);
    h[4] = static_cast<std::uint8_t>(c.magic);
    h[5] = static_cast<std::uint8_t>(c.magic >> 8);
    h[8] = static_cast<std::uint8_t>(c.width);
    h[9] = static_cast<std::uint8_t>(c.width >> 8);
    h[10] = static_cast<std::uint8_t>(c.height);
    h[11] = static_cast<std::uint8_t>(c.height >> 8);
    h[16] = static_cast<std::uint8_t>(c.speed);
    h[80] = 128;
    FlicHeader header;
    EXPECT_EQ(read_flic_header(h, header), c.fault) << c.name;
    if (c.fault == FlicFault::none) {
      EXPECT_EQ(header.speed_ms, c.speed_ms) << c.name;
    }
  }
  FlicHeader header;
  // One byte short of the 128-byte header.
  EXPECT_EQ(read_flic_header(FlicBytes(127, 0), header), FlicFault::short_header);
}

TEST(FlicReader, A64LevelPacketOfTwoChangesExactlyTwoEntries) {
  FlicWriter writer(FlicFormat::fli, 320, 200, 5);
  FlicBytes colours = {1, 0, 10, 2, 1, 2, 3, 4, 5, 6};  // one packet: skip 10, copy 2
  writer.add_raw_frame({{orbek::tools::kChunkColour64, colours}});
  FlicAnimation a;
  ASSERT_EQ(open_flic_animation(writer.finish(), a), FlicFault::none);
  // Filled with 60, so any entry the packet leaves alone is easy to detect.
  a.palette.colours.fill(60);
  ASSERT_TRUE(a.decode_next());
  for (int i = 0; i < 256; ++i) {
    const std::uint8_t* rgb = &a.palette.colours[static_cast<std::size_t>(i) * 3];
    const std::array<int, 3> want = i == 10 ? std::array<int, 3>{1, 2, 3} : i == 11 ? std::array<int, 3>{4, 5, 6} : std::array<int, 3>{60, 60, 60};
    EXPECT_EQ((std::array<int, 3>{rgb[0], rgb[1], rgb[2]}), want) << i;
  }
}

TEST(FlicReader, AnFlcPlaysFromTheFirstFrameOffsetPastAPrefixChunk) {
  FlicWriter writer(FlicFormat::flc, 64, 32, 40);
  writer.add_prefix(1000 - 128);
  const FlicPixels p = test_picture(64, 32, 1);
  writer.add_frame(p, test_colours(0));
  const FlicBytes file = writer.finish();
  FlicAnimation a;
  ASSERT_EQ(open_flic_animation(file, a), FlicFault::none);
  // 128 header bytes plus the 872-byte prefix.
  EXPECT_EQ(a.header.first_frame, 1000u);
  ASSERT_TRUE(a.decode_next());
  EXPECT_EQ(a.pixels, p);
}

// --- Damaged files ------------------------------------------------------------------------------------

// A canvas with guard bytes all round: whatever a file says, the guard must stay untouched.
struct GuardedCanvas {
  // Guard bytes of 0xEE, 64 of them on every side, surround an interior of zeros.
  static constexpr int kGuard = 64;
  int width, height;
  std::vector<std::uint8_t> memory;
  GuardedCanvas(int w, int h) : width(w), height(h), memory(static_cast<std::size_t>((w + 2 * kGuard) * (h + 2 * kGuard)), 0xEE) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) memory[index(x, y)] = 0;
  }
  std::size_t index(int x, int y) const {
    // The row stride is width + 128, which takes in both side guards.
    return static_cast<std::size_t>((y + kGuard) * (width + 2 * kGuard) + x + kGuard);
  }
  FlicCanvas canvas(int origin_x, int origin_y) {
    // The canvas starts at the interior's first pixel but keeps the full stride, so a write past
    // an edge lands on the guard.
    return FlicCanvas{memory.data() + index(0, 0), width, height, width + 2 * kGuard, origin_x, origin_y, {}};
  }
  bool guard_intact() const {
    for (int y = -kGuard; y < height + kGuard; ++y)
      for (int x = -kGuard; x < width + kGuard; ++x)
        if ((x < 0 || y < 0 || x >= width || y >= height) && memory[index(x, y)] != 0xEE) return false;
    return true;
  }
};

// Decodes every frame the cursor gives onto the guarded canvas; returns whether the guard survived.
bool decode_all(const FlicBytes& file, GuardedCanvas& g, int origin_x, int origin_y) {
  FlicHeader header;
  // A file whose header is refused decodes nothing; the guard is still checked.
  if (read_flic_header(file, header) != FlicFault::none) return g.guard_intact();
  FlicMemoryCursor cursor;
  FlicPalette palette;
  FlicCanvas canvas = g.canvas(origin_x, origin_y);
  // Two passes more than the header counts, so the loop also sees how the cursor behaves past the
  // last frame.
  for (int f = 0; f < header.frames + 2; ++f) {
    const FlicFrameBytes bytes = cursor.next(file, header);
    if (cursor.ended) break;
    // Decode faults are ignored here: only writes outside the canvas fail the test.
    if (!bytes.empty()) (void)decode_flic_frame(bytes, header, canvas, palette);
  }
  return g.guard_intact();
}

TEST(FlicReader, ATruncatedFileStopsWithoutWritingOutside) {
  const Made made = make_sample(kSamples[2]);
  // Cuts every 7 bytes, starting at 120, inside the header.
  for (std::size_t cut = 120; cut < made.file.size(); cut += 7) {
    const FlicBytes file(made.file.begin(), made.file.begin() + static_cast<std::ptrdiff_t>(cut));
    GuardedCanvas g(256, 96);
    EXPECT_TRUE(decode_all(file, g, 0, 0)) << "cut at " << cut;
  }
}

TEST(FlicReader, AChunkSizePastTheFileEndsTheAnimation) {
  FlicWriter writer(FlicFormat::flc, 64, 32, 40);
  writer.add_frame(test_picture(64, 32, 0), test_colours(0));
  writer.add_frame(test_picture(64, 32, 1), test_colours(1));
  FlicBytes file = writer.finish();
  // The first frame's first sub-chunk claims far more than there is.
  file[128 + 16] = 0xFF;
  file[128 + 16 + 1] = 0xFF;
  FlicHeader header;
  ASSERT_EQ(read_flic_header(file, header), FlicFault::none);
  FlicMemoryCursor cursor;
  FlicPalette palette;
  GuardedCanvas g(64, 32);
  FlicCanvas canvas = g.canvas(0, 0);
  const FlicFrameBytes first = cursor.next(file, header);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(decode_flic_frame(first, header, canvas, palette), FrameFault::truncated);
  // A frame whose own size runs past the file: the cursor stops.
  file[128 + 0] = 0xFF;
  file[128 + 1] = 0xFF;
  file[128 + 2] = 0xFF;
  // Goes back to the first frame, so the changed size is read again.
  cursor.restart();
  EXPECT_TRUE(cursor.next(file, header).empty());
  EXPECT_TRUE(cursor.ended);
  EXPECT_TRUE(g.guard_intact());
}

TEST(FlicReader, AFrameLargerThanItsScreenIsClipped) {
  const Made made = make_sample(kSamples[0]);  // 320 x 200
  struct Case {
    int canvas_w, canvas_h, x, y;
  };
  // A canvas smaller than the frame, negative origins, an origin that pushes the frame off the
  // lower right, and one that leaves only a corner overlapping.
  const Case cases[] = {{100, 50, 0, 0}, {100, 50, -110, -70}, {320, 200, 200, 150}, {64, 64, -300, -190}};
  for (const Case& c : cases) {
    GuardedCanvas g(c.canvas_w, c.canvas_h);
    EXPECT_TRUE(decode_all(made.file, g, c.x, c.y)) << c.canvas_w << "x" << c.canvas_h << " at " << c.x << "," << c.y;
  }
  // Packets that run far past the animation's own right edge and bottom.
  FlicWriter writer(FlicFormat::flc, 16, 8, 40);
  FlicBytes byte_delta = {6, 0, 4, 0, 3, 250, 127};  // from line 6, 4 lines; skip 250, copy 127 bytes
  byte_delta.resize(byte_delta.size() + 127, 9);
  byte_delta.insert(byte_delta.end(), {0, 0, 0});
  FlicBytes word_delta = {1, 0, 1, 0, 200, 0x81, 1, 2};  // one line, skip 200, repeat a pair 127 times
  // Both chunks go in one frame of a 16 × 8 animation.
  writer.add_raw_frame({{orbek::tools::kChunkByteDelta, byte_delta}, {orbek::tools::kChunkWordDelta, word_delta}});
  GuardedCanvas g(16, 8);
  EXPECT_TRUE(decode_all(writer.finish(), g, 0, 0));
}

TEST(FlicReader, AColourPacketPast256IsDroppedThere) {
  FlicWriter writer(FlicFormat::flc, 16, 8, 40);
  FlicBytes colours = {2, 0, 250, 10};  // two packets; the first: from 250, ten colours
  for (int i = 0; i < 30; ++i) colours.push_back(200);
  colours.insert(colours.end(), {5, 0});  // the second: skip 5 more, 256 colours: all past the end
  colours.resize(colours.size() + 768, 100);
  writer.add_raw_frame({{orbek::tools::kChunkColour256, colours}});
  FlicAnimation a;
  ASSERT_EQ(open_flic_animation(writer.finish(), a), FlicFault::none);
  ASSERT_TRUE(a.decode_next());
  // Entry 249 is left untouched. The first packet fills entries 250 to 255 with 200 >> 2 = 50 and
  // drops its last four colours. The second packet starts past the end, so all of it is dropped.
  EXPECT_EQ(a.palette.colours[249 * 3], 0);
  EXPECT_EQ(a.palette.colours[250 * 3], 200 >> 2);
  EXPECT_EQ(a.palette.colours[255 * 3 + 2], 200 >> 2);
}

}  // namespace
