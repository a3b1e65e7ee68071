// The whole statement text the outputs show the start of, rebuilt from the
// fields in the plainest way, for tests that check the heads the outputs
// write against it.
#pragma once

#include <cstddef>

#include "common/str255.h"
#include "statement/split_line.h"

inline Str255 StatementText(const SourceFields& fields) {
  Str255 text;
  if (fields.label.empty()) {
    text = "          ";
  } else {
    // The gap is measured from the full label, so a long label that is cut
    // still moves the operation word to the right.
    text = fields.label.view().substr(0, 8);
    for (std::size_t n = fields.label.size(); n < 10; ++n) text += ' ';
  }
  text += fields.operation;
  text += ' ';
  text += fields.operand1;
  if (!fields.operand2.empty()) {
    text += ',';
    text += fields.operand2;
  }
  if (!fields.comment.empty()) {
    text += " ;";
    text += fields.comment;
  }
  return text;
}
