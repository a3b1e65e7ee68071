// Symbol insertion charged to the run's memory budget.
#include "symbols/symbol_memory.h"

// One search serves both outcomes: a known name has its node overwritten free of charge, while a
// new one is charged first and then added at the slot found.
bool InsertSymbolCharged(SymbolTable& symbols, MemoryBudget& memory, std::string_view name, SymbolKind kind,
                         std::int32_t value, MacroDefinition* macro) {
  const SymbolSearch search = SearchSymbol(symbols, name);
  if (search.entry != 0) {
    // Entry 1 is nodes[0]; the whole node is replaced, so a null macro drops the old pointer.
    symbols.nodes[search.entry - 1].node = SymbolNode{kind, value, macro};
    return false;
  }
  AddSymbolCharged(symbols, memory, search, name, kind, value, macro);
  return true;
}

std::uint32_t AddSymbolCharged(SymbolTable& symbols, MemoryBudget& memory, const SymbolSearch& search,
                               std::string_view name, SymbolKind kind, std::int32_t value, MacroDefinition* macro) {
  // Charging touches only the budget, so the search stays valid; a 10-character name costs
  // sizeof(Entry) + 10 + 32 + 48 bytes.
  ChargeMemory(memory, SymbolNodeBytes(name.size()));
  return AddSymbolAt(symbols, search, name, kind, value, macro);
}
