// The built-in instructions that need no other subsystem: strings, the print file, the graphics-page
// rows of a system without a graphics page, SET_INFO and BEEP. Their handlers are named in the
// instruction table's rows (`builtin::`), as are those of the files that act on the world, the screen
// or the devices.
#pragma once

#include "actions/interpreter.h"

namespace orbek::actions {

// A STRING's text written by TO_STRING: "%.3f" of x / 1024 when x has fraction bits, else "%d".
std::string number_text(Fixed x);

}  // namespace orbek::actions
