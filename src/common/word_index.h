// Short words (operation words, directive keywords) as numbers, and an index
// from such words to small numbers built at compile time. Every statement
// looks its operation word up, and a statement the encoding cache does not
// hold looks it up several times more: a lookup here is a multiplication, a
// load and a compare, without a call.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

// The most characters a packed word holds.
constexpr std::size_t kPackedWordRoom = 7;

// The characters of the word, the first in the lowest byte, and its length
// in the top byte; 0 (no word) when it is empty or longer than the room.
constexpr std::uint64_t PackWord(std::string_view word) {
  if (word.empty() || word.size() > kPackedWordRoom) return 0;
  const std::size_t n = word.size();
  std::uint64_t packed = static_cast<std::uint64_t>(n) << 56;
  if (std::is_constant_evaluated() || std::endian::native != std::endian::little) {
    for (std::size_t i = 0; i < n; ++i) packed |= std::uint64_t{static_cast<unsigned char>(word[i])} << (8 * i);
    return packed;
  }
  // At run time (every statement packs its operation word) two loads that
  // overlap in the middle, where they hold the same characters, instead of
  // a loop over the characters.
  const char* p = word.data();
  if (n >= 4) {
    std::uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + n - 4, 4);
    return packed | low | std::uint64_t{high} << (8 * (n - 4));
  }
  if (n >= 2) {
    std::uint16_t low, high;
    std::memcpy(&low, p, 2);
    std::memcpy(&high, p + n - 2, 2);
    return packed | low | std::uint64_t{high} << (8 * (n - 2));
  }
  return packed | static_cast<unsigned char>(p[0]);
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
