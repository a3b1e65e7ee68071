// The state of one assembly run. Only the run layer takes the whole context;
// every other part takes the narrow view of it that it needs (below).
// Nothing lives in globals, so several runs can go on side by side in one
// process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "common/diagnostics.h"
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
  std::uint32_t lineDepth = 0;  // macro nesting depth of the statement being assembled

  // Item strings of statements already encoded in this run.
  EncodingCache encodings;
  // The symbol of every statement label of pass 1, in order (its number in
  // symbols.nodes plus one), where pass 2 finds it again without a lookup;
  // labelsFollowed is how far pass 2 has come.
  std::vector<std::uint32_t> labelTrail;
  std::size_t labelsFollowed = 0;

  // Kept from pass 1 to the end of the run.
  SymbolTable symbols;
  std::vector<std::unique_ptr<MacroDefinition>> macroDefinitions;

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
inline ItemRendering ItemRenderingOf(AsmContext& ctx) {
  return ItemRendering{ctx.language, &ctx.symbols, ctx.diagnostics};
}
inline DataRun DataRunOf(AsmContext& ctx) { return DataRun{ItemRenderingOf(ctx), ctx.passNumber, ctx.locationCounter}; }
inline CodeSinkRun CodeSinkRunOf(AsmContext& ctx) {
  return CodeSinkRun{ctx.codeSink, ItemRenderingOf(ctx), InlineRun{ctx.inl, ctx.language, ctx.sourceAsComment}, ctx.prn};
}
inline MacroDefinitionRun MacroDefinitionRunOf(AsmContext& ctx) {
  return MacroDefinitionRun{ctx.source, ctx.symbols, ctx.memory, ctx.diagnostics, ctx.macroDefinitions};
}
inline ExpansionRun ExpansionRunOf(AsmContext& ctx) {
  return ExpansionRun{ctx.expansionQueue, ctx.memory,        ctx.diagnostics.log, ctx.expandedLines,
                      ctx.lineDepth,      ctx.maxMacroDepth, ctx.maxExpandedLines};
}
