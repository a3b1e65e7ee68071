// The expression evaluator: an operator-precedence scanner with two fixed
// stacks that gives a 32-bit value and an EvalStatus.
#pragma once

#include <string_view>

#include "common/types.h"

struct AsmContext;

// Reads the symbol table (unless ctx.symbolsHidden) and the location counter.
EvalResult EvaluateExpression(const AsmContext& ctx, std::string_view text);
