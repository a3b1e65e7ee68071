// Numbers written in hexadecimal: bare digits for the listing, and the byte
// and word literals of the target language for the inline-code file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/str255.h"
#include "common/types.h"

// "/" between the items of a Pascal INLINE statement, "," between those of a
// Modula-2 CODE statement.
constexpr char ItemSeparator(TargetLanguage language) { return language == TargetLanguage::Pascal ? '/' : ','; }

Str255 HexByte(std::int32_t n);
Str255 HexWord(std::int32_t n);
Str255 ByteItem(TargetLanguage language, std::int32_t n);
Str255 WordItem(TargetLanguage language, std::int32_t n);

// The same forms written straight into a character buffer, for the writers
// that run for every item: each returns the number of characters written.
constexpr std::size_t kMaxItemLength = 6;  // the longest literal, a Modula-2 word

// The two digits of every byte, looked up at once: the listing writes an
// address on every line and the inline-code file a literal per byte.
struct HexDigitPairs {
  char pair[256][2];
};
constexpr HexDigitPairs MakeHexDigitPairs() {
  constexpr char kDigits[] = "0123456789ABCDEF";
  HexDigitPairs digits{};
  for (std::size_t b = 0; b < 256; ++b) {
    digits.pair[b][0] = kDigits[b >> 4];
    digits.pair[b][1] = kDigits[b & 0x0F];
  }
  return digits;
}
inline constexpr HexDigitPairs kHexDigitPairs = MakeHexDigitPairs();

inline void PutHexByteDigits(char* out, std::int32_t n) {
  const char* pair = kHexDigitPairs.pair[static_cast<std::uint8_t>(n & 0xFF)];
  out[0] = pair[0];
  out[1] = pair[1];
}

inline std::size_t PutHexWord(char* out, std::int32_t n) {
  PutHexByteDigits(out, n >> 8);
  PutHexByteDigits(out + 2, n);
  return 4;
}

inline std::size_t PutByteItem(char* out, TargetLanguage language, std::int32_t n) {
  if (language == TargetLanguage::Pascal) {
    out[0] = '$';
    PutHexByteDigits(out + 1, n);
    return 3;
  }
  out[0] = '0';
  out[1] = '0';
  PutHexByteDigits(out + 2, n);
  out[4] = 'H';
  return 5;
}

inline std::size_t PutWordItem(char* out, TargetLanguage language, std::int32_t n) {
  if (language == TargetLanguage::Pascal) {
    out[0] = '$';
    return 1 + PutHexWord(out + 1, n);
  }
  out[0] = '0';
  PutHexWord(out + 1, n);
  out[5] = 'H';
  return 6;
}
