// The 3-D view of the software renderer: frame composition, the per-view camera and projection set-up,
// and the drawing of walls, floors and ceilings into the 8-bit frame buffer.
//
// Ownership: the frame buffer belongs to the video device; the world records to the object model. A
// `ViewState` keeps only pointers into both for the length of one `render_frame` call, plus its own
// tables and pools, which live from `allocate_view_buffers` (the level's world build) to the next.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/fixed.h"
#include "render/frame.h"
#include "render/palette.h"
#include "script/script.h"
#include "script/world.h"
#include "world/world.h"

namespace orbek::render {

// The engine variables the view reads and writes: field, variable, default when the slot is empty.
#define ORBEK_VIEW_VARIABLES(X)       \
  X(player_x, PLAYER_X, 0)            \
  X(player_y, PLAYER_Y, 0)            \
  X(player_z, PLAYER_Z, 0)            \
  X(player_angle, PLAYER_ANGLE, 0)    \
  X(player_tilt, PLAYER_TILT, 0)      \
  X(player_arc, PLAYER_ARC, 1024)     \
  X(player_sin, PLAYER_SIN, 1024)     \
  X(player_cos, PLAYER_COS, 1024)     \
  X(player_msin, PLAYER_MSIN, 1024)   \
  X(aspect, ASPECT, 1024)             \
  X(player_light, PLAYER_LIGHT, 1024) \
  X(light_dist, LIGHT_DIST, 10240)    \
  X(dark_dist, DARK_DIST, 1024000)    \
  X(ambient, AMBIENT, 0)              \
  X(skip_angle, SKIP_ANGLE, 0)        \
  X(motion_blur, MOTION_BLUR, 0)      \
  X(eye_dist, EYE_DIST, 512)          \
  X(screen_x, SCREEN_X, 0)            \
  X(screen_y, SCREEN_Y, 0)            \
  X(screen_width, SCREEN_WIDTH, 0)    \
  X(screen_hgt, SCREEN_HGT, 0)        \
  X(frame_x, FRAME_X, 0)              \
  X(frame_y, FRAME_Y, 0)              \
  X(frame_width, FRAME_WIDTH, 0)      \
  X(frame_hgt, FRAME_HGT, 0)          \
  X(frame_color, FRAME_COLOR, 0)      \
  X(render_mode, RENDER_MODE, 512)    \
  X(floor_mode, FLOOR_MODE, 1024)     \
  X(buffer_mode, BUFFER_MODE, 1024)   \
  X(clipping, CLIPPING, 512)          \
  X(sky_offs_y, SKY_OFFS_Y, 0)        \
  X(floor_hgt, FLOOR_HGT, 0)          \
  X(ceil_hgt, CEIL_HGT, 0)            \
  X(visibles, VISIBLES, 0)            \
  X(betweens, BETWEENS, 0)            \
  X(segments, SEGMENTS, 0)            \
  X(spans, SPANS, 0)                  \
  X(hpixels, HPIXELS, 0)              \
  X(max_dist, MAX_DIST, 1024000)      \
  X(time_render, TIME_RENDER, 0)      \
  X(time_draw, TIME_DRAW, 0)          \
  X(time_slices, TIME_SLICES, 0)      \
  X(time_clipping, TIME_CLIPPING, 0)  \
  X(time_vertices, TIME_VERTICES, 0)

// Value slots of those variables. An empty slot is skipped: reads give the default, writes go nowhere.
struct ViewVars {
#define ORBEK_VIEW_SLOT(field, NAME, def) Fixed* field = nullptr;
  ORBEK_VIEW_VARIABLES(ORBEK_VIEW_SLOT)
#undef ORBEK_VIEW_SLOT
  // PLAYER_ANGLE's own MIN and MAX (its SKILL record); 0 or empty means no limit.
  const Fixed* player_angle_min = nullptr;
  const Fixed* player_angle_max = nullptr;
};

// The slots of a script's engine variables (and PLAYER_ANGLE's MIN and MAX from its SKILL).
ViewVars bind_view_vars(script::ObjectModel& script);

// A set of variables with their defaults that the slots can point at: used where no script runs
// (tests, benchmarks, tools).
struct ViewVarValues {
#define ORBEK_VIEW_VALUE(field, NAME, def) Fixed field = def;
  ORBEK_VIEW_VARIABLES(ORBEK_VIEW_VALUE)
#undef ORBEK_VIEW_VALUE
  ViewVars slots();
};

// One camera: the player's, or a VIEW's GENIUS. `z` is the eye height; `floor_hgt` and `ceil_hgt` the
// floor and ceiling of the camera's region at its position (what FLOOR_HGT and CEIL_HGT hold for the
// player), which limit the eye.
struct Camera {
  Fixed x = 0, y = 0, z = 0;
  Fixed tilt = 0;
  Fixed angle = 0;
  Fixed floor_hgt = 0, ceil_hgt = 0;
  script::Region* region = nullptr;  // the region (level of a stack) the camera stands in
};

// The player's camera from the engine variables: PLAYER_X, PLAYER_Y, PLAYER_Z (the eye), PLAYER_TILT,
// PLAYER_ANGLE, FLOOR_HGT and CEIL_HGT, in the player's current region.
Camera player_camera(const ViewVars& vars, script::Region* region);

// A VIEW object as the frame composition needs it (the script's VIEW record supplies these).
struct ExtraView {
  bool visible = false;
  Fixed pos_x = 0, pos_y = 0, size_x = 0, size_y = 0;
  script::MapObject* genius = nullptr;
};

// A pending capture of the frame (screenshots into a BMAP, saved-game pictures): every step-th pixel of
// every step-th row, stored column by column with the bottom row first. Cleared once taken.
struct Capture {
  std::uint8_t* target = nullptr;  // width * height bytes, owned by the requester
  int width = 0;
  int height = 0;
  int step = 1;
};

// Everything one frame reads. Pointers are borrowed for the call.
struct FrameInputs {
  Plane* plane = nullptr;
  const PaletteState* palette = nullptr;
  ViewVars vars;
  const world::WorldState* world = nullptr;  // none: no map is loaded and no view is drawn
  std::span<const ExtraView> views;          // the script's VIEW objects, in list order
  Camera player;                             // PLAYER_X, PLAYER_Y, PLAYER_Z, tilt, angle, region
};

// The derived view parameters of the last `setup_view`, for tests and the sprite drawing.
struct ViewParams {
  int left = 0, top = 0, width = 0, height = 0;  // the view rectangle in the frame
  int horizon = 0;                               // view row of the horizon line
  Fixed arc = 0;                                 // PLAYER_ARC after its limits
  Fixed angle = 0;                               // the view angle after normalising and SKIP_ANGLE
  Fixed eye = 0;                                 // the eye height after its limits
  int vertical_scale = 0;                        // the vertical scale constant
  double focal_x = 0, focal_y = 0;               // pixels per unit at depth 1
  double tan_half = 0;                           // tangent of half the field of view
  bool half_resolution = false;
};

class ViewState;

// The light of a surface: the parameters of one view, applied to a depth and an ambient sum.
struct LightParams {
  double near_scale = 0;  // 1 / LIGHT_DIST: nearer surfaces are all at the brightest distance row
  double fall = 0;        // light value per unit of 1/depth
  int base = 0;           // in 1/64 of a light row, AMBIENT taken off
  // Light value (1024 per light row) of a surface at `depth` units with ambient sum `ambient` (fixed).
  // Inline: every wall column and floor row asks for one.
  int value(double depth, Fixed ambient_sum) const {
    const double s = depth > 0 ? std::min(1.0 / depth, near_scale) : near_scale;
    return ((base - ambient_sum) >> 6) * 1024 - static_cast<int>(fall * s);
  }
};

// Makes the view's buffers for a frame of width x height pixels and a segment budget of at least 1.
// Returns nothing (0) when they are had or the frame has no size, or failed when the memory cannot be
// had (the level load then fails).
Result allocate_view_buffers(ViewState& state, int width, int height, int budget = 1);

// Composes the 3-D part of one frame: background fill, the VIEW objects, the player's view, a pending
// capture. Called by the frame loop before the screen layers.
void render_frame(ViewState& state, const FrameInputs& in);

// The per-view set-up into the current view rectangle; false when the view has no size (reported
// once per run) and nothing may be drawn.
bool setup_view(ViewState& state, const FrameInputs& in, const Camera& camera);

// Set-up and drawing of one view.
void render_view(ViewState& state, const FrameInputs& in, const Camera& camera);

// The view angle from PLAYER_ANGLE: normalised to 0..6432, limited by the variable's MIN and MAX when
// they are not 0, then pushed out of the SKIP_ANGLE windows around the four axis directions.
Fixed view_angle(Fixed angle, Fixed skip, Fixed min, Fixed max);
// PLAYER_ARC after the launcher's override (0: off) and the limits 409..2560.
Fixed limit_arc(Fixed arc, int override_degrees);
// The horizon row of a view `rows` high for tilt `tilt`.
int horizon_row(Fixed tilt, int rows);
// The eye height limited by the floor and ceiling (more room under and over sloped planes).
Fixed limit_eye(Fixed eye, Fixed floor, Fixed ceil, bool floor_slope, bool ceil_slope);

// The renderer's per-engine state. One per engine; tests create it fresh.
class ViewState {
 public:
  ViewState();
  ~ViewState();
  ViewState(const ViewState&) = delete;
  ViewState& operator=(const ViewState&) = delete;

  // Set by the launcher's field-of-view option (degrees, 0 = off).
  int fov_override_degrees = 0;
  // Stereo output: when on, every view is drawn twice, the second time into the plane's stereo buffer.
  bool stereo = false;
  // A pending capture, taken at the end of the next frame.
  Capture capture;

  const ViewParams& params() const { return params_; }
  const LightParams& light() const { return light_; }
  bool no_size_reported() const { return no_size_reported_; }

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  friend bool setup_view(ViewState&, const FrameInputs&, const Camera&);
  friend void render_view(ViewState&, const FrameInputs&, const Camera&);
  friend void render_frame(ViewState&, const FrameInputs&);
  friend Result allocate_view_buffers(ViewState&, int, int, int);

  ViewParams params_;
  LightParams light_;
  bool no_size_reported_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orbek::render
