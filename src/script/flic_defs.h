// FLIC declarations: the whole file read at the declaring line.
#pragma once

#include "core/result.h"
#include "script/script.h"

namespace orbek::script {

// FLIC name, file: reads the whole file and checks its header; a file that cannot be read or has a bad
// header is an error of the declaring line. The FLIC's picture is sized for its frames.
Result load_flic(ScriptReader& s, Flic& flic);

}  // namespace orbek::script
