// The world: the map reader (text and compact forms), level loading, the world build that links
// regions, walls, things and actors, and the 2-D and 2.5-D geometry queries that movement, rendering
// and the script's instructions rest on.
//
// The raw lists (vertices, map objects, regions) live in the object model's `world`
// (`script::ObjectModel`); the records in its per-kind lists. `WorldState` holds what the world adds
// around them: the reader context, the actor table, the map bounds, the kept light direction and the
// level names. It refers to the engine's one object model and read setup; every script or map read
// makes its own short-lived `script::ScriptReader` over them. A test makes a model, a setup and a
// `WorldState` over both.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/fixed.h"
#include "core/result.h"
#include "script/script.h"
#include "script/world_records.h"

namespace orbek::world {

using script::MapObject;
using script::Region;
using script::Vertex;

// ---------------------------------------------------------------------------------------------------
// Hooks into the subsystems a level load calls but the world does not own. Every hook has a null
// implementation, which is what lets a level load run headless in tests.

class LevelHooks {
 public:
  virtual ~LevelHooks() = default;
  // Loading screen: a message ("Loading the level") and a progress pulse per placed object.
  virtual void show_loading(const char* text) {}
  virtual void progress_pulse() {}
  // Resource archive: open one by name (false when it cannot be opened); close the per-level files.
  virtual bool open_archive(std::string_view name) { return false; }
  virtual void close_level_files() {}
  // Frees every script object of a previous game, its open file buffers and patch entries. `flags` is
  // the load's flags word, whose SKILL group bits (34: LOCAL and untyped, 36: GLOBAL and untyped) say
  // which skills go too. The default releases the world, the loaded resources and those groups.
  virtual void release_game(script::ObjectModel& model, int flags);
  // The internal default script, when it is enabled, read by the reader that then reads the level's
  // script; done when read, failed or fatal after errors.
  virtual Result parse_internal_script(script::ScriptReader& reader) { return Result::done; }
  // Per-level state of other subsystems: scheduler and triggers, input and key states, renderer tables.
  virtual void reset_level_state() {}
  // The views', panels', overlays' and texts' current-object fields.
  virtual void detach_screen_links(script::ObjectModel& model) {}
  // Renderer buffers for the screen size; failed when they cannot be had.
  virtual Result allocate_render_buffers() { return Result::done; }
  virtual void set_video_mode() {}
  virtual void activate_palette(script::Palette& palette) {}
  // The player's derived variables, the per-object touch state, the input state, the screen.
  virtual void refresh_player() {}
  virtual void clear_touch_state() {}
  virtual void reset_input() {}
  virtual void clear_screen() {}
  // The state that survives a level change (the saved-game chunks), taken before the old level is
  // freed and put back after the new one is read.
  virtual void take_level_snapshot() {}
  virtual void restore_level_snapshot() {}
};

// ---------------------------------------------------------------------------------------------------
// One record of a map as the reader applied it, with every reference resolved to a number. The
// reader hands each to `WorldState::on_record` when set (the map converter collects them); a region
// that a WALL, THING, ACTOR or PLAYER_START created by naming it comes as a REGION record first.

enum class RecordType : std::uint8_t {
  vertex = 1,
  region = 2,
  wall = 3,
  thing = 4,
  actor = 5,
  player_start = 6,
  way = 7
};

struct MapRecord {
  RecordType type = RecordType::vertex;
  std::string name;
  Fixed x = 0, y = 0, z = 0;                 // VERTEX; THING, ACTOR and PLAYER_START position
  Fixed floor = 0, ceiling = 0;              // REGION
  int vertex1 = -1, vertex2 = -1;            // WALL: vertex numbers
  int region1 = -1, region2 = -1;            // WALL: RIGHT and LEFT; THING, ACTOR, PLAYER_START: the region
  Fixed offset_x = 0, offset_y = 1;          // WALL, as the object holds them
  double degrees = 0;                        // THING, ACTOR, PLAYER_START: the angle as written
  Fixed angle = 0;                           // the same as a fixed angle
  std::vector<std::array<Fixed, 2>> points;  // WAY
};

// ---------------------------------------------------------------------------------------------------
// World state

// Set by the caller before a read and cleared after it. A sub-map built into the running world names
// its vertices and regions from the counts already present, and is shifted to its build position:
// `vertex_base` = the world's vertex count, `region_base` = the number its first REGION record will get
// (the world's `region_count`, the next free number).
struct ReaderContext {
  int vertex_base = 0;
  int region_base = 0;
  double shift_x = 0, shift_y = 0;
  bool build_mode = false;  // PLAYER_START is inert; names may exist already
};

struct MapBounds {
  Fixed min_x = 10000 * kFixedOne, min_y = 10000 * kFixedOne;
  Fixed max_x = -10000 * kFixedOne, max_y = -10000 * kFixedOne;
};

enum class Phase : std::uint8_t { unloaded, loading, map_read, resolved, built, running };

inline constexpr int kActorTableMax = 1023;

struct WorldState {
  WorldState(script::ObjectModel& model, script::ReadSetup& read_setup, LevelHooks* level_hooks = nullptr);
  ~WorldState();
  WorldState(const WorldState&) = delete;
  WorldState& operator=(const WorldState&) = delete;

