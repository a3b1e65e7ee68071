// Packed words and their index: a word is found exactly, whatever words
// share its place, and no word is taken for another that differs only in a
// character past its end, a zero byte or its length.
#include "common/word_index.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr WordIndex<PlacesFor(3)> kSmall = [] {
  WordIndex<PlacesFor(3)> index;
  index.Add(PackWord("DB"), 0);
  index.Add(PackWord("DEFB"), 1);
  index.Add(PackWord("DB"), 2);  // the first value of a word stays
  return index;
}();

}  // namespace

TEST(WordIndex, PackedWordsAreOnlyEqualForEqualWords) {
  EXPECT_EQ(PackWord(""), 0u);
  EXPECT_EQ(PackWord(std::string(kPackedWordRoom + 1, 'A')), 0u);
  EXPECT_NE(PackWord(std::string(kPackedWordRoom, 'A')), 0u);
  const std::string words[] = {"A", std::string("A\0", 2), std::string("\0", 1), "AB", "BA", "ABC", "\xff", "MOV", "MOVS"};
  for (const std::string& a : words) {
    for (const std::string& b : words) EXPECT_EQ(PackWord(a) == PackWord(b), a == b) << a << " / " << b;
  }
  static_assert(kSmall.Find(PackWord("DB")) == 0);
  static_assert(kSmall.Find(PackWord("DEFB")) == 1);
  static_assert(kSmall.Find(PackWord("DW")) == kSmall.kAbsent);
  static_assert(kSmall.Find(0) == kSmall.kAbsent);
}

// At run time a word is packed from pieces read whole; the index was built
// by the compiler one character at a time, and both must agree at every
// length.
TEST(WordIndex, PackingAtRunTimeAgreesWithTheCompiler) {
  static constexpr std::string_view kWord = "ABCDEFGH";
  static constexpr std::array<std::uint64_t, 9> kPacked = [] {
    std::array<std::uint64_t, 9> packed{};
    for (std::size_t n = 0; n < packed.size(); ++n) packed[n] = PackWord(kWord.substr(0, n));
    return packed;
  }();
  for (std::size_t n = 0; n < kPacked.size(); ++n) {
    const std::string word(kWord.substr(0, n));
    EXPECT_EQ(PackWord(word), kPacked[n]) << word;
  }
}

TEST(WordIndex, FindsEveryWordAmongMany) {
  std::vector<std::string> words;
  for (char a = 'A'; a <= 'Z'; ++a) {
    for (char b = 'A'; b <= 'Z'; b += 5) words.push_back(std::string{a, b});
  }
  static WordIndex<PlacesFor(26 * 6)> index;
  for (std::size_t i = 0; i < words.size(); ++i) index.Add(PackWord(words[i]), static_cast<std::uint16_t>(i));
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(index.Find(PackWord(words[i])), static_cast<int>(i)) << words[i];
  for (const char* absent : {"AB", "ZB", "A", "AAA"}) EXPECT_EQ(index.Find(PackWord(absent)), index.kAbsent) << absent;
}
