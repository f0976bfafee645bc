// A long fuzz walk without the renderer: the frame loop's fuzz walk and here-check over the player
// motion of the world, on a map file, for as many ticks as asked. The script's part of walking is the
// demo's rule for the ground (the feet settle onto the floor, half the way a tick), so the player
// climbs steps and comes down from ledges as in the game.
//
//   fuzz_walk_run MAP.WMP TICKS SEED
//
// Regions named "platform" or "deck" get a lower level beneath them (floor -1, ceiling 2), as the
// demo's and the generated level's scripts give them. Prints the here-check's report or its
// "herecheck: ok" line, and the time taken.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/frame_loop.h"
#include "core/state.h"
#include "script/script.h"
#include "world/player.h"
#include "world/world.h"

namespace {

using namespace orbek;

core::RegionRef ref(const script::Region* r) {
  if (!r) return {};
  return {r->number, r->name.empty() ? nullptr : r->name.c_str()};
}

class WalkPort final : public core::WorldPort {
 public:
  explicit WalkPort(world::WorldState& w) : w_(w), walls_(world::wall_list(w)) {}
  core::RegionRef region_at(Fixed x, Fixed y) override { return ref(world::region_at(w_, x, y)); }
  core::RegionRef here_region() override {
    const script::Region* here = w_.script.world.player_region;
    return ref(here && here->top ? here->top : here);
  }
  bool opening(std::uint32_t pick, Fixed& x, Fixed& y) override {
    world::Point p;
    if (!world::opening_beyond(w_.script.world.player_region, pick, p)) return false;
    x = p.x;
    y = p.y;
    return true;
  }
  int wall_count() override { return static_cast<int>(walls_.size()); }
  bool wall(int index, core::WallInfo& out) override {
    if (index < 0 || index >= wall_count()) return false;
    const script::MapObject& o = *walls_[static_cast<std::size_t>(index)];
    out = {o.number, o.vertex1->x, o.vertex1->y, o.vertex2->x, o.vertex2->y, ref(o.region2), ref(o.region1), o.flags};
    return true;
  }

 private:
  world::WorldState& w_;
  std::vector<const script::MapObject*> walls_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: fuzz_walk_run MAP.WMP TICKS SEED\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::stringstream text;
  text << in.rdbuf();
  const std::string map = text.str();
  const long ticks = std::stol(argv[2]);

  core::CoreState core;
  script::ObjectModel s(core.errors);
  script::ReadSetup setup;
  script::MemoryFileSource files;
  setup.files = &files;
  world::WorldState w(s, setup);
  (void)script::create_engine_variables(s, setup.options);
  core.variables = &s.variables;
  core.options.fuzzwalk = static_cast<std::uint32_t>(std::stoul(argv[3]));
  core.options.herecheck = 32;
  const std::vector<std::uint8_t> bytes(map.begin(), map.end());
  if (world::read_map_bytes(w, bytes, "WALK.WMP") != Result::done) {
    std::fprintf(stderr, "the map cannot be read\n");
    return 1;
  }
  std::vector<std::unique_ptr<script::Region>> lower;
  for (script::Region* r = s.world.regions; r; r = r->next)
    if (r->name == "platform" || r->name == "deck") {
      auto l = std::make_unique<script::Region>();
      l->number = -1;
      l->floor_hgt = -1024;
      l->ceil_hgt = 2048;
      r->below = l.get();
      lower.push_back(std::move(l));
    }
  // Without the script the map's things have no TEXTURE to size them: they would keep the default
  // size of 16 units and wall off whole rooms. They get the size of the demo's pictures, two units.
  for (script::MapObject* o = s.world.objects; o; o = o->next)
    if ((o->flags & script::kObjThing) && !o->texture) o->size_x = o->size_y = 2048;
  if (world::build_world(w) != Result::done) return 1;
  world::record_player_start(w);
  const core::VariableSlots& v = s.variables;
  v.set(var::PLAYER_CLIMB, 2560);  // the demo's walking script climbs 2.5
  v.set(var::TIME_CORR, 512);      // 32 ticks a second
  v.set(var::TIME_FAC, 2048);
  world::PlayerMotion motion;
  motion.place_on_floor = true;
  WalkPort port(w);

  bool outside_seen = false, mismatch_seen = false;
  const auto start = std::chrono::steady_clock::now();
  for (long t = 0; t < ticks; ++t) {
    // The walking script's ground rule: the feet settle onto the floor.
    v.set(var::PLAYER_VZ, -v.get(var::PLAYER_HGT) / 8);
    core::fuzz_walk(core, port);
    core.herecheck.from_x = v.get(var::PLAYER_X);
    core.herecheck.from_y = v.get(var::PLAYER_Y);
    core.herecheck.from_z = v.get(var::PLAYER_Z);
    if (!core.herecheck.reported) core.herecheck.from_region = port.here_region();
    const Fixed from_x = v.get(var::PLAYER_X), from_y = v.get(var::PLAYER_Y);
    world::player_tick(w, motion, {});
    core::here_check(core, port);
    if (!mismatch_seen && core.herecheck.mismatch > 0) {
      mismatch_seen = true;
      std::fprintf(stderr, "first mismatch at tick %ld: (%d, %d) -> (%d, %d), HERE %s\n", t, from_x, from_y,
                   v.get(var::PLAYER_X), v.get(var::PLAYER_Y), world::region_text(s.world.player_region).c_str());
    }
    if (!outside_seen && port.region_at(v.get(var::PLAYER_X), v.get(var::PLAYER_Y)).index < 0) {
      outside_seen = true;
      std::fprintf(stderr, "first point outside every region at tick %ld: (%d, %d), HERE %s\n", t, v.get(var::PLAYER_X),
                   v.get(var::PLAYER_Y), world::region_text(s.world.player_region).c_str());
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  core::here_check_summary(core);
  std::fprintf(stderr, "%ld ticks in %.2f s (%.0f ns a tick), at (%.3f, %.3f)\n", ticks, seconds,
               seconds * 1e9 / static_cast<double>(ticks), v.get(var::PLAYER_X) / 1024.0,
               v.get(var::PLAYER_Y) / 1024.0);
  return core.herecheck.reported ? 1 : 0;
}
