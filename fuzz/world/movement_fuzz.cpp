// libFuzzer target of the movement routine. The input makes a small world and moves through it:
//   byte 0: columns (2..7) and rows (2..7) of a grid of rooms;
//   then one byte per column and per row: its width or height (1..16 units, narrow doorways included);
//   then one byte per room: floor height (0..7 halves), room height (3..10 units), a lower level under
//   it (bit 6; a stack whose lower level's ceiling is the room's floor), a floor slope (bit 7);
//   then records of 16 bytes, each one move: start room and its point inside (as fractions), step
//   (signed 16-bit, in 1/64 units), width, size and climb (0..4 units), and the start height above the
//   floor. The grid's outer walls face rock; every wall inside is open or closed by the heights.
// After every move the reached point must lie in a region, the one the move reports (its stack).
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/errors.h"
#include "script/engine_vars.h"
#include "script/script.h"
#include "world/movement.h"
#include "world/world.h"

namespace {

using namespace orbek;

struct Input {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;
  std::uint8_t next() { return at < bytes.size() ? bytes[at++] : 0; }
  bool more() const { return at < bytes.size(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in{{data, size}};
  const std::uint8_t shape = in.next();
  const int columns = 2 + (shape & 7) % 6;
  const int rows = 2 + (shape >> 4) % 6;
  std::vector<int> xs{0}, ys{0};  // grid lines in 1/4 units
  for (int i = 0; i < columns; ++i) xs.push_back(xs.back() + 4 + in.next() % 61);
  for (int i = 0; i < rows; ++i) ys.push_back(ys.back() + 4 + in.next() % 61);
  std::vector<std::uint8_t> rooms;
  for (int i = 0; i < columns * rows; ++i) rooms.push_back(in.next());

  std::string map;
  char line[160];
  const int rock = columns * rows;
  for (int i = 0; i < rock; ++i) {
    const double floor = (rooms[static_cast<std::size_t>(i)] & 7) * 0.5;
    std::snprintf(line, sizeof line, "REGION r%d, %.1f, %.1f;\n", i, floor, floor + 3 + ((rooms[static_cast<std::size_t>(i)] >> 3) & 7));
    map += line;
  }
  map += "REGION rock, 0, 0;\n";
  auto corner = [&](int x, int y) { return y * (columns + 1) + x; };
  for (int y = 0; y <= rows; ++y)
    for (int x = 0; x <= columns; ++x) {
      std::snprintf(line, sizeof line, "VERTEX %.2f, %.2f;\n", xs[static_cast<std::size_t>(x)] / 4.0,
                    ys[static_cast<std::size_t>(y)] / 4.0);
      map += line;
    }
  auto room = [&](int x, int y) { return (x < 0 || y < 0 || x >= columns || y >= rows) ? rock : y * columns + x; };
  for (int y = 0; y <= rows; ++y)
    for (int x = 0; x < columns; ++x) {
      std::snprintf(line, sizeof line, "WALL w, %d, %d, %d, %d;\n", corner(x, y), corner(x + 1, y), room(x, y - 1),
                    room(x, y));
      map += line;
    }
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x <= columns; ++x) {
      std::snprintf(line, sizeof line, "WALL w, %d, %d, %d, %d;\n", corner(x, y), corner(x, y + 1), room(x, y),
                    room(x - 1, y));
      map += line;
    }

  core::ErrorLog log;
  script::ObjectModel s(log);
  script::ReadSetup setup;
  world::WorldState w(s, setup);
  (void)script::create_engine_variables(s, setup.options);
  const std::vector<std::uint8_t> bytes(map.begin(), map.end());
  if (world::read_map_bytes(w, bytes, "FUZZ.WMP") != Result::done) std::abort();
  // Lower levels and slopes, before the build links the stacks.
  std::vector<std::unique_ptr<script::Region>> lower;
  for (int i = 0; i < rock; ++i) {
    script::Region* r = s.world.region_table[static_cast<std::size_t>(i)];
    const std::uint8_t b = rooms[static_cast<std::size_t>(i)];
    if (b & 0x40) {
      auto l = std::make_unique<script::Region>();
      l->number = -1;
      l->floor_hgt = r->floor_hgt - 3 * 1024;
      l->ceil_hgt = r->floor_hgt;
      r->below = l.get();
      lower.push_back(std::move(l));
    }
    if (b & 0x80) r->flags |= script::kRegFloorAscend;
  }
  int z = 0;
  for (script::Vertex* v = s.world.vertices; v; v = v->next) v->z = (z++ % 3) * 512;
  if (world::build_world(w) != Result::done) std::abort();

  while (in.more()) {
    const int index = in.next() % rock;
    const int cx = index % columns, cy = index / columns;
    const std::int64_t x0 = xs[static_cast<std::size_t>(cx)] * 256, x1 = xs[static_cast<std::size_t>(cx) + 1] * 256;
    const std::int64_t y0 = ys[static_cast<std::size_t>(cy)] * 256, y1 = ys[static_cast<std::size_t>(cy) + 1] * 256;
    world::Mover m;
    m.x = static_cast<Fixed>(x0 + 1 + (x1 - x0 - 2) * in.next() / 255);
    m.y = static_cast<Fixed>(y0 + 1 + (y1 - y0 - 2) * in.next() / 255);
    const auto step = [&] { return static_cast<Fixed>(static_cast<std::int16_t>(in.next() | (in.next() << 8)) * 16); };
    const Fixed dx = step(), dy = step();
    m.width = 1 + in.next() * 16;
    m.size = 1 + in.next() * 16;
    m.climb = in.next() * 16;
    m.region = world::region_at(w, m.x, m.y);
    if (!m.region) std::abort();  // a point inside a room
    m.z = static_cast<Fixed>(m.region->floor_hgt + m.size + in.next() * 16);
    m.region = world::level_at(w, m.region, m.x, m.y, m.z);
    const world::MoveOutcome out = world::move_step(w, m, dx, dy);
    script::Region* mapped = world::region_at(w, out.x, out.y);
    if (!out.region || !mapped) std::abort();  // outside every region
    const script::Region* top = out.region->top ? out.region->top : out.region;
    if (mapped != top) std::abort();  // the move and the map disagree
  }
  return 0;
}