  script::ObjectModel& script;  // the game's objects and the map's lists
  script::ReadSetup& setup;     // what each script and map read is made with
  LevelHooks* hooks;  // never null: the null hooks when none were given

  ReaderContext reader;
  std::function<void(const MapRecord&)> on_record;

  Phase phase = Phase::unloaded;
  // Counts the world builds and every change that moves walls or vertices or removes map objects, so
  // that what others keep by position (the renderer's grid of walls) is made again. Whoever moves a
  // wall's vertex or frees a map object adds one.
  std::uint32_t geometry_version = 0;
  // Some wall vertex carries a move mark of this tick (LIFT, TILT, SHIFT, ROTATE).
  bool vertex_marks = false;
  bool map_read = false;    // a map was read for this level
  bool map_failed = false;  // the last read failed: the build refuses to start
  MapBounds bounds;
  std::vector<MapObject*> actors;     // at most 1023, in object-list order, then one empty slot
  std::vector<Vertex*> vertex_index;  // the map's vertices by number, as the reader made them
  Region* previous_region = nullptr;  // the player's region history

  // "-V368Z": actors that are not GROUND are kept between floor and ceiling too when they move with
  // collision.
  bool actors_kept_between = false;

  // The light direction of LIGHT_ANGLE, computed once per run.
  bool light_ready = false;
  Fixed light_cos = 0, light_sin = 0;

  // The level's names, kept for level changes and messages.
  std::string script_name, map_name, archive_name, option_text;

 private:
  LevelHooks null_hooks_;
};


// ---------------------------------------------------------------------------------------------------
// Map reader

// Reads the map file through the script's file source and fills the world lists; the form is the
// compact one when the extension is ".bin". Done; failed when the file is missing or empty (nothing
// changed); fatal after a reported error or when memory ran out. An empty name (or one that begins
// with a blank) reads nothing: nothing.
Result read_map(WorldState& w, std::string_view path);
// The same on bytes in memory; `name` decides the form and names the map in error reports.
Result read_map_bytes(WorldState& w, std::span<const std::uint8_t> bytes, std::string_view name);
bool is_compact_map_name(std::string_view name);

// Map writers for the converter: the records in the order the reader applied them.
std::vector<std::uint8_t> write_compact_map(std::span<const MapRecord> records,
                                            std::vector<std::string>* warnings = nullptr);
std::string write_text_map(std::span<const MapRecord> records, std::vector<std::string>* warnings = nullptr);

// ---------------------------------------------------------------------------------------------------
// Level loading and world build

// The first load of a game (also the LEVEL request and the load of a saved game of another level).
// 2 done; -3 script or map not found; -5 after script or map errors or without renderer buffers; -1
// when the script defines no PALETTE.
int load_game(WorldState& w, std::string_view script, std::string_view map, std::string_view archive, int flags,
              std::string_view option_text = {});
// Another map with the running script. The same results.
int load_level(WorldState& w, std::string_view map);
// Parses a WDL file into the running world and builds it again: 1, or -5 after errors.
int reload_world(WorldState& w, std::string_view script);
// Empties the world and the per-level state before a load.
void reset_world(WorldState& w);
// The player's region and position become the starting ones: the previous region, PLAYER_LAST_X and
// PLAYER_LAST_Y.
void record_player_start(WorldState& w);
// Checks that every map object has a TEXTURE and, when a map was read, a region; each failure is an
// error. Done when nothing failed, failed otherwise.
Result verify_world(WorldState& w);
// Links the world read by the map reader: region stacks, wall and thing lists, actors, bounds,
// heights, slopes and side light. Done; nothing when no map was read; failed after a failed read.
Result build_world(WorldState& w);
// The world lists made again from the object and region lists as they are now (the build's linking
// without placing every object): after objects or regions joined or left a running world.
void link_world_lists(WorldState& w);
// Heights of one map object; the build calls it with `moving` false, movement code with true.
void place_object(WorldState& w, MapObject& object, bool moving);
// A wall's side light from its texture's AMBIENT and ALBEDO and the light direction.
void wall_light(WorldState& w, MapObject& wall);
// Wall length as the map reader computes it: sqrt of the squared fixed differences, in fixed units.
Fixed fixed_length(std::int64_t dx, std::int64_t dy);

// The definitions' hooks (script::WorldHooks) that the world answers: a wall's side light after its
// texture changed. Install with `script.hooks = &hooks` where the engine wires its subsystems.
class WorldScriptHooks : public script::WorldHooks {
 public:
  explicit WorldScriptHooks(WorldState& w) : world_(w) {}
  void wall_light(MapObject& wall) override { world::wall_light(world_, wall); }

