// The assembler core: a whole two-pass run over a source, from the listing
// title to the symbol section, on any input stream and output streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "common/types.h"

struct AsmContext;

constexpr std::string_view kProgramVersion = "ZARVO 1.01";

// Writes the listing title, runs both passes and writes the symbol section.
// The caller has set up the context's source, sinks and options. Run-time
// failures propagate as RuntimeFailure.
void AssembleSource(AsmContext& ctx);

// Everything a whole run produced, for tests and fuzzing.
struct AssemblyOutput {
  std::string console;  // the pass headings and error lines (LF line ends)
  std::string inl;
  std::string prn;
  std::int32_t errorCount = 0;
  int runtimeError = 0;  // 0, or the run-time error number that ended the run
};

// Runs a whole assembly of the source text in memory.
AssemblyOutput AssembleText(std::string_view source, TargetLanguage language, bool sourceAsComment);

// Bounds of a run in memory. A run that reaches one ends with a run-time
// error: 203 for the memory budget, the macro nesting depth and the lines
// queued by expansions, 101 for an output that would grow past its limit.
struct RunLimits {
  std::size_t memoryLimit;
  std::uint32_t maxMacroDepth;
  std::uint64_t maxExpandedLines;
  std::size_t outputLimit;  // per output: console, inline-code file, listing
};

// The bounds that AssembleText uses: those of a run on files, with each
// output held to 64 MB.
RunLimits DefaultRunLimits();

// Runs a whole assembly in memory within the given bounds (the fuzz target
// uses tighter ones, so that every input ends quickly).
AssemblyOutput AssembleText(std::string_view source, TargetLanguage language, bool sourceAsComment,
                            const RunLimits& limits);
