// The assembler core: a whole two-pass run over a source, from the listing
// title to the symbol section, on any input stream and output streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"
#include "common/include_files.h"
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
  RunBound bound = RunBound::None;  // the bound that ended it, if one did
  // When collected: the errors once each (whether one pass or both reported
  // them) and the warnings, in source order.
  std::vector<Diagnostic> diagnostics;
  // The paths of the files INCLUDE statements read, once each, in the order
  // first read.
  std::vector<std::string> includedFiles;
  // When recorded: what each source line wrote, in the order written.
  std::vector<WrittenSpan> writtenSpans;
};

// -D NAME[=EXPR]: a constant defined before pass 1, as an EQU at the top of
// the source would define it. An empty expression means 1.
struct Predefine {
  std::string name;
  std::string expression;
};

// What a run is asked to do besides its outputs. None of the diagnostics
// settings changes the inline-code file or the listing.
struct AssemblyOptions {
  TargetLanguage language = TargetLanguage::Modula2;
  bool sourceAsComment = false;
  bool collectDiagnostics = false;    // errors (once each over the passes) into the diagnostics list
  bool warnings = false;              // also collect warnings
  bool quiet = false;                 // no pass headings on the console (errors still shown)
  // Where INCLUDE finds its files (none: every INCLUDE is an error, as on
  // a front end without files), and the path of the source as found, beside
  // which they are looked for first (empty: the working directory).
  const IncludeFiles* includeFiles = nullptr;
  std::string sourcePath;
  // The error lines on the console; off where the collected diagnostics
  // report each error once instead (the listing keeps its error lines).
  bool errorLinesOnConsole = true;
  bool recordWrittenSpans = false;    // what each source line wrote (AssembleText only)
  std::vector<Predefine> predefines;  // defined before pass 1, in order
};

// Empty when the predefine is valid; otherwise a one-line English reason.
std::string CheckPredefine(const Predefine& predefine);

// Sets up a context for a run with these options (the caller still sets the
// source and the sinks).
void ApplyOptions(AsmContext& ctx, const AssemblyOptions& options);
// The diagnostics a run collected, in source order (also after a run-time
// failure: what was found until then).
std::vector<Diagnostic> CollectedDiagnostics(const AsmContext& ctx);

// Runs a whole assembly of the source text in memory.
AssemblyOutput AssembleText(std::string_view source, TargetLanguage language, bool sourceAsComment);

// Bounds of a run. A run that reaches one ends with a run-time error: 203
// for the memory budget, the macro nesting depth and the lines queued by
// expansions, 101 for an output that would grow past its limit.
struct RunLimits {
  std::size_t memoryLimit;
  std::uint32_t maxMacroDepth;
  std::uint64_t maxExpandedLines;  // over both passes
  std::size_t outputLimit;  // per output: console, inline-code file, listing
};

// The bounds of a run on files: 512 MiB of memory, 65,535 nested macro
// invocations, 4,000,000 expanded lines, 1 GiB per output file (a source of
// ten million ordinary statements writes about 800 MB to each).
RunLimits FileRunLimits();

// The bounds that AssembleText uses: those of a run on files, with each
// output held to 64 MB.
RunLimits DefaultRunLimits();

// Puts the bounds of the core (all but the output limit, which the writer of
// the outputs keeps) into a context.
void ApplyRunLimits(AsmContext& ctx, const RunLimits& limits);

// What the report says of a bound that ended a run, naming the bound, its
// value and the option that raises it: "the macro expansions passed the
// bound of 4000000 lines (--macro-lines N)". Empty for RunBound::None.
std::string DescribeBound(RunBound bound, const RunLimits& limits);

// Runs a whole assembly in memory within the given bounds (the fuzz target
// uses tighter ones, so that every input ends quickly).
AssemblyOutput AssembleText(std::string_view source, TargetLanguage language, bool sourceAsComment,
                            const RunLimits& limits);

// Runs a whole assembly in memory with the given options.
AssemblyOutput AssembleText(std::string_view source, const AssemblyOptions& options, const RunLimits& limits);
