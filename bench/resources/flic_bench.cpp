// FLIC decoding speed: a 640 x 480 FLC of 100 frames made by our writer, decoded whole onto a plane
// of its size. Two files: an animation whose frames change in part (a moving picture over a still
// background, delta-coded, as animations are), and one where every frame is a whole run-length picture.
#include <benchmark/benchmark.h>

#include <cmath>

#include "flic/flic_writer.h"
#include "resources/flic.h"

namespace orbek::resources {
namespace {

using tools::FlicBytes;
using tools::FlicPixels;

constexpr int kWidth = 640, kHeight = 480, kFrames = 100;

// Background of soft bands with noise; a 200 x 150 disc pattern moves across it and the bands shift
// in one strip, so about a fifth of each frame changes.
FlicPixels picture(int frame) {
  FlicPixels p(static_cast<std::size_t>(kWidth) * kHeight);
  std::uint32_t noise = 2463534242u;
  const int cx = 100 + frame * 4, cy = 120 + frame * 2;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      int v = 16 + (x + y) / 40 % 32 + ((noise & 7) == 0);
      if (std::abs(x - cx) < 100 && std::abs(y - cy) < 75) v = 64 + static_cast<int>(std::hypot(x - cx, y - cy)) / 3 % 64;
      if (y >= 400 && y < 440) v = 160 + (x + frame * 8) / 16 % 32;
      p[static_cast<std::size_t>(y) * kWidth + x] = static_cast<std::uint8_t>(v);
    }
  return p;
}

const FlicBytes& animation(tools::FrameCoding later) {
  static FlicBytes files[2];
  FlicBytes& file = files[later == tools::FrameCoding::delta ? 0 : 1];
  if (file.empty()) {
    tools::FlicColours colours{};
    for (int i = 0; i < 768; ++i) colours[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i % 64);
    tools::FlicWriter writer(tools::FlicFormat::flc, kWidth, kHeight, 10);
    for (int f = 0; f < kFrames; ++f)
      writer.add_frame(picture(f), colours, f == 0 ? tools::FrameCoding::byte_run : later);
    file = writer.finish();
  }
  return file;
}

void decode_file(benchmark::State& state, tools::FrameCoding later) {
  const FlicBytes& file = animation(later);
  FlicHeader header;
  if (read_flic_header(file, header) != FlicFault::none) state.SkipWithError("bad header");
  std::vector<std::uint8_t> plane(static_cast<std::size_t>(kWidth) * kHeight);
  FlicPalette palette;
  for (auto _ : state) {
    FlicMemoryCursor cursor;
    FlicCanvas canvas{plane.data(), kWidth, kHeight, kWidth, 0, 0, {}};
    for (int f = 0; f < kFrames; ++f) {
      const FlicFrameBytes frame = cursor.next(file, header);
      if (decode_flic_frame(frame, header, canvas, palette) != FrameFault::none) state.SkipWithError("bad frame");
    }
    benchmark::DoNotOptimize(plane.data());
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kFrames), benchmark::Counter::kIsRate);
  state.counters["MB"] = static_cast<double>(file.size()) / 1e6;
}

void BM_FlicDecode640x480Delta(benchmark::State& state) { decode_file(state, tools::FrameCoding::delta); }
void BM_FlicDecode640x480ByteRun(benchmark::State& state) { decode_file(state, tools::FrameCoding::byte_run); }
BENCHMARK(BM_FlicDecode640x480Delta)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlicDecode640x480ByteRun)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orbek::resources
