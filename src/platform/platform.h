// The platform layer: the window and presentation (input and audio join it later).
#pragma once

#include "platform/video.h"
