// DATABASE entries in the world. A row with a BUILDING map fragment puts its pieces (walls, things,
// actors, regions) into the world when its DATABASE is read, at the row's place; while the game runs,
// BUILD moves the selected entries of a DATAVIEW to their place from the view's origin object and
// links them into the world again, and UNBUILD takes them out.
#pragma once

#include <span>

#include "core/result.h"
#include "world/world.h"

namespace orbek::world {

// Reads a row's BUILDING fragment into the world: a map (text, or compact for ".bin") read in build
// mode at the row's whole-unit place, its pieces kept in the row; a ".WDL" fragment is read as script
// and places nothing. Done; failed or fatal when the fragment cannot be read.
Result build_database_row(WorldState& w, script::DatabaseRow& row);

// BUILD: every selected entry of the view's DATABASE goes to its place (the entry's whole-unit place
// plus the position of the view's origin object): its objects in the region it stood in move to the
// region found there, its vertices are set from its table, it is linked into the world lists again;
// then the world lists are made again and the player's region is found again. 1; -1 when the view is
// missing or its DATABASE has no entries.
int build_entries(WorldState& w, script::Dataview* view);
// UNBUILD: the selected entries' objects and regions leave the world (their records stay until the
// world is released); then the world lists are made again and the player's region is found again. 1;
// -1 as BUILD.
int unbuild_entries(WorldState& w, script::Dataview* view);

// What a saved game keeps of one entry: whether it stands in the world, where, and in which region.
struct SavedEntry {
  script::DatabaseRow* row = nullptr;
  bool standing = false;
  Fixed x = 0, y = 0;
  script::Region* region = nullptr;  // none: the region found at (x, y)
};
// A loaded game's entries: each one is taken out of the world or stands where the save says, as BUILD
// and UNBUILD had left it; then the world lists are made again and the player's region is found again.
void restore_entries(WorldState& w, std::span<const SavedEntry> entries);

// The read setup's hook that builds a row's fragment while its DATABASE is read. A `WorldState`
// installs one over itself in its setup and removes it when it goes.
struct DatabaseRowBuilder {
  WorldState* world = nullptr;
  Result operator()(script::ScriptReader&, script::Database&, script::DatabaseRow& row) const {
    return build_database_row(*world, row);
  }
};

}  // namespace orbek::world
