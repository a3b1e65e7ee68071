// The pass loop: one run over the source, statement by statement. Both
// passes run the same statements through the same code; pass 1 collects the
// symbols, pass 2 checks them against pass 1 and writes the inline-code file
// and the statement lines of the listing.
#include "assembly/run_pass.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "assembly/context.h"
#include "assembly/directive_table.h"
#include "assembly/includes.h"
#include "common/diagnostics.h"
#include "directives/conditional.h"
#include "directives/macros.h"
#include "encoder/encoder.h"
#include "expr/evaluator.h"
#include "isa/operation_words.h"
#include "output/code_sink.h"
#include "output/inline_output.h"
#include "output/listing.h"
#include "statement/split_line.h"
#include "statement/statement.h"
#include "symbols/symbol_memory.h"
#include "symbols/symbol_table.h"

namespace {

// Pass 2 defines the labels of pass 1 again, mostly in the same order: the
// label trail says where each is, and a look at its name confirms it.
constexpr std::size_t kMaxLabelTrail = std::size_t{1} << 20;

SymbolNode* FollowLabel(AsmContext& ctx, const Str255& label) {
  if (ctx.labelsFollowed < ctx.labelTrail.size()) {
    const std::uint32_t number = ctx.labelTrail[ctx.labelsFollowed];
    SymbolTable::Entry& entry = ctx.symbols.nodes[number - 1];
    if (entry.name == label.view()) {
      ++ctx.labelsFollowed;
      return &entry.node;
    }
  }
  return FindSymbol(ctx.symbols, label);
}

void DefineStatementLabel(AsmContext& ctx, Statement& st) {
  const Str255& label = st.fields.label;
  if (ctx.passNumber == 1) {
    const SymbolSearch search = SearchSymbol(ctx.symbols, label);
    std::uint32_t number = search.entry;
    if (number != 0) {
      ReportError(st.reports, ecLabelDoubleDefined, label);
    } else {
      number = AddSymbolCharged(ctx.symbols, ctx.memory, search, label, symLabel, ctx.locationCounter);
    }
    if (ctx.labelTrail.size() < kMaxLabelTrail) ctx.labelTrail.push_back(number);
    return;
  }
  SymbolNode* node = FollowLabel(ctx, label);
  if (node != nullptr && ValueDiffers(*node, ctx.locationCounter)) ReportError(st.reports, ecPhaseError, label);
}

// The warnings of pass 2 about an assembled statement: those about its
// text, and a label no operand can name.
void WarnAboutStatement(Statement& st) {
  const SourceFields& f = st.fields;
  const SourcePlace& place = st.reports.Place();
  if (place.depth == 0) WarnAboutWrittenLine(st.reports, f, place.lineText);
  if (!f.label.empty() && st.kind != skMacro) {
    const std::string problem = NameProblem(f.label);
    if (!problem.empty()) {
      st.reports.Warn(f.labelColumn, "label " + f.label.str() + " can never be referenced: it " + problem);
    }
  }
}

// Takes the next statement line and where it comes from: a queued
// expansion line first, else the next line of the innermost included file,
// else the next source line. False when all are exhausted.
bool NextLine(AsmContext& ctx, Str255& line, SourcePlace& place) {
  place.frames = &ctx.expansionFrames;
  if (!ctx.expansionQueue.empty()) {
    const QueuedLine& queued = ctx.expansionQueue.front();
    line = queued.text;
    place.line = queued.line;
    place.depth = queued.depth;
    // A body line is in the file its macro was defined in.
    place.file = queued.depth <= ctx.expansionFrames.size() ? ctx.expansionFrames[queued.depth - 1].bodyIn : nullptr;
    DropFirstQueuedLine(ctx.expansionQueue);
    return true;
  }
  place.depth = 0;
  for (;;) {
    LineSource& source = CurrentSource(ctx);
    const bool read = source.ReadLine(line);
    if (!read && EndInnermostInclude(ctx)) continue;
    place.line = source.lineNumber;
    place.file = CurrentFile(ctx);
    // What was lost of a line as it was read is said once, in pass 1.
    if (read && ctx.passNumber == 1) ctx.diagnostics.log.WarnOfReadLine(place, source.writtenLength, line.view());
    return read;
  }
}

void AssembleStatement(AsmContext& ctx, Str255& line, SourcePlace place) {
  Statement st(Reporter(ctx.diagnostics, place));
  st.startAddress = ctx.locationCounter;
  // Kept for an INCLUDE, whose file name is taken as written: a copy costs
  // less than a search of every line for the word.
  const Str255 written = line;
  st.written = written.view();
  if (st.reports.Collecting()) {
    SplitLineWithColumns(line, ctx.macroLetter, st.fields);
    place.lineText = line.view();
    place.columns = {st.fields.labelColumn, st.fields.operationColumn, st.fields.operand1Column,
                     st.fields.operand2Column};
    st.reports = Reporter(ctx.diagnostics, place);
  } else {
    SplitLine(line, ctx.macroLetter, st.fields);
  }
  const DirectiveRow* row = &FindDirective(st.fields.operation);
  // SET with two operands is no assignment (a macro named SET may take it).
  if (row->kind == skSet && !st.fields.operand2.empty()) row = &FindDirective({});
  st.kind = row->kind;
  const bool active = IsActive(ctx.conditional);

  if (ctx.passNumber == 2 && active && st.reports.CollectingWarnings()) WarnAboutStatement(st);
  if (!st.fields.label.empty() && active && !row->namesOwnLabel) DefineStatementLabel(ctx, st);
  if (active || row->runsWhenSkipped) row->handle(ctx, st);

  if (ctx.passNumber == 2 && st.listThisLine && active) {
    StatementHead text;
    PutStatementHead(st.fields, text);
    WriteStatement(CodeSinkRunOf(ctx, st.reports), st, ctx.locationCounter, text);
  }
}

// A runaway expansion on one line grows its one span; past this many spans
// (a source of a million lines that each write) the rest are not recorded.
constexpr std::size_t kMaxWrittenSpans = std::size_t{1} << 20;

void RecordWrittenSpan(AsmContext& ctx, const WrittenSpan& before) {
  std::vector<WrittenSpan>& spans = *ctx.writtenSpans;
  WrittenSpan span = before;
  span.inlEnd = static_cast<std::uint32_t>(ctx.inl.Written());
  span.prnEnd = static_cast<std::uint32_t>(ctx.prn.Written());
  span.addressEnd = ctx.locationCounter;
  if (span.inlEnd == span.inlBegin && span.prnEnd == span.prnBegin) return;
  if (!spans.empty() && spans.back().line == span.line && spans.back().inlEnd == span.inlBegin &&
      spans.back().prnEnd == span.prnBegin) {
    spans.back().inlEnd = span.inlEnd;
    spans.back().prnEnd = span.prnEnd;
    spans.back().addressEnd = span.addressEnd;
  } else if (spans.size() < kMaxWrittenSpans) {
    spans.push_back(span);
  }
}

// Assembles the line and, when asked in pass 2, records what it wrote:
// a line of an included file counts for no line of the source.
void AssembleRecordedStatement(AsmContext& ctx, Str255& line, const SourcePlace& place) {
  if (ctx.writtenSpans == nullptr || ctx.passNumber != 2) {
    AssembleStatement(ctx, line, place);
    return;
  }
  const SourcePlace statement = place.OfStatement();
  WrittenSpan before;
  before.line = statement.line;
  before.inlBegin = static_cast<std::uint32_t>(ctx.inl.Written());
  before.prnBegin = static_cast<std::uint32_t>(ctx.prn.Written());
  before.addressBegin = ctx.locationCounter;
  AssembleStatement(ctx, line, place);
  if (statement.file == nullptr) RecordWrittenSpan(ctx, before);
}

}  // namespace

