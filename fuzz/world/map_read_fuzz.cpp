// libFuzzer target of the map reader. The first byte chooses the form (bit 0: compact), a second read
// of the same bytes as a sub-map (bit 1), build mode (bit 2) and this machine's node (bits 3-4); the
// rest is the map. A map that reads is built and queried, and written in the compact form and read
// again: when the writer kept every value, the second world must be the first one.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/errors.h"
#include "script/engine_vars.h"
#include "script/script.h"
#include "world/world.h"
#include "world/world_fixture.h"

namespace {

using namespace orbek;

void query(world::WorldState& w) {
  const world::MapBounds& b = w.bounds;
  const std::int64_t span_x = std::int64_t{b.max_x} - b.min_x, span_y = std::int64_t{b.max_y} - b.min_y;
  int step = 0;
  for (std::int64_t fx : {0, 1, 2, 3})
    for (std::int64_t fy : {0, 1, 2, 3}) {
      const auto x = static_cast<Fixed>(b.min_x + span_x * fx / 3);
      const auto y = static_cast<Fixed>(b.min_y + span_y * fy / 3 + step++);
      script::Region* r = world::region_at(w, x, y);
      if (!r) continue;
      r->flags |= (step & 1) ? script::kRegFloorAscend : script::kRegCeilDescend;
      world::level_at(w, r, x, y, static_cast<Fixed>(fx * 1024));
      world::slope_offset(w, x, y, r);
      world::camera_slope(w, x, y, r);
      world::here_check_walls(w, x, y, r);
    }
  const auto walls = world::wall_list(w);
  for (std::size_t i = 0; i + 1 < walls.size() && i < 16; ++i) {
    world::in_front(*walls[i], *walls[i + 1], {b.min_x, b.min_y});
    world::segments_cross({b.min_x, b.min_y}, {b.max_x, b.max_y}, *walls[i]);
  }
  for (script::MapObject* o = w.script.world.objects; o; o = o->next) world::place_object(w, *o, true);
}

std::string build_signature(std::span<const std::uint8_t> bytes, const char* name,
                            std::vector<world::MapRecord>* records) {
  core::ErrorLog log;
  script::ObjectModel s(log);
  script::ReadSetup setup;
  world::WorldState w(s, setup);
  static_cast<void>(script::create_engine_variables(s, setup.options));
  if (records) w.on_record = [records](const world::MapRecord& r) { records->push_back(r); };
  if (world::read_map_bytes(w, bytes, name) != Result::done) return {};
  static_cast<void>(world::build_world(w));  // a world that fails to build is still queried
  return world::testing::world_signature(w);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const bool compact = mode & 1;
  const char* name = compact ? "FUZZ.BIN" : "FUZZ.WMP";

  core::ErrorLog log;
  script::ObjectModel s(log);
  script::ReadSetup setup;
  setup.options.node = (mode >> 3) & 3;
  world::WorldState w(s, setup);
  static_cast<void>(script::create_engine_variables(s, setup.options));
  w.reader.build_mode = (mode & 4) != 0;
  std::vector<world::MapRecord> records;
  w.on_record = [&records](const world::MapRecord& r) { records.push_back(r); };
  Result r = world::read_map_bytes(w, bytes, name);
  if (r == Result::done && (mode & 2)) {
    w.on_record = nullptr;
    w.reader.vertex_base = s.world.vertex_count;
    w.reader.region_base = s.world.region_count + 1;
    w.reader.shift_x = 12.5;
    w.reader.shift_y = -3;
    r = world::read_map_bytes(w, bytes, name);
    w.reader = {};
  }
  if (r != Result::done) return 0;
  static_cast<void>(world::build_world(w));  // a world that fails to build is still queried
  query(w);

  if (mode & 6) return 0;
  // The compact form holds what the reader read, unless the writer says otherwise.
  std::vector<std::string> warnings;
  const std::vector<std::uint8_t> written = world::write_compact_map(records, &warnings);
  if (!warnings.empty()) return 0;
  const std::string original = build_signature(bytes, name, nullptr);
  std::vector<world::MapRecord> again;
  const std::string converted = build_signature(written, "FUZZ.BIN", &again);
  // A map without a PLAYER_START has no compact form.
  bool has_start = false;
  for (const world::MapRecord& rec : records) has_start |= rec.type == world::RecordType::player_start;
  if (has_start && original != converted) std::abort();
  return 0;
}
