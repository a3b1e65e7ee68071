// The pass driver: one run over the whole source, statement by statement.
#pragma once

#include <string>
#include <string_view>

struct AsmContext;

enum StatementKind {
  skInstruction = 0,
  skOrg = 1,
  skReserve = 2,
  skDefineLabel = 3,
  skDefineBytes = 4,
  skDefineWords = 5,
  skExternal = 6,
  skEquate = 7,
  skSet = 8,
  skIf = 9,
  skElse = 10,
  skEndIf = 11,
  skEnd = 12,
  skMacro = 13,
};

StatementKind ClassifyOperation(std::string_view operation);
// Why no operand could ever refer to a symbol of this name (folded as the
// source is): empty when one can, else a short reason ("is a register").
std::string NameProblem(std::string_view name);
void RunPass(AsmContext& ctx, int passNumber);
