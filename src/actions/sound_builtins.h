// The sound built-ins whose table rows carry no handler of their own: STOP_SOUND and PLAY_CD. They
// reach the audio layer through the interpreter's ActionHost.
#pragma once

#include "actions/interpreter.h"

namespace orbek::actions {

void install_sound_builtins(BuiltinTable& builtins);

}  // namespace orbek::actions
