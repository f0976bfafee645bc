// The world records that the script's WALL, THING, ACTOR, REGION, TEXTURE and PALETTE blocks fill,
// the map reader places and the world build links: map objects, vertices, regions and their
// definitions, textures with their frame tables, palettes. Plain data; the lists that own them live in
// `ObjectModel` (its per-kind lists, and `world` for the map's lists).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fixed.h"
#include "script/objects.h"

namespace orbek::script {

struct Region;
struct Texture;
struct MapObject;

// ---------------------------------------------------------------------------------------------------
// Vertex: one per VERTEX record of the map and one per placed THING or ACTOR (its position).

struct Vertex {
  int number = 0;          // running vertex number, first 0
  Vertex* next = nullptr;  // vertex list, newest first
  Fixed x = 0, y = 0, z = 0;
  std::uint32_t flags = 0;  // used by the world build
};

// ---------------------------------------------------------------------------------------------------
// Map object: WALL, THING and ACTOR instances placed by the map, and a definition that the map did not
// place. Kind wall (2) or thing (3); THING and ACTOR are told apart by the flag word. `number` is the
// running object index (first 1).

// Flag word, shared by the three kinds; the members of the same names read these bits.
inline constexpr std::uint32_t kObjThing = 0x1;  // THING and ACTOR
inline constexpr std::uint32_t kObjPlay = 0x2;   // texture animation running; member ONESHOT too
inline constexpr std::uint32_t kObjTransparent = 0x4;
inline constexpr std::uint32_t kObjCarefully = 0x8;
inline constexpr std::uint32_t kObjPortcullis = 0x10;  // WALL
inline constexpr std::uint32_t kObjGround = 0x10;      // THING, ACTOR
inline constexpr std::uint32_t kObjActor = 0x20;
inline constexpr std::uint32_t kObjInvisible = 0x40;  // also set for a network node's body
inline constexpr std::uint32_t kObjFar = 0x80;        // also set by TARGET HOLD
inline constexpr std::uint32_t kObjPassable = 0x100;
inline constexpr std::uint32_t kObjSeen = 0x200;
inline constexpr std::uint32_t kObjVisible = 0x400;  // set by the renderer
inline constexpr std::uint32_t kObjBerkeley = 0x800;
inline constexpr std::uint32_t kObjFlag1 = 0x1000;  // FLAG1 .. FLAG8: 0x1000 << (n - 1)
inline constexpr std::uint32_t kObjSensitive = 0x100000;
inline constexpr std::uint32_t kObjFragile = 0x200000;
inline constexpr std::uint32_t kObjLiber = 0x400000;
inline constexpr std::uint32_t kObjSave = 0x1000000;
inline constexpr std::uint32_t kObjCurtain = 0x2000000;  // WALL; MOVED on things at run time
inline constexpr std::uint32_t kObjMoved = 0x2000000;
inline constexpr std::uint32_t kObjFence = 0x4000000;       // WALL
inline constexpr std::uint32_t kObjCandelaber = 0x4000000;  // THING, ACTOR
inline constexpr std::uint32_t kObjImmaterial = 0x8000000;
inline constexpr std::uint32_t kObjMaster = 0x10000000;
inline constexpr std::uint32_t kObjImpassable = 0x20000000;
inline constexpr std::uint32_t kObjTested = 0x80000000u;  // collision bookkeeping of one move

// Second flag word.
inline constexpr std::uint32_t kObj2BySynonym = 0x4;  // referenced by a synonym
inline constexpr std::uint32_t kObj2Followed = 0x10;  // followed by another object's TARGET

// Target kinds of an ACTOR.
enum class TargetKind : std::uint8_t { none = 0, follow = 1, repel = 2, hold = 3, way = 9, object = 10 };

inline constexpr Fixed kDefaultObjectSize = 16 * kFixedOne;
inline constexpr Fixed kDefaultDistance = 1000 * kFixedOne;
inline constexpr std::uint8_t kNoNode = 255;

struct MapObject : Object {
  explicit MapObject(Kind k) : Object(k) {}
  int index() const { return number; }

