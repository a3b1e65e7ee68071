// The symbol table: every name the source defines (labels, constants, EXT
// names, macros), kept for the whole run and listed in name order at the end.
// Names compare by unsigned character codes, the shorter first when one is
// the start of the other; a balanced tree keeps any insertion order fast.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/types.h"

struct MacroDefinition;

struct SymbolNode {
  SymbolKind kind = symLabel;
  std::int32_t value = 0;
  MacroDefinition* macro = nullptr;  // the definition, for symMacro only
};

// std::string compares through char_traits<char>, which orders characters as
// unsigned codes: exactly the name order of the table.
//
// The ordered map owns the nodes and gives the listing its order. Every
// statement looks names up (its operation word as a possible macro, each name
// of its expressions), so lookups go through a hashed index beside the map:
// open addressing over pointers to the map's entries, which never move once
// made. The index only ever grows, as the table does.
struct SymbolTable {
  using Entry = std::pair<const std::string, SymbolNode>;

  std::map<std::string, SymbolNode, std::less<>> nodes;

  struct Slot {
    Entry* entry = nullptr;
    std::size_t hash = 0;
  };
  std::vector<Slot> index;  // a power of two in size, at most half full

  SymbolTable() = default;
  // The index points into this table's own map, so a copy builds its own.
  SymbolTable(const SymbolTable& other);
  SymbolTable& operator=(const SymbolTable& other);
};

const SymbolNode* FindSymbol(const SymbolTable& table, std::string_view name);
SymbolNode* FindSymbol(SymbolTable& table, std::string_view name);

// Adds the name, or overwrites kind, value and macro of an existing one.
// Returns true when a new node was created.
bool InsertSymbol(SymbolTable& table, std::string_view name, SymbolKind kind, std::int32_t value,
                  MacroDefinition* macro = nullptr);
