// Player motion: once per simulation tick the player turns and moves by the velocity variables the
// script sets (PLAYER_VX, PLAYER_VY, PLAYER_VZ, PLAYER_VROT), collides through the movement routine,
// keeps the eye between floor and ceiling, changes levels of a region stack, and derives the motion
// variables scripts read. Gravity, jumping and input belong to the script: this only integrates and
// constrains.
#pragma once

#include <memory>

#include "core/options.h"
#include "core/trig.h"
#include "world/movement.h"
#include "world/world.h"

namespace orbek::world {

// What player motion starts in other subsystems; every hook does nothing by default.
class PlayerHooks {
 public:
  virtual ~PlayerHooks() = default;
  // The floor texture's step sound, with the foot side (+1 or -1) as its balance.
  virtual void step_sound(Region& region, int foot) {}
  // A looping floor sound of the region the player stands in: keep it playing, or play it again.
  virtual void floor_loop(Region& region, bool retrigger) {}
  // The object the player bumped into has an IF_NEAR action to schedule.
  virtual void touched(MapObject& object) {}
  // The view must be recomputed (dived or arisen).
  virtual void recompute_view() {}
};

// The player's motion state between ticks; the world reset makes it anew.
struct PlayerMotion {
  bool place_on_floor = false;  // set by the world reset, consumed by the first tick
  bool walking = false;         // a walk cycle runs
  Fixed walk_distance = 0;
  int foot = 1;
  Fixed wave_timer = 0;
  Fixed previous_speed = 0;
  MoveOutcome last_move;  // the last move's outcome (its hit object)
  std::unique_ptr<MoveTrace> trace;
};

// One tick of player motion. Nothing without a map or while MOVE_MODE is below 0.5. It follows the
// options as they are at this tick: -FVZ and -FVZS (the vertical step), -FWALL (the corner fix),
// -MTRACE (every step into "mtrace.txt") and the deterministic mode (its trigonometry).
void player_tick(WorldState& w, PlayerMotion& p, const core::Options& options, PlayerHooks* hooks = nullptr);

// PLAYER_SIN, PLAYER_COS and PLAYER_MSIN from PLAYER_ANGLE (normalised, limited by the variable's MIN
// and MAX, pushed out of the SKIP_ANGLE windows, as the view takes it). Whatever sets the player's
// angle calls it, so actions see the facing of the angle they run with, before any frame is drawn.
void set_player_facing(WorldState& w, core::AngleMath math);
// The angle the player faces and the view looks along: normalised, limited by PLAYER_ANGLE's MIN and
// MAX when they are not 0, and pushed out of the SKIP_ANGLE windows around the axis directions.
Fixed facing_angle(Fixed angle, Fixed skip, Fixed min, Fixed max);

// The start of the game: the player's region and position become the starting ones
// (`record_player_start`), and the player stands on the floor of the start region with the eye
// PLAYER_SIZE above it (FLOOR_HGT, CEIL_HGT, PLAYER_Z), as the first tick places it again.
void place_player_at_start(WorldState& w, PlayerMotion& p);

// The player's move by (dx, dy): the movement routine from PLAYER_X, PLAYER_Y with the player's
// cylinder; IMPACT_VX, IMPACT_VY take what the collisions took away, BOUNCE_VX, BOUNCE_VY the
// velocity mirrored at a wall hit; the reached region becomes HERE.
MoveOutcome move_player(WorldState& w, PlayerMotion& p, const core::Options& options, Fixed dx, Fixed dy);

// FLOOR_HGT and CEIL_HGT of a region at a point: its heights with the slope offsets, a BASE floor
// only raised.
void region_heights(const WorldState& w, const Region& region, Fixed x, Fixed y, Fixed& floor, Fixed& ceiling);

}  // namespace orbek::world
