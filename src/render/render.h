// The software renderer's public face: the frame buffer and palette types, palette activation with
// its light and blend tables, and the span drawers the view and the screen layers draw with.
#pragma once

#include "render/drawers.h"
#include "render/plane.h"
#include "render/palette.h"
#include "render/view.h"
