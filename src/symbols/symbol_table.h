// The symbol table: every name the source defines (labels, constants, EXT
// names, macros), kept for the whole run and listed in name order at the end.
// Names compare by unsigned character codes, the shorter first when one is
// the start of the other.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "common/str255.h"
#include "common/types.h"

struct MacroDefinition;

struct SymbolNode {
  SymbolKind kind = symLabel;
  std::int32_t value = 0;
  MacroDefinition* macro = nullptr;  // the definition, for symMacro only
};

// The names in the order they were defined, found through a hashed index:
// every statement looks names up (its operation word as a possible macro,
// each name of its expressions), and a lookup costs a hash and mostly one
// entry. The entries never move, so a node found stays where it is. Only the
// listing needs the name order; it sorts the names once, at the end.
struct SymbolTable {
  struct Entry {
    std::string name;
    SymbolNode node;
  };
  std::deque<Entry> nodes;

  // Open addressing over the entries: a part of the name's hash, which also
  // says where the search for it starts, and the entry's number plus one (0
  // for an empty slot). A power of two in size, at most half full.
  struct Slot {
    std::uint32_t tag = 0;
    std::uint32_t entry = 0;
  };
  std::vector<Slot> index;

  // Names asked for again and again (the operation word of every
  // instruction, looked up as a possible macro: mostly no symbol, else a
  // macro invoked many times), each at a place of its own hash with the
  // answer: the entry is found without reaching into the index, which is
  // large and far from the processor. Adding a name clears the place of its
  // hash, so a name remembered as no symbol is still none; an entry, once
  // made, keeps its name.
  struct KnownName {
    std::uint64_t words[2] = {0, 0};  // the name, filled with zero bytes
    std::uint32_t length = 0;         // 0: an empty place
    std::uint32_t entry = 0;          // the entry's number plus one; 0: no symbol
  };
  static constexpr std::size_t kKnownNames = 256;
  static constexpr std::size_t kKnownNameRoom = sizeof(KnownName::words);
  std::array<KnownName, kKnownNames> known{};
};

// Where a name stands in the index, or the empty slot where it would go:
// one search, which an insertion right after it uses.
struct SymbolSearch {
  std::uint64_t hash = 0;
  std::size_t slot = 0;
  std::uint32_t entry = 0;  // the entry's number plus one; 0 when the name is no symbol
};

// Whether pass 2 finds a value other than the node's. A macro's value is the
// reference to its definition, never a number, so it differs from every
// address and every EQU value.
inline bool ValueDiffers(const SymbolNode& node, std::int32_t value) {
  return node.kind == symMacro || node.value != value;
}

const SymbolNode* FindSymbol(const SymbolTable& table, std::string_view name);
SymbolNode* FindSymbol(SymbolTable& table, std::string_view name);
// The number of the name's entry in table.nodes plus one, or 0 when the name
// is no symbol.
std::size_t FindSymbolNumber(const SymbolTable& table, std::string_view name);

// A name of at most 16 characters as the known names keep it: two words,
// the first character in the lowest byte of the first (little-endian),
// filled with zero bytes. Plain numbers rather than an array, which the
// compiler would guard on the stack of every lookup.
struct KnownNameWords {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
};

// The words of a name of at most 16 characters at data, which is followed by
// room to read 16 bytes in all (as a Str255 is): both words are read whole
// and what lies past the name is masked off.
inline KnownNameWords KnownWordsOfPadded(const char* data, std::size_t length) {
  static_assert(std::endian::native == std::endian::little);
  KnownNameWords words;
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

// The place of a name among the known names, from its words.
inline std::size_t KnownPlaceOf(const KnownNameWords& words, std::size_t length) {
  const std::uint64_t h = (words.low ^ (words.high * 0x9E3779B97F4A7C15ull) ^ length) * 0xFF51AFD7ED558CCDull;
  return static_cast<std::size_t>(h >> 56) % SymbolTable::kKnownNames;
}

// FindUsuallyAbsentSymbol's search for a name that its place among the known
// names does not hold; the place holds it afterwards.
SymbolNode* RememberOperationWord(SymbolTable& table, const Str255& name, SymbolTable::KnownName& place,
                                  const KnownNameWords& words);

// FindSymbol for a name that is asked for often and is mostly no symbol (see
// SymbolTable::known); a name of more than 16 characters is looked up as by
// FindSymbol. Inline, as every instruction statement asks: the usual answer
// takes a few instructions and no call.
inline SymbolNode* FindUsuallyAbsentSymbol(SymbolTable& table, const Str255& name) {
  if (name.size() > SymbolTable::kKnownNameRoom || name.empty()) return FindSymbol(table, name);
  const KnownNameWords words = KnownWordsOfPadded(name.data(), name.size());
  SymbolTable::KnownName& known = table.known[KnownPlaceOf(words, name.size())];
  if (known.length != name.size() || known.words[0] != words.low || known.words[1] != words.high)
    return RememberOperationWord(table, name, known, words);
  return known.entry == 0 ? nullptr : &table.nodes[known.entry - 1].node;
}

SymbolSearch SearchSymbol(const SymbolTable& table, std::string_view name);
// Adds a name that the search found to be no symbol, where it found room
// (nothing may change the table in between); returns its entry's number
// plus one.
std::uint32_t AddSymbolAt(SymbolTable& table, const SymbolSearch& search, std::string_view name, SymbolKind kind,
                          std::int32_t value, MacroDefinition* macro = nullptr);

// Adds the name, or overwrites kind, value and macro of an existing one.
// Returns true when a new node was created.
bool InsertSymbol(SymbolTable& table, std::string_view name, SymbolKind kind, std::int32_t value,
                  MacroDefinition* macro = nullptr);

// The entries in name order, each with the first ten characters of its name
// as two numbers (what they are sorted by first), and what the listing shows
// of it: so the listing, which goes through the symbols in name order, reads
// no entry but a macro's. 24 bytes: the order exists once per symbol at the
// end of the run, beside everything else.
struct OrderedSymbol {
  static constexpr std::size_t kShownRoom = 8;  // the characters kept of the name

  std::uint64_t prefix;  // characters 1 to 8, the first in the top byte, filled with zero bytes
  const SymbolTable::Entry* entry;
  std::int32_t value;
  std::uint16_t prefixRest;  // characters 9 and 10
  SymbolKind kind;
  std::uint8_t shownLength;  // the name's length, at most kShownRoom

  // The first characters of the name, at most kShownRoom, put in room.
  std::string_view NameStart(char (&room)[kShownRoom]) const {
    for (std::size_t i = 0; i < shownLength; ++i) room[i] = static_cast<char>(prefix >> (56 - 8 * i));
    return {room, shownLength};
  }
};
static_assert(sizeof(OrderedSymbol) <= 24, "the name order stays small");
std::vector<OrderedSymbol> SymbolsInNameOrder(const SymbolTable& table);
