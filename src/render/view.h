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

#include "core/engine_variables.h"
#include "core/view_report.h"
#include "core/fixed.h"
#include "render/plane.h"
#include "render/palette.h"
#include "script/script.h"
#include "script/world_records.h"
#include "world/world.h"

namespace orbek::render {

// The engine variables the view reads are reached through the object model's value slots
// (`core::VariableSlots`, by `var::Id`); an empty slot reads as the variable's default from the
// engine-variable table. What a frame works out for the scripts (the view rectangle, the limited
// field of view and light distance, the statistics) it returns as a `core::ViewReport`, which the
// frame loop stores: drawing writes no engine variable but PLAYER_SIN, PLAYER_COS and PLAYER_MSIN.

// PLAYER_ANGLE's SKILL in a script's object model (its MIN and MAX limit the view angle), or nullptr.
const script::Skill* player_angle_skill(script::ObjectModel& script);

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
Camera player_camera(const core::VariableSlots& vars, script::Region* region);

// The rectangle a view is asked to fill, as SCREEN_X, SCREEN_Y, SCREEN_WIDTH and SCREEN_HGT give it
// for the player's view and POS_X, POS_Y, SIZE_X and SIZE_Y for a VIEW object: zero width or height
// means the whole frame; it is cut to the frame.
struct ScreenArea {
  Fixed x = 0, y = 0, width = 0, height = 0;
};

// The player's view's rectangle from SCREEN_X, SCREEN_Y, SCREEN_WIDTH and SCREEN_HGT.
ScreenArea player_screen_area(const core::VariableSlots& vars);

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
  const core::VariableSlots* vars = &core::kNoVariables;  // never null: empty slots when no script runs
  const script::Skill* player_angle = nullptr;             // PLAYER_ANGLE's MIN and MAX, when there is one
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
// capture. Called by the frame loop before the screen layers, which stores the report it returns.
core::ViewReport render_frame(ViewState& state, const FrameInputs& in);

// The per-view set-up into the rectangle `area`; false when the view has no size (reported once per
// run) and nothing may be drawn.
bool setup_view(ViewState& state, const FrameInputs& in, const Camera& camera, const ScreenArea& area);

// Set-up and drawing of one view into the rectangle `area`.
void render_view(ViewState& state, const FrameInputs& in, const Camera& camera, const ScreenArea& area);

// The view angle from PLAYER_ANGLE: normalised to 0..6432, limited by the variable's MIN and MAX when
// they are not 0, then pushed out of the SKIP_ANGLE windows around the four axis directions.
Fixed view_angle(Fixed angle, Fixed skip, Fixed min, Fixed max);
// PLAYER_ARC after the launcher's override (0: off) and the limits 409..2560.
Fixed limit_arc(Fixed arc, int override_degrees);
// The horizon row of a view `rows` high for tilt `tilt`.
int horizon_row(Fixed tilt, int rows);
// The eye height limited by the floor and ceiling (more room under and over sloped planes).
Fixed limit_eye(Fixed eye, Fixed floor, Fixed ceil, bool floor_slope, bool ceil_slope);

// The side and cycle a thing or actor shows as seen from the player at (player_x, player_y): its
// shown frame, side base, mirror marker, and its SIZE_X and SIZE_Y when the picture's size changed.
void choose_image(script::MapObject& object, Fixed player_x, Fixed player_y);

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
  friend bool setup_view(ViewState&, const FrameInputs&, const Camera&, const ScreenArea&);
  friend void render_view(ViewState&, const FrameInputs&, const Camera&, const ScreenArea&);
  friend core::ViewReport render_frame(ViewState&, const FrameInputs&);
  friend Result allocate_view_buffers(ViewState&, int, int, int);

  ViewParams params_;
  LightParams light_;
  bool no_size_reported_ = false;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orbek::render
