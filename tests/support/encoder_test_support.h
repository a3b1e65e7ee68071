// Small helpers shared by the encoder tests: statements as the line splitter
// hands them over, and item strings as the user sees them.
#pragma once

#include <string>
#include <vector>

#include "assembly/context.h"
#include "case_table.h"
#include "common/types.h"
#include "encoder/encoder.h"
#include "expr/code_items.h"
#include "item_notation.h"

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
inline CodeItems Encode(AsmContext& ctx, const std::string& statement, std::uint8_t* byteCount = nullptr) {
  std::size_t blank = statement.find(' ');
  std::string operation = statement.substr(0, blank);
  std::string operands = blank == std::string::npos ? "" : TrimBlanks(statement.substr(blank));
  auto parts = SplitOutsideQuotes(operands, ',', 2);
  CodeItems items;
  const std::uint8_t count = EncodeInstruction(EncoderInputOf(ctx), Str255(operation), Str255(TrimBlanks(parts[0])),
                                               Str255(parts.size() > 1 ? TrimBlanks(parts[1]) : ""), items);
  if (byteCount != nullptr) *byteCount = count;
  return items;
}

// Items as the user sees them: bytes as their literals.
inline std::string Shown(const CodeItems& items, TargetLanguage language) {
  return item_notation::Write(items, language);
}

}  // namespace encoder_test
