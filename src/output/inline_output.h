// The inline-code file: one statement of the host language ("INLINE(" for
// Pascal, "CODE (" for Modula-2) holding the code of pass 2 as items.
#pragma once

#include <cstdint>

#include "common/str255.h"
#include "common/text_io.h"
#include "common/types.h"
#include "output/listing.h"

struct Statement;

// What writing a statement needs of the run: the file, its language, whether
// the source goes along as comments, and whether the next item is the first
// of the file (no separator before it; the first item written clears it).
struct InlineRun {
  TextSink& inl;
  TargetLanguage language;
  bool sourceAsComment;
  bool& firstItemPending;
};

void WriteInlineOpening(TextSink& inl, TargetLanguage language);
// The origin mark of an ORG statement: "{*=" + signed decimal + "}".
void WriteOriginMark(TextSink& inl, std::int32_t origin);
// The items, reserved and data bytes and the comment column of one listed
// statement. Sets statement.dataStartsFile for the listing.
void WriteInlineStatement(const InlineRun& run, Statement& statement, const StatementHead& statementText);
// The closing ");" and, after errors, their count.
void WriteInlineClosing(TextSink& inl, std::int32_t errorCount);
// The comment column text of a statement: "(*", 45 characters of text, "*)",
// with comment brackets inside the text defused.
Str255 InlineComment(const Str255& statementText);
