// Find and insert-or-overwrite on the symbol table, its hashed index, and the
// name order of the listing.
#include "symbols/symbol_table.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr std::size_t kFirstIndexSize = 64;

std::uint64_t LoadWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

std::uint32_t LoadHalfWord(const char* p) {
  std::uint32_t half;
  std::memcpy(&half, p, sizeof half);
  return half;
}

std::uint64_t MixWord(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 32);
}

// The name read in words rather than characters: the last word overlaps
// the one before it (the length tells such names apart), and a name under
// eight characters takes two half words that overlap, or its first, middle
// and last character. The high half of the hash is well mixed; it gives
// both the tag and the place in the index.
std::uint64_t HashName(std::string_view name) {
  const char* p = name.data();
  const std::size_t n = name.size();
  std::uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) h = MixWord(h, LoadWord(p + i));
    h = MixWord(h, LoadWord(p + n - 8));
  } else if (n >= 4) {
    h = MixWord(h, LoadHalfWord(p) | std::uint64_t{LoadHalfWord(p + n - 4)} << 32);
  } else if (n > 0) {
    const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
    h = MixWord(h, byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16);
  }
  return MixWord(h, 0);
}

std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }

// Where the search for a tag starts: taken from the tag, so that the index
// can grow without hashing a name again.
std::size_t HomeOf(std::uint32_t tag, std::size_t mask) { return tag & mask; }

// The words of a name of at most 16 characters, as the known names keep it.
KnownNameWords WordsOf(std::string_view name) {
  char padded[2 * 8] = {};
  std::memcpy(padded, name.data(), name.size());
  return KnownWordsOfPadded(padded, name.size());
}

// The slot that holds the name, or the empty slot where it would go.
std::size_t ProbeSlot(const SymbolTable& table, std::string_view name, std::uint64_t hash) {
  const std::size_t mask = table.index.size() - 1;
  const std::uint32_t tag = TagOf(hash);
  std::size_t i = HomeOf(tag, mask);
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

// Doubles the index; each slot moves to where its tag starts a search, so
// no entry is read.
void GrowIndex(SymbolTable& table) {
  const std::vector<SymbolTable::Slot> old = std::move(table.index);
  table.index.assign(2 * old.size(), SymbolTable::Slot{});
  const std::size_t mask = table.index.size() - 1;
  for (const SymbolTable::Slot& slot : old) {
    if (slot.entry == 0) continue;
    std::size_t i = HomeOf(slot.tag, mask);
    while (table.index[i].entry != 0) i = (i + 1) & mask;
    table.index[i] = slot;
  }
}

// The name's first ten characters as two numbers, most significant first,
// filled with zero bytes: when two names differ there, the numbers compare as
// the names do.
void NamePrefixes(const std::string& name, std::uint64_t& first, std::uint16_t& rest) {
  unsigned char bytes[10] = {};
  std::memcpy(bytes, name.data(), name.size() < sizeof bytes ? name.size() : sizeof bytes);
  first = 0;
  for (std::size_t i = 0; i < 8; ++i) first = first << 8 | bytes[i];
  rest = static_cast<std::uint16_t>(bytes[8] << 8 | bytes[9]);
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

SymbolNode* RememberOperationWord(SymbolTable& table, const Str255& name, SymbolTable::KnownName& place,
                                  const KnownNameWords& words) {
  place = SymbolTable::KnownName{{words.low, words.high}, static_cast<std::uint32_t>(name.size()),
                                 static_cast<std::uint32_t>(FindSymbolNumber(table, name))};
  return place.entry == 0 ? nullptr : &table.nodes[place.entry - 1].node;
}

std::uint32_t AddSymbolAt(SymbolTable& table, const SymbolSearch& search, std::string_view name, SymbolKind kind,
                          std::int32_t value, MacroDefinition* macro) {
  std::size_t slot = search.slot;
  if (table.index.empty()) {
    table.index.assign(kFirstIndexSize, SymbolTable::Slot{});
    slot = ProbeSlot(table, name, search.hash);
  }
  if (!name.empty() && name.size() <= SymbolTable::kKnownNameRoom) {
    table.known[KnownPlaceOf(WordsOf(name), name.size())] = SymbolTable::KnownName{};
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
  // only names that agree in their first ten characters.
  std::vector<OrderedSymbol> ordered;
  ordered.reserve(table.nodes.size());
  for (const SymbolTable::Entry& entry : table.nodes) {
    OrderedSymbol symbol;
    NamePrefixes(entry.name, symbol.prefix, symbol.prefixRest);
    symbol.entry = &entry;
    symbol.value = entry.node.value;
    symbol.kind = entry.node.kind;
    symbol.shownLength = static_cast<std::uint8_t>(std::min(entry.name.size(), OrderedSymbol::kShownRoom));
    ordered.push_back(symbol);
  }
  std::sort(ordered.begin(), ordered.end(), [](const OrderedSymbol& a, const OrderedSymbol& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    if (a.prefixRest != b.prefixRest) return a.prefixRest < b.prefixRest;
    return a.entry->name < b.entry->name;
  });
  return ordered;
}