  MapObject* next = nullptr;  // the object list the whole engine walks, newest first

  // Geometry, set by the map reader. A thing or actor has both vertices on its own position vertex.
  Vertex* vertex1 = nullptr;
  Vertex* vertex2 = nullptr;
  Region* region1 = nullptr;   // WALL: RIGHT; THING, ACTOR: REGION
  Region* region2 = nullptr;   // WALL: LEFT
  Overlay* overlay = nullptr;  // THING, ACTOR: OVERLAY
  bool placed = false;         // placed by the map (a definition alone is not)
  // The first object of its name: objects made from one definition share it. Names are dropped after
  // start-up, so NEXT_MY and its kin compare this instead. None for an unnamed object.
  const MapObject* definition = nullptr;
  // Made by a DATABASE entry's BUILDING fragment: BUILD moves it, and saved games leave it out.
  bool from_database = false;

  Fixed distance = kDefaultDistance;  // DISTANCE, read-only
  Fixed size_x = kDefaultObjectSize;  // SIZE_X, read-only
  Fixed size_y = kDefaultObjectSize;  // SIZE_Y, read-only
  Fixed length_or_angle = 0;          // WALL: LENGTH; THING, ACTOR: ANGLE (0 to two pi)
  // WALL: OFFSET_X, OFFSET_Y (texture offsets); THING, ACTOR: TARGET_X, TARGET_Y (also REL_ANGLE,
  // REL_DIST). A wall's offsets are its map offsets plus its definition's OFFSET_X and OFFSET_Y.
  Fixed offset_x = 0;
  Fixed offset_y = 0;
  Fixed map_offset_x = 0;  // the offsets the map gave a wall: set them with set_map_offsets
  Fixed map_offset_y = 0;
  Fixed def_offset_x = 0;  // the definition's OFFSET_X, OFFSET_Y (integers times 1024)
  Fixed def_offset_y = 0;

  // --- from here on the template of a definition is copied to every object of its name ---
  std::uint32_t flags = 0;
  std::uint32_t flags2 = 0;
  Fixed waypoint = 0;  // ACTOR: the current point index
  TargetKind target_kind = TargetKind::none;
  Fixed height = 0;                         // THING, ACTOR: HEIGHT; WALL: POSITION
  Fixed speed = 0, vspeed = 0, aspeed = 0;  // ACTOR
  Fixed dist = 0;                           // DIST
  Fixed result = 0;                         // RESULT
  std::array<Fixed, 8> skills{};            // SKILL1 .. SKILL8
  std::uint8_t features = 0;                // bit n-1: SKILLn holds a FEATUREn reference
  std::array<Fixed*, 8> feature_refs{};     // the variables FEATURE1 .. FEATURE8 refer to
  std::uint8_t map_color = 1;
  std::uint8_t node = kNoNode;  // the network node whose player this actor is
  Fixed cycle = 0;              // CYCLE: the texture animation phase, a cycle number from 1
  Texture* texture = nullptr;
  Object* target = nullptr;  // the target MapObject or Way
  Action* if_near = nullptr;
  Action* if_far = nullptr;
  Action* each_cycle = nullptr;
  Action* if_hit = nullptr;
  Action* each_tick = nullptr;
  Action* if_arrived = nullptr;
  Texture* attach = nullptr;  // ATTACH

  // Texture animation state, started by `set_object_texture` and advanced by the object animation.
  int side_base = 0;
  Fixed countdown = 0;         // time left of the current cycle
  Fixed loop_factor = 0;       // TIME_FAC when the texture was applied
  bool mirror = false;         // the shown side is mirrored
  int frame = -1;              // frame-table entry shown (-1: none)
  Bmap* image = nullptr;       // the BMAP shown, or none
  bool looping_sound = false;  // a SLOOP sound is playing for this object

