/*
 * Composes the software 3-D view and draws each view into its rectangle of the 8-bit frame.
 * render_frame fills the background, draws each VIEW object, then the player's view, then takes
 * any pending capture. render_view runs setup_view and draw_one once per eye. setup_view derives
 * the view parameters, the light and the ray tables, and copies what the drawing stages read into
 * the Impl, which the stages share. Touch recording is on only during the player's view and only
 * for its first eye, so the record holds the pieces of the view the mouse points into.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "core/console.h"
#include "render/view_impl.h"
#include "script/engine_vars.h"
#include "world/player.h"

namespace orbek::render {

namespace {

using core::VariableSlots;

// A variable's value, or its default from the engine-variable table while its slot is empty (no
// script has made the variables). With a constant `id` the default folds to a constant.
Fixed value(const VariableSlots& vars, var::Id id) {
  return vars.get(id);
}

// Minimum room kept between the eye and a flat plane (0.15 units), more over a sloped plane.
constexpr Fixed kEyeRoom = 153;
// 358 / 1024 is about 0.35 units, against 0.15 for a flat plane.
constexpr Fixed kEyeRoomSloped = 358;

// A plane counts as sloped when either of its two bits is set, so aim_camera tests with any-bit.
constexpr std::uint32_t kFloorSlope = script::kRegFloorAscend | script::kRegFloorDescend;
constexpr std::uint32_t kCeilSlope = script::kRegCeilAscend | script::kRegCeilDescend;

}  // namespace

// Copies the engine variables as they stand; the caller supplies the region, which nothing here
// reads from the variables.
Camera player_camera(const VariableSlots& vars, script::Region* region) {
  Camera c;
  c.x = value(vars, var::PLAYER_X);
  c.y = value(vars, var::PLAYER_Y);
  c.z = value(vars, var::PLAYER_Z);
  c.tilt = value(vars, var::PLAYER_TILT);
  c.angle = value(vars, var::PLAYER_ANGLE);
  c.floor_hgt = value(vars, var::FLOOR_HGT);
  c.ceil_hgt = value(vars, var::CEIL_HGT);
  c.region = region;
  return c;
}

const script::Skill* player_angle_skill(script::ObjectModel& script) {
  return script.lookup_as<script::Skill>("PLAYER_ANGLE", script::Kind::skill);
}

Fixed view_angle(Fixed angle, Fixed skip, Fixed min, Fixed max) { return world::facing_angle(angle, skip, min, max); }

// The override is clamped to 23..143 degrees and converted with rounding: 90 gives (90 * 17872201
// + 500000) / 1000000 = 1608. The ends give 411 and 2556, so an override always lands inside the
// final 409..2560 clamp.
Fixed limit_arc(Fixed arc, int override_degrees) {
  if (override_degrees != 0) {
    const std::int64_t d = std::clamp(override_degrees, 23, 143);
    arc = static_cast<Fixed>((d * 17872201 + 500000) / 1000000);
  }
  return std::clamp<Fixed>(arc, 409, 2560);
}

// Tilt 0 puts the horizon mid-view: rows 200 gives (512 * 200) >> 10 = 100. Tilt 512 gives 0, and
// a larger tilt gives a negative value that the clamp raises to row 0.
int horizon_row(Fixed tilt, int rows) {
  const std::int64_t h = ((static_cast<std::int64_t>(512) - tilt) * rows) >> 10;
  return static_cast<int>(std::clamp<std::int64_t>(h, 0, rows - 1));
}

// The ceiling limit is applied first, so when the room is too small for both the floor limit wins.
// With floor 0, ceiling 200 and flat planes, the eye is capped at 47 and then raised to 153.
Fixed limit_eye(Fixed eye, Fixed floor, Fixed ceil, bool floor_slope, bool ceil_slope) {
  eye = std::min(eye, ceil - (ceil_slope ? kEyeRoomSloped : kEyeRoom));
  return std::max(eye, floor + (floor_slope ? kEyeRoomSloped : kEyeRoom));
}

ViewState::ViewState() : impl_(std::make_unique<Impl>()) {}
ViewState::~ViewState() = default;

// Every pool scales with the frame width or height and with the budget. The touch record gets 8
// pieces and 2 sprite texel entries per column, which the first ran_out doubles.
Result allocate_view_buffers(ViewState& state, int width, int height, int budget) {
  ViewState::Impl& m = *state.impl_;
  budget = std::max(budget, 1);
  // A frame with no size leaves allocated false, so the next setup_view tries again.
  if (width <= 0 || height <= 0) {
    m.allocated = false;
    return Result::nothing;
  }
  try {
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    m.segments.assign(80 * static_cast<std::size_t>(budget), Segment{});
    m.buckets.assign(w, nullptr);
    m.slices.assign(w * static_cast<std::size_t>(budget) * 8, Slice{});
    const std::size_t plane_max = 256 * static_cast<std::size_t>(budget);
    m.planes.assign(plane_max, FlatPlane{});
    m.plane_rows.assign(plane_max * w * 4, 0);
    m.plane_of.assign(static_cast<std::size_t>(script::kRegionSlots) * 2, -1);
    m.plane_stamp.assign(static_cast<std::size_t>(script::kRegionSlots) * 2, 0);
    m.clipped_stamp.assign(static_cast<std::size_t>(script::kRegionSlots), 0);
    m.span_start.assign(h, 0);
    m.drawn_start.assign(h, 0);
    m.column_slope.assign(w, 0.0);
    m.row_factor.assign(h, 0.0);
    m.sky.assign(w, SkyColumn{});
    m.lightmap_spans.reserve(h);
    m.touch.pieces.assign(w * 8, TouchPiece{});
    m.touch.texels.assign(w * 2, TouchTexels{});
    // next equal to end makes TouchRecord::take refuse pieces until begin_touch_record runs.
    m.touch.next = m.touch.end = nullptr;
    m.touch.column_first.assign(w, nullptr);
    m.touch.column_last.assign(w, nullptr);
    m.touch.valid = false;
  } catch (const std::bad_alloc&) {
    core::console_print("\r\nRodiroz: not enough memory for the view buffers (%dx%d)", width, height);
    m.allocated = false;
    return Result::failed;
  }
  m.frame_width = width;
  m.frame_height = height;
  m.budget = budget;
  m.allocated = true;
  return Result::nothing;
}

namespace {

// The view rectangle: the area cut to the frame, zero width or height meaning the whole frame.
void place_view(ViewParams& p, const Plane& plane, const ScreenArea& area) {
  // Width is cut to what remains right of x. With plane width 320, x 300 and width 0, w becomes
  // 320 and then 20.
  const int x = std::clamp(fixed_int(area.x), 0, plane.width);
  const int y = std::clamp(fixed_int(area.y), 0, plane.height);
  int w = fixed_int(area.width);
  int h = fixed_int(area.height);
  if (w <= 0) w = plane.width;
  if (h <= 0) h = plane.height;
  p.left = x;
  p.top = y;
  p.width = std::clamp(w, 0, plane.width - x);
  p.height = std::clamp(h, 0, plane.height - y);
}

// Field of view: PLAYER_ARC within its limits, the vertical scale and the focal lengths.
void set_field_of_view(ViewParams& p, const VariableSlots& vars, const Plane& plane, int fov_override) {
  // The arc is in 1024ths of a radian, as the tan call shows. Arc 1608 gives a half-angle of about
  // 0.785, a tangent near 1, and a focal_x of half the view width. With ASPECT 1024,
  // vertical_scale is 4096 / 3 = 1365, never below 10.
  const Fixed arc = limit_arc(value(vars, var::PLAYER_ARC), fov_override);
  p.arc = arc;
  const double half = arc / 2 / 1024.0;
  const double t = std::tan(half) * 1024.0;
  const Fixed aspect = value(vars, var::ASPECT);
  p.vertical_scale = std::max(10, static_cast<int>(std::lround(t * aspect * 4 / 1024.0)) / 3);
  p.tan_half = std::tan(half);
  p.focal_x = (p.width / 2.0) / p.tan_half;
  // The games' frames fill a 4:3 screen, so a 320x200 pixel is taller than wide; ASPECT stretches more.
  const double pixel_aspect = (plane.height * 4.0) / (plane.width * 3.0);
  p.focal_y = p.focal_x * pixel_aspect * (aspect / 1024.0);
}

// Angle, eye, horizon: where the camera looks from and how far it tilts.
void aim_camera(ViewParams& p, ViewState::Impl& m, const FrameInputs& in, const Camera& camera) {
  const VariableSlots& vars = *in.vars;
  // With no PLAYER_ANGLE skill, min and max are 0, which view_angle treats as no limit.
  const Fixed amin = in.player_angle ? in.player_angle->min : 0;
  const Fixed amax = in.player_angle ? in.player_angle->max : 0;
  p.angle = view_angle(camera.angle, value(vars, var::SKIP_ANGLE), amin, amax);
  const double rad = p.angle / 1024.0;
  m.cos_v = std::cos(rad);
  m.sin_v = std::sin(rad);
  const bool floor_slope = camera.region && (camera.region->flags & kFloorSlope);
  const bool ceil_slope = camera.region && (camera.region->flags & kCeilSlope);
  p.eye = limit_eye(camera.z, camera.floor_hgt, camera.ceil_hgt, floor_slope, ceil_slope);
  // This reads p.height, so place_view must run before aim_camera.
  p.horizon = horizon_row(camera.tilt, p.height);
  p.half_resolution = value(vars, var::MOTION_BLUR) >= 512;
}

// Light: how surfaces darken with depth, from LIGHT_DIST (at least 1.0), DARK_DIST, PLAYER_LIGHT and
// AMBIENT. Returns LIGHT_DIST as limited.
Fixed set_light(LightParams& l, const VariableSlots& vars) {
  // With LIGHT_DIST 1024, PLAYER_LIGHT 1024 and DARK_DIST 0: near_s is 1, far_d is 2, far_s is 0.5
  // and fall is 30720. base is ((15360 + 15360) >> 4) = 1920, minus AMBIENT. When far_s is not
  // below near_s, fall is 0 and light does not fade with depth.
  const Fixed light_dist = std::max<Fixed>(value(vars, var::LIGHT_DIST), 1024);
  const Fixed player_light = value(vars, var::PLAYER_LIGHT);
  const std::int64_t dark = (static_cast<std::int64_t>(player_light) * value(vars, var::DARK_DIST) + 512) >> 10;
  const double near_s = 1024.0 / light_dist;
  const double far_d = (2.0 * light_dist + static_cast<double>(dark)) / 1024.0;
  const double far_s = far_d > 0 ? 1.0 / far_d : near_s;
  l.near_scale = near_s;
  l.fall = near_s - far_s > 0 ? 15360.0 * (player_light / 1024.0) / (near_s - far_s) : 0.0;
  l.base = ((static_cast<int>(std::floor(l.fall * far_s)) + 15360) >> 4) - value(vars, var::AMBIENT);
  return light_dist;
}

// Tables: the ray of every column, the depth factor of every row.
void fill_ray_tables(ViewState::Impl& m, const ViewParams& p) {
  // The tables are resized to the view, which is no larger than the allocated frame. horizon is an
  // integer and each row is sampled at r + 0.5, so dy is never 0 and row_factor never divides by
  // zero.
  const int w = p.width, h = p.height;
  m.column_slope.resize(static_cast<std::size_t>(w));
  for (int c = 0; c < w; ++c) m.column_slope[static_cast<std::size_t>(c)] = (w / 2.0 - c - 0.5) / p.focal_x;
  m.row_factor.resize(static_cast<std::size_t>(h));
  for (int r = 0; r < h; ++r) {
    const double dy = p.horizon - (r + 0.5);
    m.row_factor[static_cast<std::size_t>(r)] = p.focal_y / dy;
  }
}

// What the stages read of this view: the camera at the limited eye, the modes, the frame.
void take_view_inputs(ViewState::Impl& m, const ViewParams& p, const FrameInputs& in, const Camera& camera) {
  // The stages see the limited eye, not the requested one: camera.z is replaced and eye is kept in
  // units.
  const VariableSlots& vars = *in.vars;
  m.camera = camera;
  m.camera.z = p.eye;
  m.cam_x = camera.x / 1024.0;
  m.cam_y = camera.y / 1024.0;
  m.eye = p.eye / 1024.0;
  m.step = p.half_resolution ? 2 : 1;
  m.floors = value(vars, var::FLOOR_MODE) > 0;
  m.clipping = value(vars, var::CLIPPING);
  m.sky_offs_y = value(vars, var::SKY_OFFS_Y);
  m.thing_dist = value(vars, var::THING_DIST);
  m.actor_dist = value(vars, var::ACTOR_DIST);
  m.player_x = in.player.x;
  m.player_y = in.player.y;
  m.palette = in.palette;
  m.world = in.world;
  m.pitch = in.plane->pitch;
  m.view_top = p.top;
  m.columns = select_drawers(in.plane->width);
}

}  // namespace

bool setup_view(ViewState& state, const FrameInputs& in, const Camera& camera, const ScreenArea& area) {
  ViewState::Impl& m = *state.impl_;
  const VariableSlots& vars = *in.vars;
  ViewParams& p = state.params_;
  const Plane& plane = *in.plane;

  place_view(p, plane, area);
  m.report.frame = core::ViewRectangle{p.left, p.top, p.width, p.height};
  // A view one pixel wide or high is refused as well as an empty one.
  if (p.width <= 1 || p.height <= 1 || plane.empty()) {
    // The message appears once per ViewState, however many frames fail.
    if (!state.no_size_reported_) {
      core::console_print(
          "\r\nRodiroz: the view has no size (%dx%d) -- is there a VIDEO line, and did anything above it "
          "swallow it? Try -WDLERR.",
          p.width, p.height);
      state.no_size_reported_ = true;
    }
    return false;
  }
  // Buffers grow when the frame outgrows them, and the segment budget is kept.
  if (!m.allocated || m.frame_width < plane.width || m.frame_height < plane.height) {
    if (failed(allocate_view_buffers(state, plane.width, plane.height, m.budget))) return false;
  }

  set_field_of_view(p, vars, plane, state.fov_override_degrees);
  aim_camera(p, m, in, camera);
  const Fixed light_dist = set_light(state.light_, vars);
  fill_ray_tables(m, p);
  // PLAYER_SIN and PLAYER_COS follow the view angle, in the form the world computes them (the
  // integer routines in the deterministic mode).
  const bool integer_facing = in.angle_math == core::AngleMath::deterministic;
  // These match the world's own sine and cosine only if the same angle math is used, so
  // deterministic mode uses the integer routines.
  const Fixed sine = integer_facing ? core::deterministic_sin(p.angle) : static_cast<Fixed>(m.sin_v * 1024.0);
  const Fixed cosine = integer_facing ? core::deterministic_cos(p.angle) : static_cast<Fixed>(m.cos_v * 1024.0);
  vars.set(var::PLAYER_SIN, sine);
  vars.set(var::PLAYER_COS, cosine);
  vars.set(var::PLAYER_MSIN, -sine);
  m.report.limits = core::ViewLimits{p.arc, light_dist};
  m.report.statistics = {};
  take_view_inputs(m, p, in, camera);
  return true;
}

namespace {

// Each odd column becomes the blend of its neighbours, looked up as right * 256 + left. With width
// 4, column 1 blends 0 and 2, and column 3 has no right neighbour, so it copies column 2.
void smooth_view(ViewState::Impl& m, const ViewParams& p, const BlendTable& blend) {
  for (int r = 0; r < p.height; ++r) {
    std::uint8_t* row = m.frame + static_cast<std::ptrdiff_t>(p.top + r) * m.pitch + p.left;
    int c = 1;
    for (; c + 1 < p.width; c += 2) row[c] = blend[row[c + 1] * 256 + row[c - 1]];
    if (c < p.width) row[c] = row[c - 1];
  }
}

// Half-resolution fallback: each odd column copies the even column to its left.
void double_columns(ViewState::Impl& m, const ViewParams& p) {
  for (int r = 0; r < p.height; ++r) {
    std::uint8_t* row = m.frame + static_cast<std::ptrdiff_t>(p.top + r) * m.pitch + p.left;
    for (int c = 1; c < p.width; c += 2) row[c] = row[c - 1];
  }
}

// The order matters. Marks are refreshed and cleared before the camera's region is shown. The
// touch record is begun before the sweep that fills it. Flats are drawn before the columns that
// overlay them.
void draw_one(ViewState& state, const FrameInputs& in) {
  ViewState::Impl& m = state.impl();
  const ViewParams& p = state.params();
  const VariableSlots& vars = *in.vars;
  if (m.world) {
    // A world made anew drops the marks kept for the old one before they are cleared.
    (void)refresh_grid(m, *m.world);
    clear_shown(m, m.world->script.world);
    if (m.camera.region) m.show(m.camera.region);
    // Only the recording view begins a record; other sweeps find next equal to end and store
    // nothing.
    if (m.touch.recording) begin_touch_record(state);
    project_segments(state);
    sweep_columns(state);
  }
  // With floors off, the view rectangle is cleared to colour 0 so the columns draw over a blank
  // background.
  if (m.floors) {
    draw_flats(state);
  } else {
    for (int r = 0; r < p.height; ++r)
      std::memset(m.frame + static_cast<std::ptrdiff_t>(p.top + r) * m.pitch + p.left, 0,
                  static_cast<std::size_t>(p.width));
  }
  draw_columns(state);
  if (p.half_resolution) {
    const int fw = in.plane->width, fh = in.plane->height;
    // Smoothing is tried only at these three frame sizes; all others double columns.
    const bool smoothing_mode = (fw == 320 && fh == 200) || (fw == 640 && fh == 480) || (fw == 800 && fh == 600);
    const bool smoothing =
        value(vars, var::BUFFER_MODE) > 0 && value(vars, var::RENDER_MODE) >= -511 && smoothing_mode && m.palette && m.palette->blend != nullptr;
    if (smoothing)
      smooth_view(m, p, *m.palette->blend);
    else
      double_columns(m, p);
  }
  // The view's top row is cleared to colour 0 after all drawing.
  std::memset(m.frame + static_cast<std::ptrdiff_t>(p.top) * m.pitch + p.left, 0, static_cast<std::size_t>(p.width));
  if (m.world) draw_held_model(state);
  // max_dist is capped at 0x7FFFFFFF so it fits a Fixed.
  m.report.statistics = {m.visibles, m.segment_count, m.spans, m.hpixels,
                         static_cast<Fixed>(std::min<std::int64_t>(m.max_dist, 0x7FFFFFFF))};
}

}  // namespace

void render_view(ViewState& state, const FrameInputs& in, const Camera& camera, const ScreenArea& area) {
  const VariableSlots& vars = *in.vars;
  if (!in.plane || in.plane->empty()) return;
  const Fixed eye_dist = value(vars, var::EYE_DIST);
  const int eyes = state.stereo && in.plane->stereo ? 2 : 1;
  for (int e = 0; e < eyes; ++e) {
    Camera cam = camera;
    if (eyes == 2) {
      // Sideways by half the eye distance, perpendicular to the view: left eye first.
      const double rad = normalize_angle(camera.angle) / 1024.0;
      const double shift = (e == 0 ? 0.5 : -0.5) * eye_dist;
      cam.x += static_cast<Fixed>(std::lround(-std::sin(rad) * shift));
      cam.y += static_cast<Fixed>(std::lround(std::cos(rad) * shift));
    }
    if (!setup_view(state, in, cam, area)) return;
    // RENDER_MODE at or below 0 still runs the set-up, so the PLAYER_SIN and PLAYER_COS variables
    // and the report are updated, but nothing is drawn.
    if (value(vars, var::RENDER_MODE) <= 0) return;
    ViewState::Impl& m = state.impl();
    m.frame = e == 0 ? in.plane->data() : in.plane->stereo.get();
    if (e == 1) m.touch.stop();  // the pointer points into the first eye's picture
    draw_one(state, in);
  }
}

namespace {

// Rows and columns are capped both by the target and by how many steps fit the plane; plane width
// 320 with step 2 gives 160 columns. Each column is written bottom row first, so row 0 lands at
// the column's last byte. When fewer rows fit than the target holds, the leading bytes of each
// column are left unwritten.
void take_capture(Capture& cap, const Plane& plane) {
  if (!cap.target || cap.width <= 0 || cap.height <= 0) return;
  const int step = std::max(cap.step, 1);
  const int cols = std::min(cap.width, (plane.width + step - 1) / step);
  const int rows = std::min(cap.height, (plane.height + step - 1) / step);
  for (int i = 0; i < cols; ++i) {
    std::uint8_t* out = cap.target + static_cast<std::ptrdiff_t>(i) * cap.height;
    for (int j = 0; j < rows; ++j) out[cap.height - 1 - j] = plane.row(j * step)[i * step];
  }
  cap = Capture{};
}

}  // namespace

namespace {

// A VIEW object's camera: its GENIUS's place, the eye at the GENIUS's height plus its SKILL3, and the
// floor and ceiling of the GENIUS's region at that place.
Camera genius_camera(const world::WorldState& world, const script::MapObject& g) {
  // The camera's tilt stays 0. Both planes are read at the genius's place, and a region flagged
  // kRegBase never has its floor lowered by a descending slope.
  Camera cam;
  cam.x = g.vertex1->x;
  cam.y = g.vertex1->y;
  cam.z = g.vertex1->z + g.height + g.skills[2];
  cam.angle = g.length_or_angle;
  cam.region = g.region1;
  if (cam.region) {
    const script::Region& r = *cam.region;
    const Fixed off = world::slope_offset(world, cam.x, cam.y, &r);
    Fixed floor = r.floor_hgt, ceil = r.ceil_hgt;
    Fixed floor_off = (r.flags & script::kRegFloorAscend) ? off : (r.flags & script::kRegFloorDescend) ? -off : 0;
    if ((r.flags & script::kRegBase) && floor_off < 0) floor_off = 0;
    floor += floor_off;
    if (r.flags & script::kRegCeilAscend) ceil += off;
    if (r.flags & script::kRegCeilDescend) ceil -= off;
    cam.floor_hgt = floor;
    cam.ceil_hgt = ceil;
  }
  return cam;
}

// The VIEW objects, each into its own rectangle, before the player's view.
void render_extra_views(ViewState& state, const FrameInputs& in) {
  // Each call overwrites the shared params and Impl; the player's view runs after these, so what
  // remains after the frame is the player's.
  for (const ExtraView& view : in.views) {
    if (!view.visible || view.size_x <= 0 || view.size_y <= 0 || !view.genius) continue;
    if (!view.genius->vertex1) continue;
    render_view(state, in, genius_camera(*in.world, *view.genius),
                ScreenArea{view.pos_x, view.pos_y, view.size_x, view.size_y});
  }
}

}  // namespace

ScreenArea player_screen_area(const VariableSlots& vars) {
  return {value(vars, var::SCREEN_X), value(vars, var::SCREEN_Y), value(vars, var::SCREEN_WIDTH),
          value(vars, var::SCREEN_HGT)};
}

// The fill uses the low byte of FRAME_COLOR's integer part and covers pitch times height, padding
// included. FRAME_COLOR 0 skips the fill.
core::ViewReport render_frame(ViewState& state, const FrameInputs& in) {
  const VariableSlots& vars = *in.vars;
  if (!in.plane || in.plane->empty()) return {};
  Plane& plane = *in.plane;
  core::ViewReport& report = state.impl().report;
  report = {};
  const Fixed frame_colour = value(vars, var::FRAME_COLOR);
  if (frame_colour != 0)
    std::memset(plane.data(), fixed_int(frame_colour) & 255,
                static_cast<std::size_t>(plane.pitch) * static_cast<std::size_t>(plane.height));

  if (in.world) {
    TouchRecord& touch = state.impl().touch;
    // Recording is stopped before the VIEW objects so their sweeps leave the previous record
    // alone.
    touch.stop();
    render_extra_views(state, in);
    touch.recording = true;  // the pointer points into the player's view
    render_view(state, in, in.player, player_screen_area(vars));
    // Recording stops again so that no sweep outside this call stores pieces.
    touch.stop();
  }
  take_capture(state.capture, plane);
  report.composed = true;
  return report;
}

}  // namespace orbek::render
