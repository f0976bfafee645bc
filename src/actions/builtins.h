// The built-in instructions that need no other subsystem: strings, the print file, the graphics-page
// rows of a system without a graphics page, SET_INFO and BEEP. Subsystems that act on the world,
// the screen or the devices install their own rows beside these.
#pragma once

#include "actions/interpreter.h"

namespace orbek::actions {

// Puts this file's handlers into the interpreter's run-time table.
void install_builtins(Interpreter& interpreter);

// A STRING's text written by TO_STRING: "%.3f" of x / 1024 when x has fraction bits, else "%d".
std::string number_text(Fixed x);

}  // namespace orbek::actions
