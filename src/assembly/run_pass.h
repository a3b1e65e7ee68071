// The pass loop: one run over the whole source, statement by statement.
#pragma once

#include <string>
#include <string_view>

class Reporter;
struct AsmContext;
struct SourceFields;

// Why no operand could ever refer to a symbol of this name (folded as the
// source is): empty when one can, else a short reason ("is a register").
std::string NameProblem(std::string_view name);
// The warnings about a line as it is written, with the diagnostics placed
// at it: a label in column 1 that was meant as the operation, a string left
// open. Source statements and the body lines of definitions are looked at;
// the lines of an expansion are rebuilt texts.
void WarnAboutWrittenLine(Reporter& reports, const SourceFields& fields, std::string_view line);
void RunPass(AsmContext& ctx, int passNumber);
