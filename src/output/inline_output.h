// The inline-code file: one statement of the host language ("INLINE(" for
// Pascal, "CODE (" for Modula-2) holding the code of pass 2 as items.
#pragma once

#include <cstdint>

#include "common/str255.h"
#include "common/text_io.h"
#include "common/types.h"
#include "expr/code_items.h"
#include "output/listing.h"

struct Statement;

// What writing a statement needs of the run: the file, its language, and
// whether the source goes along as comments.
struct InlineRun {
  TextSink& inl;
  TargetLanguage language;
  bool sourceAsComment;
};

void WriteInlineOpening(TextSink& inl, TargetLanguage language);
// The origin mark of an ORG statement: "{*=" + signed decimal + "}".
void WriteOriginMark(TextSink& inl, std::int32_t origin);
// The rendered items (code) or reserved bytes and the comment column of one
// listed statement.
void WriteInlineStatement(const InlineRun& run, const Statement& statement, const RenderedCode& code,
                          const StatementHead& statementText);
// The closing ");" and, after errors, their count.
void WriteInlineClosing(TextSink& inl, std::int32_t errorCount);
// The comment column text of a statement: "(*", 45 characters of text, "*)",
// with comment brackets inside the text defused.
Str255 InlineComment(const Str255& statementText);
