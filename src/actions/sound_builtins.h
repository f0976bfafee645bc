// The sound, CD and FLIC built-ins: STOP_SOUND, PLAY_CD, PLAY_FLIC and STOP_FLIC. They reach the
// audio layer and the FLIC player through the interpreter's ActionHost; their handlers are named in the
// instruction table's rows (`builtin::`).
#pragma once

#include "actions/interpreter.h"
