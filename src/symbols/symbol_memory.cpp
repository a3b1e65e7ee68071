// Symbol insertion charged to the run's memory budget.
#include "symbols/symbol_memory.h"

bool InsertSymbolCharged(SymbolTable& symbols, MemoryBudget& memory, std::string_view name, SymbolKind kind,
                         std::int32_t value, MacroDefinition* macro) {
  if (FindSymbol(symbols, name) == nullptr) ChargeMemory(memory, SymbolNodeBytes(name.size()));
  return InsertSymbol(symbols, name, kind, value, macro);
}
