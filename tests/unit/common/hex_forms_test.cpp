// The hexadecimal forms of numbers: the digits alone, and the byte and word
// items of both languages, for every value a byte or word can wrap to.
#include "common/hex_forms.h"

#include <gtest/gtest.h>

#include <cstdint>

TEST(HexForms, BothLanguages) {
  struct Case {
    std::int32_t n;
    const char* hexByte;
    const char* hexWord;
    const char* pascalByte;
    const char* pascalWord;
    const char* modulaByte;
    const char* modulaWord;
  };
  const Case cases[] = {
      {10, "0A", "000A", "$0A", "$000A", "000AH", "0000AH"},
      {184, "B8", "00B8", "$B8", "$00B8", "00B8H", "000B8H"},
      {300, "2C", "012C", "$2C", "$012C", "002CH", "0012CH"},
      {4660, "34", "1234", "$34", "$1234", "0034H", "01234H"},
      {-1, "FF", "FFFF", "$FF", "$FFFF", "00FFH", "0FFFFH"},
      {-2, "FE", "FFFE", "$FE", "$FFFE", "00FEH", "0FFFEH"},
      {65536, "00", "0000", "$00", "$0000", "0000H", "00000H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(HexByte(c.n).str(), c.hexByte);
    EXPECT_EQ(HexWord(c.n).str(), c.hexWord);
    EXPECT_EQ(ByteItem(TargetLanguage::Pascal, c.n).str(), c.pascalByte);
    EXPECT_EQ(WordItem(TargetLanguage::Pascal, c.n).str(), c.pascalWord);
    EXPECT_EQ(ByteItem(TargetLanguage::Modula2, c.n).str(), c.modulaByte);
    EXPECT_EQ(WordItem(TargetLanguage::Modula2, c.n).str(), c.modulaWord);
  }
}
