// Find and insert-or-overwrite on the symbol table, its hashed index, and the
// name order of the listing.
#include "symbols/symbol_table.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kFirstIndexSize = 64;

// FNV-1a: names are short, and every character takes part.
std::uint64_t HashName(std::string_view name) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h ^ (h >> 29);
}

std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

// The slot that holds the name, or the empty slot where it would go.
std::size_t ProbeSlot(const SymbolTable& table, std::string_view name, std::uint64_t hash) {
  const std::size_t mask = table.index.size() - 1;
  const std::uint32_t tag = TagOf(hash);
  std::size_t i = static_cast<std::size_t>(hash) & mask;
  for (;;) {
    const SymbolTable::Slot& slot = table.index[i];
    if (slot.entry == 0) return i;
    if (slot.tag == tag) {
      const std::string& known = table.nodes[slot.entry - 1].name;
      if (known.size() == name.size() && std::memcmp(known.data(), name.data(), name.size()) == 0) return i;
    }
    i = (i + 1) & mask;
  }
}

// Doubles the index; each entry goes to the slot its name hashes to.
void GrowIndex(SymbolTable& table) {
  table.index.assign(2 * table.index.size(), SymbolTable::Slot{});
  const std::size_t mask = table.index.size() - 1;
  for (std::size_t k = 0; k < table.nodes.size(); ++k) {
    const std::uint64_t hash = HashName(table.nodes[k].name);
    std::size_t i = static_cast<std::size_t>(hash) & mask;
    while (table.index[i].entry != 0) i = (i + 1) & mask;
    table.index[i] = {TagOf(hash), static_cast<std::uint32_t>(k + 1)};
  }
}

// The first eight characters as one number, most significant first, filled
// with zero bytes: when two names differ there, the numbers compare as the
// names do.
std::uint64_t NamePrefix(const std::string& name) {
  std::uint64_t prefix = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    prefix <<= 8;
    if (i < name.size()) prefix |= static_cast<unsigned char>(name[i]);
  }
  return prefix;
}

}  // namespace

const SymbolNode* FindSymbol(const SymbolTable& table, std::string_view name) {
  if (table.index.empty()) return nullptr;
  const SymbolTable::Slot& slot = table.index[ProbeSlot(table, name, HashName(name))];
  return slot.entry == 0 ? nullptr : &table.nodes[slot.entry - 1].node;
}

std::size_t FindSymbolNumber(const SymbolTable& table, std::string_view name) {
  if (table.index.empty()) return 0;
  return table.index[ProbeSlot(table, name, HashName(name))].entry;
}

SymbolNode* FindSymbol(SymbolTable& table, std::string_view name) {
  return const_cast<SymbolNode*>(FindSymbol(static_cast<const SymbolTable&>(table), name));
}

bool InsertSymbol(SymbolTable& table, std::string_view name, SymbolKind kind, std::int32_t value,
                  MacroDefinition* macro) {
  if (table.index.empty()) table.index.assign(kFirstIndexSize, SymbolTable::Slot{});
  const std::uint64_t hash = HashName(name);
  const std::size_t i = ProbeSlot(table, name, hash);
  const bool created = table.index[i].entry == 0;
  SymbolNode* node;
  if (created) {
    table.nodes.push_back(SymbolTable::Entry{std::string(name), SymbolNode{}});
    table.index[i] = {TagOf(hash), static_cast<std::uint32_t>(table.nodes.size())};
    node = &table.nodes.back().node;
    if (2 * table.nodes.size() > table.index.size()) GrowIndex(table);
  } else {
    node = &table.nodes[table.index[i].entry - 1].node;
  }
  node->kind = kind;
  node->value = value;
  node->macro = macro;
  return created;
}

std::vector<OrderedSymbol> SymbolsInNameOrder(const SymbolTable& table) {
  // Sorted by the prefix first, so that most comparisons read no name.
  std::vector<OrderedSymbol> ordered;
  ordered.reserve(table.nodes.size());
  for (const SymbolTable::Entry& entry : table.nodes) ordered.push_back({NamePrefix(entry.name), &entry});
  std::sort(ordered.begin(), ordered.end(), [](const OrderedSymbol& a, const OrderedSymbol& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return a.entry->name < b.entry->name;
  });
  return ordered;
}
