// The per-tick behaviours: actors toward their targets, texture cycles, and the object and region
// events started on the right tick.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "world/behaviour.h"
#include "world_fixture.h"

namespace orbek::world {
namespace {

constexpr Fixed U = kFixedOne;

// Records every event in the order the behaviours start them.
struct Recorder : BehaviourHooks {
  std::vector<std::string> events;
  void run_event(MapObject* object, Region* region, script::Action* action) override {
    events.push_back(action->name + (object ? " my" : "") + (region ? " there" : ""));
  }
};

// A room 0..40 by 0..40 with an actor at (10, 10) and a thing at (30, 30).
struct Behaviours : ::testing::Test, testing::WorldFixture {
  Recorder hooks;
  BehaviourState state;
  MapObject* actor = nullptr;
  MapObject* thing = nullptr;
  Behaviours() {
    testing::create_world_variables(s);
    EXPECT_TRUE(succeeded(read_text("VERTEX 0,0; VERTEX 0,40; VERTEX 40,40; VERTEX 40,0;"
                                    "REGION room, 0, 10; REGION rock, 0, 0;"
                                    "WALL w, 0, 1, 0, 1; WALL w, 1, 2, 0, 1; WALL w, 2, 3, 0, 1; WALL w, 3, 0, 0, 1;"
                                    "ACTOR walker, 10, 10, 0, 0; THING lamp, 30, 30, 0, 0; WAY round, 10, 10, 20, 10, 20, 20;")));
    (void)build_world(w);
    for (MapObject* o = s.world.objects; o; o = o->next) {
      if (o->name == "walker") actor = o;
      if (o->name == "lamp") thing = o;
    }
    set(var::MOVE_MODE, U);
    set(var::TIME_CORR, U);
    set(var::TIME_FAC, U);
    set(var::SKIP_FRAMES, 0);
    player(20, 20);
  }
  void set(var::Id id, Fixed v) { s.variables.set(id, v); }
  void player(double x, double y) {
    set(var::PLAYER_X, static_cast<Fixed>(x * U));
    set(var::PLAYER_Y, static_cast<Fixed>(y * U));
  }
  script::Action* action(const char* name) {
    script::DeclareResult d = s.declare(name, script::Kind::action);
    return static_cast<script::Action*>(d.object);
  }
  void tick(int n = 1) {
    for (int i = 0; i < n; ++i) objects_tick(w, state, hooks);
  }
};

// A MOVE actor steps along its angle by the cosine and sine in the run's form: the integer routines
// in the deterministic mode, double precision otherwise (they differ by a raw unit here).
TEST_F(Behaviours, AMoveStepTakesTheRunsTrigonometry) {
  struct Case {
    core::AngleMath math;
    Fixed dx, dy;
  };
  for (const Case c : {Case{core::AngleMath::precise, 3746, 3490}, Case{core::AngleMath::deterministic, 3745, 3490}}) {
    w.angle_math = c.math;
    actor->target_kind = static_cast<script::TargetKind>(kTargetMove);
    actor->flags = script::kObjThing | script::kObjActor | script::kObjLiber;
    actor->vertex1->x = 10 * U;
    actor->vertex1->y = 10 * U;
    actor->length_or_angle = 768;
    actor->speed = 5 * U;
    move_actor(w, *actor, hooks);
    EXPECT_EQ(actor->vertex1->x, 10 * U + c.dx) << static_cast<int>(c.math);
    EXPECT_EQ(actor->vertex1->y, 10 * U + c.dy) << static_cast<int>(c.math);
  }
}

TEST_F(Behaviours, FollowSplitsTheStepByManhattanShares) {
  actor->target_kind = script::TargetKind::follow;
  actor->speed = U;
  actor->flags |= script::kObjLiber;
  move_actor(w, *actor, hooks);
  EXPECT_EQ(actor->vertex1->x, 10 * U + 512);
  EXPECT_EQ(actor->vertex1->y, 10 * U + 512);
  EXPECT_EQ(actor->length_or_angle, kPi / 4);  // turned toward the player, north-east
  // Never past the target on either axis: from 0.3 units away it stops on the player.
  player(10.8, 10.8);
  move_actor(w, *actor, hooks);
  EXPECT_EQ(actor->vertex1->x, static_cast<Fixed>(10.8 * U));
}

TEST_F(Behaviours, WayPointsStepOnArrivalBothWays) {
  script::Way* way = s.lookup_as<script::Way>("round", script::Kind::way);
  ASSERT_NE(way, nullptr);
  ASSERT_EQ(way->points.size(), 3u);
  actor->target_kind = script::TargetKind::way;
  actor->target = way;
  actor->flags |= script::kObjLiber;
  // Standing on point 1 with a negative speed: on to the last point.
  actor->speed = -U;
  actor->waypoint = U;
  move_actor(w, *actor, hooks);
  EXPECT_EQ(actor->waypoint, 3 * U);
  EXPECT_TRUE(actor->behaviour & kArrived);
  // Forward from the last point: back to the first.
  actor->behaviour = 0;
  actor->speed = 20 * U;
  actor->vertex1->x = 20 * U;
  actor->vertex1->y = 20 * U;
  move_actor(w, *actor, hooks);
  EXPECT_EQ(actor->waypoint, U);
}

TEST_F(Behaviours, UnseenActorMovesEverySixthTickWithSixTimesItsSpeed) {
  set(var::SKIP_FRAMES, 5 * U);
  actor->target_kind = script::TargetKind::follow;
  actor->speed = U / 8;  // 1/8 unit a tick, along x only
  player(30, 10);
  std::vector<Fixed> xs;
  for (int i = 0; i < 6; ++i) {
    move_actor(w, *actor, hooks);
    xs.push_back(actor->vertex1->x);
  }
  for (int i = 0; i < 5; ++i) EXPECT_EQ(xs[static_cast<std::size_t>(i)], 10 * U) << i;
  EXPECT_EQ(xs[5], 10 * U + 6 * U / 8);
  // A FAR actor moves every tick.
  actor->flags |= script::kObjFar;
  move_actor(w, *actor, hooks);
  EXPECT_EQ(actor->vertex1->x, 10 * U + 7 * U / 8);
}

// A FLIC texture's cycles are the FLIC's frames: cycle 1 starts the FLIC again, cycle n shows frame n - 1.
TEST_F(Behaviours, FlicTextureShowsTheFrameOfItsCycle) {
  struct FlicCalls : script::WorldHooks {
    void flic_texture_restart(script::Texture&) override { calls.push_back(-1); }
    void flic_texture_show(script::Texture&, int n) override { calls.push_back(n); }
    std::vector<int> calls;
  } flic_calls;
  s.hooks = &flic_calls;
  script::Flic flic;
  script::Texture t;
  t.flags = script::kTexFlic;
  t.flic = &flic;
  t.cycles = 3;
  t.frames.resize(1);
  t.frames[0].word = 1;  // DELAY 1: one tick a cycle
  Fixed cycle = U, countdown = U, factor = U;
  bool finished = false;
  std::uint32_t flags = script::kObjPlay;
  Animation a{cycle, countdown, factor, finished, flags, script::kObjPlay, false};
  for (int i = 0; i < 4; ++i) animate(w, a, t, hooks);
  s.hooks = nullptr;
  EXPECT_EQ(flic_calls.calls, (std::vector<int>{1, 2, -1, 0}));  // the first tick only counts down
}

TEST_F(Behaviours, TextureCyclesAndOneshotStopsOnItsLastCycle) {
  script::Texture t;
  t.cycles = 3;
  t.frames.resize(3);
  for (auto& f : t.frames) f.word = 1;  // DELAY 1: one tick a cycle
  Fixed cycle = U, countdown = U, factor = U;
  bool finished = false;
  std::uint32_t flags = script::kObjPlay;
  Animation a{cycle, countdown, factor, finished, flags, script::kObjPlay, false};
  std::vector<int> seen;
  int wraps = 0;
  for (int i = 0; i < 8; ++i) {
    wraps += animate(w, a, t, hooks);
    seen.push_back(fixed_int(cycle));
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 2}));
  EXPECT_EQ(wraps, 2);
  t.flags |= script::kTexOneshot;
  for (int i = 0; i < 8; ++i) animate(w, a, t, hooks);
  EXPECT_EQ(cycle, 3 * U);
  EXPECT_FALSE(flags & script::kObjPlay);
  EXPECT_TRUE(finished);
  // Played again: from the first cycle.
  flags |= script::kObjPlay;
  animate(w, a, t, hooks);
  EXPECT_EQ(cycle, U);
}