  // Runtime links and values of the world build and the simulation.
  MapObject* next_right = nullptr;  // in region1's walls_right
  MapObject* next_left = nullptr;   // in region2's walls_left
  Fixed floor_hgt = 0;              // FLOOR_HGT under a thing or actor
  Fixed slope = 0;                  // WALL: z rise per unit of length
  bool bridged = false;
  Fixed light_right = 0, light_left = 0;  // WALL side light
  std::uint8_t behaviour = 0;             // near state, IF_NEAR pending, turning, arrived, sensitive seen
  bool moving = false;                    // moved this tick (interpolation)
  int skipped_ticks = 0;                  // ticks a far actor has not moved (SKIP_FRAMES)
  bool animation_finished = false;        // a ONESHOT texture stopped on its last cycle
};

// ---------------------------------------------------------------------------------------------------
// Regions. The symbol of a REGION name stands for its first region object; the map may place several
// regions of one name (a ring through `same_name_next`); the REGION block fills a definition that is
// applied to all of them.

inline constexpr std::uint32_t kRegPlayF = 0x2;     // floor texture animation running
inline constexpr std::uint32_t kRegCeilSky = 0x4;   // the ceiling shows a SKY texture
inline constexpr std::uint32_t kRegFloorSky = 0x8;  // the floor shows a SKY texture
inline constexpr std::uint32_t kRegBase = 0x10;
inline constexpr std::uint32_t kRegHere = 0x100;  // the player is here (read-only)
inline constexpr std::uint32_t kRegSeen = 0x200;
inline constexpr std::uint32_t kRegVisible = 0x400;  // set by the renderer (read-only)
inline constexpr std::uint32_t kRegSticky = 0x800;
inline constexpr std::uint32_t kRegFlag1 = 0x1000;          // FLAG1 .. FLAG8: 0x1000 << (n - 1)
inline constexpr std::uint32_t kRegFloorAscend = 0x100000;  // also FLOOR_LIFTED
inline constexpr std::uint32_t kRegFloorDescend = 0x200000;
inline constexpr std::uint32_t kRegCeilAscend = 0x400000;
inline constexpr std::uint32_t kRegCeilDescend = 0x800000;  // also CEIL_LIFTED
inline constexpr std::uint32_t kRegSave = 0x1000000;
inline constexpr std::uint32_t kRegPlayC = 0x8000000;  // ceiling texture animation running
inline constexpr std::uint32_t kRegSaveAll = 0x20000000;

inline constexpr int kRegionSlots = 20000;  // region numbers 0 .. 19999

// Animation state of one plane (floor or ceiling), started by `set_floor_texture` /
// `set_ceiling_texture`.
struct PlaneState {
  Fixed cycle = 0;  // FLOOR_CYCLE / CEIL_CYCLE: a cycle number from 1
  Fixed countdown = 0;
  Fixed loop_factor = 0;
  Bmap* image = nullptr;  // the BMAP of the frame of its cycle
  int row_drawer = 0;     // chosen by the renderer for the image's size
  bool looping_sound = false;
  bool animation_finished = false;  // a ONESHOT texture stopped on its last cycle
};

struct Region : Object {
  Region() : Object(Kind::region) {}

  Region* next = nullptr;            // region list, newest first
  Region* same_name_next = nullptr;  // ring (map) / next older of the same name (world build)
  bool placed = false;               // placed by the map: keeps the map's heights
  const Region* definition = nullptr;  // the first region of its name (NEXT_THERE); none unnamed

  // Stacks, set by the world build.
  Region* top = nullptr;    // TOP
  Region* below = nullptr;  // BELOW
  Region* above = nullptr;  // the definition's ABOVE
  int stack_level = 0;
  MapObject* walls_right = nullptr;  // walls with this region on their right, and things standing in it
  MapObject* walls_left = nullptr;   // walls with this region on their left

