// The state of one statement while the pass driver handles it, and what the
// inline-code file and the listing need of it afterwards.
#pragma once

#include <cstdint>

#include "common/str255.h"
#include "assembly/run_pass.h"
#include "statement/split_line.h"

struct Statement {
  SourceFields fields;
  StatementKind kind = skInstruction;
  std::int32_t startAddress = 0;  // the location counter before the statement
  Str255 items;                   // instruction and DW items (rendered in pass 2)
  Str255 dataBytes;               // DB: one character per byte
  std::int32_t reserveCount = 0;  // DS
  Str255 valueText;               // what EQU, SET, DL and DS show in the code column
  bool listThisLine = true;
  bool dataStartsFile = false;    // the first DB byte was the first item of the file
};
