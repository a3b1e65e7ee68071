// What every run in memory promises, whatever its input: the bounds that the
// fuzz target runs under, and the check of a run's outputs against them. The
// fuzz target and the replay of the regression inputs share both.
#pragma once

#include <cstddef>
#include <string>

#include "assembly/assemble.h"

// Tighter than a run on files, so that a runaway macro ends within a tenth of
// a second or so even under the sanitizers: the work of a run is bounded by its source
// lines plus the lines its expansions queue, and its outputs by outputLimit.
inline constexpr RunLimits kFuzzLimits{
    std::size_t{16} << 20,  // memoryLimit
    100,                    // maxMacroDepth
    20000,                  // maxExpandedLines
    std::size_t{2} << 20,   // outputLimit
};

// The first promise the outputs break, or nullptr when they keep them all.
inline const char* BrokenPromise(const AssemblyOutput& out, TargetLanguage language) {
  // In memory nothing can fail to be read: the only run-time errors are the
  // bounds.
  if (out.runtimeError != 0 && out.runtimeError != 101 && out.runtimeError != 203) {
    return "a run-time error other than a bound";
  }
  if (out.errorCount < 0) return "a negative error count";
  if (out.runtimeError != 0) return nullptr;

  // A complete run: both passes ran, the inline-code statement is opened and
  // closed, and the listing begins with its title.
  if (!out.console.starts_with("PASS 1\n") || out.console.find("\nPASS 2\n") == std::string::npos) {
    return "both pass headings on the console";
  }
  if (!out.inl.starts_with(language == TargetLanguage::Pascal ? "INLINE(\r\n" : "CODE (\r\n")) {
    return "the inline-code file opens its statement";
  }
  if (out.inl.find("\r\n);\r\n") == std::string::npos) return "the inline-code file closes its statement";
  if (!out.prn.starts_with(kProgramVersion)) return "the listing begins with its title";
  return nullptr;
}

// A run that collects every diagnostic and warning writes what a plain run
// of the same options writes, and every diagnostic but the note on those
// left out names a line.
inline const char* BrokenDiagnosticsPromise(std::string_view source, TargetLanguage language, bool comments,
                                            const AssemblyOutput& plain) {
  AssemblyOptions options;
  options.language = language;
  options.sourceAsComment = comments;
  options.collectDiagnostics = true;
  options.warnings = true;
  const AssemblyOutput out = AssembleText(source, options, kFuzzLimits);
  if (out.inl != plain.inl || out.prn != plain.prn || out.console != plain.console ||
      out.errorCount != plain.errorCount || out.runtimeError != plain.runtimeError) {
    return "the same outputs with diagnostics collected";
  }
  for (const Diagnostic& d : out.diagnostics) {
    if (d.line == 0 && d.severity != Severity::Note) return "every diagnostic names a line";
  }
  return nullptr;
}
