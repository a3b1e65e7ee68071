// The statement lines of the listing and the error totals after each pass.
#pragma once

#include "common/str255.h"
#include "pass/split_line.h"

struct AsmContext;
struct Statement;

// The statement rebuilt from its fields, as the listing and the inline-code
// comments show it.
Str255 StatementText(const SourceFields& fields);
// The line or lines of one listed statement of pass 2: address, code column,
// statement text.
void WriteListingStatement(AsmContext& ctx, const Statement& statement, const Str255& statementText);
// "N Errors occurred." with the count of the whole run so far.
void WriteErrorTotal(AsmContext& ctx);
