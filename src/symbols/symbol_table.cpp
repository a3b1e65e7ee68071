// Find and insert-or-overwrite on the symbol table, its hashed index, and the
// name order of the listing.
#include "symbols/symbol_table.h"

#include <algorithm>
#include <bit>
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

// A short name as two words, the first character in the lowest byte of the
// first (little-endian), filled with zero bytes: what the known names keep.
// Plain numbers rather than an array, which the compiler would guard on the
// stack of every lookup.
struct NameWords {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// The words of a name of at most 16 characters at data, which is followed by
// room to read 16 bytes in all: both words are read whole and what lies past
// the name is masked off.
NameWords WordsOfPadded(const char* data, std::size_t length) {
  static_assert(std::endian::native == std::endian::little);
  NameWords words;
  std::memcpy(&words.low, data, 8);
  std::memcpy(&words.high, data + 8, 8);
  if (length < 8) {
    words.low &= (std::uint64_t{1} << (8 * length)) - 1;
    words.high = 0;
  } else if (length < 16) {
    words.high &= (std::uint64_t{1} << (8 * (length - 8))) - 1;
  }
  return words;
}

// The words of a name of at most 16 characters.
NameWords WordsOf(std::string_view name) {
  char padded[2 * 8] = {};
  std::memcpy(padded, name.data(), name.size());
  return WordsOfPadded(padded, name.size());
}

// The place of a short name among the known names, from its words.
std::size_t KnownPlace(const NameWords& words, std::size_t length) {
  std::uint64_t h = (words.low ^ (words.high * 0x9E3779B97F4A7C15ull) ^ length) * 0xFF51AFD7ED558CCDull;
  return static_cast<std::size_t>(h >> 56) % SymbolTable::kKnownNames;
}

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

// The eight characters from index from as one number, most significant
// first, filled with zero bytes: when two names differ there, the numbers
// compare as the names do.
std::uint64_t NamePrefix(const std::string& name, std::size_t from) {
  std::uint64_t prefix = 0;
  for (std::size_t i = from; i < from + 8; ++i) {
    prefix <<= 8;
    if (i < name.size()) prefix |= static_cast<unsigned char>(name[i]);
  }
  return prefix;
}

}  // namespace

SymbolSearch SearchSymbol(const SymbolTable& table, std::string_view name) {
  SymbolSearch search;
  search.hash = HashName(name);
  if (table.index.empty()) return search;
  search.slot = ProbeSlot(table, name, search.hash);
  search.entry = table.index[search.slot].entry;
  return search;
}

const SymbolNode* FindSymbol(const SymbolTable& table, std::string_view name) {
  const std::uint32_t entry = SearchSymbol(table, name).entry;
  return entry == 0 ? nullptr : &table.nodes[entry - 1].node;
}

std::size_t FindSymbolNumber(const SymbolTable& table, std::string_view name) {
  return SearchSymbol(table, name).entry;
}

SymbolNode* FindSymbol(SymbolTable& table, std::string_view name) {
  return const_cast<SymbolNode*>(FindSymbol(static_cast<const SymbolTable&>(table), name));
}

SymbolNode* FindUsuallyAbsentSymbol(SymbolTable& table, const Str255& name) {
  if (name.size() > SymbolTable::kKnownNameRoom || name.empty()) return FindSymbol(table, name);
  // The text holds room past its characters.
  const NameWords words = WordsOfPadded(name.data(), name.size());
  if (table.known.empty()) table.known.resize(SymbolTable::kKnownNames);
  SymbolTable::KnownName& known = table.known[KnownPlace(words, name.size())];
  if (known.length != name.size() || known.words[0] != words.low || known.words[1] != words.high) {
    known = SymbolTable::KnownName{{words.low, words.high}, static_cast<std::uint32_t>(name.size()),
                                   static_cast<std::uint32_t>(FindSymbolNumber(table, name))};
  }
  return known.entry == 0 ? nullptr : &table.nodes[known.entry - 1].node;
}

std::uint32_t AddSymbolAt(SymbolTable& table, const SymbolSearch& search, std::string_view name, SymbolKind kind,
                          std::int32_t value, MacroDefinition* macro) {
  std::size_t slot = search.slot;
  if (table.index.empty()) {
    table.index.assign(kFirstIndexSize, SymbolTable::Slot{});
    slot = ProbeSlot(table, name, search.hash);
  }
  if (!table.known.empty() && !name.empty() && name.size() <= SymbolTable::kKnownNameRoom) {
    table.known[KnownPlace(WordsOf(name), name.size())] = SymbolTable::KnownName{};
  }
  table.nodes.push_back(SymbolTable::Entry{std::string(name), SymbolNode{kind, value, macro}});
  const auto number = static_cast<std::uint32_t>(table.nodes.size());
  table.index[slot] = {TagOf(search.hash), number};
  if (2 * table.nodes.size() > table.index.size()) GrowIndex(table);
  return number;
}

bool InsertSymbol(SymbolTable& table, std::string_view name, SymbolKind kind, std::int32_t value,
                  MacroDefinition* macro) {
  const SymbolSearch search = SearchSymbol(table, name);
  if (search.entry == 0) {
    AddSymbolAt(table, search, name, kind, value, macro);
    return true;
  }
  table.nodes[search.entry - 1].node = SymbolNode{kind, value, macro};
  return false;
}

std::vector<OrderedSymbol> SymbolsInNameOrder(const SymbolTable& table) {
  // Sorted by the prefix first, so that nearly no comparison reads a name:
  // only names that agree in their first sixteen characters.
  std::vector<OrderedSymbol> ordered;
  ordered.reserve(table.nodes.size());
  for (const SymbolTable::Entry& entry : table.nodes)
    ordered.push_back({NamePrefix(entry.name, 0), NamePrefix(entry.name, 8), &entry});
  std::sort(ordered.begin(), ordered.end(), [](const OrderedSymbol& a, const OrderedSymbol& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.prefixRest != b.prefixRest) return a.prefixRest < b.prefixRest;
    return a.entry->name < b.entry->name;
  });
  return ordered;
}
