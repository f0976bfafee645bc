// Script actions: the action compiler, the expression compiler and evaluator, the engine's fixed-point math, the interpreter, the scheduler and the built-in instructions.
#pragma once

#include "actions/compiler.h"
#include "actions/expr.h"
#include "actions/math.h"
#include "actions/interpreter.h"
#include "actions/scheduler.h"
#include "actions/builtins.h"
