// The state of one assembly run. Every operation that needs run state takes
// this context by reference; nothing lives in globals, so several runs can
// go on side by side in one process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "common/diagnostics.h"
#include "common/text_io.h"
#include "common/types.h"
#include "encoder/encoding_cache.h"
#include "directives/conditional.h"
#include "symbols/macros.h"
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

  // Per pass.
  int passNumber = 0;
  std::int32_t locationCounter = 0;
  char macroLetter = 'A';
  bool firstItemPending = true;
  bool endSeen = false;
  ConditionalState conditional;
  ExpansionQueue expansionQueue;
  std::uint32_t lineDepth = 0;  // macro nesting depth of the statement being assembled

  // While true, the evaluator sees an empty symbol table (the encoder's
  // constant test).
  bool symbolsHidden = false;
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
  std::size_t memoryUsed = 0;
  std::size_t memoryLimit = std::size_t{512} << 20;
  std::uint32_t maxMacroDepth = 65535;
  // Lines queued by all macro expansions of the run so far, and a bound on
  // them (none unless a caller sets one). Every statement of a run comes from
  // the source or from an expansion, so this bounds the work of a run whose
  // macros multiply without end; past it the run ends with run-time error 203.
  std::uint64_t expandedLines = 0;
  std::uint64_t maxExpandedLines = UINT64_MAX;
};

// Accounts for memory that lives in the run (symbols, macro bodies, queued
// lines); past the limit the run ends with run-time error 203.
inline void ChargeMemory(AsmContext& ctx, std::size_t bytes) {
  ctx.memoryUsed += bytes;
  if (ctx.memoryUsed > ctx.memoryLimit) throw RuntimeFailure{rtOutOfMemory};
}
inline void ReleaseMemory(AsmContext& ctx, std::size_t bytes) {
  ctx.memoryUsed = bytes > ctx.memoryUsed ? 0 : ctx.memoryUsed - bytes;
}

inline char ItemSeparator(const AsmContext& ctx) {
  return ctx.language == TargetLanguage::Pascal ? '/' : ',';
}
