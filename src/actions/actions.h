// Script actions: the expression compiler and evaluator, and the engine's fixed-point math.
#pragma once

#include "actions/expr.h"
#include "actions/math.h"
