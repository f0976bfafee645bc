// The engine variables as the whole engine reaches them: one list gives every variable its identifier
// (`var::Id`), name, default and flags (`var::kTable`); one set of value slots (`VariableSlots`) holds
// their cells. The script (script/engine_vars.h) declares each variable as a SKILL and binds its slot
// to the SKILL's value when it creates the variables; the core, the world, the renderer, the input
// layer, the app and the interpreter all read and write through the same slots:
//
//     vars.get(var::TIME_CORR)   the value, or the table's default while the slot is empty
//     vars.set(var::RESULT, v)   stores, or does nothing while the slot is empty
//     vars.cell(var::PLAYER_X)   the value cell itself (nullptr while empty)
//
// An empty slot is skipped, never an error: code runs before the variables exist, and after a
// release that dropped their SKILLs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/fixed.h"

namespace orbek {

namespace var {

// A variable's SKILL flags, as the script's SKILLs number them: scripts may not assign it; the player's.
inline constexpr std::uint32_t kPlayer = 0x2;
inline constexpr std::uint32_t kReadOnly = 0x8;

// Every engine variable in the order of the family's table: X(name, default as a fixed value, flags).
// The identifiers and the table of names and defaults are both made from this one list.
// clang-format off
#define ORBEK_ENGINE_VARIABLES(X) \
  X(STEPS, 0, 0) \
  X(TICKS, 0, 0) \
  X(SECS, 0, 0) \
  X(PLAYER_SIZE, 3584, 0) \
  X(PLAYER_CLIMB, 2048, 0) \
  X(WALK_PERIOD, 4096, 0) \
  X(WAVE_PERIOD, 20480, 0) \
  X(WALK_TIME, 4096, 0) \
  X(MUSIC_VOL, 512, 0) \
  X(PSOUND_VOL, 1024, 0) \
  X(PSOUND_TONE, 1024, 0) \
  X(APPEND_MODE, 1024, 0) \
  X(PLAYER_VX, 0, 0) \
  X(PLAYER_VY, 0, 0) \
  X(PLAYER_VZ, 0, 0) \
  X(PLAYER_VROT, 0, 0) \
  X(PLAYER_TILT, 0, 0) \
  X(PLAYER_ARC, 1024, 0) \
  X(PLAYER_LIGHT, 1024, 0) \
  X(LIGHT_DIST, 10240, 0) \
  X(DARK_DIST, 1024000, 0) \
  X(MOTION_BLUR, 0, 0) \
  X(PLAYER_WIDTH, 1228, 0) \
  X(IMPACT_VX, 0, 0) \
  X(IMPACT_VY, 0, 0) \
  X(PLAYER_ANGLE, 0, 0) \
  X(PLAYER_X, 0, 0) \
  X(PLAYER_Y, 0, 0) \
  X(PLAYER_RANGE, 3072, 0) \
  X(SHOOT_RANGE, 512000, 0) \
  X(SHOOT_X, 0, 0) \
  X(SHOOT_Y, 0, 0) \
  X(DISPLAY_SIZE, 0, 0) \
  X(MOUSE_X, 0, 0) \
  X(MOUSE_Y, 0, 0) \
  X(MOUSE_MODE, 0, 0) \
  X(WALK, 0, kReadOnly) \
  X(WAVE, 0, kReadOnly) \
  X(PLAYER_SIN, 1024, kReadOnly) \
  X(PLAYER_COS, 1024, kReadOnly) \
  X(PLAYER_SPEED, 0, kReadOnly) \
  X(ACCELERATION, 0, kReadOnly) \
  X(TIME_CORR, 1024, kReadOnly) \
  X(TIME_FAC, 1024, kReadOnly) \
  X(RANDOM, 0, 0) \
  X(FORCE_STRAFE, 0, 0) \
  X(FORCE_ROT, 0, 0) \
  X(FORCE_TILT, 0, 0) \
  X(FORCE_AHEAD, 0, 0) \
  X(RESULT, 0, 0) \
  X(FORCE_UP, 0, 0) \
  X(HIT_DIST, 0, 0) \
  X(PLAYER_HGT, 0, kReadOnly | kPlayer) \
  X(FLIC_STATUS, 0, 0) \
  X(FLIC_FRAME, 0, kReadOnly) \
  X(PLAYER_MSIN, 1024, 0) \
  X(ASPECT, 1024, 0) \
  X(MOUSE_CALM, 1024, 0) \
  X(TOUCH_RANGE, 102400, 0) \
  X(MICKEY_X, 0, kReadOnly) \
  X(MICKEY_Y, 0, kReadOnly) \
  X(MOUSE_MOVING, 0, kReadOnly) \
  X(NODE, -1024, kReadOnly) \
  X(REMOTE_0, 0, 0) \
  X(REMOTE_1, 0, 0) \
  X(REMOTE_2, 0, 0) \
  X(REMOTE_3, 0, 0) \
  X(CHANNEL_0, 0, 0) \
  X(CHANNEL_1, 0, 0) \
  X(CHANNEL_2, 0, 0) \
  X(CHANNEL_3, 0, 0) \
  X(CHANNEL_4, 0, 0) \
  X(CHANNEL_5, 0, 0) \
  X(CHANNEL_6, 0, 0) \
  X(CHANNEL_7, 0, 0) \
  X(WAIT_ACTIONS, 0, 0) \
  X(PLAYER_Z, 0, 0) \
  X(MAP_MINX, 10240000, kReadOnly) \
  X(MAP_MINY, 10240000, kReadOnly) \
  X(MAP_MAXX, -10240000, kReadOnly) \
  X(MAP_MAXY, -10240000, kReadOnly) \
  X(MAP_MODE, 0, 0) \
  X(MAP_ROT, 0, 0) \
  X(MAP_DETAIL, 0, 0) \
  X(MAP_SCALE, 921, 0) \
  X(MAP_OFFSX, 0, 0) \
  X(MAP_OFFSY, 0, 0) \
  X(MAP_CENTERX, 0, 0) \
  X(MAP_CENTERY, 0, 0) \
  X(MAP_EDGE_X1, 0, 0) \
  X(MAP_EDGE_X2, 655360, 0) \
  X(MAP_EDGE_Y1, 0, 0) \
  X(MAP_EDGE_Y2, 491520, 0) \
  X(MAP_LAYER, 0, 0) \
  X(TEXT_LAYER, 0, 0) \
  X(PANEL_LAYER, 0, 0) \
  X(COLOR_PLAYER, 7168, 0) \
  X(COLOR_ACTORS, 3072, 0) \
  X(COLOR_THINGS, 13312, 0) \
  X(COLOR_WALLS, 249856, 0) \
  X(COLOR_BORDER, 17408, 0) \
  X(COLOR_WAYS, 0, 0) \
  X(SCREEN_WIDTH, 0, 0) \
  X(SCREEN_HGT, 0, 0) \
  X(SCREEN_X, 0, 0) \
  X(SCREEN_Y, 0, 0) \
  X(FRAME_WIDTH, 0, 0) \
  X(FRAME_HGT, 0, 0) \
  X(FRAME_X, 0, 0) \
  X(FRAME_Y, 0, 0) \
  X(FRAME_COLOR, 0, 0) \
  X(JOY_SENSE, 1024, 0) \
  X(MOUSE_SENSE, 1024, 0) \
  X(KEY_SENSE, 1024, 0) \
  X(SHIFT_SENSE, 2048, 0) \
  X(MOUSE_TIME, 4096, 0) \
  X(JOYSTICK_X, 0, kReadOnly) \
  X(JOYSTICK_Y, 0, kReadOnly) \
  X(LAST_HIT, 0, kReadOnly) \
  X(LAST_TOUCHED, 0, kReadOnly) \
  X(HIT_MINDIST, 0, kReadOnly) \
  X(INV_DIST, 0, kReadOnly) \
  X(MINV_DIST, 0, kReadOnly) \
  X(REAL_SPEED, 0, kReadOnly) \
  X(STEP_DIST, 0, kReadOnly) \
  X(WDIST_MAXX, 0, kReadOnly) \
  X(WDIST_MINX, 0, kReadOnly) \
  X(WDIST_MAXY, 0, kReadOnly) \
  X(WDIST_MINY, 0, kReadOnly) \
  X(FLOOR_HGT, 0, kReadOnly) \
  X(CEIL_HGT, 0, kReadOnly) \
  X(SLOPE_X, 0, kReadOnly) \
  X(SLOPE_Y, 0, kReadOnly) \
  X(SLOPE_AHEAD, 0, kReadOnly) \
  X(SLOPE_SIDE, 0, kReadOnly) \
  X(MOUSE_ANGLE, 0, 0) \
  X(TOTAL_FRAMES, 0, kReadOnly) \
  X(TOTAL_TIME, 0, kReadOnly) \
  X(CD_TRACK, 0, kReadOnly) \
  X(VESA_MODE, 0, kReadOnly) \
  X(PLAYER_DEPTH, 0, kReadOnly) \
  X(PLAYER_ROLL, 0, 0) \
  X(PLAYER_LAST_X, 0, 0) \
  X(PLAYER_LAST_Y, 0, 0) \
  X(SIZE_Y, 0, kReadOnly) \
  X(LINES, 0, kReadOnly) \
  X(RECORD, 0, 0) \
  X(AMBIENT, 0, 0) \
  X(SKY_OFFS_X, 0, 0) \
  X(SKY_OFFS_Y, 0, 0) \
  X(ACTOR_WIDTH, 1024, 0) \
  X(THING_WIDTH, 1024, 0) \
  X(ACTOR_DIST, 1024, 0) \
  X(THING_DIST, 1024, 0) \
  X(SHOOT_SECTOR, 0, 0) \
  X(ACTOR_CLIMB, 1126, 0) \
  X(SKIP_FRAMES, 5120, 0) \
  X(ACTOR_IMPACT_VX, 0, kReadOnly) \
  X(ACTOR_IMPACT_VY, 0, kReadOnly) \
  X(ACTOR_IMPACT_VZ, 0, kReadOnly) \
  X(ACTOR_FLOOR_HGT, 0, kReadOnly) \
  X(ACTOR_CEIL_HGT, 0, kReadOnly) \
  X(PI, 3216, kReadOnly) \
  X(TWO_PI, 6433, kReadOnly) \
  X(HALF_PI, 1608, kReadOnly) \
  X(SHOOT_FAC, 1024, 0) \
  X(SHOOT_ANGLE, 0, kReadOnly) \
  X(FRICTION, 0, 0) \
  X(INERTIA, 1024, 0) \
  X(HIT_X, 0, kReadOnly) \
  X(HIT_Y, 0, kReadOnly) \
  X(KEY_SHIFT, 0, 0) \
  X(RENDER_MODE, 512, 0) \
  X(BLUR_MODE, 0, 0) \
  X(NEXUS_MODE, 0, 0) \
  X(MOVE_MODE, 1024, 0) \
  X(SOUND_VOL, 1024, 0) \
  X(CDAUDIO_VOL, 614, 0) \
  X(FLOOR_MODE, 1024, 0) \
  X(BUFFER_MODE, 1024, 0) \
  X(TOUCH_MODE, 1024, 0) \
  X(TOUCH_TYPE, 0, 0) \
  X(CLIPPING, 512, 0) \
  X(TOUCH_STATE, 0, kReadOnly) \
  X(CHANNEL, 0, 0) \
  X(PALANIM_DELAY, 0, 0) \
  X(IMPACT_VZ, 0, 0) \
  X(IMPACT_VROT, 0, 0) \
  X(BOUNCE_VX, 0, 0) \
  X(BOUNCE_VY, 0, 0) \
  X(MOVE_ANGLE, 0, kReadOnly) \
  X(DELTA_ANGLE, 0, kReadOnly) \
  X(SKIP_ANGLE, 0, 0) \
  X(DEBUG_MODE, 0, 0) \
  X(ERROR, 0, kReadOnly) \
  X(ACTIVE_NEXUS, 0, kReadOnly) \
  X(ACTIVE_OBJECTS, 0, kReadOnly) \
  X(ACTIVE_TARGETS, 0, kReadOnly) \
  X(ACTIVE_OBJTICKS, 0, kReadOnly) \
  X(ACTIVE_REGTICKS, 0, kReadOnly) \
  X(ACTIONS, 0, kReadOnly) \
  X(BETWEENS, 0, kReadOnly) \
  X(SEGMENTS, 0, kReadOnly) \
  X(VISIBLES, 0, kReadOnly) \
  X(SPANS, 0, kReadOnly) \
  X(HPIXELS, 0, kReadOnly) \
  X(MAX_DIST, 1024000, kReadOnly) \
  X(TIME_ACTIONS, 0, kReadOnly) \
  X(TIME_OBJECTS, 0, kReadOnly) \
  X(TIME_TARGETS, 0, kReadOnly) \
  X(TIME_RENDER, 0, kReadOnly) \
  X(TIME_DRAW, 0, kReadOnly) \
  X(TIME_FBUFFER, 0, kReadOnly) \
  X(TIME_TOTAL, 0, kReadOnly) \
  X(TIME_VERTICES, 0, kReadOnly) \
  X(TIME_CLIPPING, 0, kReadOnly) \
  X(TIME_SLICES, 0, kReadOnly) \
  X(HERE_INDEX, 0, kReadOnly) \
  X(MTOUCH_INDEX, 0, kReadOnly) \
  X(NTOUCH_INDEX, 0, kReadOnly) \
  X(PSTART_1, 0, kReadOnly) \
  X(PEND_1, 0, kReadOnly) \
  X(LSTART_1, 0, kReadOnly) \
  X(LEND_1, 0, kReadOnly) \
  X(SCOPE_1, 0, 0) \
  X(SCOPE_2, 0, 0) \
  X(SCOPE_3, 0, 0) \
  X(SCOPE_4, 0, 0) \
  X(LOAD_MODE, 0, 0) \
  X(STR_LEN, 0, kReadOnly) \
  X(GFX_X, 0, 0) \
  X(GFX_Y, 0, 0) \
  X(GFX_DX, 1024000, 0) \
  X(GFX_DY, 1024000, 0) \
  X(GFX_LAST_X, 0, 0) \
  X(GFX_LAST_Y, 0, 0) \
  X(EYE_DIST, 512, 0)
// clang-format on

// Variable numbers, in the order of the table.
enum Id : int {
#define ORBEK_ENGINE_VARIABLE_ID(name, value, flags) name,
  ORBEK_ENGINE_VARIABLES(ORBEK_ENGINE_VARIABLE_ID)
#undef ORBEK_ENGINE_VARIABLE_ID
};

struct Definition {
  std::string_view name;
  Fixed value;          // the default
  std::uint32_t flags;  // kReadOnly, kPlayer
};

// The table: every variable's name, default and flags, by identifier.
inline constexpr auto kTable = std::to_array<Definition>({
#define ORBEK_ENGINE_VARIABLE_ROW(name, value, flags) {#name, value, flags},
    ORBEK_ENGINE_VARIABLES(ORBEK_ENGINE_VARIABLE_ROW)
#undef ORBEK_ENGINE_VARIABLE_ROW
});

inline constexpr int kCount = static_cast<int>(kTable.size());

// The default of a variable, as the table gives it.
constexpr Fixed default_value(Id id) { return kTable[static_cast<std::size_t>(id)].value; }

}  // namespace var

namespace core {

// The value slots: a pointer into each variable's SKILL once it exists.
class VariableSlots {
 public:
  // The value cell, or nullptr while the slot is empty.
  Fixed* cell(var::Id id) const { return slots_[static_cast<std::size_t>(id)]; }
  // The value, or the table's default while the slot is empty.
  Fixed get(var::Id id) const {
    const Fixed* p = cell(id);
    return p ? *p : var::default_value(id);
  }
  // The value, or `fallback` while the slot is empty: for the few callers that mean something other
  // than the default by an empty slot (no script running, a bound kept from before).
  Fixed get(var::Id id, Fixed fallback) const {
    const Fixed* p = cell(id);
    return p ? *p : fallback;
  }
  // Stores when the slot exists; false when it is empty.
  bool set(var::Id id, Fixed value) const {
    Fixed* p = cell(id);
    if (!p) return false;
    *p = value;
    return true;
  }
  // Points the slot at a value cell (nullptr empties it): done when the variables are created.
  void bind(var::Id id, Fixed* value) { slots_[static_cast<std::size_t>(id)] = value; }
  void clear() { slots_ = {}; }

 private:
  std::array<Fixed*, var::kCount> slots_{};
};

// Slots that are all empty: what the core reads before the variables exist.
inline const VariableSlots kNoVariables{};

}  // namespace core
}  // namespace orbek
