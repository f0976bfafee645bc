// The runtime's own small WDL script: default keys every game gets (quick save and load, motion blur,
// screenshots, quitting, sound toggle, the map and its zoom) and a free-flight movement action. It is
// read before the game's script, so a game that binds the same keys wins: the last binding of a
// trigger is the one kept.
#pragma once

#include <string_view>

#include "core/result.h"

namespace orbek::script {

class ScriptReader;

// The name the internal script goes by in error reports while it is read.
inline constexpr std::string_view kInternalScriptName = "internal WDL";

// The text: tabs, no line breaks; every name it declares begins with an underscore.
std::string_view internal_script_text();

// Parses the internal script under its own name: done when read to its end, fatal when the parse
// stopped on an error (counted).
Result read_internal_script(ScriptReader& reader);

}  // namespace orbek::script