  Fixed floor_hgt = 0;  // FLOOR_HGT
  Fixed ceil_hgt = 0;   // CEIL_HGT
  Fixed floor_angle = 0, ceil_angle = 0;
  Fixed ceil_offs_x = 0, ceil_offs_y = 0;
  Fixed floor_offs_x = 0, floor_offs_y = 0;  // FLOOR_OFFS_X is also FOOT_HGT
  Fixed ambient = 0;
  Fixed clip_dist = 0;
  std::uint32_t flags = 0;
  std::array<Fixed, 8> skills{};
  std::uint8_t features = 0;
  std::array<Fixed*, 8> feature_refs{};
  Texture* ceil_tex = nullptr;
  Texture* floor_tex = nullptr;
  std::array<Texture*, 4> textures{};  // TEXTURE1 .. TEXTURE4
  Action* if_enter = nullptr;
  Action* if_leave = nullptr;
  Action* if_dive = nullptr;
  Action* if_arise = nullptr;  // also EACH_CYCLE_F
  Action* each_tick = nullptr;
  Action* each_cycle = nullptr;  // also EACH_CYCLE_C
  Action* do_action = nullptr;   // DO
  MapObject* genius = nullptr;
  PlaneState floor;
  PlaneState ceil;
  bool dived = false, arisen = false;  // player motion marks
};

// The REGION block's record, one per name; applied to every region object of that name.
struct RegionDef : Object {
  RegionDef() : Object(Kind::region) {}
  Region* above = nullptr;  // ABOVE
  Region* below = nullptr;  // BELOW
  Fixed floor_angle = 0, ceil_angle = 0;
  double floor_hgt = 0, ceil_hgt = 0;  // applied only to regions the map did not place
  Fixed ceil_offs_x = 0, ceil_offs_y = 0, floor_offs_x = 0, floor_offs_y = 0;
  Fixed ambient = 0;
  std::uint32_t flags = 0;
  std::uint8_t features = 0;
  std::array<Fixed, 8> skills{};
  std::array<Fixed*, 8> feature_refs{};
  Texture* ceil_tex = nullptr;
  Texture* floor_tex = nullptr;
  std::array<Texture*, 4> textures{};
  Action* if_enter = nullptr;
  Action* if_leave = nullptr;
  Action* if_dive = nullptr;
  Action* if_arise = nullptr;
  Action* each_tick = nullptr;
  Action* each_cycle = nullptr;
  MapObject* genius = nullptr;
  Fixed clip_dist = 0;   // default: the top-level CLIP_DIST when the block begins
  bool defined = false;  // a block has ended on it
};

// ---------------------------------------------------------------------------------------------------
// TEXTURE

inline constexpr std::uint32_t kTexOneshot = 0x1;
inline constexpr std::uint32_t kTexCondensed = 0x2;
inline constexpr std::uint32_t kTexSky = 0x4;
inline constexpr std::uint32_t kTexSvis = 0x10;
inline constexpr std::uint32_t kTexSloop = 0x20;
inline constexpr std::uint32_t kTexAnimated = 0x40;  // more than one side or cycle, or a FLIC or MODEL
inline constexpr std::uint32_t kTexHasSound = 0x80;
inline constexpr std::uint32_t kTexFloor = 0x100;
inline constexpr std::uint32_t kTexGhost = 0x200;
inline constexpr std::uint32_t kTexSave = 0x400;
inline constexpr std::uint32_t kTexDiaphanous = 0x800;
inline constexpr std::uint32_t kTexWalking = 0x1000;
inline constexpr std::uint32_t kTexNarrow = 0x2000;
inline constexpr std::uint32_t kTexNoClip = 0x4000;
inline constexpr std::uint32_t kTexBehind = 0x8000;
inline constexpr std::uint32_t kTexShadow = 0x10000;
inline constexpr std::uint32_t kTexReflect = 0x20000;  // also ROPE
inline constexpr std::uint32_t kTexLightmap = 0x40000;
inline constexpr std::uint32_t kTexClip = 0x80000;
inline constexpr std::uint32_t kTexFlic = 0x100000;
inline constexpr std::uint32_t kTexText = 0x200000;
inline constexpr std::uint32_t kTexModel = 0x400000;
inline constexpr std::uint32_t kTexStandby = 0x800000;
inline constexpr std::uint32_t kTexWire = 0x1000000;
inline constexpr std::uint32_t kTexCluster = 0x2000000;

// Frame word: delay of cycle i in the low 30 bits, mirror bit of side i, sound-trigger bit of cycle i.
inline constexpr std::uint32_t kFrameDelayMask = 0x3FFFFFFF;
inline constexpr std::uint32_t kFrameMirror = 0x40000000;
inline constexpr std::uint32_t kFrameSound = 0x80000000u;

struct TextureFrame {
  Bmap* bmap = nullptr;
  std::uint32_t word = 0;
  Fixed offset_x = 0, offset_y = 0;
};

struct Texture : Object {
  Texture() : Object(Kind::texture) {}
  std::uint32_t flags = 0;
  Fixed scale_x = 16 * kFixedOne, scale_y = 16 * kFixedOne;
  int sides = 1;
  int cycles = 1;
  Fixed random = 0;
  Fixed ambient = 0, albedo = 0;
  Fixed sdist = 100 * kFixedOne, svdist = 0;
  Sound* sound = nullptr;
  Fixed svol = 512;
  Font* font = nullptr;
  String* touch = nullptr;
  String* title = nullptr;
  Flic* flic = nullptr;
  Model* model = nullptr;
  Action* if_touch = nullptr;
  Action* if_release = nullptr;
  Action* if_klick = nullptr;
  int scycle = -1;  // FLIC and MODEL textures: the sound cycle
  Texture* attach = nullptr;
  Fixed pos_x = 0, pos_y = 0, far_dist = 0, far_color = 0, map_color = 0;
  Fixed radiance = 0;
  std::vector<TextureFrame> frames;  // SIDES x CYCLES; one for FLIC, MODEL and text textures
  Picture text_picture;              // a text texture's picture (TITLE drawn with FONT)
  bool defined = false;              // a block has ended on it

