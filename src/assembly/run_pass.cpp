// The pass driver: one run over the source, statement by statement. Both
// passes run the same statements through the same code; pass 1 collects the
// symbols, pass 2 checks them against pass 1 and writes the inline-code file
// and the statement lines of the listing.
#include "assembly/run_pass.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "assembly/context.h"
#include "assembly/directive_table.h"
#include "common/diagnostics.h"
#include "directives/conditional.h"
#include "directives/macros.h"
#include "encoder/encoder.h"
#include "expr/evaluator.h"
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

void DefineStatementLabel(AsmContext& ctx, const Str255& label) {
  if (ctx.passNumber == 1) {
    std::size_t number = FindSymbolNumber(ctx.symbols, label);
    if (number != 0) {
      ReportError(ctx.diagnostics, ecLabelDoubleDefined, label);
    } else {
      InsertSymbolCharged(ctx.symbols, ctx.memory, label, symLabel, ctx.locationCounter);
      number = ctx.symbols.nodes.size();
    }
    if (ctx.labelTrail.size() < kMaxLabelTrail) ctx.labelTrail.push_back(static_cast<std::uint32_t>(number));
    return;
  }
  SymbolNode* node = FollowLabel(ctx, label);
  if (node != nullptr && ValueDiffers(*node, ctx.locationCounter)) ReportError(ctx.diagnostics, ecPhaseError, label);
}

// The warnings of pass 2 about an assembled statement: those about its
// text, and a label no operand can name.
void WarnAboutStatement(AsmContext& ctx, const Statement& st) {
  DiagnosticLog& log = ctx.diagnostics.log;
  const SourceFields& f = st.fields;
  if (log.depth == 0) WarnAboutWrittenLine(ctx, f, log.lineText);
  if (!f.label.empty() && st.kind != skMacro) {
    const std::string problem = NameProblem(f.label);
    if (!problem.empty()) {
      log.AddWarning(f.labelColumn, "label " + f.label.str() + " can never be referenced: it " + problem);
    }
  }
}

// Takes the next statement line: a queued expansion line first, else the
// next source line. False when both are exhausted.
bool NextLine(AsmContext& ctx, Str255& line) {
  if (!ctx.expansionQueue.empty()) {
    const QueuedLine& queued = ctx.expansionQueue.front();
    line = queued.text;
    ctx.lineDepth = queued.depth;
    ctx.diagnostics.log.line = queued.line;
    ctx.diagnostics.log.depth = queued.depth;
    DropFirstQueuedLine(ctx.expansionQueue);
    return true;
  }
  ctx.lineDepth = 0;
  ctx.diagnostics.log.depth = 0;
  const bool read = ctx.source.ReadLine(line);
  ctx.diagnostics.log.line = ctx.source.lineNumber;
  return read;
}

void AssembleStatement(AsmContext& ctx, Str255& line) {
  Statement st;
  st.startAddress = ctx.locationCounter;
  DiagnosticLog& log = ctx.diagnostics.log;
  if (log.Collecting()) {
    SplitLineWithColumns(line, ctx.macroLetter, st.fields);
    log.lineText = line.view();
    log.columns = {st.fields.labelColumn, st.fields.operationColumn, st.fields.operand1Column,
                   st.fields.operand2Column};
  } else {
    SplitLine(line, ctx.macroLetter, st.fields);
  }
  const DirectiveRow* row = &FindDirective(st.fields.operation);
  // SET with two operands is no assignment (a macro named SET may take it).
  if (row->kind == skSet && !st.fields.operand2.empty()) row = &FindDirective({});
  st.kind = row->kind;
  const bool active = IsActive(ctx.conditional);

  if (ctx.passNumber == 2 && active && log.collectWarnings) WarnAboutStatement(ctx, st);
  if (!st.fields.label.empty() && active && !row->namesOwnLabel) DefineStatementLabel(ctx, st.fields.label);
  if (active || row->runsWhenSkipped) row->handle(ctx, st);

  if (ctx.passNumber == 2 && st.listThisLine && active) {
    StatementHead text;
    PutStatementHead(st.fields, text);
    WriteStatement(CodeSinkRunOf(ctx), st, ctx.locationCounter, text);
  }
}

}  // namespace

void WarnAboutWrittenLine(AsmContext& ctx, const SourceFields& f, std::string_view line) {
  DiagnosticLog& log = ctx.diagnostics.log;
  if (!f.label.empty() && f.labelColumn == 1) {
    const bool colon = f.label.size() < line.size() && line[f.label.size()] == ':';
    // REP MOVSW written there defines REP and assembles MOVSW alone; the
    // directives that name their own label take it from column 1 as meant.
    if (!colon && !DirectiveOfKind(FindDirective(f.operation).kind).namesOwnLabel && IsOperationWord(f.label)) {
      log.AddWarning(1, f.label.str() + " in column 1 is taken as a label; indent it to make it the operation");
    }
  }
  if (f.openQuoteColumn != 0) {
    log.AddWarning(f.openQuoteColumn, "missing closing quote: the string runs to the end of the line");
  }
}

namespace {

// Operand shapes that between them fit every instruction the encoder takes:
// none (NOP, MOVSB), a register (PUSH, INC, JMP), a target (the conditional
// jumps and loops), a number (INT, RET), a register and a number (MOV, ADD,
// IN, the shifts), a register and memory (LEA, LDS), a number and a register
// (OUT, ESC), two registers (XCHG) and a size (MOVS B).
constexpr std::string_view kProbeOperands[][2] = {
    {"", ""},       {"AX", ""},     {"$", ""},  {"3", ""},  {"AX", "1"},
    {"AX", "[BX]"}, {"1", "AX"},    {"AX", "BX"}, {"B", ""},
};

}  // namespace

bool IsOperationWord(std::string_view word) {
  if (FindDirective(word).kind != skInstruction || word == kEndOfMacroWord || IsPrefixWord(word)) return true;
  const EncoderInput input{};
  CodeItems items;
  for (const auto& operands : kProbeOperands) {
    EncodeInstruction(input, word, operands[0], operands[1], items);
    if (!items.empty()) return true;
  }
  return false;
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
  ctx.lineDepth = 0;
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
    ctx.diagnostics.log.MoveTo({});  // the command line has no source line
    for (const auto& [name, value] : ctx.predefined) {
      const SymbolNode* node = FindSymbol(ctx.symbols, name);
      if (node != nullptr && ValueDiffers(*node, value)) ReportError(ctx.diagnostics, ecPhaseError, name);
    }
  }

  Str255 line;
  while (!ctx.endSeen && NextLine(ctx, line)) AssembleStatement(ctx, line);

  CheckConditionalsClosed(ctx.conditional, ctx.diagnostics);
  if (passNumber == 2) WriteInlineClosing(ctx.inl, ctx.diagnostics.errorCount);
  WriteErrorTotal(ctx.prn, ctx.diagnostics.errorCount);
}
