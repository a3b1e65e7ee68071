// The symbol table: every name the source defines (labels, constants, EXT
// names, macros), kept for the whole run and listed in name order at the end.
// Names compare by unsigned character codes, the shorter first when one is
// the start of the other; a balanced tree keeps any insertion order fast.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "common/types.h"

struct MacroDefinition;

struct SymbolNode {
  SymbolKind kind = symLabel;
  std::int32_t value = 0;
  MacroDefinition* macro = nullptr;  // the definition, for symMacro only
};

// std::string compares through char_traits<char>, which orders characters as
// unsigned codes: exactly the name order of the table.
struct SymbolTable {
  std::map<std::string, SymbolNode, std::less<>> nodes;
};

const SymbolNode* FindSymbol(const SymbolTable& table, std::string_view name);
SymbolNode* FindSymbol(SymbolTable& table, std::string_view name);

// Adds the name, or overwrites kind, value and macro of an existing one.
// Returns true when a new node was created.
bool InsertSymbol(SymbolTable& table, std::string_view name, SymbolKind kind, std::int32_t value,
                  MacroDefinition* macro = nullptr);
