// The view's working data: per-view tables, the segment and slice pools, the flat planes. Private to
// the renderer: view.cpp sets up, then each stage has its file: wall_projection.cpp projects the walls,
// column_sweep.cpp sweeps the columns and draws their slices, flats.cpp draws floors and ceilings.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "render/drawers.h"
#include "render/touch_record.h"
#include "render/view.h"

namespace orbek::render {

// The texel rows of one image column that can show: every non-zero texel lies in [lo, hi]; `solid`
// when none between them is 0 (the column hides whatever lies behind it there).
struct ColumnExtent {
  std::uint16_t lo = 1, hi = 0;  // lo > hi: the column is wholly transparent
  bool solid = false;
};

// Things and actors (sprites and their attachments) join the sweep as segments of their own kinds:
// their projection pushes them on the bucket of their last column like a wall, the active list orders
// them among the walls, and the column walk clips them to the open window where it meets them (the
// walk in column_sweep.cpp passes over them until the sprite drawing fills that in).
enum class SegmentKind : std::uint8_t { wall, sprite, attachment };

// One projected wall or sprite of one view.
struct Segment {
  script::MapObject* object = nullptr;
  SegmentKind kind = SegmentKind::wall;
  int first = 0, last = 0;  // view columns
  bool from_left = false;   // seen from its LEFT side: region2 is the near region
  // The wall's ends in view space (depth, lateral; units), vertex1 then vertex2, before any clipping:
  // every column finds its point on the wall by meeting its ray with this line.
  double d1 = 0, l1 = 0, d2 = 0, l2 = 0;
  double length = 0;  // units
  double near_depth = 0, far_depth = 0;
  std::int64_t dist = 0;  // the smaller Manhattan distance of its ends (fixed)
  Segment* bucket_next = nullptr;
  Segment* active_next = nullptr;
  // Values at column `at`: the position along the wall (0 at vertex1, 1 at vertex2) and the depth.
  int at = -1;
  double a = 0, depth = 0;
  // A sprite: the frame it shows and where it stands. Its depth is `depth` in every column.
  const script::Picture* image = nullptr;
  const script::Texture* texture = nullptr;
  const ColumnExtent* extents = nullptr;  // of `image`; none for pictures that change (FLIC)
  bool mirror = false;
  double centre = 0, half_width = 0;  // lateral of its centre line and half its width, units
  double bottom = 0, top = 0;         // heights relative to the eye, units
  double texels_per_unit = 0;         // image rows per unit of height
  bool region_clip = false;           // cut to its region's floor and ceiling
  double clip_floor = 0, clip_ceil = 0;
  int light_row = 0;
  bool shadow = false;  // an attachment with SHADOW: drawn under its object's picture
  // A MODEL object: `image` is its rasterised picture of the screen rectangle from `model_left`,
  // `model_top` to `model_bottom` (rows), drawn one to one; -1 for a sprite.
  int model_left = -1, model_top = 0, model_bottom = 0;
  // Taken once per view by `prepare_sprite`: the same in every column of the sprite.
  bool empty = false;                // nothing of it can show
  double inv = 0;                    // pixels per unit of height at its depth
  double lead = 0, span_width = 0;   // lateral of its left edge; its width (units)
  int row_top = 0, row_bottom = 0;   // its rows [top, bottom) before the window's clamp
  std::int64_t step16 = 0;           // image rows per screen row, 16 fraction bits
  std::int64_t full_v16 = 0;         // image row at the bottom row, when the window does not cut it
  int full_count = 0;                // rows drawn then
};

// A piece of one column, drawn after the flats, last recorded first (so what lies behind is drawn
// before what lies in front of it in the same column).
struct Slice {
  ColumnDrawer draw = nullptr;
  ColumnSpan span;
};

// The floor or ceiling of one region as seen in a range of columns: the rows it covers per column.
// Turned into row runs by `draw_flats`.
struct FlatPlane {
  script::Region* region = nullptr;
  bool ceiling = false;
  int min_col = 0, max_col = -1;
  std::uint16_t* top = nullptr;     // first row per view column; kNoRow where the plane is absent
  std::uint16_t* bottom = nullptr;  // last row per view column
  // The rows drawn per column, kept once a nearer opaque sprite covers an end of some column's rows
  // (`cut`; its slice draws over them anyway): the plane's rows less those; empty as top 1, bottom 0.
  // The plane's own rows still decide where each row run begins, and so its texture mapping.
  bool cut = false;
  std::uint16_t* draw_top = nullptr;
  std::uint16_t* draw_bottom = nullptr;
  int next_same = -1;               // the previous plane of the same region and kind in this view
  // Mapping, fixed for the frame.
  const script::Picture* image = nullptr;
  const FlatDrawers* drawers = nullptr;
  double height_rel = 0;  // plane height minus the eye, units
  Fixed ambient_sum = 0;
  int light_floor = 0;  // lowest light value (brightest) the texture allows
  bool lightmap = false;
  double cos_a = 1, sin_a = 0;        // texture rotation
  double scale_u = 16, scale_v = 16;  // texels per unit
  double offs_u = 0, offs_v = 0;      // texels
  double anchor_x = 0, anchor_y = 0;  // units
};
inline constexpr std::uint16_t kNoRow = 0xFFFF;

struct LightmapSpan {
  RowSpan span;
  RowDrawer draw = nullptr;
};

struct PictureExtents {
  const std::uint8_t* pixels = nullptr;  // the picture's pixels when measured: a new buffer measures again
  int width = 0, height = 0;
  std::vector<ColumnExtent> columns;
};

// Rows of the column being swept that nearer opaque sprite pieces already cover: whatever lies behind
// them there is never seen, so it is not drawn.
struct CoveredRows {
  int top = 0, bottom = 0;  // [top, bottom)
};
inline constexpr int kMaxCovered = 8;

struct SkyColumn {
  const script::Texture* texture = nullptr;
  int cycle = -1;
  const std::uint8_t* texels = nullptr;
  int height = 0;
};

// The level's walls filed by the grid cell of their first vertex, so that a view visits only the
// cells within its clip distance: the view's cost follows what it can show, not the map's size.
// Made again whenever the world's geometry version, its object list or its object count changes.
// Indices are positions in the object list, so a view takes its walls in the list's order and its
// frames do not depend on the grid.
struct WallGrid {
  const world::WorldState* world = nullptr;
  std::uint32_t version = 0;
  const script::MapObject* head = nullptr;
  int object_count = -1;
  int region_count = -1, vertex_count = -1;
  std::int64_t min_x = 0, min_y = 0;
  int cols = 0, rows = 0;
  std::vector<std::uint32_t> cell_start;  // cols * rows + 1 offsets into `entries`
  std::vector<std::uint32_t> entries;     // wall indices, ascending within a cell
  std::vector<script::MapObject*> walls;  // every wall, in object-list order
  std::vector<std::uint32_t> far_walls;   // FAR walls: seen beyond the clip distance, always visited
  std::vector<script::MapObject*> things; // things and actors, in object-list order
  std::vector<std::uint32_t> candidates;  // one view's walls
};
inline constexpr int kGridCellShift = 14;  // 16 units a cell

struct ViewState::Impl {
  // Frame geometry.
  int frame_width = 0, frame_height = 0;
  int budget = 1;
  bool allocated = false;

