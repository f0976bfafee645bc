// The built-ins that pick among objects and entries, and those that act on texts, palettes and text
// textures: FIND, the SELECT family and PLACE_SEL over a DATAVIEW's entries, NEXT_MY, NEXT_THERE and
// NEXT_MY_THERE, FADE_PAL, INFLATE and SCREENSHOT.
#pragma once

#include <cstdint>
#include <string_view>

#include "actions/interpreter.h"

namespace orbek::actions {

// The SELECT family's routines, numbered as the compiler writes them into the record.
enum class SelectRoutine : std::uint32_t { select = 0, or_select = 1, and_select = 2, unselect = 3 };

// Changes the selection marks of `view`'s entries by the text of column `field` (see the routines).
// Done, or failed for a missing DATAVIEW, DATABASE or text, or a field outside the columns.
Result select_entries(script::Dataview* view, SelectRoutine routine, int field, const script::String* text);

// PLACE_SEL: puts `object` at the `n`-th selected entry of `view` (n below 1 counts as 1), offset by
// the view's GENIUS. The entry's ordinal among all entries (from 1), or -1 when there is none.
int place_at_selected(script::Dataview* view, script::Object* object, int n);

// SCREENSHOT: the file name of the shot, formed as saved games' are ("%.5s%d.pcx") in the save folder,
// which is made when missing. No picture is written: the instruction only holds the game up as the
// shot did. Empty when the folder cannot be made.
std::string screenshot_name(Interpreter& in, std::string_view name, Fixed number);

}  // namespace orbek::actions