void WarnAboutWrittenLine(Reporter& reports, const SourceFields& f, std::string_view line) {
  if (!f.label.empty() && f.labelColumn == 1) {
    const bool colon = f.label.size() < line.size() && line[f.label.size()] == ':';
    // REP MOVSW written there defines REP and assembles MOVSW alone; the
    // directives that name their own label take it from column 1 as meant.
    if (!colon && !DirectiveOfKind(FindDirective(f.operation).kind).namesOwnLabel && isa::IsOperationWord(f.label)) {
      reports.Warn(1, f.label.str() + " in column 1 is taken as a label; indent it to make it the operation");
    }
  }
  if (f.openQuoteColumn != 0) {
    reports.Warn(f.openQuoteColumn, "missing closing quote: the string runs to the end of the line");
  }
}

std::string NameProblem(std::string_view name) {
  const std::string_view reading = NameReadingProblem(name);
  if (!reading.empty()) return std::string(reading);
  // An operand that is a register name is read as the register.
  if (IsRegisterName(name)) return "is a register";
  return {};
}

void RunPass(AsmContext& ctx, int passNumber) {
  ctx.passNumber = passNumber;
  ctx.labelsFollowed = 0;
  ctx.locationCounter = 0;
  ctx.macroLetter = 'A';
  DropQueuedLines(ctx.expansionQueue, ctx.memory);
  ctx.endSeen = false;
  ctx.conditional.Reset();
  ctx.codeSink = CodeSink{};
  DropIncludes(ctx);
  ctx.source.Rewind();

  ctx.diagnostics.log.BeginPass(passNumber);
  if (!ctx.quiet) {
    std::string heading = "PASS ";
    heading += std::to_string(passNumber);
    ctx.console.WriteLine(heading);
  }
  if (passNumber == 2) WriteInlineOpening(ctx.inl, ctx.language);
  // A name defined on the command line that the source changed with SET is
  // a Phase-Error, as it would be for an EQU at the top of the source.
  if (passNumber == 2 && !ctx.predefined.empty()) {
    Reporter commandLine(ctx.diagnostics, {});  // the command line has no source line
    for (const auto& [name, value] : ctx.predefined) {
      const SymbolNode* node = FindSymbol(ctx.symbols, name);
      if (node != nullptr && ValueDiffers(*node, value)) ReportError(commandLine, ecPhaseError, name);
    }
  }

  Str255 line;
  SourcePlace place;
  while (!ctx.endSeen && NextLine(ctx, line, place)) AssembleRecordedStatement(ctx, line, place);

  // An END inside an included file ends the pass there.
  DropIncludes(ctx);
  CheckConditionalsClosed(ctx.conditional, ctx.diagnostics);
  if (passNumber == 2) WriteInlineClosing(ctx.inl, ctx.diagnostics.errorCount);
  WriteErrorTotal(ctx.prn, ctx.diagnostics.errorCount);
}
