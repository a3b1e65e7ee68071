// The expression evaluator: an operator-precedence scanner with two fixed
// stacks that gives a 32-bit value and an EvalStatus.
#pragma once

#include <string_view>

#include "common/types.h"

struct AsmContext;

// Reads the symbol table (unless ctx.symbolsHidden) and the location counter.
EvalResult EvaluateExpression(const AsmContext& ctx, std::string_view text);

// Why an expression cannot read the text as one name: empty when it can,
// else a short reason ("does not begin with a letter").
std::string_view NameReadingProblem(std::string_view text);
