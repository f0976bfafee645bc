// The world as scripts reshape it while the game runs: regions lifted, tilted, shifted and turned
// with everything in them (doors, lifts, turning bridges), objects anchored again after a script
// moved them, dropped in front of the player or stuck to the view, and the player's region found
// again after a script moved the player.
#pragma once

#include <cstdint>

#include "core/fixed.h"
#include "world/world.h"

namespace orbek::world {

// Marks in a wall vertex's flag word: the vertex was moved this tick by that instruction. A vertex
// shared by several walls of a region is moved once per instruction and tick; things and actors, which
// own their position vertex, move on every call.
inline constexpr std::uint32_t kVertexRotated = 0x8000000;
inline constexpr std::uint32_t kVertexShifted = 0x10000000;
inline constexpr std::uint32_t kVertexLifted = 0x20000000;
inline constexpr std::uint32_t kVertexTilted = 0x40000000;
inline constexpr std::uint32_t kVertexMoveMarks = kVertexRotated | kVertexShifted | kVertexLifted | kVertexTilted;

// A region carries the player along when it is shifted or turned while the player stands in it.
inline constexpr std::uint32_t kRegCarriesPlayer = script::kRegSticky;  // 0x800

// The tick's move marks go: the next tick may move every vertex again. Once per simulation tick.
void clear_vertex_marks(WorldState& w);

// LIFT r, n: things and actors on GROUND rise by n in HEIGHT, others by n in their position's height;
// every wall vertex of r rises by n.
void lift_region(WorldState& w, script::Region& r, Fixed n);
// TILT r, f: the same heights multiplied by f; of a wall only its first vertex.
void tilt_region(WorldState& w, script::Region& r, Fixed f);
// SHIFT r, dx, dy: every vertex of r's walls, things and actors moves by (dx, dy).
void shift_region(WorldState& w, script::Region& r, Fixed dx, Fixed dy);
// ROTATE r, a: r's map turns by angle a around its GENIUS; nothing without a GENIUS.
void rotate_region(WorldState& w, script::Region& r, Fixed angle);

// PLACE o (also SHAKE and the PLACE target word): after a script moved o, its distance from the
// player, a wall's length, a loose thing's region and its heights are made right again.
void reanchor(WorldState& w, script::MapObject& o);
// LOCATE: the player's region found again from PLAYER_X, PLAYER_Y and PLAYER_Z, with FLOOR_HGT and
// CEIL_HGT at the player's position.
void locate_player(WorldState& w);
// LOCATE o: o's region found again from its position, then o anchored again.
void locate_object(WorldState& w, script::MapObject& o);
// DROP o: o is put DIST in front of the player (toward MOUSE_ANGLE in mouse mode), in the player's
// region.
void drop_object(WorldState& w, script::MapObject& o);
// The STICK target word: o keeps its angle and distance from the player's view (REL_ANGLE, REL_DIST)
// and follows it (target kind 8).
void stick_object(WorldState& w, script::MapObject& o);

// The distance from the player to a point: the square root of the squared offsets, in fixed units.
Fixed player_distance_to(const WorldState& w, Fixed x, Fixed y);

}  // namespace orbek::world
