// The platform layer: the window and presentation, the input devices and audio.
#pragma once

#include "platform/audio.h"
#include "platform/input.h"
#include "platform/input_port.h"
#include "platform/video.h"
