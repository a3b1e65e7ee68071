// Packs a whole in-memory run for the browser page (see page_assembly.h for
// the layout; the page's script reads it in the same order).
#include "web/page_assembly.h"

#include <new>

#include "assembly/assemble.h"
#include "common/diagnostic_log.h"
#include "common/diagnostics.h"
#include "common/include_files.h"
#include "common/types.h"
#include "web/page_packing.h"

std::string_view PageRuntimeExplanation(int code) {
  switch (code) {
    case rtOutOfMemory:
      return "the browser gave the run no more memory";
    case rtWriteError:
      return "an output could not be written";
    default:
      return "the run failed";
  }
}

std::string PageRuntimeExplanation(int code, RunBound bound) {
  const std::string named = DescribeBound(bound, DefaultRunLimits());
  return named.empty() ? std::string(PageRuntimeExplanation(code)) : named;
}

std::string AssembleForPage(std::string_view source, std::uint32_t options) {
  AssemblyOptions run;
  run.language = (options & kPageOptionPascal) != 0 ? TargetLanguage::Pascal : TargetLanguage::Modula2;
  run.sourceAsComment = (options & kPageOptionSourceAsComment) != 0;
  run.collectDiagnostics = true;
  run.warnings = (options & kPageOptionWarnings) != 0;
  // The page has no files: each INCLUDE is an error at its line that says so.
  const NoIncludeFiles noFiles;
  run.includeFiles = &noFiles;
  run.recordWrittenSpans = true;
  AssemblyOutput output;
  try {
    output = AssembleText(source, run, DefaultRunLimits());
  } catch (const std::bad_alloc&) {
    // The module's memory is exhausted before the run's own budget is: the
    // same end as on the command line, where the heap ran out.
    output = AssemblyOutput{};
    output.runtimeError = rtOutOfMemory;
  }
  const bool failed = output.runtimeError != 0;
  // A run that ended early leaves no outputs, as the command line leaves no
  // new files.
  if (failed) {
    output.inl.clear();
    output.prn.clear();
    output.writtenSpans.clear();
  }
  std::string packed;
  packed.reserve(output.inl.size() + output.prn.size() + output.console.size() +
                 output.writtenSpans.size() * sizeof(WrittenSpan) + 64);
  PutNumber(packed, static_cast<std::uint32_t>(output.errorCount));
  PutNumber(packed, static_cast<std::uint32_t>(output.runtimeError));
  PutText(packed, failed ? RuntimeErrorReason(output.runtimeError) : std::string_view{});
  PutText(packed, failed ? PageRuntimeExplanation(output.runtimeError, output.bound) : std::string{});
  PutText(packed, output.inl);
  PutText(packed, output.prn);
  PutText(packed, output.console);
  PutDiagnostics(packed, output.diagnostics);
  PutNumber(packed, static_cast<std::uint32_t>(output.writtenSpans.size()));
  for (const WrittenSpan& span : output.writtenSpans) {
    for (const std::uint32_t number : {span.line, span.inlBegin, span.inlEnd, span.prnBegin, span.prnEnd}) {
      PutNumber(packed, number);
    }
  }
  return packed;
}
