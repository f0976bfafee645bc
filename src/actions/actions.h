// Script actions: the action compiler, the expression compiler and evaluator, the engine's fixed-point math, the interpreter and the scheduler.
#pragma once

#include "actions/compiler.h"
#include "actions/expr.h"
#include "actions/math.h"
#include "actions/interpreter.h"
#include "actions/scheduler.h"
