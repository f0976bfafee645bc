// The engine variables as the whole engine reaches them: one identifier per variable (`var::Id`, in the
// order of the script's engine-variable table) and one set of value slots (`VariableSlots`). The
// script's table (script/engine_vars.h) gives each variable its name, default and flags and binds
// its slot to the value of the variable's SKILL when it creates the variables; the core, the world,
// the renderer, the input layer and the app all read and write through the same slots:
//
//     vars.get(var::TIME_CORR, kFixedOne)   the value, or the fallback while the slot is empty
//     vars.set(var::RESULT, v)              stores, or does nothing while the slot is empty
//     vars.cell(var::PLAYER_X)              the value cell itself (nullptr while empty)
//
// An empty slot is skipped, never an error: code runs before the variables exist, and after a
// release that dropped their SKILLs.
#pragma once

#include <array>
#include <cstddef>

#include "core/fixed.h"

namespace orbek {

namespace var {

// Variable numbers, in the order of the script's engine-variable table.
enum Id : int {
  STEPS,
  TICKS,
  SECS,
  PLAYER_SIZE,
  PLAYER_CLIMB,
  WALK_PERIOD,
  WAVE_PERIOD,
  WALK_TIME,
  MUSIC_VOL,
  PSOUND_VOL,
  PSOUND_TONE,
  APPEND_MODE,
  PLAYER_VX,
  PLAYER_VY,
  PLAYER_VZ,
  PLAYER_VROT,
  PLAYER_TILT,
  PLAYER_ARC,
  PLAYER_LIGHT,
  LIGHT_DIST,
  DARK_DIST,
  MOTION_BLUR,
  PLAYER_WIDTH,
  IMPACT_VX,
  IMPACT_VY,
  PLAYER_ANGLE,
  PLAYER_X,
  PLAYER_Y,
  PLAYER_RANGE,
  SHOOT_RANGE,
  SHOOT_X,
  SHOOT_Y,
  DISPLAY_SIZE,
  MOUSE_X,
  MOUSE_Y,
  MOUSE_MODE,
  WALK,
  WAVE,
  PLAYER_SIN,
  PLAYER_COS,
  PLAYER_SPEED,
  ACCELERATION,
  TIME_CORR,
  TIME_FAC,
  RANDOM,
  FORCE_STRAFE,
  FORCE_ROT,
  FORCE_TILT,
  FORCE_AHEAD,
  RESULT,
  FORCE_UP,
  HIT_DIST,
  PLAYER_HGT,
  FLIC_STATUS,
  FLIC_FRAME,
  PLAYER_MSIN,
  ASPECT,
  MOUSE_CALM,
  TOUCH_RANGE,
  MICKEY_X,
  MICKEY_Y,
  MOUSE_MOVING,
  NODE,
  REMOTE_0,
  REMOTE_1,
  REMOTE_2,
  REMOTE_3,
  CHANNEL_0,
  CHANNEL_1,
  CHANNEL_2,
  CHANNEL_3,
  CHANNEL_4,
  CHANNEL_5,
  CHANNEL_6,
  CHANNEL_7,
  WAIT_ACTIONS,
  PLAYER_Z,
  MAP_MINX,
  MAP_MINY,
  MAP_MAXX,
  MAP_MAXY,
  MAP_MODE,
  MAP_ROT,
  MAP_DETAIL,
  MAP_SCALE,
  MAP_OFFSX,
  MAP_OFFSY,
  MAP_CENTERX,
  MAP_CENTERY,
  MAP_EDGE_X1,
  MAP_EDGE_X2,
  MAP_EDGE_Y1,
  MAP_EDGE_Y2,
  MAP_LAYER,
  TEXT_LAYER,
  PANEL_LAYER,
  COLOR_PLAYER,
  COLOR_ACTORS,
  COLOR_THINGS,
  COLOR_WALLS,
  COLOR_BORDER,
  COLOR_WAYS,
  SCREEN_WIDTH,
  SCREEN_HGT,
  SCREEN_X,
  SCREEN_Y,
  FRAME_WIDTH,
  FRAME_HGT,
  FRAME_X,
  FRAME_Y,
  FRAME_COLOR,
  JOY_SENSE,
  MOUSE_SENSE,
  KEY_SENSE,
  SHIFT_SENSE,
  MOUSE_TIME,
  JOYSTICK_X,
  JOYSTICK_Y,
  LAST_HIT,
  LAST_TOUCHED,
  HIT_MINDIST,
  INV_DIST,
  MINV_DIST,
  REAL_SPEED,
  STEP_DIST,
  WDIST_MAXX,
  WDIST_MINX,
  WDIST_MAXY,
  WDIST_MINY,
  FLOOR_HGT,
  CEIL_HGT,
  SLOPE_X,
  SLOPE_Y,
  SLOPE_AHEAD,
  SLOPE_SIDE,
  MOUSE_ANGLE,
  TOTAL_FRAMES,
  TOTAL_TIME,
  CD_TRACK,
  VESA_MODE,
  PLAYER_DEPTH,
  PLAYER_ROLL,
  PLAYER_LAST_X,
  PLAYER_LAST_Y,
  SIZE_Y,
  LINES,
  RECORD,
  AMBIENT,
  SKY_OFFS_X,
  SKY_OFFS_Y,
  ACTOR_WIDTH,
  THING_WIDTH,
  ACTOR_DIST,
  THING_DIST,
  SHOOT_SECTOR,
  ACTOR_CLIMB,
  SKIP_FRAMES,
  ACTOR_IMPACT_VX,
  ACTOR_IMPACT_VY,
  ACTOR_IMPACT_VZ,
  ACTOR_FLOOR_HGT,
  ACTOR_CEIL_HGT,
  PI,
  TWO_PI,
  HALF_PI,
  SHOOT_FAC,
  SHOOT_ANGLE,
  FRICTION,
  INERTIA,
  HIT_X,
  HIT_Y,
  KEY_SHIFT,
  RENDER_MODE,
  BLUR_MODE,
  NEXUS_MODE,
  MOVE_MODE,
  SOUND_VOL,
  CDAUDIO_VOL,
  FLOOR_MODE,
  BUFFER_MODE,
  TOUCH_MODE,
  TOUCH_TYPE,
  CLIPPING,
  TOUCH_STATE,
  CHANNEL,
  PALANIM_DELAY,
  IMPACT_VZ,
  IMPACT_VROT,
  BOUNCE_VX,
  BOUNCE_VY,
  MOVE_ANGLE,
  DELTA_ANGLE,
  SKIP_ANGLE,
  DEBUG_MODE,
  ERROR,
  ACTIVE_NEXUS,
  ACTIVE_OBJECTS,
  ACTIVE_TARGETS,
  ACTIVE_OBJTICKS,
  ACTIVE_REGTICKS,
  ACTIONS,
  BETWEENS,
  SEGMENTS,
  VISIBLES,
  SPANS,
  HPIXELS,
  MAX_DIST,
  TIME_ACTIONS,
  TIME_OBJECTS,
  TIME_TARGETS,
  TIME_RENDER,
  TIME_DRAW,
  TIME_FBUFFER,
  TIME_TOTAL,
  TIME_VERTICES,
  TIME_CLIPPING,
  TIME_SLICES,
  HERE_INDEX,
  MTOUCH_INDEX,
  NTOUCH_INDEX,
  PSTART_1,
  PEND_1,
  LSTART_1,
  LEND_1,
  SCOPE_1,
  SCOPE_2,
  SCOPE_3,
  SCOPE_4,
  LOAD_MODE,
  STR_LEN,
  GFX_X,
  GFX_Y,
  GFX_DX,
  GFX_DY,
  GFX_LAST_X,
  GFX_LAST_Y,
  EYE_DIST,
};

inline constexpr int kCount = EYE_DIST + 1;
}  // namespace var

namespace core {

// The value slots: a pointer into each variable's SKILL once it exists.
class VariableSlots {
 public:
  // The value cell, or nullptr while the slot is empty.
  Fixed* cell(var::Id id) const { return slots_[static_cast<std::size_t>(id)]; }
  Fixed* operator[](var::Id id) const { return cell(id); }
  // Points the slot at a value cell (nullptr empties it).
  void bind(var::Id id, Fixed* value) { slots_[static_cast<std::size_t>(id)] = value; }
  Fixed*& at(var::Id id) { return slots_[static_cast<std::size_t>(id)]; }
  // The value, or `fallback` when the slot is empty.
  Fixed get(var::Id id, Fixed fallback = 0) const {
    const Fixed* p = (*this)[id];
    return p ? *p : fallback;
  }
  // Stores when the slot exists; false when it is empty.
  bool set(var::Id id, Fixed value) const {
    Fixed* p = (*this)[id];
    if (!p) return false;
    *p = value;
    return true;
  }
  void clear() { slots_ = {}; }

 private:
  std::array<Fixed*, var::kCount> slots_{};
};

// Slots that are all empty: what the core reads before the variables exist.
inline const VariableSlots kNoVariables{};

}  // namespace core
}  // namespace orbek