  // Per view.
  std::uint8_t* frame = nullptr;  // the buffer drawn into (the plane, or its stereo buffer)
  int pitch = 0;
  int view_top = 0;  // the view rectangle's first row in the frame
  const ColumnDrawers* columns = nullptr;
  const PaletteState* palette = nullptr;
  const world::WorldState* world = nullptr;
  Camera camera;                         // after the eye limit and the stereo shift
  double cam_x = 0, cam_y = 0, eye = 0;  // units
  double cos_v = 1, sin_v = 0;           // of the view angle
  int step = 1;                          // 2 in the half-resolution mode
  bool floors = true;                    // FLOOR_MODE positive
  Fixed clipping = 512;
  std::int64_t clip_limit = 0;  // camera region's CLIP_DIST (1.5 times with CLIPPING)
  Fixed sky_offs_y = 0;
  Fixed thing_dist = 1024, actor_dist = 1024;  // THING_DIST, ACTOR_DIST: parts of the clip distance
  Fixed player_x = 0, player_y = 0;            // sides of things are chosen as the player sees them

  std::vector<double> column_slope;  // lateral per unit of depth of each column's ray
  std::vector<double> row_factor;    // focal_y / (horizon - row centre): depth per unit of plane height

  // Pools.
  std::vector<Segment> segments;
  int segment_count = 0;
  std::vector<Segment*> buckets;  // by last column
  Segment* active = nullptr;
  std::vector<Slice> slices;
  int slice_count = 0;
  bool slices_ran_out = false;  // the last view dropped slices: the pool grows before the next
  std::vector<FlatPlane> planes;
  int plane_count = 0;
  std::vector<std::uint16_t> plane_rows;  // top and bottom arrays of every plane
  std::vector<int> plane_of;              // by region number * 2 + ceiling: the plane now filled
  std::vector<std::uint32_t> plane_stamp;
  std::vector<std::uint32_t> clipped_stamp;  // by region number: clipped marker of this view
  std::uint32_t stamp = 0;
  std::vector<int> span_start;  // per row, for turning plane columns into row runs
  std::vector<int> drawn_start;  // per row, where the drawn part of a run begins
  std::vector<LightmapSpan> lightmap_spans;
  std::vector<SkyColumn> sky;  // per view column

