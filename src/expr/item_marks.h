// The marks that begin the items of an item string, and the separator that
// joins the items: what the encoder and DW write and what counting and
// rendering read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/hex_forms.h"
#include "common/str255.h"
#include "common/types.h"

// A byte expression: the low byte of the expression after the mark. The
// rendered form hands an expression it cannot evaluate on with this mark.
constexpr char kByteExpressionMark = '<';
// A short relative distance: one byte, from the end of that byte.
constexpr char kShortRelativeMark = '~';
// A near relative distance: two bytes, from the end of those bytes.
constexpr char kNearRelativeMark = '`';
// The absence of a mark: a word expression, low byte first.
constexpr char kWordItem = '\0';
// A byte literal the assembler itself generated. A user text can never begin
// with a lower-case letter outside quotes (the line splitter folds them), so
// a generated literal is never confused with an operand the user wrote. The
// mark takes the place of the literal's first character ("$" for Pascal, "0"
// for Modula-2), so item strings keep the length of their rendered form;
// rendering restores it.
constexpr char kGeneratedByteMark = 'b';

// Whether a text begins with one of these marks. The encoder never lets an
// operand the user wrote begin an item with one: it would be read as an item
// of the encoder's own, with another size than the instruction needs.
constexpr bool BeginsWithItemMark(std::string_view text) {
  if (text.empty()) return false;
  const char c = text[0];
  return c == kByteExpressionMark || c == kShortRelativeMark || c == kNearRelativeMark || c == kGeneratedByteMark;
}

// "/" between the items of a Pascal INLINE statement, "," between those of a
// Modula-2 CODE statement.
constexpr char ItemSeparator(TargetLanguage language) { return language == TargetLanguage::Pascal ? '/' : ','; }

// A byte literal as the encoder and DW put it into an item string: the
// ByteItem with its first character replaced by kGeneratedByteMark.
inline std::size_t PutGeneratedByteItem(char* out, TargetLanguage language, std::int32_t n) {
  const std::size_t length = PutByteItem(out, language, n);
  out[0] = kGeneratedByteMark;
  return length;
}
inline Str255 GeneratedByteItem(TargetLanguage language, std::int32_t n) {
  char text[kMaxItemLength];
  return Str255(std::string_view(text, PutGeneratedByteItem(text, language, n)));
}
