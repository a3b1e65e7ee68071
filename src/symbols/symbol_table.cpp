// Find and insert-or-overwrite on the symbol table.
#include "symbols/symbol_table.h"

const SymbolNode* FindSymbol(const SymbolTable& table, std::string_view name) {
  auto it = table.nodes.find(name);
  return it == table.nodes.end() ? nullptr : &it->second;
}

SymbolNode* FindSymbol(SymbolTable& table, std::string_view name) {
  auto it = table.nodes.find(name);
  return it == table.nodes.end() ? nullptr : &it->second;
}

bool InsertSymbol(SymbolTable& table, std::string_view name, SymbolKind kind, std::int32_t value,
                  MacroDefinition* macro) {
  auto it = table.nodes.find(name);
  bool created = it == table.nodes.end();
  if (created) it = table.nodes.emplace(std::string(name), SymbolNode{}).first;
  it->second.kind = kind;
  it->second.value = value;
  it->second.macro = macro;
  return created;
}