  WallGrid grid;
  bool use_grid = true;  // off: every view visits every wall (tests compare the two)
  // What this view marked VISIBLE, cleared at the start of the next view (the rest of the world
  // never carries the mark).
  std::vector<script::Region*> shown_regions;
  std::vector<script::MapObject*> shown_objects;
  bool shown_valid = false;  // the lists belong to the grid's world

  void show(script::Region* r) {
    if (r->flags & script::kRegVisible) return;
    r->flags |= script::kRegVisible | script::kRegSeen;
    shown_regions.push_back(r);
  }
  void show(script::MapObject* o) {
    if (o->flags & script::kObjVisible) return;
    o->flags |= script::kObjVisible | script::kObjSeen;
    shown_objects.push_back(o);
  }

  // Sprite pictures measured for their transparent margins (FLIC pictures change and are not).
  std::unordered_map<const script::Picture*, PictureExtents> extents;
  // The pictures of this view's MODEL objects (and the held actor), kept until the next view.
  std::vector<std::unique_ptr<script::Picture>> model_pictures;
  int model_count = 0;
  CoveredRows covered[kMaxCovered];
  int covered_count = 0;  // reset for every column of the sweep
  bool cut_hidden = true;  // off: sprites are drawn whole, hiding nothing (tests compare the two)

  // What the pointer's view showed per column, for the hit test (touch.cpp).
  TouchRecord touch;

  // What the frame being composed reports back (render_frame returns it).
  core::ViewReport report;

