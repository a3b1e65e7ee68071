// Hexadecimal digits and the literal forms of both target languages.
#include "common/hex_forms.h"

#include <string_view>

// Each function formats into a local buffer with the Put writers and returns a Str255 holding its
// own copy.
Str255 HexByte(std::int32_t n) {
  char text[2];
  PutHexByteDigits(text, n);
  return Str255(std::string_view(text, 2));
}

Str255 HexWord(std::int32_t n) {
  char text[4];
  return Str255(std::string_view(text, PutHexWord(text, n)));
}

// For n = 10 this gives $0A in Pascal, otherwise 000AH.
Str255 ByteItem(TargetLanguage language, std::int32_t n) {
  char text[kMaxItemLength];
  return Str255(std::string_view(text, PutByteItem(text, language, n)));
}

// Only the low 16 bits count: 0x12345 gives $2345 or 02345H.
Str255 WordItem(TargetLanguage language, std::int32_t n) {
  char text[kMaxItemLength];
  return Str255(std::string_view(text, PutWordItem(text, language, n)));
}
