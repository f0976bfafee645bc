// The engine variables: 237 predefined SKILLs that the engine and the scripts share. The engine reads
// and writes each one through its value slot, which is empty until the variables are created; code that
// finds an empty slot skips the variable.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/engine_variables.h"
#include "core/fixed.h"
#include "script/objects.h"

namespace orbek::script {

class ObjectModel;
struct ParseOptions;

// The variable identifiers and their value slots are the core's (core/engine_variables.h): every
// subsystem reaches an engine variable the same way, `variables.get(var::X, fallback)`.
namespace var = ::orbek::var;
using core::VariableSlots;


struct EngineVariable {
  std::string_view name;
  Fixed value;          // the default
  std::uint32_t flags;  // kSkillReadOnly (scripts may not assign), kSkillPlayer
};

inline constexpr int kEngineVariableCount = var::kCount;

// Every variable in its order, with its default (fixed value) and flags.
inline constexpr std::array<EngineVariable, kEngineVariableCount> kEngineVariables = {{
    {"STEPS", 0, 0},
    {"TICKS", 0, 0},
    {"SECS", 0, 0},
    {"PLAYER_SIZE", 3584, 0},
    {"PLAYER_CLIMB", 2048, 0},
    {"WALK_PERIOD", 4096, 0},
    {"WAVE_PERIOD", 20480, 0},
    {"WALK_TIME", 4096, 0},
    {"MUSIC_VOL", 512, 0},
    {"PSOUND_VOL", 1024, 0},
    {"PSOUND_TONE", 1024, 0},
    {"APPEND_MODE", 1024, 0},
    {"PLAYER_VX", 0, 0},
    {"PLAYER_VY", 0, 0},
    {"PLAYER_VZ", 0, 0},
    {"PLAYER_VROT", 0, 0},
    {"PLAYER_TILT", 0, 0},
    {"PLAYER_ARC", 1024, 0},
    {"PLAYER_LIGHT", 1024, 0},
    {"LIGHT_DIST", 10240, 0},
    {"DARK_DIST", 1024000, 0},
    {"MOTION_BLUR", 0, 0},
    {"PLAYER_WIDTH", 1228, 0},
    {"IMPACT_VX", 0, 0},
    {"IMPACT_VY", 0, 0},
    {"PLAYER_ANGLE", 0, 0},
    {"PLAYER_X", 0, 0},
    {"PLAYER_Y", 0, 0},
    {"PLAYER_RANGE", 3072, 0},
    {"SHOOT_RANGE", 512000, 0},
    {"SHOOT_X", 0, 0},
    {"SHOOT_Y", 0, 0},
    {"DISPLAY_SIZE", 0, 0},
    {"MOUSE_X", 0, 0},
    {"MOUSE_Y", 0, 0},
    {"MOUSE_MODE", 0, 0},
    {"WALK", 0, kSkillReadOnly},
    {"WAVE", 0, kSkillReadOnly},
    {"PLAYER_SIN", 1024, kSkillReadOnly},
    {"PLAYER_COS", 1024, kSkillReadOnly},
    {"PLAYER_SPEED", 0, kSkillReadOnly},
    {"ACCELERATION", 0, kSkillReadOnly},
    {"TIME_CORR", 1024, kSkillReadOnly},
    {"TIME_FAC", 1024, kSkillReadOnly},
    {"RANDOM", 0, 0},
    {"FORCE_STRAFE", 0, 0},
    {"FORCE_ROT", 0, 0},
    {"FORCE_TILT", 0, 0},
    {"FORCE_AHEAD", 0, 0},
    {"RESULT", 0, 0},
    {"FORCE_UP", 0, 0},
    {"HIT_DIST", 0, 0},
    {"PLAYER_HGT", 0, kSkillReadOnly | kSkillPlayer},
    {"FLIC_STATUS", 0, 0},
    {"FLIC_FRAME", 0, kSkillReadOnly},
    {"PLAYER_MSIN", 1024, 0},
    {"ASPECT", 1024, 0},
    {"MOUSE_CALM", 1024, 0},
    {"TOUCH_RANGE", 102400, 0},
    {"MICKEY_X", 0, kSkillReadOnly},
    {"MICKEY_Y", 0, kSkillReadOnly},
    {"MOUSE_MOVING", 0, kSkillReadOnly},
    {"NODE", -1024, kSkillReadOnly},
    {"REMOTE_0", 0, 0},
    {"REMOTE_1", 0, 0},
    {"REMOTE_2", 0, 0},
    {"REMOTE_3", 0, 0},
    {"CHANNEL_0", 0, 0},
    {"CHANNEL_1", 0, 0},
    {"CHANNEL_2", 0, 0},
    {"CHANNEL_3", 0, 0},
    {"CHANNEL_4", 0, 0},
    {"CHANNEL_5", 0, 0},
    {"CHANNEL_6", 0, 0},
    {"CHANNEL_7", 0, 0},
    {"WAIT_ACTIONS", 0, 0},
    {"PLAYER_Z", 0, 0},
    {"MAP_MINX", 10240000, kSkillReadOnly},
    {"MAP_MINY", 10240000, kSkillReadOnly},
    {"MAP_MAXX", -10240000, kSkillReadOnly},
    {"MAP_MAXY", -10240000, kSkillReadOnly},
    {"MAP_MODE", 0, 0},
    {"MAP_ROT", 0, 0},
    {"MAP_DETAIL", 0, 0},
    {"MAP_SCALE", 921, 0},
    {"MAP_OFFSX", 0, 0},
    {"MAP_OFFSY", 0, 0},
    {"MAP_CENTERX", 0, 0},
    {"MAP_CENTERY", 0, 0},
    {"MAP_EDGE_X1", 0, 0},
    {"MAP_EDGE_X2", 655360, 0},
    {"MAP_EDGE_Y1", 0, 0},
    {"MAP_EDGE_Y2", 491520, 0},
    {"MAP_LAYER", 0, 0},
    {"TEXT_LAYER", 0, 0},
    {"PANEL_LAYER", 0, 0},
    {"COLOR_PLAYER", 7168, 0},
    {"COLOR_ACTORS", 3072, 0},
    {"COLOR_THINGS", 13312, 0},
    {"COLOR_WALLS", 249856, 0},
    {"COLOR_BORDER", 17408, 0},
    {"COLOR_WAYS", 0, 0},
    {"SCREEN_WIDTH", 0, 0},
    {"SCREEN_HGT", 0, 0},
    {"SCREEN_X", 0, 0},
    {"SCREEN_Y", 0, 0},
    {"FRAME_WIDTH", 0, 0},
    {"FRAME_HGT", 0, 0},
    {"FRAME_X", 0, 0},
    {"FRAME_Y", 0, 0},
    {"FRAME_COLOR", 0, 0},
    {"JOY_SENSE", 1024, 0},
    {"MOUSE_SENSE", 1024, 0},
    {"KEY_SENSE", 1024, 0},
    {"SHIFT_SENSE", 2048, 0},
    {"MOUSE_TIME", 4096, 0},
    {"JOYSTICK_X", 0, kSkillReadOnly},
    {"JOYSTICK_Y", 0, kSkillReadOnly},
    {"LAST_HIT", 0, kSkillReadOnly},
    {"LAST_TOUCHED", 0, kSkillReadOnly},
    {"HIT_MINDIST", 0, kSkillReadOnly},
    {"INV_DIST", 0, kSkillReadOnly},
    {"MINV_DIST", 0, kSkillReadOnly},
    {"REAL_SPEED", 0, kSkillReadOnly},
    {"STEP_DIST", 0, kSkillReadOnly},
    {"WDIST_MAXX", 0, kSkillReadOnly},
    {"WDIST_MINX", 0, kSkillReadOnly},
    {"WDIST_MAXY", 0, kSkillReadOnly},
    {"WDIST_MINY", 0, kSkillReadOnly},
    {"FLOOR_HGT", 0, kSkillReadOnly},
    {"CEIL_HGT", 0, kSkillReadOnly},
    {"SLOPE_X", 0, kSkillReadOnly},
    {"SLOPE_Y", 0, kSkillReadOnly},
    {"SLOPE_AHEAD", 0, kSkillReadOnly},
    {"SLOPE_SIDE", 0, kSkillReadOnly},
    {"MOUSE_ANGLE", 0, 0},
    {"TOTAL_FRAMES", 0, kSkillReadOnly},
    {"TOTAL_TIME", 0, kSkillReadOnly},
    {"CD_TRACK", 0, kSkillReadOnly},
    {"VESA_MODE", 0, kSkillReadOnly},
    {"PLAYER_DEPTH", 0, kSkillReadOnly},
    {"PLAYER_ROLL", 0, 0},
    {"PLAYER_LAST_X", 0, 0},
    {"PLAYER_LAST_Y", 0, 0},
    {"SIZE_Y", 0, kSkillReadOnly},
    {"LINES", 0, kSkillReadOnly},
    {"RECORD", 0, 0},
    {"AMBIENT", 0, 0},
    {"SKY_OFFS_X", 0, 0},
    {"SKY_OFFS_Y", 0, 0},
    {"ACTOR_WIDTH", 1024, 0},
    {"THING_WIDTH", 1024, 0},
    {"ACTOR_DIST", 1024, 0},
    {"THING_DIST", 1024, 0},
    {"SHOOT_SECTOR", 0, 0},
    {"ACTOR_CLIMB", 1126, 0},
    {"SKIP_FRAMES", 5120, 0},
    {"ACTOR_IMPACT_VX", 0, kSkillReadOnly},
    {"ACTOR_IMPACT_VY", 0, kSkillReadOnly},
    {"ACTOR_IMPACT_VZ", 0, kSkillReadOnly},
    {"ACTOR_FLOOR_HGT", 0, kSkillReadOnly},
    {"ACTOR_CEIL_HGT", 0, kSkillReadOnly},
    {"PI", 3216, kSkillReadOnly},
    {"TWO_PI", 6433, kSkillReadOnly},
    {"HALF_PI", 1608, kSkillReadOnly},
    {"SHOOT_FAC", 1024, 0},
    {"SHOOT_ANGLE", 0, kSkillReadOnly},
    {"FRICTION", 0, 0},
    {"INERTIA", 1024, 0},
    {"HIT_X", 0, kSkillReadOnly},
    {"HIT_Y", 0, kSkillReadOnly},
    {"KEY_SHIFT", 0, 0},
    {"RENDER_MODE", 512, 0},
    {"BLUR_MODE", 0, 0},
    {"NEXUS_MODE", 0, 0},
    {"MOVE_MODE", 1024, 0},
    {"SOUND_VOL", 1024, 0},
    {"CDAUDIO_VOL", 614, 0},
    {"FLOOR_MODE", 1024, 0},
    {"BUFFER_MODE", 1024, 0},
    {"TOUCH_MODE", 1024, 0},
    {"TOUCH_TYPE", 0, 0},
    {"CLIPPING", 512, 0},
    {"TOUCH_STATE", 0, kSkillReadOnly},
    {"CHANNEL", 0, 0},
    {"PALANIM_DELAY", 0, 0},
    {"IMPACT_VZ", 0, 0},
    {"IMPACT_VROT", 0, 0},
    {"BOUNCE_VX", 0, 0},
    {"BOUNCE_VY", 0, 0},
    {"MOVE_ANGLE", 0, kSkillReadOnly},
    {"DELTA_ANGLE", 0, kSkillReadOnly},
    {"SKIP_ANGLE", 0, 0},
    {"DEBUG_MODE", 0, 0},
    {"ERROR", 0, kSkillReadOnly},
    {"ACTIVE_NEXUS", 0, kSkillReadOnly},
    {"ACTIVE_OBJECTS", 0, kSkillReadOnly},
    {"ACTIVE_TARGETS", 0, kSkillReadOnly},
    {"ACTIVE_OBJTICKS", 0, kSkillReadOnly},
    {"ACTIVE_REGTICKS", 0, kSkillReadOnly},
    {"ACTIONS", 0, kSkillReadOnly},
    {"BETWEENS", 0, kSkillReadOnly},
    {"SEGMENTS", 0, kSkillReadOnly},
    {"VISIBLES", 0, kSkillReadOnly},
    {"SPANS", 0, kSkillReadOnly},
    {"HPIXELS", 0, kSkillReadOnly},
    {"MAX_DIST", 1024000, kSkillReadOnly},
    {"TIME_ACTIONS", 0, kSkillReadOnly},
    {"TIME_OBJECTS", 0, kSkillReadOnly},
    {"TIME_TARGETS", 0, kSkillReadOnly},
    {"TIME_RENDER", 0, kSkillReadOnly},
    {"TIME_DRAW", 0, kSkillReadOnly},
    {"TIME_FBUFFER", 0, kSkillReadOnly},
    {"TIME_TOTAL", 0, kSkillReadOnly},
    {"TIME_VERTICES", 0, kSkillReadOnly},
    {"TIME_CLIPPING", 0, kSkillReadOnly},
    {"TIME_SLICES", 0, kSkillReadOnly},
    {"HERE_INDEX", 0, kSkillReadOnly},
    {"MTOUCH_INDEX", 0, kSkillReadOnly},
    {"NTOUCH_INDEX", 0, kSkillReadOnly},
    {"PSTART_1", 0, kSkillReadOnly},
    {"PEND_1", 0, kSkillReadOnly},
    {"LSTART_1", 0, kSkillReadOnly},
    {"LEND_1", 0, kSkillReadOnly},
    {"SCOPE_1", 0, 0},
    {"SCOPE_2", 0, 0},
    {"SCOPE_3", 0, 0},
    {"SCOPE_4", 0, 0},
    {"LOAD_MODE", 0, 0},
    {"STR_LEN", 0, kSkillReadOnly},
    {"GFX_X", 0, 0},
    {"GFX_Y", 0, 0},
    {"GFX_DX", 1024000, 0},
    {"GFX_DY", 1024000, 0},
    {"GFX_LAST_X", 0, 0},
    {"GFX_LAST_Y", 0, 0},
    {"EYE_DIST", 512, 0},
}};
static_assert(kEngineVariables[var::EYE_DIST].name == "EYE_DIST");

// The variable of that name (without case), or -1.
int engine_variable_index(std::string_view name);

// Declares every engine variable as a SKILL (marked referenced) and fills its slot: the default value
// and the table's flags, unless a level change keeps the variables, or keeps LOCAL skills and the SKILL
// is LOCAL. NODE then takes the "-NODE" value. 0, or the failure of a declaration.
Result create_engine_variables(ObjectModel& model, const ParseOptions& options);

// Every engine variable at its default with its slot bound, outside any object model: for code that
// draws or steps without a script (tests, benchmarks, tools). The slots point into this object, so it
// is neither copied nor moved.
class DefaultVariables {
 public:
  DefaultVariables() {
    for (std::size_t i = 0; i < values_.size(); ++i) {
      values_[i] = kEngineVariables[i].value;
      slots_.bind(static_cast<var::Id>(i), &values_[i]);
    }
  }
  DefaultVariables(const DefaultVariables&) = delete;
  DefaultVariables& operator=(const DefaultVariables&) = delete;

  Fixed& operator[](var::Id id) { return values_[static_cast<std::size_t>(id)]; }
  Fixed operator[](var::Id id) const { return values_[static_cast<std::size_t>(id)]; }
  const VariableSlots& slots() const { return slots_; }

 private:
  std::array<Fixed, kEngineVariableCount> values_{};
  VariableSlots slots_;
};

}  // namespace orbek::script
