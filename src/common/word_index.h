// Short words (operation words, directive keywords) as numbers, and an index
// from such words to small numbers built at compile time. Every statement
// looks its operation word up, and a statement the encoding cache does not
// hold looks it up several times more: a lookup here is a multiplication, a
// load and a compare, without a call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The most characters a packed word holds.
constexpr std::size_t kPackedWordRoom = 7;

// The characters of the word, the first in the lowest byte, and its length
// in the top byte; 0 (no word) when it is empty or longer than the room.
constexpr std::uint64_t PackWord(std::string_view word) {
  if (word.empty() || word.size() > kPackedWordRoom) return 0;
  std::uint64_t packed = static_cast<std::uint64_t>(word.size()) << 56;
  for (std::size_t i = 0; i < word.size(); ++i) packed |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
  return packed;
}

// The places for an index of so many words: a power of two, at least four
// times their number.
constexpr std::size_t PlacesFor(std::size_t words) {
  std::size_t places = 1;
  while (places < 4 * words) places *= 2;
  return places;
}

// Open addressing over kSlots places (a power of two; PlacesFor keeps it at
// most a quarter full, so that a search stops after a place or two).
template <std::size_t kSlots>
struct WordIndex {
  static_assert((kSlots & (kSlots - 1)) == 0, "the places are a power of two");
  static constexpr int kAbsent = -1;

  std::array<std::uint64_t, kSlots> words{};  // 0: an empty place
  std::array<std::uint16_t, kSlots> values{};

  static constexpr std::size_t PlaceOf(std::uint64_t word) {
    return static_cast<std::size_t>((word * 0x9E3779B97F4A7C15ull) >> 40) & (kSlots - 1);
  }
  // Keeps the first value of a word added twice.
  constexpr void Add(std::uint64_t word, std::uint16_t value) {
    std::size_t i = PlaceOf(word);
    while (words[i] != 0 && words[i] != word) i = (i + 1) & (kSlots - 1);
    if (words[i] == word) return;
    words[i] = word;
    values[i] = value;
  }
  // The value of the packed word, or kAbsent.
  constexpr int Find(std::uint64_t word) const {
    if (word == 0) return kAbsent;
    for (std::size_t i = PlaceOf(word);; i = (i + 1) & (kSlots - 1)) {
      if (words[i] == word) return values[i];
      if (words[i] == 0) return kAbsent;
    }
  }
};
