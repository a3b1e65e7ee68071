// The state of one statement while the pass loop handles it, and what the
// inline-code file and the listing need of it afterwards.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/diagnostics.h"
#include "common/str255.h"
#include "expr/code_items.h"
#include "statement/split_line.h"

// What a statement is: an instruction (or a macro invocation, or nothing)
// unless its operation word is a directive.
enum StatementKind {
  skInstruction = 0,
  skOrg = 1,
  skReserve = 2,
  skDefineConstant = 3,  // DL, DEFL: a constant that may be defined again, as with SET
  skDefineBytes = 4,
  skDefineWords = 5,
  skExternal = 6,
  skEquate = 7,
  skSet = 8,
  skIf = 9,
  skElse = 10,
  skEndIf = 11,
  skEnd = 12,
  skMacro = 13,
  skInclude = 14,
};

struct Statement {
  explicit Statement(const Reporter& madeWith) : reports(madeWith) {}

  SourceFields fields;
  StatementKind kind = skInstruction;
  std::int32_t startAddress = 0;  // the location counter before the statement
  CodeItems code;                 // instruction, DW and DB items
  std::int32_t reserveCount = 0;  // DS
  Str255 valueText;               // what EQU, SET, DL and DS show in the code column
  bool listThisLine = true;
  // Where its reports go and the place they name, made by the pass loop
  // from the line it read.
  Reporter reports;
  // The line as read, before the splitter folded its case, for an INCLUDE
  // (whose file name is taken as written).
  std::string_view written;
};
