// One tick of the behaviours with 1,000 actors following the player across a town of 10,000 rooms:
// the per-tick cost of the update and of their movement (without collision). The actors walk toward
// the player from up to 380 units away, so during the measured ticks they cross rooms all the time.
#include <benchmark/benchmark.h>

#include <memory>

#include "script/world_defs.h"
#include "world/behaviour.h"
#include "worlds.h"

namespace {

using namespace orbek;

void BM_ThousandFollowers(benchmark::State& state) {
  auto town = assets::make_rooms_world(100, 100, 24);
  assets::WorldKit& k = town->kit;
  (void)script::create_engine_variables(k.script, {});
  auto* tex = k.texture(assets::make_brick_texture());
  // Four files of 250 actors east, west, north and south of the player, on the lines between the
  // pillars (the movement without collision would take them through the pillars' rock otherwise).
  for (int i = 0; i < 1000; ++i) {
    const double along = 8 + (i / 4) * 1.5;
    const double dx[] = {along, -along, 0, 0}, dy[] = {0, 0, along, -along};
    const double x = 401 + dx[i % 4], y = 401 + dy[i % 4];
    script::MapObject* a = k.thing(x, y, town->room(static_cast<int>(x / 8), static_cast<int>(y / 8)), tex,
                                   script::kObjActor | script::kObjLiber);
    a->target_kind = script::TargetKind::follow;
    a->speed = 256;  // a quarter unit a tick
  }
  k.world.map_read = true;
  k.script.variables.set(var::PLAYER_X, 401 * 1024);
  k.script.variables.set(var::PLAYER_Y, 401 * 1024);
  k.script.variables.set(var::SKIP_FRAMES, 0);
  world::BehaviourState behaviour;
  world::BehaviourHooks hooks;
  for (auto _ : state) {
    world::objects_tick(k.world, behaviour, hooks);
    benchmark::ClobberMemory();
  }
  state.SetLabel("1,000 actors following the player");
}
BENCHMARK(BM_ThousandFollowers)->Unit(benchmark::kMicrosecond);

}  // namespace
