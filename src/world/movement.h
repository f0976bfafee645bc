// The one movement routine of the world: every horizontal step of the player, an actor or a moving
// thing is tested against the walls of the regions it passes through (hopping through open walls into
// the regions behind them), against things and actors and, for other movers, the player; a blocked
// step is retried with a corrected step up to five times.
#pragma once

#include <cstdint>
#include <string>

#include "core/fixed.h"
#include "resources/file_io.h"
#include "world/world.h"

namespace orbek::world {

// The outcome of one collision test.
enum class Collision : int {
  free = 0,            // accept the target
  crossed = 1,         // the step crosses a blocking wall: halve
  corner = 3,          // the target is within w of a blocking wall's end: push out radially
  line = 4,            // the target is within w of a blocking wall's line: slide along it
  inside_object = 5,   // the target lies inside a thing or actor: push out radially
  inside_player = 6,   // an actor's target overlaps the player
  through_object = 7,  // the step passes through a thing or actor: halve
  through_player = 8,  // an actor's step crosses the player's cylinder: halve
  lost = 10,           // more than the allowed region hops, or none allowed: give up
};

// "mtrace.txt": every step of the player, its attempts and hops, for diagnosing a level. The file is
// opened on the first traced step and stays open until the trace goes.
class MoveTrace {
 public:
  explicit MoveTrace(std::string path = "mtrace.txt") : path_(std::move(path)) {}
  MoveTrace(const MoveTrace&) = delete;
  MoveTrace& operator=(const MoveTrace&) = delete;
  ~MoveTrace();
  // The open file, or nullptr when it cannot be opened (the moves then go untraced; the console says
  // so once).
  resources::OutputStream* file();
  unsigned next_step() { return ++steps_; }

 private:
  std::string path_;
  resources::OutputStream file_;
  bool tried_ = false;
  unsigned steps_ = 0;
};

// The cylinder of one mover.
struct Mover {
  Fixed x = 0, y = 0;         // start
  Region* region = nullptr;   // the region it stands in (any level of a stack)
  Fixed z = 0;                // absolute height of its top (the player's eye)
  Fixed width = 0;            // radius
  Fixed size = 0;             // height below z: it occupies z - size .. z
  Fixed climb = 0;            // the largest step up
  MapObject* object = nullptr;  // the moving thing or actor; nullptr for the player
  bool corner_fix = false;      // -FWALL: a start on a wall's line takes the side away from the target

  bool is_player() const { return object == nullptr; }
  // The player and MASTER actors walk through IMPASSABLE walls and things.
  bool is_master() const { return !object || (object->flags & script::kObjMaster); }
  // The highest floor the mover can step onto.
  Fixed max_floor() const;
};

// One collision test: the code, the region where the region walk stopped, the object hit, and for
// the radial reactions (corner, object, player) the squared distances in fixed units.
struct CollisionTest {
  Collision code = Collision::free;
  Region* region = nullptr;
  MapObject* hit = nullptr;        // the blocking wall, thing or actor
  const Vertex* corner = nullptr;  // the wall end hit (corner)
  Fixed centre_x = 0, centre_y = 0;  // corner or object centre (radial reactions)
  std::int64_t r2 = 0, q2 = 0, p2 = 0;
  Fixed clearance = 0;  // target's distance from the hit wall's line (line)
  int hit_side = 0;     // the mover's side of the hit wall (side_of(A, start, B))
};

struct CollideOptions {
  int hops = 10;
  bool ignore_objects = false;
  MoveTrace* trace = nullptr;
};

// Tests the target start + (dx, dy) of the mover.
CollisionTest collide_at(WorldState& w, const Mover& mover, Fixed dx, Fixed dy, const CollideOptions& options = {});

struct MoveOutcome {
  Fixed x = 0, y = 0;        // reached point
  Region* region = nullptr;  // reached region
  MapObject* hit = nullptr;  // the last object that blocked (LAST_TOUCHED, IF_HIT, bounce)
  int hit_side = 0;          // the mover's side of a hit wall
  bool touched_player = false;
  bool moved = false;        // an attempt succeeded
};

// The move with retries: slide along walls, push out of corners and objects, or halve.
MoveOutcome move_step(WorldState& w, const Mover& mover, Fixed dx, Fixed dy, MoveTrace* trace = nullptr);

}  // namespace orbek::world
