// The pass driver: one run over the whole source, statement by statement.
#pragma once

#include <string>
#include <string_view>

struct AsmContext;

// Why no operand could ever refer to a symbol of this name (folded as the
// source is): empty when one can, else a short reason ("is a register").
std::string NameProblem(std::string_view name);
void RunPass(AsmContext& ctx, int passNumber);
