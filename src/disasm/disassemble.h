// The way back from inline code to source: the inline statements of a host
// text (or a file of raw bytes) in, ZARVO source that assembles to the same
// code out. Text in memory only; the callers own the files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic_log.h"
#include "disasm/host_reader.h"

struct DisassembleOptions {
  // The input is the bytes of the code themselves, not a host text.
  bool binary = false;
  std::int32_t origin = 0;  // binary: the address of the first byte
  // Keep every byte: an instruction that ZARVO would write with other bytes of
  // the same length (the second encoding of a register pair) is written as
  // DB, the instruction in its comment.
  bool exact = false;
  // 0: every statement of the text, one source after the other; N: the N-th
  // only (counting from 1).
  std::size_t statement = 0;
  // How the header comment names the input ("prog.pas", "<stdin>").
  std::string inputName = "<stdin>";
  // What a host text may hold (the bytes of --binary are bounded by their
  // caller).
  ReadBounds bounds;
};

// Bytes that the source assembles to other bytes of the same length and
// effect (the second encoding of a register pair; never with exact).
struct ChangedBytes {
  std::size_t offset = 0;  // from the first byte of the statement
  std::size_t length = 0;
};

struct DisassembleResult {
  // The source, lines ending in LF; empty when there are errors.
  std::string source;
  // Errors of the input, with the line and column of the element they
  // concern (line 0: the input as a whole). Format them with
  // FormatDiagnostic and the input's name.
  std::vector<Diagnostic> diagnostics;
  std::size_t statementCount = 0;  // statements found in the text
  // The text holds more than options.bounds allows; the one diagnostic says
  // which bound.
  bool pastBound = false;
  // Of the statement written when only one is (a single one, --statement N
  // or --binary): where its bytes will differ.
  std::vector<ChangedBytes> changed;
  bool ok() const { return diagnostics.empty(); }
};

DisassembleResult DisassembleText(std::string_view input, const DisassembleOptions& options);
