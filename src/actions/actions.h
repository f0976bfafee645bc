// Script actions: the action compiler, the expression compiler and evaluator, and the engine's fixed-point math.
#pragma once

#include "actions/compiler.h"
#include "actions/expr.h"
#include "actions/math.h"
