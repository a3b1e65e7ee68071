// A whole run of the assembler core: the listing title, both passes and the
// symbol section, on whatever streams the context holds.
#include "assembly/assemble.h"

#include <sstream>
#include <streambuf>
#include <string>
#include <utility>

#include "assembly/context.h"
#include "assembly/run_pass.h"
#include "common/diagnostics.h"
#include "common/put_through_buffer.h"
#include "common/text.h"
#include "expr/evaluator.h"
#include "isa/operation_words.h"
#include "output/symbol_listing.h"
#include "statement/split_line.h"
#include "symbols/symbol_memory.h"

namespace {

constexpr std::string_view kMakersNotice = " (C) ZARVO developers";

// A run in memory writes to text of bounded size, as a run on a disk writes
// to a disk of bounded size: a source that reserves billions of bytes ends
// with a write failure instead of exhausting the machine.
constexpr std::size_t kInMemoryOutputLimit = std::size_t{64} << 20;
constexpr std::size_t kFileOutputLimit = std::size_t{1} << 30;

// The standard stream interface needs a buffer type; this one only refuses
// text beyond the limit, which the stream reports as a write failure.
struct BoundedTextBuffer : PutThroughBuffer {
  std::string text;
  std::size_t limit;

  explicit BoundedTextBuffer(std::size_t bound) : limit(bound) {}

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::size_t room = text.size() < limit ? limit - text.size() : 0;
    std::size_t take = static_cast<std::size_t>(n) < room ? static_cast<std::size_t>(n) : room;
    text.append(s, take);
    return static_cast<std::streamsize>(take);
  }
};

// A predefine's text as a source line would give it: case folded outside
// strings, as the line splitter folds.
Str255 FoldedAsSource(std::string_view text) {
  Str255 out;
  bool inString = false;
  for (char c : text) {
    if (c == '\'') inString = !inString;
    out.push_back(inString || c == '\'' ? c : MapSourceChar(c));
  }
  return out;
}

// Why the predefine cannot be defined, or nothing. The name must be one the
// operands can refer to: a name of the expression syntax that is neither an
// operator word nor a register; the expression must give a plain number
// without naming anything, since nothing but the predefines exists before
// pass 1.
std::string PredefineProblem(const Predefine& predefine) {
  const std::string& name = predefine.name;
  if (name.empty()) return "the name is empty";
  if (name.size() > Str255::kMax) return "the name " + name + " is longer than 255 characters";
  const Str255 folded = FoldedAsSource(name);
  const std::string problem = NameProblem(folded);
  if (!problem.empty()) return "the name " + name + " " + problem;
  if (isa::IsOperationWord(folded)) return "the name " + name + " is an instruction, prefix or directive";
  if (predefine.expression.empty()) return {};
  if (predefine.expression.size() > Str255::kMax) return "the expression of " + name + " is longer than 255 characters";
  const EvalResult r = EvaluateExpression(Scope{}, FoldedAsSource(predefine.expression));
  const unsigned code = r.status & 0xFF;
  if (code == ecLabelNotDefined) return "the expression of " + name + " names a symbol; only numbers and operators can be used";
  if (IsErrorCode(code))
    return "the expression of " + name + " is wrong: " + std::string(ErrorMessage(code)) + ": " + predefine.expression;
  if (r.status != 0) return "the expression of " + name + " is no plain number: " + predefine.expression;
  return {};
}

// Each predefine as a constant in the table before pass 1, in order.
void DefinePredefines(AsmContext& ctx, const std::vector<Predefine>& predefines) {
  for (const Predefine& predefine : predefines) {
    if (!PredefineProblem(predefine).empty()) continue;
    const Str255 name = FoldedAsSource(predefine.name);
    std::int32_t value = 1;
    if (!predefine.expression.empty()) value = EvaluateExpression(ScopeOf(ctx), FoldedAsSource(predefine.expression)).value;
    // A later -D of the same name wins, as on the command lines of other tools.
    if (SymbolNode* node = FindSymbol(ctx.symbols, name)) {
      node->value = value;
      for (auto& defined : ctx.predefined) {
        if (defined.first == name) defined.second = value;
      }
      continue;
    }
    InsertSymbolCharged(ctx.symbols, ctx.memory, name, symConstant, value);
    ctx.predefined.emplace_back(name, value);
  }
}

}  // namespace

std::string CheckPredefine(const Predefine& predefine) { return PredefineProblem(predefine); }

void AssembleSource(AsmContext& ctx) {
  std::string title(kProgramVersion);
  title += " Assembler-Listing";
  title += kMakersNotice;
  ctx.prn.WriteLine(title);
  ctx.prn.WriteLine();
  ctx.prn.WriteLine("PASS 1");
  RunPass(ctx, 1);
  ctx.prn.WriteLine("PASS 2");
  RunPass(ctx, 2);
  ctx.prn.WriteLine();
  ListSymbols(ctx.prn, ctx.symbols);
  ctx.inl.Flush();
  ctx.prn.Flush();
  ctx.console.Flush();
}