TEST_F(Behaviours, NearAndFarFireOnceOnTheTickTheDistanceIsCrossed) {
  thing->if_near = action("lamp_near");
  thing->if_far = action("lamp_far");
  thing->dist = 5 * U;
  thing->flags |= script::kObjVisible;
  set(var::PLAYER_Z, thing->vertex1->z + thing->size_y / 2);  // eye level with the lamp's middle
  const double path[] = {20, 24, 26, 27, 28, 27.6, 27, 24};  // the player walks up the diagonal and back
  std::vector<std::size_t> counts;
  for (double p : path) {
    player(p, p);
    tick();
    counts.push_back(hooks.events.size());
  }
  // Within 5 units (Manhattan) beyond 27.5 on the diagonal: IF_NEAR at 28, IF_FAR back at 27.
  EXPECT_EQ(counts, (std::vector<std::size_t>{0, 0, 0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(hooks.events, (std::vector<std::string>{"lamp_near my", "lamp_far my"}));
}

TEST_F(Behaviours, LeavingARegionRunsItsLeaveThenTheNewRegionsEnter) {
  Region* room = region(0);
  Region* rock = region(1);
  room->if_enter = action("room_in");
  room->if_leave = action("room_out");
  rock->if_enter = action("rock_in");
  s.world.player_region = room;
  tick();
  s.world.player_region = rock;
  tick();
  tick();
  EXPECT_EQ(hooks.events, (std::vector<std::string>{"room_in there", "room_out there", "rock_in there"}));
  // Without MOVE_MODE the region change waits.
  set(var::MOVE_MODE, 0);
  s.world.player_region = room;
  tick();
  EXPECT_EQ(hooks.events.size(), 3u);
}

// The sounds the behaviours ask the audio for, in order: "object <cycle>", "ceiling", "stop object",
// "stop floor" / "stop ceiling".
struct SoundCalls : script::WorldHooks {
  std::vector<std::string> calls;
  void object_sound(MapObject& o) override { calls.push_back("object " + std::to_string(fixed_int(o.cycle))); }
  void plane_sound(Region&, bool ceiling) override { calls.push_back(ceiling ? "ceiling" : "floor"); }
  void stop_object_sound(MapObject&) override { calls.push_back("stop object"); }
  void stop_plane_sound(Region&, bool ceiling) override { calls.push_back(ceiling ? "stop ceiling" : "stop floor"); }
};

TEST_F(Behaviours, TextureSoundsComeOnTheirCycleOrEveryTickWhenLoopingAndStopWhenHidden) {
  SoundCalls sounds;
  s.hooks = &sounds;
  script::Sound hum;
  script::Texture t;
  t.cycles = 2;
  t.frames.resize(2);
  for (auto& f : t.frames) f.word = 1;  // DELAY 1: one tick a cycle
  t.flags = script::kTexAnimated | script::kTexHasSound;
  t.sound = &hum;
  thing->texture = &t;
  thing->cycle = U;
  thing->countdown = U;
  thing->loop_factor = U;
  thing->flags |= script::kObjPlay | script::kObjVisible;
  tick(4);
  // Asked on every change of cycle (whether the cycle carries the sound is the audio's to tell).
  EXPECT_EQ(sounds.calls, (std::vector<std::string>{"object 2", "object 1", "object 2"}));

  sounds.calls.clear();
  t.flags = script::kTexSloop;
  t.cycles = 1;
  thing->cycle = U;
  tick(2);
  EXPECT_EQ(sounds.calls, (std::vector<std::string>{"object 1", "object 1"})) << "a loop follows the player every tick";
  sounds.calls.clear();
  thing->looping_sound = true;
  thing->flags |= script::kObjInvisible;
  tick();
  EXPECT_EQ(sounds.calls, (std::vector<std::string>{"stop object"}));
  EXPECT_FALSE(thing->looping_sound);

  // A looping ceiling sounds while the player stands under it and stops when he leaves.
  sounds.calls.clear();
  script::Texture sky;
  sky.flags = script::kTexSloop;
  sky.sound = &hum;
  Region* room = region(0);
  room->ceil_tex = &sky;
  s.world.player_region = room;
  tick();
  room->ceil.looping_sound = true;
  s.world.player_region = region(1);
  tick();
  s.hooks = nullptr;
  EXPECT_EQ(sounds.calls, (std::vector<std::string>{"ceiling", "stop ceiling"}));
}

TEST_F(Behaviours, ArrivalAtAPointRunsIfArrivedOnTheNextUpdate) {
  actor->target_kind = static_cast<script::TargetKind>(kTargetPoint);
  actor->offset_x = 12 * U;
  actor->offset_y = 10 * U;
  actor->speed = U;
  actor->flags |= script::kObjLiber;
  actor->if_arrived = action("there_now");
  tick();  // 10 -> 11
  EXPECT_TRUE(hooks.events.empty());
  tick();  // 11 -> 12: arrived, and IF_ARRIVED runs in the same update after the move
  EXPECT_EQ(hooks.events, (std::vector<std::string>{"there_now my"}));
}

// A CAREFULLY actor goes through the movement routine: it stops short of the room's west wall (its
// radius plus 51/1024 from the line) and is told what was taken away, where a plain actor walks on
// through the wall. A MOVE actor that hits the wall sets RESULT and runs IF_HIT.
TEST_F(Behaviours, CarefullyActorsStopAtWallsAndStandOnTheFloor) {
  set(var::ACTOR_WIDTH, U);
  set(var::ACTOR_IMPACT_VX, 0);
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::uint8_t kind;
    Fixed x, y;    // where it ends after a step of 9.5 units west from (10, 10)
    Fixed impact;  // ACTOR_IMPACT_VX
    bool hit;      // IF_HIT ran
  } cases[] = {
      {"plain follower", 0, 1, U / 2, 10 * U, 0, false},
      {"careful follower", script::kObjCarefully, 1, U + 51, 10 * U, U / 2 + 51, false},
      // The fixed angle of west is a hair short of pi: 9/1024 north as well.
      {"careful MOVE", script::kObjCarefully, kTargetMove, U + 51, 10 * U + 9, U / 2 + 51, true},
  };
  Region* room = region(0);
  actor->if_hit = action("bump");
  for (const Case& c : cases) {
    hooks.events.clear();
    actor->flags = script::kObjThing | script::kObjActor | script::kObjLiber | c.flags;
    actor->target_kind = static_cast<script::TargetKind>(c.kind);
    actor->region1 = room;
    actor->vertex1->x = 10 * U;
    actor->vertex1->y = 10 * U;
    actor->vertex1->z = 0;
    actor->height = 0;
    actor->size_x = actor->size_y = 2 * U;  // a radius of one unit
    actor->length_or_angle = kPi;           // MOVE walks west
    actor->speed = 9 * U + U / 2;
    actor->result = 0;
    player(-10, 10);
    move_actor(w, *actor, hooks);
    EXPECT_EQ(actor->vertex1->x, c.x) << c.what;
    EXPECT_EQ(actor->vertex1->y, c.y) << c.what;
    if (c.flags & script::kObjCarefully) {
      EXPECT_EQ(s.variables.get(var::ACTOR_IMPACT_VX), c.impact) << c.what;
      EXPECT_EQ(actor->region1, room) << c.what;
    }
    EXPECT_EQ(actor->result, c.hit ? U : 0) << c.what;
    EXPECT_EQ(hooks.events.size(), c.hit ? 1u : 0u) << c.what;
  }
  // Heights after a careful step: a GROUND actor sunk below the floor is lifted onto it; any other
  // actor stands on the floor it reached.
  actor->target_kind = script::TargetKind::follow;
  actor->flags = script::kObjThing | script::kObjActor | script::kObjLiber | script::kObjCarefully | script::kObjGround;
  actor->vertex1->x = 10 * U;
  actor->height = -U;
  player(12, 10);
  move_actor(w, *actor, hooks);
  EXPECT_EQ(actor->height, 0);
  EXPECT_EQ(s.variables.get(var::ACTOR_IMPACT_VZ), U);
  EXPECT_EQ(s.variables.get(var::ACTOR_CEIL_HGT), 10 * U);
  actor->flags &= ~script::kObjGround;
  actor->vertex1->z = 3 * U;
  move_actor(w, *actor, hooks);
  EXPECT_EQ(actor->vertex1->z, 0);
  EXPECT_EQ(s.variables.get(var::ACTOR_FLOOR_HGT), 0);
}

// Only with "-V368Z" is an actor that is not GROUND kept between floor and ceiling after a careful
// step: its HEIGHT counts from the floor it stands on. A GROUND actor is kept there either way.
TEST_F(Behaviours, V368ZKeepsStandingActorsBetweenFloorAndCeiling) {
  set(var::ACTOR_WIDTH, U);
  struct Case {
    const char* what;
    bool ground, v368z;
    Fixed height;       // before the step; the room's floor is 0, its ceiling 10, the actor 2 high
    Fixed after, vz;    // HEIGHT after and ACTOR_IMPACT_VZ
  } cases[] = {
      {"standing, too high", false, false, 9 * U + U / 2, 9 * U + U / 2, 0},
      {"standing, too high, 3.68Z", false, true, 9 * U + U / 2, 8 * U, -(U + U / 2)},
      {"standing, sunk, 3.68Z", false, true, -U, 0, U},
      {"standing, fits, 3.68Z", false, true, 3 * U, 3 * U, 0},
      {"ground, too high", true, false, 9 * U + U / 2, 8 * U, -(U + U / 2)},
  };
  for (const Case& c : cases) {
    w.actors_kept_between = c.v368z;
    actor->flags = script::kObjThing | script::kObjActor | script::kObjLiber | script::kObjCarefully |
                   (c.ground ? script::kObjGround : 0u);
    actor->target_kind = script::TargetKind::follow;
    actor->region1 = region(0);
    actor->vertex1->x = 10 * U;
    actor->vertex1->y = 10 * U;
    actor->vertex1->z = 0;
    actor->vspeed = 0;
    actor->speed = U;
    actor->size_x = actor->size_y = 2 * U;
    actor->height = c.height;
    player(12, 10);
    move_actor(w, *actor, hooks);
    EXPECT_EQ(actor->height, c.after) << c.what;
    EXPECT_EQ(s.variables.get(var::ACTOR_IMPACT_VZ), c.vz) << c.what;
    if (!c.ground) {
      EXPECT_EQ(actor->vertex1->z, 0) << c.what;
    }
  }
}

// An actor kept at a bearing from the player (target kind 8) that runs into a wall pushes the player
// by what the wall took away, and turns him by how far the actor stands off its bearing.
TEST_F(Behaviours, ActorKeptAtABearingPushesAndTurnsThePlayerWhenItHits) {
  set(var::ACTOR_WIDTH, U);
  set(var::IMPACT_VX, U / 4);
  set(var::IMPACT_VY, 0);
  set(var::IMPACT_VROT, 77);
  actor->flags = script::kObjThing | script::kObjActor | script::kObjLiber | script::kObjCarefully;
  actor->target_kind = static_cast<script::TargetKind>(kTargetAround);
  actor->region1 = region(0);
  actor->size_x = actor->size_y = 2 * U;
  actor->speed = 10 * U;
  // The player at (20, 20) faces west; the actor is kept 40 units away, a sixteenth of a turn to the
  // right of his view: the point lies outside the room's west wall, so the actor is stopped there.
  player(20, 20);
  set(var::PLAYER_ANGLE, kPi);
  actor->offset_x = -kPi / 8;
  actor->offset_y = 40 * U;

  // Still in the open: nothing is pushed or turned.
  actor->vertex1->x = 20 * U;
  actor->vertex1->y = 28 * U;
  actor->speed = U;
  move_actor(w, *actor, hooks);
  EXPECT_EQ(s.variables.get(var::IMPACT_VX), U / 4);
  EXPECT_EQ(s.variables.get(var::IMPACT_VROT), 77);

  // A short step that ends within the actor's radius of the wall: it slides along it.
  actor->vertex1->x = 2 * U + U / 5;
  actor->vertex1->y = 28 * U;
  actor->speed = 2 * U;
  move_actor(w, *actor, hooks);
  const Fixed taken_x = s.variables.get(var::ACTOR_IMPACT_VX);
  EXPECT_GT(taken_x, 0);  // the wall took part of a step west away
  EXPECT_EQ(s.variables.get(var::IMPACT_VX), U / 4 + taken_x);
  EXPECT_EQ(s.variables.get(var::IMPACT_VY), s.variables.get(var::ACTOR_IMPACT_VY));
  EXPECT_LT(actor->vertex1->x, 2 * U);
  // The actor's bearing from the player, against the bearing it is kept at (7/8 of a half turn):
  // held back by the wall, it stands a little farther to the player's right than kept.
  const double bearing = std::atan2(actor->vertex1->y / 1024.0 - 20, actor->vertex1->x / 1024.0 - 20);
  const double off = bearing - 7 * 3.14159265358979 / 8;
  const Fixed vrot = s.variables.get(var::IMPACT_VROT);
  EXPECT_NEAR(vrot, off * 1024, 2);
  EXPECT_LT(vrot, 0);
  EXPECT_GE(vrot, -3216);
}

}  // namespace
}  // namespace orbek::world
