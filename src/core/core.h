// The engine core: program entry, start-up and shut-down, command-line options, the frame loop with
// the simulation clock, error reports and the crash report.
#pragma once

#include "core/clock.h"     // IWYU pragma: export
#include "core/console.h"   // IWYU pragma: export
#include "core/crash.h"     // IWYU pragma: export
#include "core/engine.h"    // IWYU pragma: export
#include "core/errors.h"    // IWYU pragma: export
#include "core/fixed.h"     // IWYU pragma: export
#include "core/frame_loop.h"     // IWYU pragma: export
#include "core/keys.h"      // IWYU pragma: export
#include "core/options.h"   // IWYU pragma: export
#include "core/result.h"    // IWYU pragma: export
#include "core/services.h"  // IWYU pragma: export
#include "core/engine_variables.h"  // IWYU pragma: export
#include "core/state.h"     // IWYU pragma: export
