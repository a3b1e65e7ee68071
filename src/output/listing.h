// The statement lines of the listing and the error totals after each pass.
#pragma once

#include <cstddef>

#include "common/str255.h"
#include "common/text_io.h"
#include "common/types.h"
#include "expr/code_items.h"
#include "statement/split_line.h"

struct Statement;

// The width of the code column of both outputs: a statement's code text
// takes it, filled with blanks, and the statement text of the listing and
// the comment of the inline-code file begin after it.
constexpr std::size_t kCodeColumn = 24;
// Code that fits the code column is moved as one piece of this size: the
// texts it comes from (rendered code, a value text) and the lines it goes
// to have room past it, and the blanks after it are written over the rest.
constexpr std::size_t kCodePiece = 32;
static_assert(kCodeColumn <= kCodePiece && kCodePiece <= Str255::kMax);

// The statement rebuilt from its fields (label cut to 8 and filled to 10,
// operation, blank, operands joined by a comma, " ;" and the comment), as
// many of its first characters as an output shows (the listing 47, the
// inline-code comment 45), in a buffer with room past them, so that they can
// be built and copied in whole pieces.
constexpr std::size_t kStatementTextShown = 47;
struct StatementHead {
  char text[kStatementTextShown + Str255::kMax + 16];
  std::size_t size = 0;
};
void PutStatementHead(const SourceFields& fields, StatementHead& head);

// The line or lines of one listed statement of pass 2: address, code column
// (its rendered code, else its value text), statement text. endAddress is
// the location counter after the statement.
void WriteListingStatement(TextSink& prn, TargetLanguage language, std::int32_t endAddress,
                           const Statement& statement, const RenderedCode& code, const StatementHead& statementText);
// "N Errors occurred." with the count of the whole run so far.
void WriteErrorTotal(TextSink& prn, std::int32_t errorCount);
