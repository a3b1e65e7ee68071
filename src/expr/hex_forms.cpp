// Hexadecimal digits and the literal forms of both target languages.
#include "expr/hex_forms.h"

namespace {
constexpr char kDigits[] = "0123456789ABCDEF";
}

Str255 HexByte(std::int32_t n) {
  auto b = static_cast<std::uint8_t>(n & 0xFF);
  char text[2] = {kDigits[b >> 4], kDigits[b & 0x0F]};
  return Str255(std::string_view(text, 2));
}

Str255 HexWord(std::int32_t n) { return HexByte(n >> 8) + HexByte(n); }

Str255 ByteItem(TargetLanguage language, std::int32_t n) {
  if (language == TargetLanguage::Pascal) return "$" + HexByte(n);
  return "00" + HexByte(n) + "H";
}

Str255 WordItem(TargetLanguage language, std::int32_t n) {
  if (language == TargetLanguage::Pascal) return "$" + HexWord(n);
  return "0" + HexWord(n) + "H";
}

Str255 GeneratedByteItem(TargetLanguage language, std::int32_t n) {
  Str255 item = ByteItem(language, n);
  item[0] = kGeneratedByteMark;
  return item;
}
