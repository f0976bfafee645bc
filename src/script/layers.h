// The screen layers of the object model as the renderer walks them: the PANELs, OVERLAYs and TEXTs
// in one list by LAYER, and the VIEWs in theirs. An element whose block ended later is placed after
// every element of the same or a lower LAYER.
#pragma once

#include <vector>

#include "script/object_model.h"

namespace orbek::script {

std::vector<ScreenElement*> layer_list(ObjectModel& model);
std::vector<ViewRecord*> view_list(ObjectModel& model);

// The shown STRING becomes the slot INDEX (from 1); an INDEX outside the slots shows the first.
void show_text_index(TextRecord& text);

}  // namespace orbek::script