  std::uint32_t delay(int cycle) const { return frames[static_cast<std::size_t>(cycle)].word & kFrameDelayMask; }
};

// The texture's sound plays on this cycle (from 1): the cycle's sound-trigger bit, or for FLIC and
// MODEL textures, whose one frame stands for every cycle, the SCYCLE field.
inline bool cycle_has_sound(const Texture& t, int cycle) {
  if (t.flags & (kTexFlic | kTexModel)) return cycle == t.scycle;
  const std::size_t entry = static_cast<std::size_t>(cycle - 1);
  return cycle >= 1 && entry < t.frames.size() && (t.frames[entry].word & kFrameSound) != 0;
}

// ---------------------------------------------------------------------------------------------------
// PALETTE

inline constexpr std::uint32_t kPalHard = 1;
inline constexpr std::uint32_t kPalBlur = 2;
inline constexpr std::uint32_t kPalAutorange = 4;
inline constexpr int kPaletteRangesMax = 23;

struct ColorRange {
  std::uint8_t start = 0;
  std::uint8_t length = 0;
};

struct Palette : Object {
  Palette() : Object(Kind::palette) {}
  std::array<std::uint8_t, 768> colors{};  // 256 entries of red, green, blue, 0 to 63 each
  std::uint32_t flags = 0;
  Fixed cycle = 0;  // the palette's step in the palette animation; 0 none
  std::vector<ColorRange> ranges;
  bool defined = false;
};

// ---------------------------------------------------------------------------------------------------
// The world's lists: filled by the map reader and the definitions, linked by the world build. The
// records are owned by the `ObjectModel`'s per-kind lists (map objects, regions; TEXTURE and PALETTE
// records are in their kind's list there, newest at the back) and by the vectors here (vertices, templates, REGION
// definitions). Create records through the helpers of world_defs.h so numbers and links stay right.

struct WorldLists {
  MapObject* objects = nullptr;       // every WALL, THING and ACTOR, newest first
  MapObject* first_object = nullptr;  // the level's first object: the head after the map was read
  Vertex* vertices = nullptr;         // newest first
  Region* regions = nullptr;          // newest first
  std::vector<Region*> region_table = std::vector<Region*>(kRegionSlots);  // by region number
  int vertex_count = 0;                                                    // the next vertex number
  int object_count = 0;                                                    // the last object number given
  int region_count = 0;                                                    // the next region number
  std::vector<std::unique_ptr<Vertex>> vertex_store;
  // By lower-case name: the map objects and regions of each name (oldest first), the template of each
  // defined WALL, THING or ACTOR name, and the REGION definitions.
  std::unordered_map<std::string, std::vector<MapObject*>> objects_by_name;
  std::unordered_map<std::string, std::vector<Region*>> regions_by_name;
  std::unordered_map<std::string, std::unique_ptr<MapObject>> templates;  // key: kind code, ':', name
  std::unordered_map<std::string, std::unique_ptr<RegionDef>> region_defs;
  std::array<MapObject*, 4> player_actors{};  // the ACTOR each network node plays
  Region* player_region = nullptr;
};

// The open WALL, THING, ACTOR, REGION or TEXTURE block's working state.
struct DefinitionScratch {
  Texture* texture = nullptr;               // WALL, THING, ACTOR: the TEXTURE, applied when the block ends
  RegionDef* region_def = nullptr;          // REGION: the definition being filled
  std::unique_ptr<Texture> reload_texture;  // TEXTURE during a reload: replaces the old one at the end
  Texture* replaced = nullptr;              // the record it replaces
  int errors_at_begin = 0;
  std::vector<std::uint32_t> early_delays;  // "-V356": DELAY given before BMAPS
  bool delays_given = false;
};

// FLIC textures: the restart decodes the FLIC's first frame into its picture (frame 0 becomes the
// current one); showing frame n decodes the frame after the current one when n lies past it and within
// the animation, so a texture animation that skips frames shows the next decoded one.
void restart_flic_texture(Texture& texture);
void show_flic_texture_frame(Texture& texture, int n);
// The frames of a declared FLIC (1 until its file was read).
int flic_frames(const Flic& flic);

// Where the definitions reach into the renderer, audio and FLIC player. Each hook does nothing until
// its subsystem is wired in (the FLIC ones decode frames, which needs nothing but the FLIC's file);
// the records' own fields are always set in full.
class WorldHooks {
 public:
  virtual ~WorldHooks() = default;
  virtual void flic_texture_restart(Texture& texture) { restart_flic_texture(texture); }
  // The texture animation's step of a FLIC texture: show FLIC frame n.
  virtual void flic_texture_show(Texture& texture, int n) { show_flic_texture_frame(texture, n); }
  virtual void stop_object_sound(MapObject&) {}                // a looping texture sound
  virtual void stop_plane_sound(Region&, bool /*ceiling*/) {}  // a SLOOP flat's sound
  virtual void wall_light(MapObject&) {}                       // a wall's side light
  virtual void choose_image(MapObject&) {}                     // the side image of a visible object
  virtual void choose_row_drawers(Region&, bool /*ceiling*/, const Bmap*) {}
  virtual bool sound_active() { return true; }             // a SOUND property is ignored without a sound device
  virtual int flic_frame_count(const Flic& flic) { return flic_frames(flic); }  // frames of an opened FLIC
  virtual void blur_tables_on() {}                         // a PALETTE with BLUR switches the renderer's blur tables on
  // Sounds the behaviours start (audio): an object's positional texture sound, when its cycle changed or
  // its SLOOP sound keeps playing; a floor's or ceiling's sound (a SLOOP one keeps playing).
  virtual void object_sound(MapObject&) {}
  virtual void plane_sound(Region&, bool /*ceiling*/) {}
};

}  // namespace orbek::script
