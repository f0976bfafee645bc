// Line of sight through the map: whether a straight line from one point to another at one height
// passes the walls, floors and ceilings between them and the things and actors standing in the way.
// An actor shooting at the player looks along it.
#pragma once

#include "core/fixed.h"
#include "world/world.h"

namespace orbek::world {

enum class TraceResult : int {
  clear = 0,   // nothing blocks the line
  wall = 1,    // a wall, or the floor or ceiling behind it, blocks
  object = 5,  // a thing or an actor blocks
  lost = 10,   // more regions than the hop limit, or no region to start in
};

struct TraceRay {
  Point start, end;
  Region* region = nullptr;  // the region the start lies in
  Fixed z = 0;               // the line's height
  Fixed clearance = 204;     // the least half size of the square searched around the end
  Fixed tolerance = 204;     // how far below the line a thing's top may end and still block it
  int hops = 10;
  bool ignore_objects = false;  // walls only; walls with an end at the start are passed
  MapObject* mover = nullptr;   // the one looking, never in its own way
};

struct TraceOutcome {
  TraceResult code = TraceResult::clear;
  MapObject* hit = nullptr;  // the blocking wall, thing or actor
};

TraceOutcome trace_line(WorldState& w, const TraceRay& ray);

}  // namespace orbek::world
