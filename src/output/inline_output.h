// The inline-code file: one statement of the host language ("INLINE(" for
// Pascal, "CODE (" for Modula-2) holding the code of pass 2 as items.
#pragma once

#include <cstdint>

#include "common/str255.h"
#include "output/listing.h"

struct AsmContext;
struct Statement;

void WriteInlineOpening(AsmContext& ctx);
// The origin mark of an ORG statement: "{*=" + signed decimal + "}".
void WriteOriginMark(AsmContext& ctx, std::int32_t origin);
// The items, reserved and data bytes and the comment column of one listed
// statement. Sets statement.dataStartsFile for the listing.
void WriteInlineStatement(AsmContext& ctx, Statement& statement, const StatementHead& statementText);
// The closing ");" and, after errors, their count.
void WriteInlineClosing(AsmContext& ctx);
// The comment column text of a statement: "(*", 45 characters of text, "*)",
// with comment brackets inside the text defused.
Str255 InlineComment(const Str255& statementText);
