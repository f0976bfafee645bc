// Creating and completing the world records (map objects, vertices, regions, WAYs) for the map reader,
// the world build and the definition blocks, and the texture setters that every one of them uses.
#pragma once

#include <string_view>
#include <vector>

#include "script/object_model.h"

namespace orbek::script {

// --- Records ------------------------------------------------------------------------------------------
//
// The map reader places a wall with new_map_object(s, Kind::wall, name, 0), two vertices from the
// vertex list, `region1` (RIGHT), `region2` (LEFT), set_map_offsets and `length_or_angle`; a thing or
// actor with new_map_object(s, Kind::thing, name, 0x1 or 0x21), its own new_vertex as `vertex1` and
// `vertex2`, its angle and `region1`; a region with new_region and its heights. It marks each of them
// `placed = true`. The script is read after the level's map, so its blocks complete what the map
// placed; for records placed after their definition (BUILD), the reader calls apply_template /
// apply_region_def.

// A new map object of kind wall or thing (THING and ACTOR) with the next running index, at the head of
// the object list, owned by its kind's list. With a name: the first object of a name declares it in the
// symbol table (so the symbol stands for it); later ones of that name only keep the name text. Flags
// come from `flags` (0x1 THING, 0x21 ACTOR, 0 WALL); everything else has the record's defaults. Nothing
// on a bad name or a name of another kind (an error is counted).
MapObject* new_map_object(ObjectModel& s, Kind kind, std::string_view name, std::uint32_t flags);
// A new vertex with the next running number, at the head of the vertex list.
Vertex* new_vertex(ObjectModel& s);
// A new region object of that name with the next region number (at most 19999, else an error and
// nothing): in the region table, at the head of the region list, in the same-name ring (the symbol
// stands for the first region of the name). CLIP_DIST comes from the top-level setting.
Region* new_region(ObjectModel& s, std::string_view name);
// The WAY of that name, declared when new.
Way* way_reference(ObjectModel& s, std::string_view name);
// The REGION definition of that name, or none.
RegionDef* find_region_def(ObjectModel& s, std::string_view name);
// The template of a WALL, THING or ACTOR name (its definition block's values), or none. Kind wall or
// thing; none: either.
const MapObject* find_template(const ObjectModel& s, std::string_view name, Kind kind = Kind::none);
// An object placed after its name's definition (a later map, BUILD) takes the template's values;
// a region placed after its REGION block takes the definition. 1 done, 0 no definition yet.
Result apply_template(ObjectModel& s, MapObject& object);
// A world reload (`reload`) resets the regions in place: they keep their heights and CLIP_DIST.
Result apply_region_def(ObjectModel& s, Region& region, bool reload);
// The palettes of the palette animation (a nonzero CYCLE), in order of increasing CYCLE.
std::vector<Palette*> palette_animation(ObjectModel& s);
// Sets a wall's map offsets (kept apart so that its definition's OFFSET_X/OFFSET_Y add to them).
void set_map_offsets(MapObject& wall, Fixed x, Fixed y);

// --- Texture setters ------------------------------------------------------------------------------------

// Make a TEXTURE the texture of a map object, or of a region's floor or ceiling, and start its
// animation state. Used at the end of definition blocks, by SET / SET_ALL of those properties and by
// BUILD.
void set_object_texture(ObjectModel& s, MapObject& object, Texture* texture);
void set_floor_texture(ObjectModel& s, Region& region, Texture* texture);
void set_ceiling_texture(ObjectModel& s, Region& region, Texture* texture);
// A text texture's picture: `text` drawn with `font`, one row of glyph cells per line, as wide as the
// longest line. At the end of its TEXTURE block, and again by INFLATE.
bool draw_text_picture(const Font& font, std::string_view text, Picture& out);

}  // namespace orbek::script
