// Small helpers shared by the encoder tests: statements as the line splitter
// hands them over, and item strings as the user sees them.
#pragma once

#include <string>
#include <vector>

#include "assembly/context.h"
#include "case_table.h"
#include "common/types.h"
#include "encoder/encoder.h"
#include "expr/item_marks.h"

namespace encoder_test {

// Splits at every occurrence of sep outside single quotes, into at most
// maxParts parts (the last one keeps any further separators).
inline std::vector<std::string> SplitOutsideQuotes(const std::string& s, char sep, std::size_t maxParts = 99) {
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (char c : s) {
    if (c == '\'') quoted = !quoted;
    if (c == sep && !quoted && parts.size() < maxParts) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  return parts;
}

// The operation word ends at the first blank, the first operand at the
// first comma outside quotes; the statement is already in capitals.
inline Str255 Encode(AsmContext& ctx, const std::string& statement) {
  std::size_t blank = statement.find(' ');
  std::string operation = statement.substr(0, blank);
  std::string operands = blank == std::string::npos ? "" : TrimBlanks(statement.substr(blank));
  auto parts = SplitOutsideQuotes(operands, ',', 2);
  std::uint8_t byteCount = 0;
  return EncodeInstruction(EncoderInputOf(ctx), Str255(operation), Str255(TrimBlanks(parts[0])),
                           Str255(parts.size() > 1 ? TrimBlanks(parts[1]) : ""), byteCount);
}

// Items as the user sees them: the generated-byte mark at the start of an
// item becomes the literal's first character again.
inline std::string Shown(const Str255& items, TargetLanguage language) {
  char sep = ItemSeparator(language);
  char first = language == TargetLanguage::Pascal ? '$' : '0';
  std::string out;
  bool quoted = false;
  bool itemStart = true;
  for (char c : items.view()) {
    if (itemStart && c == kGeneratedByteMark) c = first;
    itemStart = false;
    if (c == '\'') quoted = !quoted;
    if (c == sep && !quoted) itemStart = true;
    out += c;
  }
  return out;
}

}  // namespace encoder_test
