// What the run's lasting memory costs: symbol nodes, macro definitions with
// their body lines, and queued expansion lines. Each is charged to the run's
// budget when it is made, so a runaway macro ends the run with run-time error
// 203 (out of memory) long before the machine runs short.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/types.h"
#include "symbols/macros.h"
#include "symbols/symbol_table.h"

struct AsmContext;

// A symbol node: the node itself, its name and the tree's bookkeeping.
constexpr std::size_t SymbolNodeBytes(std::size_t nameLength) {
  return sizeof(SymbolNode) + 64 + nameLength;
}
constexpr std::size_t kMacroDefinitionBytes = sizeof(MacroDefinition);
constexpr std::size_t kMacroLineBytes = sizeof(Str255) + sizeof(void*);
constexpr std::size_t kQueuedLineBytes = sizeof(QueuedLine) + sizeof(void*);

// InsertSymbol that charges the budget for a node it creates; the charge is
// made before the node, so an exhausted budget leaves the table unchanged.
bool InsertSymbolCharged(AsmContext& ctx, std::string_view name, SymbolKind kind, std::int32_t value,
                         MacroDefinition* macro = nullptr);
