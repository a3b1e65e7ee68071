// STUB
#include "expr/evaluator.h"
#include "common/context.h"
EvalResult EvaluateExpression(const AsmContext&, std::string_view) { return {0, ecWrongCharacters}; }
