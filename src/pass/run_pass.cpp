// STUB
#include "pass/run_pass.h"
#include "common/context.h"
// Classification ignores the text, so any word, even an empty one, gives skInstruction.
StatementKind ClassifyOperation(std::string_view) { return skInstruction; }
void RunPass(AsmContext&, int) {}
