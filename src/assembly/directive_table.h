// The one table of the directives: for each keyword its kind, whether it
// names its own label, whether it runs in a block that is skipped, and the
// handler that does its work. A statement whose operation word is no
// directive is an instruction, a macro invocation or nothing.
#pragma once

#include <string_view>

#include "isa/operation_words.h"
#include "statement/statement.h"

struct AsmContext;

struct DirectiveRow {
  isa::Directive keyword;  // its text is in the list of operation words
  StatementKind kind;
  bool namesOwnLabel;    // the label field names the symbol the statement defines
  bool runsWhenSkipped;  // handled also in a block that is not assembled
  void (*handle)(AsmContext& ctx, Statement& st);
};

// The row of the operation word: a directive's, or the instruction row.
const DirectiveRow& FindDirective(std::string_view operation);
// The row of a kind.
const DirectiveRow& DirectiveOfKind(StatementKind kind);
StatementKind ClassifyOperation(std::string_view operation);
