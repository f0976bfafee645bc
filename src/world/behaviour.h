// The per-tick life of the map's objects and regions: actors moving toward their targets, textures
// animated through their cycles, and the object and region events (distance, arrival, entering and
// leaving, diving and arising) started at the right tick. The actions themselves run elsewhere (the
// scheduler's event dispatch); this code decides when.
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "script/world_records.h"
#include "world/world.h"

namespace orbek::world {

// Bits of a map object's behaviour byte.
inline constexpr std::uint8_t kNearState = 0x1;     // inside DIST: IF_NEAR ran, IF_FAR has not
inline constexpr std::uint8_t kNearPending = 0x2;   // IF_NEAR flagged by a touch, run on the next tick
inline constexpr std::uint8_t kTurning = 0x4;       // turns toward its target
inline constexpr std::uint8_t kArrived = 0x8;       // reached its target: IF_ARRIVED on the next update
inline constexpr std::uint8_t kSensitiveSeen = 0x10;  // a SENSITIVE object's IF_NEAR ran while VISIBLE

// Target kinds the script sets beyond those the definitions name.
inline constexpr std::uint8_t kTargetBullet = 4;
inline constexpr std::uint8_t kTargetMove = 5;
inline constexpr std::uint8_t kTargetAround = 8;  // a point at an angle and distance from the player
inline constexpr std::uint8_t kTargetPoint = 11;

// What the behaviours reach outside the world. Every hook has a null form, so a tick runs headless.
class BehaviourHooks {
 public:
  virtual ~BehaviourHooks() = default;
  // Runs an object's or a region's ACTION at once (the scheduler's event dispatch): with an object,
  // MY is the object and THERE its REGION; with only a region, THERE is that region.
  virtual void run_event(script::MapObject* object, script::Region* region, script::Action* action) {}
  // A draw of 0..32767 from the script's random generator (the loop factor of RANDOM textures).
  virtual int random_draw() { return 0; }
  // The side image of a visible object after its cycle changed (the renderer's choice).
  virtual void choose_image(script::MapObject& object) {}
};

// The state the behaviours keep from one tick to the next.
struct BehaviourState {
  script::Region* player_region = nullptr;  // the region the player stood in last tick
};

// One tick of region and object updates, before the player moves. Only with a map and MOVE_MODE at
// least 0.
void objects_tick(WorldState& w, BehaviourState& state, BehaviourHooks& hooks);
// One tick of an actor's movement toward its target.
void move_actor(WorldState& w, script::MapObject& actor, BehaviourHooks& hooks);

// The animation state of one texture user: an object's, or a region's floor or ceiling.
struct Animation {
  Fixed& cycle;
  Fixed& countdown;
  Fixed& loop_factor;
  bool& finished;
  std::uint32_t& flags;  // the user's flag word, holding its playing bit
  std::uint32_t playing;  // PLAY, PLAY_F or PLAY_C
  bool plane;             // a region's floor or ceiling: a cycle above CYCLES wraps to 1
};
// Advances the texture's cycle by one tick; true when the animation made a full loop.
bool animate(WorldState& w, Animation a, script::Texture& texture, BehaviourHooks& hooks);

}  // namespace orbek::world
