// Find and insert-or-overwrite on the symbol table, and its hashed index.
#include "symbols/symbol_table.h"

namespace {

constexpr std::size_t kFirstIndexSize = 64;

// FNV-1a: names are short, and every character takes part.
std::size_t HashName(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h ^ (h >> 32));
}

// The slot that holds the name, or the empty slot where it would go.
std::size_t ProbeSlot(const SymbolTable& table, std::string_view name, std::size_t hash) {
  const std::size_t mask = table.index.size() - 1;
  std::size_t i = hash & mask;
  for (;;) {
    const SymbolTable::Slot& slot = table.index[i];
    if (slot.entry == nullptr || (slot.hash == hash && slot.entry->first == name)) return i;
    i = (i + 1) & mask;
  }
}

void PlaceInIndex(SymbolTable& table, SymbolTable::Entry* entry, std::size_t hash) {
  const std::size_t mask = table.index.size() - 1;
  std::size_t i = hash & mask;
  while (table.index[i].entry != nullptr) i = (i + 1) & mask;
  table.index[i] = {entry, hash};
}

void RebuildIndex(SymbolTable& table, std::size_t size) {
  table.index.assign(size, SymbolTable::Slot{});
  for (auto& entry : table.nodes) PlaceInIndex(table, &entry, HashName(entry.first));
}

// Doubles the index; the slots keep their hashes, so no name is hashed again.
void GrowIndex(SymbolTable& table) {
  std::vector<SymbolTable::Slot> old(2 * table.index.size());
  old.swap(table.index);
  for (const SymbolTable::Slot& slot : old) {
    if (slot.entry != nullptr) PlaceInIndex(table, slot.entry, slot.hash);
  }
}

}  // namespace

SymbolTable::SymbolTable(const SymbolTable& other) : nodes(other.nodes) {
  if (!other.index.empty()) RebuildIndex(*this, other.index.size());
}

SymbolTable& SymbolTable::operator=(const SymbolTable& other) {
  if (this != &other) {
    nodes = other.nodes;
    index.clear();
    if (!other.index.empty()) RebuildIndex(*this, other.index.size());
  }
  return *this;
}

const SymbolNode* FindSymbol(const SymbolTable& table, std::string_view name) {
  if (table.index.empty()) return nullptr;
  const SymbolTable::Slot& slot = table.index[ProbeSlot(table, name, HashName(name))];
  return slot.entry == nullptr ? nullptr : &slot.entry->second;
}

SymbolNode* FindSymbol(SymbolTable& table, std::string_view name) {
  return const_cast<SymbolNode*>(FindSymbol(static_cast<const SymbolTable&>(table), name));
}

bool InsertSymbol(SymbolTable& table, std::string_view name, SymbolKind kind, std::int32_t value,
                  MacroDefinition* macro) {
  if (table.index.empty()) table.index.assign(kFirstIndexSize, SymbolTable::Slot{});
  const std::size_t hash = HashName(name);
  std::size_t i = ProbeSlot(table, name, hash);
  SymbolTable::Entry* entry = table.index[i].entry;
  const bool created = entry == nullptr;
  if (created) {
    entry = &*table.nodes.emplace(std::string(name), SymbolNode{}).first;
    table.index[i] = {entry, hash};
    if (2 * table.nodes.size() > table.index.size()) GrowIndex(table);
  }
  entry->second.kind = kind;
  entry->second.value = value;
  entry->second.macro = macro;
  return created;
}
