// Small text helpers that every part of the assembler uses on statements and
// operand texts: blanks at either end, a search that skips quoted strings, and
// the character folding of source lines. Positions are 1-based; 0 means "not
// found".
#pragma once

#include <cstddef>
#include <string_view>

#include "common/str255.h"

void TrimLeading(Str255& text);
void TrimTrailing(Str255& text);
// Position of the first occurrence of pattern in text outside single-quoted
// strings; 0 if none.
std::size_t FindOutsideQuotes(std::string_view pattern, std::string_view text);
// How the splitter takes a source character outside strings: letters in
// capitals, and "/" as the division operator, the backslash.
constexpr char MapSourceChar(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c == '/') return '\\';
  return c;
}
