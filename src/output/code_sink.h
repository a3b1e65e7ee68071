// The code sink of pass 2: every statement's code reaches the inline-code
// file and the listing through it. It owns the first-item rule (no separator
// in front of the first item of the file), renders the items at their
// addresses, and hands the one rendered text to both writers.
#pragma once

#include <cstdint>

#include "common/text_io.h"
#include "expr/code_items.h"
#include "output/inline_output.h"
#include "output/listing.h"

struct Statement;

// The state of the sink over one pass.
struct CodeSink {
  bool firstItemPending = true;  // until the first item of the pass is written
};

// What the sink needs of the run: its state, how items are rendered, and
// the two files.
struct CodeSinkRun {
  CodeSink& sink;
  ItemRendering rendering;
  InlineRun inl;
  TextSink& prn;
};

// Writes one listed statement of pass 2 to both files: its code (rendered
// from its items, which end at endAddress, or the bytes DS reserves), its
// comment in the inline-code file and its lines in the listing.
void WriteStatement(const CodeSinkRun& run, const Statement& statement, std::int32_t endAddress,
                    const StatementHead& statementText);