RunLimits FileRunLimits() {
  const AsmContext fresh;
  return RunLimits{fresh.memory.limit, fresh.maxMacroDepth, fresh.maxExpandedLines, kFileOutputLimit};
}

RunLimits DefaultRunLimits() {
  RunLimits limits = FileRunLimits();
  limits.outputLimit = kInMemoryOutputLimit;
  return limits;
}

void ApplyRunLimits(AsmContext& ctx, const RunLimits& limits) {
  ctx.memory.limit = limits.memoryLimit;
  ctx.maxMacroDepth = limits.maxMacroDepth;
  ctx.maxExpandedLines = limits.maxExpandedLines;
}

std::string DescribeBound(RunBound bound, const RunLimits& limits) {
  switch (bound) {
    case RunBound::None:
      break;
    case RunBound::Memory:
      return "the symbols, macros and nested expansions of the run passed the memory bound of " +
             std::to_string(limits.memoryLimit >> 20) + " MiB";
    case RunBound::MacroDepth:
      return "macro invocations nested deeper than the bound of " + std::to_string(limits.maxMacroDepth) +
             " (--macro-depth N)";
    case RunBound::MacroLines:
      return "the macro expansions passed the bound of " + std::to_string(limits.maxExpandedLines) +
             " lines (--macro-lines N)";
    case RunBound::OutputSize:
      return "an output would grow past the bound of " + std::to_string(limits.outputLimit) +
             " bytes (--max-output SIZE)";
  }
  return {};
}

AssemblyOutput AssembleText(std::string_view source, TargetLanguage language, bool sourceAsComment) {
  return AssembleText(source, language, sourceAsComment, DefaultRunLimits());
}

AssemblyOutput AssembleText(std::string_view source, TargetLanguage language, bool sourceAsComment,
                            const RunLimits& limits) {
  AssemblyOptions options;
  options.language = language;
  options.sourceAsComment = sourceAsComment;
  return AssembleText(source, options, limits);
}

void ApplyOptions(AsmContext& ctx, const AssemblyOptions& options) {
  ctx.language = options.language;
  ctx.sourceAsComment = options.sourceAsComment;
  ctx.quiet = options.quiet;
  ctx.includeFiles = options.includeFiles;
  ctx.sourcePath = options.sourcePath;
  if (ctx.includeFiles != nullptr && !ctx.sourcePath.empty()) {
    ctx.sourceIdentity = ctx.includeFiles->IdentityOf(ctx.sourcePath);
  }
  ctx.diagnostics.console = options.errorLinesOnConsole ? &ctx.console : nullptr;
  ctx.diagnostics.log.collectErrors = options.collectDiagnostics;
  ctx.diagnostics.log.collectWarnings = options.warnings;
  DefinePredefines(ctx, options.predefines);
}

std::vector<Diagnostic> CollectedDiagnostics(const AsmContext& ctx) { return ctx.diagnostics.log.Sorted(); }

AssemblyOutput AssembleText(std::string_view source, const AssemblyOptions& options, const RunLimits& limits) {
  std::istringstream in{std::string(source)};
  BoundedTextBuffer consoleText(limits.outputLimit);
  BoundedTextBuffer inlText(limits.outputLimit);
  BoundedTextBuffer prnText(limits.outputLimit);
  std::ostream console(&consoleText);
  std::ostream inl(&inlText);
  std::ostream prn(&prnText);
  AssemblyOutput output;
  {
    AsmContext ctx;
    ApplyRunLimits(ctx, limits);
    ctx.source.in = &in;
    ctx.console.out = &console;
    ctx.inl.out = &inl;
    ctx.prn.out = &prn;
    if (options.recordWrittenSpans) ctx.writtenSpans = &output.writtenSpans;
    try {
      ApplyOptions(ctx, options);
      AssembleSource(ctx);
    } catch (const RuntimeFailure& failure) {
      output.runtimeError = failure.code;
      output.bound = failure.bound;
      const BoundedTextBuffer* texts[] = {&consoleText, &inlText, &prnText};
      for (const BoundedTextBuffer* text : texts) {
        if (failure.code == rtWriteError && text->text.size() >= text->limit) output.bound = RunBound::OutputSize;
      }
      // Keep what was written before the failure, as a file would.
      try {
        ctx.console.Flush();
        ctx.inl.Flush();
        ctx.prn.Flush();
      } catch (const RuntimeFailure&) {
      }
    }
    output.errorCount = ctx.diagnostics.errorCount;
    output.diagnostics = CollectedDiagnostics(ctx);
    output.includedFiles = ctx.includedFiles;
  }
  output.console = std::move(consoleText.text);
  output.inl = std::move(inlText.text);
  output.prn = std::move(prnText.text);
  return output;
}