  // Statistics of the view.
  int visibles = 0, spans = 0, hpixels = 0;
  std::int64_t max_dist = 0;
  int recursion = 0;
};

// Cuts rows [top, bottom) to what the covered rows leave where they take an end of it (nearly
// always). The covered ranges are merged and apart, so one inside the rows stays inside whatever the
// others cut: true when such a range splits them, which is left to the general cut.
inline bool cut_covered_ends(const ViewState::Impl& m, int& top, int& bottom) {
  bool split = false;
  for (int i = 0; i < m.covered_count; ++i) {
    const CoveredRows cv = m.covered[i];
    if (cv.bottom <= top || cv.top >= bottom) continue;
    if (cv.top <= top) top = cv.bottom;
    else if (cv.bottom >= bottom) bottom = cv.top;
    else split = true;
  }
  return split;
}

// The next free slice of the view's pool, or none when it ran out (it grows before the next view).
inline Slice* take_slice(ViewState::Impl& m) {
  if (m.slice_count >= static_cast<int>(m.slices.size())) {
    m.slices_ran_out = true;
    return nullptr;
  }
  return &m.slices[static_cast<std::size_t>(m.slice_count++)];
}

// Cuts the last slice taken from the pool to the rows no nearer opaque sprite covers in this column:
// it shrinks, splits in two (the extra piece taken from the pool) or goes. The texels of the rows left
// are exactly those the whole slice would have drawn there.
void clip_to_covered(ViewState::Impl& m);
// The extents of a sprite picture's columns, measured once.
const ColumnExtent* picture_extents(ViewState::Impl& m, const script::Picture& picture);

// The floor and ceiling of the object's region at its position, with the slope offsets (fixed).
void region_planes(const world::WorldState& w, const script::MapObject& o, Fixed& floor, Fixed& ceil);

// models.cpp
// The segment of a thing or actor with a MODEL texture at view depth `depth`: its current frame
// rasterised into a picture of the screen rectangle it covers; false when nothing of it is in view.
bool project_model(ViewState& state, script::MapObject& o, double depth, std::int64_t dist);
// The actor the player holds (TARGET HOLD) with a MODEL texture, drawn over the finished view.
void draw_held_model(ViewState& state);

// touch.cpp
// Starts the record of the view about to be swept (its parameters, its world, empty columns).
void begin_touch_record(ViewState& state);

// wall_projection.cpp: the walls in reach as segments filed by their last column, then the sprites.
void project_segments(ViewState& state);
// column_sweep.cpp: the walk of every column, recording slices and plane rows; the slices drawn.
void sweep_columns(ViewState& state);
void draw_columns(ViewState& state);
// flats.cpp: the recorded floor and ceiling rows drawn as row runs, then the LIGHTMAP flats.
void draw_flats(ViewState& state);

// grid.cpp
// Makes the grid again when the world changed; true when it is current.
bool refresh_grid(ViewState::Impl& m, const world::WorldState& w);
// The walls a view with clip distance `clip` round (cx, cy) may show, in object-list order, into
// `grid.candidates`; false when the grid does not help (the whole map is within reach).
bool collect_walls(WallGrid& grid, Fixed cx, Fixed cy, std::int64_t clip);
// Clears the VISIBLE marks of the last view.
void clear_shown(ViewState::Impl& m, const script::WorldLists& lists);

// sprites.cpp
// The side and cycle a wall with a sided or animated texture shows: its ends' clip distances and
// screen slopes (lateral per depth) as this view sees them.
void choose_wall_image(script::MapObject& wall, std::int64_t dist1, std::int64_t dist2, double slope1, double slope2);
// The segments of the things and actors in view, filed in the buckets after the walls'.
void project_sprites(ViewState& state);
// The order of the active list: true when sprite `s` lies in front of segment `x` (a wall or another
// sprite) wherever both are seen.
bool sprite_in_front(const ViewState::Impl& m, const Segment& s, const Segment& x);
// A sprite segment's cut to its region's floor and ceiling (GROUND things, CLIP textures) and its light
// row at that depth.
void clip_and_light_sprite(ViewState& state, Segment& g, const script::MapObject& o, const script::Texture& t,
                           double depth);
// The values of a sprite segment that every column shares; made when it is projected.
void prepare_sprite(ViewState& state, Segment& s);
// The sprite's piece of column `c` inside the open window [wt, wb) of the walk through `level`.
void clip_sprite(ViewState& state, Segment& s, int c, const script::Region* level, int wt, int wb);

}  // namespace orbek::render
