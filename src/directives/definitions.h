// The directives that name values and place the code: ORG, DS/DEFS, DL/DEFL,
// SET, EQU and EXT. Each works on its statement and the part of the run it
// names; none writes an output.
#pragma once

#include <cstdint>

#include "common/diagnostics.h"
#include "statement/statement.h"
#include "symbols/memory_budget.h"
#include "symbols/symbol_table.h"

// What these directives need of the run.
struct DirectiveRun {
  int passNumber;
  std::int32_t& locationCounter;
  SymbolTable& symbols;
  MemoryBudget& memory;
  Reporter& diagnostics;  // of the statement
};

// ORG: whether the origin was set (pass 2 marks it in the inline-code file).
bool DefineOrigin(const DirectiveRun& run, const Statement& st);
// DS, DEFS: reserves the bytes and shows their number.
void ReserveBytes(const DirectiveRun& run, Statement& st);
// DL, DEFL and SET: a name that may be redefined at will.
void DefineRedefinable(const DirectiveRun& run, Statement& st);
// EQU: a name defined once.
void DefineEquate(const DirectiveRun& run, Statement& st);
// EXT: a name of the host program.
void DefineExternal(const DirectiveRun& run, const Statement& st);