 private:
  WorldState& world_;
};

// ---------------------------------------------------------------------------------------------------
// Geometry queries

struct Point {
  Fixed x = 0, y = 0;
};
inline Point point_of(const Vertex& v) { return {v.x, v.y}; }

// +1 or -1, never 0: the turn of three points. The side of p relative to the line from a to b is
// side_of(a, p, b).
int side_of(Point p1, Point p2, Point p3);
// Segment pq crosses the wall and p is not q.
bool segments_cross(Point p, Point q, const MapObject& wall);
// The line through p and q separates two corners of the square of half size `half` around (cx, cy).
bool line_meets_square(Fixed cx, Fixed cy, Fixed half, Point p, Point q);
// Bits 1 left, 2 right, 4 below, 8 above of (x, y) relative to the square of half size `half` around t.
int outcode(Fixed x, Fixed y, Fixed half, Point t);
// The region that contains the point, by a vertical ray over every wall; none when the nearest walls
// above and below disagree.
Region* region_at(const WorldState& w, Fixed x, Fixed y);
// The level of the region's stack that contains height z at (x, y).
Region* level_at(const WorldState& w, Region* region, Fixed x, Fixed y, Fixed z);
// Height offset of the region's sloped plane at (x, y); 0 for a flat region.
Fixed slope_offset(const WorldState& w, Fixed x, Fixed y, const Region* region);
// slope_offset, plus the distances to the nearest walls and the slope gradients in WDIST_MAXX ...
// SLOPE_SIDE.
Fixed camera_slope(WorldState& w, Fixed x, Fixed y, const Region* region);
// Wall b is nearer to the viewer than wall a.
bool in_front(const MapObject& a, const MapObject& b, Point viewer);

// ---------------------------------------------------------------------------------------------------
// Reports for the frame loop's here-check and for tools

// "#%d %s", "#%d" for an unnamed region, "(none)".
std::string region_text(const Region* region);
// Every wall in object-list order (the index the here-check reports).
std::vector<const MapObject*> wall_list(const WorldState& w);
// The wall lines of a here-check report: every wall within 8.0 of (x, y) on either axis, or bordering
// the region the map puts the point in, as "  wall #%d (%d,%d)-(%d,%d) L %s R %s flags %08x\n".
std::string here_check_walls(const WorldState& w, Fixed x, Fixed y, const Region* geometric);
// The fuzz walk's aim: a point 1.5 units beyond the middle of one of the openings out of `here`'s
// stack (walls with another region behind them that a walker may cross), chosen by `pick` modulo their
// number. False when the region has none.
bool opening_beyond(const Region* here, std::uint32_t pick, Point& beyond);

}  // namespace orbek::world
