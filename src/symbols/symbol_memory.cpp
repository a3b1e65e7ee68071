// Symbol insertion charged to the run's memory budget.
#include "symbols/symbol_memory.h"

#include "assembly/context.h"

bool InsertSymbolCharged(AsmContext& ctx, std::string_view name, SymbolKind kind, std::int32_t value,
                         MacroDefinition* macro) {
  if (FindSymbol(ctx.symbols, name) == nullptr) ChargeMemory(ctx, SymbolNodeBytes(name.size()));
  return InsertSymbol(ctx.symbols, name, kind, value, macro);
}
