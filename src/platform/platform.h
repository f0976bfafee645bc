// The platform layer: the window and presentation, and the input devices (audio joins it later).
#pragma once

#include "platform/input.h"
#include "platform/input_port.h"
#include "platform/video.h"
