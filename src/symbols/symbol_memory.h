// What the run's lasting memory costs: symbol nodes, and macro definitions
// with their body lines. Each is charged to the run's budget when it is made,
// so a runaway macro ends the run with run-time error 203 (out of memory)
// long before the machine runs short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/types.h"
#include "symbols/macro_definition.h"
#include "symbols/memory_budget.h"
#include "symbols/symbol_table.h"

// A symbol: its entry, its name where the entry cannot hold it (with the
// allocator's own bytes), and its share of the index, which is at most half
// full and exists twice while it grows.
constexpr std::size_t SymbolNodeBytes(std::size_t nameLength) {
  return sizeof(SymbolTable::Entry) + nameLength + 32 + 6 * sizeof(SymbolTable::Slot);
}
constexpr std::size_t kMacroDefinitionBytes = sizeof(MacroDefinition);

// InsertSymbol that charges the budget for a node it creates; the charge is
// made before the node, so an exhausted budget leaves the table unchanged.
bool InsertSymbolCharged(SymbolTable& symbols, MemoryBudget& memory, std::string_view name, SymbolKind kind, std::int32_t value,
                         MacroDefinition* macro = nullptr);
// AddSymbolAt, charged to the budget first.
std::uint32_t AddSymbolCharged(SymbolTable& symbols, MemoryBudget& memory, const SymbolSearch& search,
                               std::string_view name, SymbolKind kind, std::int32_t value,
                               MacroDefinition* macro = nullptr);
