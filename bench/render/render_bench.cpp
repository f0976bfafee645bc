// The per-frame costs of the software renderer's inner loops: converting the plane to 32-bit colour
// (every presented frame), and filling a whole frame with wall columns or floor rows.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "render/conversion_loops.h"
#include "render/render.h"

namespace {

using namespace orbek::render;

struct Sizes {
  int width, height;
};
constexpr Sizes kSizes[] = {{320, 200}, {640, 480}, {800, 600}};

std::vector<std::uint8_t> random_bytes(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
  return bytes;
}

void BM_ConvertPlane(benchmark::State& state) {
  const Sizes s = kSizes[state.range(0)];
  const std::vector<std::uint8_t> plane = random_bytes(static_cast<std::size_t>(s.width) * s.height, 1);
  Palette palette{};
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i % 64);
  const ColourTable table = build_colour_table(palette);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(s.width) * s.height);
  for (auto _ : state) {
    convert_plane(plane.data(), s.width, s.width, s.height, table, out.data(), s.width);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height));
  state.SetItemsProcessed(state.iterations() * s.width * s.height);
}
BENCHMARK(BM_ConvertPlane)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// The loops of the conversion measured side by side at 800x600 (argument 0: the plain table loop, 1:
// the AVX2 gather, 2: the AVX-512 VBMI byte permutes), on the same random plane.
void BM_ConversionLoops(benchmark::State& state) {
  const int width = 800, height = 600;
  const std::vector<std::uint8_t> plane = random_bytes(static_cast<std::size_t>(width) * height, 1);
  Palette palette{};
  for (int i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i % 64);
  const ColourTable table = build_colour_table(palette);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(width) * height);
  const auto loop = state.range(0) == 0   ? &convert_plane_table
                    : state.range(0) == 1 ? &convert_plane_gather
                                          : &convert_plane_wide;
  for (auto _ : state) {
    loop(plane.data(), width, width, height, table, out.data(), width);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  const char* names[] = {"800x600 table loop", "800x600 AVX2 gather", "800x600 AVX-512 VBMI permutes"};
  state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_ConversionLoops)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Every column of the frame drawn full height from a 64 x 128 texture, as a wall filling the view.
template <int Kind>
void BM_Columns(benchmark::State& state) {
  const Sizes s = kSizes[state.range(0)];
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(s.width) * s.height);
  const std::vector<std::uint8_t> texture = random_bytes(64 * 128, 2);
  const std::vector<std::uint8_t> light = random_bytes(256, 3);
  const std::vector<std::uint8_t> blend = random_bytes(65536, 4);
  const ColumnDrawers& d = *select_drawers(s.width);
  const ColumnDrawer draw = Kind == 0 ? d.opaque_lit : Kind == 1 ? d.transparent_lit : d.diaphanous_lit;
  for (auto _ : state) {
    for (int x = 0; x < s.width; ++x) {
      ColumnSpan span;
      span.dest = frame.data() + static_cast<std::size_t>(s.height - 1) * s.width + x;
      span.count = s.height;
      span.texels = texture.data() + (x % 64) * 128;
      span.v = 0;
      span.step = (128u << 16) / static_cast<std::uint32_t>(s.height) + 77;
      span.mask = 127;
      span.table = light.data();
      span.blend = blend.data();
      draw(span);
    }
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(s.width) + "x" + std::to_string(s.height));
  state.SetItemsProcessed(state.iterations() * s.width * s.height);
}
BENCHMARK(BM_Columns<0>)->Name("BM_ColumnsOpaqueLit")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Columns<1>)->Name("BM_ColumnsTransparentLit")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Columns<2>)->Name("BM_ColumnsDiaphanousLit")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

// Every row of a 640 x 480 frame drawn as a lit floor run with a perspective-like step per row.
// Argument 1: 0 the lit row drawer the renderer takes, 1 the plain loop with AVX2 gathers, 2 the plain
// loop.
void BM_Rows(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const int variant = static_cast<int>(state.range(1));
  const int width = 640;
  const int height = 480;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(width) * height);
  const std::vector<std::uint8_t> flat = random_bytes(static_cast<std::size_t>(size) * size, 5);
  const std::vector<std::uint8_t> light = random_bytes(256, 6);
  const FlatDrawers& d = *select_flat_drawers(size, size);
  for (auto _ : state) {
    for (int y = 0; y < height; ++y) {
      RowSpan span;
      span.dest = frame.data() + static_cast<std::size_t>(y) * width;
      span.count = width;
      span.texels = flat.data();
      span.u = static_cast<std::uint32_t>(y) << d.fraction_bits;
      span.v = 12345u;
      span.du = (1u << d.fraction_bits) / static_cast<std::uint32_t>(1 + y % 7) + 999;
      span.dv = 4321u * static_cast<std::uint32_t>(y % 5);
      span.table = light.data();
      (variant == 0 ? d.lit : variant == 1 ? d.lit_gather : d.lit_plain)(span);
    }
    benchmark::ClobberMemory();
  }
  const char* names[] = {" chosen", " gather", " plain"};
  state.SetLabel("640x480, flat " + std::to_string(size) + names[variant]);
  state.SetItemsProcessed(state.iterations() * width * height);
}
BENCHMARK(BM_Rows)->ArgsProduct({{64, 128, 256}, {0, 1, 2}})->Unit(benchmark::kMicrosecond);

}  // namespace
