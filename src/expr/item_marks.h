// The marks that begin the items of an item string, and the separator that
// joins the items: what the encoder and DW write and what counting and
// rendering read back.
#pragma once

#include <cstddef>
#include <cstdint>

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
// A byte literal the assembler itself generated. A user text can never begin
// with a lower-case letter outside quotes (the line splitter folds them), so
// a generated literal is never confused with an operand the user wrote. The
// mark takes the place of the literal's first character ("$" for Pascal, "0"
// for Modula-2), so item strings keep the length of their rendered form;
// rendering restores it.
constexpr char kGeneratedByteMark = 'b';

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
