// The expression evaluator: an operator-precedence scanner with two fixed
// stacks that gives a 32-bit value and an EvalStatus.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/types.h"

struct SymbolTable;

// What the names of an expression can refer to: the symbols (none, and every
// name is undefined) and the address "$" stands for.
struct Scope {
  const SymbolTable* symbols = nullptr;
  std::int32_t locationCounter = 0;
};

EvalResult EvaluateExpression(const Scope& scope, std::string_view text);

// Why an expression cannot read the text as one name: empty when it can,
// else a short reason ("does not begin with a letter").
std::string_view NameReadingProblem(std::string_view text);
