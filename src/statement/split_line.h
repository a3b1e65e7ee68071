// Cutting a source line into its five fields.
#pragma once

#include <cstddef>
#include <string_view>

#include "common/str255.h"

struct SourceFields {
  Str255 label;
  Str255 operation;
  Str255 operand1;
  Str255 operand2;
  Str255 comment;
};

// Splits (and consumes) the line; "&" outside strings becomes macroLetter.
SourceFields SplitLine(Str255& line, char macroLetter);
// The same, filling the caller's fields in place (every field is set).
void SplitLine(Str255& line, char macroLetter, SourceFields& fields);
