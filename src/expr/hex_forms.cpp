// Hexadecimal digits and the literal forms of both target languages.
#include "expr/hex_forms.h"

#include <string_view>

namespace {

// Turns the low 8 or 16 bits of a number into upper-case hexadecimal, bare or as a literal of the
// target language. The Put functions fill the caller's buffer and add no terminating null. The
// Str255 functions run them on a local buffer and copy out just the characters written.
constexpr char kDigits[] = "0123456789ABCDEF";

void PutHexByteDigits(char* out, std::int32_t n) {
  auto b = static_cast<std::uint8_t>(n & 0xFF);
  out[0] = kDigits[b >> 4];
  out[1] = kDigits[b & 0x0F];
}

}  // namespace

std::size_t PutHexWord(char* out, std::int32_t n) {
  // The byte mask drops higher bits, so 0x12345 gives 2345 and -1 gives FFFF.
  PutHexByteDigits(out, n >> 8);
  PutHexByteDigits(out + 2, n);
  return 4;
}

std::size_t PutByteItem(char* out, TargetLanguage language, std::int32_t n) {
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

std::size_t PutWordItem(char* out, TargetLanguage language, std::int32_t n) {
  if (language == TargetLanguage::Pascal) {
    out[0] = '$';
    return 1 + PutHexWord(out + 1, n);
  }
  // Modula-2 numbers must start with a digit; without the zero, FFFFH would read as a name.
  out[0] = '0';
  PutHexWord(out + 1, n);
  out[5] = 'H';
  return 6;
}

Str255 HexByte(std::int32_t n) {
  char text[2];
  PutHexByteDigits(text, n);
  return Str255(std::string_view(text, 2));
}

Str255 HexWord(std::int32_t n) {
  char text[4];
  return Str255(std::string_view(text, PutHexWord(text, n)));
}

Str255 ByteItem(TargetLanguage language, std::int32_t n) {
  char text[kMaxItemLength];
  return Str255(std::string_view(text, PutByteItem(text, language, n)));
}

Str255 WordItem(TargetLanguage language, std::int32_t n) {
  char text[kMaxItemLength];
  return Str255(std::string_view(text, PutWordItem(text, language, n)));
}

Str255 GeneratedByteItem(TargetLanguage language, std::int32_t n) {
  char text[kMaxItemLength];
  std::size_t length = PutByteItem(text, language, n);
  // Overwriting keeps the length: 31 gives b1F for Pascal, b01FH for Modula-2.
  text[0] = kGeneratedByteMark;
  return Str255(std::string_view(text, length));
}
