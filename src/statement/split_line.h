// Cutting a source line into its five fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/str255.h"

struct SourceFields {
  Str255 label;
  Str255 operation;
  Str255 operand1;
  Str255 operand2;
  Str255 comment;
  // Where label, operation and operands begin in the line, 1-based; 0 for
  // an empty field. The splitter keeps every character in its place, so
  // these are the columns of the line as written. Only SplitLineWithColumns
  // sets them (and openQuoteColumn); SplitLine leaves them as they are.
  std::uint8_t labelColumn = 0;
  std::uint8_t operationColumn = 0;
  std::uint8_t operand1Column = 0;
  std::uint8_t operand2Column = 0;
  // The column of the quote that opened a string outside the comment that
  // the line never closed (the splitter closes it); 0 when there is none.
  std::uint8_t openQuoteColumn = 0;
};

// Splits (and consumes) the line; "&" outside strings becomes macroLetter.
SourceFields SplitLine(Str255& line, char macroLetter);
// The same, filling the caller's fields in place (every field is set).
void SplitLine(Str255& line, char macroLetter, SourceFields& fields);
// The same, with the columns of the fields, for diagnostics.
void SplitLineWithColumns(Str255& line, char macroLetter, SourceFields& fields);
