// The state of one assembly run. The run layer takes the whole context, and
// the front ends fill in what sets a run up before it starts (options,
// streams, the console of the prompts); every part of a pass takes the
// narrow view of it that it needs (below). Nothing lives in globals, so
// several runs can go on side by side in one process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "common/diagnostics.h"
#include "common/include_files.h"
#include "common/text_io.h"
#include "common/types.h"
#include "directives/conditional.h"
#include "directives/data_definitions.h"
#include "directives/macros.h"
#include "encoder/encoder.h"
#include "encoder/encoding_cache.h"
#include "expr/code_items.h"
#include "expr/evaluator.h"
#include "output/code_sink.h"
#include "output/inline_output.h"
#include "symbols/macro_definition.h"
#include "symbols/memory_budget.h"
#include "symbols/symbol_table.h"

// An included file being read: its record, its text and a reader over it,
// and what the blocks of conditional assembly were when it began.
struct OpenInclude {
  const SourceFile* file = nullptr;
  std::string identity;  // as the provider tells one file from another
  std::istringstream text;
  LineSource reader;
  ConditionalFileMark conditional{};
  std::size_t chargedBytes = 0;
};

struct AsmContext {
  // The diagnostics point at the context's own sinks, so a context stays
  // where it was made.
  AsmContext() = default;
  AsmContext(const AsmContext&) = delete;
  AsmContext& operator=(const AsmContext&) = delete;

  // Options, fixed at start.
  TargetLanguage language = TargetLanguage::Modula2;
  bool sourceAsComment = false;
  bool quiet = false;  // no pass headings on the console
  // Where included files come from (none: a front end without files) and
  // the path of the source as found, beside which they are looked for first
  // (empty: the working directory).
  const IncludeFiles* includeFiles = nullptr;
  std::string sourcePath;
  std::string sourceIdentity;  // the source as the provider identifies files
  // The names defined on the command line with the value each was given,
  // which pass 2 compares as it compares an EQU at the top of the source.
  std::vector<std::pair<Str255, std::int32_t>> predefined;

  // Per pass.
  int passNumber = 0;
  std::int32_t locationCounter = 0;
  char macroLetter = 'A';
  CodeSink codeSink;
  bool endSeen = false;
  ConditionalState conditional;
  ExpansionQueue expansionQueue;
  // The expansions being read, outermost first, which the places of their
  // statements name.
  std::vector<ExpansionFrame> expansionFrames;
  // The included files being read, the innermost last; statements come from
  // the innermost one, and from the source when none is open.
  std::vector<std::unique_ptr<OpenInclude>> includeStack;
  // Where pass 2 records what each source line wrote; none by default.
  std::vector<WrittenSpan>* writtenSpans = nullptr;

  // Item strings of statements already encoded in this run.
  EncodingCache encodings;
  // The symbol of every statement label of pass 1, in order (its number in
  // symbols.nodes plus one), where pass 2 finds it again without a lookup;
  // labelsFollowed is how far pass 2 has come.
  std::vector<std::uint32_t> labelTrail;
  std::size_t labelsFollowed = 0;

  // Kept from pass 1 to the end of the run.
  // A record of each file an INCLUDE read, which the places of its lines
  // name; and the paths of the included files once each, in the order first
  // read: what the outputs of the run depend on besides the source.
  std::deque<SourceFile> sourceFiles;
  std::vector<std::string> includedFiles;
  // The bytes INCLUDE statements read over the run, bounded as the memory
  // is, so that files that include each other in a tree cannot make a run
  // without end.
  std::size_t includedBytes = 0;
  SymbolTable symbols;
  std::vector<std::unique_ptr<MacroDefinition>> macroDefinitions;
  ExpansionMemo expansionMemo;

  // Input and outputs.
  LineSource source;
  TextSink console{nullptr, "\n", {}};
  TextSink inl;
  TextSink prn;
  // Error lines go to the console and the listing; the count is kept there.
  Diagnostics diagnostics{&console, &prn};

  // Bounds that turn a runaway macro recursion into run-time error 203
  // (out of memory) quickly, instead of exhausting the machine.
  MemoryBudget memory;
  std::uint32_t maxMacroDepth = 65535;
  // Lines queued by all macro expansions of the run so far (both passes),
  // and a bound on them. Every statement of a run comes from the source or
  // from an expansion, so this bounds the work of a run whose macros
  // multiply without end at a constant depth; past it the run ends with
  // run-time error 203. The default leaves room for a recursion as deep as
  // the depth bound with a body of a few lines, in both passes.
  std::uint64_t expandedLines = 0;
  std::uint64_t maxExpandedLines = 4'000'000;
};

// The narrow views of the context that the parts of a pass take: each part
// sees what it needs and nothing else.
inline Scope ScopeOf(const AsmContext& ctx) { return Scope{&ctx.symbols, ctx.locationCounter}; }
inline EncoderInput EncoderInputOf(AsmContext& ctx) {
  return EncoderInput{ctx.language, ctx.passNumber, ctx.locationCounter, &ctx.encodings};
}
inline ItemRendering ItemRenderingOf(AsmContext& ctx, Reporter& reports) {
  return ItemRendering{ctx.language, &ctx.symbols, reports};
}
inline DataRun DataRunOf(AsmContext& ctx, Reporter& reports) {
  return DataRun{ItemRenderingOf(ctx, reports), ctx.passNumber, ctx.locationCounter};
}
inline CodeSinkRun CodeSinkRunOf(AsmContext& ctx, Reporter& reports) {
  return CodeSinkRun{ctx.codeSink, ItemRenderingOf(ctx, reports), InlineRun{ctx.inl, ctx.language, ctx.sourceAsComment},
                     ctx.prn};
}
// The reader the next statement comes from when no expansion is pending,
// and its file (none: the source).
inline LineSource& CurrentSource(AsmContext& ctx) {
  return ctx.includeStack.empty() ? ctx.source : ctx.includeStack.back()->reader;
}
inline const SourceFile* CurrentFile(const AsmContext& ctx) {
  return ctx.includeStack.empty() ? nullptr : ctx.includeStack.back()->file;
}
inline MacroDefinitionRun MacroDefinitionRunOf(AsmContext& ctx, Reporter& reports) {
  return MacroDefinitionRun{CurrentSource(ctx), ctx.symbols, ctx.memory, reports, ctx.macroDefinitions,
                            CurrentFile(ctx)};
}
inline ExpansionRun ExpansionRunOf(AsmContext& ctx, const SourcePlace& invokedAt) {
  return ExpansionRun{ctx.expansionQueue, ctx.memory,        ctx.expansionFrames, ctx.expandedLines,
                      invokedAt,          ctx.maxMacroDepth, ctx.maxExpandedLines, &ctx.expansionMemo};
}
