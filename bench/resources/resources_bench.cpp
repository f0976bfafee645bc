// LZSS decoding speed on game-like data, and the cost of opening a large archive.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "resources/archive.h"
#include "resources/lzss.h"
#include "resources/test_support.h"

namespace orbek::resources {
namespace {

// 4 MB: half script text, half 8-bit picture rows, interleaved in 64 KiB pieces like the members of
// an archive.
const testing::Bytes& mixed_data() {
  // Built on first call and kept for the process, so every benchmark here shares the same 4 MiB,
  // made of 64 pieces of 64 KiB.
  static const testing::Bytes data = [] {
    testing::Bytes out;
    for (unsigned piece = 0; piece < 64; ++piece) {
      // Odd pieces are picture rows and even ones script text, each made with its piece number, so
      // piece 3 is a picture piece and piece 4 is text.
      const testing::Bytes part =
          piece % 2 ? testing::picture_bytes(64 * 1024, piece) : testing::script_text(64 * 1024, piece);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }();
  return data;
}

void BM_LzssDecode(benchmark::State& state) {
  const testing::Bytes& data = mixed_data();
  // Encoding happens once, before the timed loop, so only decoding is measured.
  const std::vector<std::uint8_t> packed = lzss_encode(data);
  testing::Bytes out(data.size());
  for (auto _ : state) {
    const std::size_t n = lzss_decode(packed, out);
    benchmark::DoNotOptimize(out.data());
    // A count other than the original size marks the run as failed instead of reporting a speed
    // for a partial decode.
    if (n != data.size()) state.SkipWithError("short decode");
  }
  // Throughput counts decoded bytes, so the rate is in uncompressed data.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  // Packed size over original size: for example, 1,048,576 packed bytes from 4,194,304 gives 0.25.
  state.counters["ratio"] = static_cast<double>(packed.size()) / static_cast<double>(data.size());
}
BENCHMARK(BM_LzssDecode)->Unit(benchmark::kMillisecond);

// The streaming form in 4 KiB pieces, as the video player reads.
void BM_LzssDecodeStreaming(benchmark::State& state) {
  const testing::Bytes& data = mixed_data();
  const std::vector<std::uint8_t> packed = lzss_encode(data);
  // Each step can write at most 4096 bytes, so the whole data takes at least 1024 steps.
  testing::Bytes out(4096);
  for (auto _ : state) {
    LzssDecoder decoder;
    std::size_t used = 0;
    std::size_t total = 0;
    for (;;) {
      // Only the input not yet consumed is passed; used advances by what each step took.
      const LzssProgress step = decoder.decode(std::span(packed).subspan(used), out);
      used += step.consumed;
      total += step.produced;
      // A step that produces nothing ends the stream; the total is checked after the loop.
      if (step.produced == 0) break;
      benchmark::DoNotOptimize(out.data());
    }
    if (total < data.size()) state.SkipWithError("short decode");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_LzssDecodeStreaming)->Unit(benchmark::kMillisecond);

void BM_LzssEncode(benchmark::State& state) {
  const testing::Bytes& data = mixed_data();
  for (auto _ : state) benchmark::DoNotOptimize(lzss_encode(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_LzssEncode)->Unit(benchmark::kMillisecond);

// Opening (scanning) an archive file of 2048 members of 1 to 8 KiB from the disk cache.
void BM_ArchiveOpen2048(benchmark::State& state) {
  testing::Bytes archive;
  const testing::Bytes& data = mixed_data();
  for (int i = 0; i < 2048; ++i) {
    // Sizes run from 1024 to 8191: i = 200 gives 7400 % 7168 = 232, so 1256 bytes. Member i starts
    // at i KiB, so the last one, at 2047 KiB, stays inside the 4 MiB.
    const std::size_t size = 1024 + static_cast<std::size_t>(i * 37 % 7168);
    append_archive_member(archive, "M" + std::to_string(i) + ".PCX",
                          std::span(data).subspan(static_cast<std::size_t>(i) * 1024, size));
  }
  // The process id keeps concurrent runs from sharing the file.
  const std::string path = std::filesystem::temp_directory_path() / ("orbek-bench-" + std::to_string(::getpid()) + ".wrs");
  testing::write_file(path, archive);
  for (auto _ : state) {
    Archive opened;
    // open returns the member count; anything but 2048 marks the run as failed.
    if (opened.open(path.c_str()) != 2048) state.SkipWithError("wrong member count");
    benchmark::DoNotOptimize(opened.directory().data());
  }
  std::filesystem::remove(path);
  state.counters["archive_MB"] = static_cast<double>(archive.size()) / 1e6;
}
BENCHMARK(BM_ArchiveOpen2048)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace orbek::resources
