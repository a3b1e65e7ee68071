// The pass driver: one run over the source, statement by statement. Both
// passes run the same statements through the same code; pass 1 collects the
// symbols, pass 2 checks them against pass 1 and writes the inline-code file
// and the statement lines of the listing.
#include "assembly/run_pass.h"

#include <array>
#include <string>
#include <string_view>

#include "assembly/context.h"
#include "encoder/encoder.h"
#include "encoder/encoder_state.h"
#include "expr/code_items.h"
#include "expr/evaluator.h"
#include "expr/item_marks.h"
#include "common/hex_forms.h"
#include "directives/conditional.h"
#include "common/diagnostics.h"
#include "output/inline_output.h"
#include "output/listing.h"
#include "statement/statement.h"
#include "directives/data_definitions.h"
#include "symbols/symbol_memory.h"
#include "symbols/symbol_table.h"

namespace {

struct KeywordEntry {
  std::string_view keyword;
  StatementKind kind;
};

constexpr std::array<KeywordEntry, 17> kKeywordTable = {{
    {"ORG", skOrg},
    {"DS", skReserve},
    {"DEFS", skReserve},
    {"DL", skDefineLabel},
    {"DEFL", skDefineLabel},
    {"DB", skDefineBytes},
    {"DEFB", skDefineBytes},
    {"DW", skDefineWords},
    {"DEFW", skDefineWords},
    {"EXT", skExternal},
    {"EQU", skEquate},
    {"SET", skSet},
    {"IF", skIf},
    {"ELSE", skElse},
    {"ENDIF", skEndIf},
    {"END", skEnd},
    {"MACRO", skMacro},
}};

// These kinds name the symbol in their label field themselves.
bool DefinesOwnLabel(StatementKind kind) {
  return kind == skDefineLabel || kind == skExternal || kind == skEquate || kind == skSet || kind == skMacro;
}

Str255 ParenthesizedHex(std::int32_t value) { return "(" + HexWord(value) + ")"; }

// Operand2 becomes part of Operand1, as a macro's actuals and in the text of
// an Opcode-Error; the listing then shows the joined text.
void JoinOperands(SourceFields& f) {
  if (f.operand2.empty()) return;
  f.operand1 += ',';
  f.operand1 += f.operand2;
  f.operand2.clear();
}

// A macro's value is the reference to its definition, never a number, so it
// differs from every address and every EQU value that pass 2 compares it with.
bool ValueDiffers(const SymbolNode& node, std::int32_t value) {
  return node.kind == symMacro || node.value != value;
}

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

void HandleOrg(AsmContext& ctx, const Statement& st) {
  EvalResult r = EvaluateExpression(ScopeOf(ctx), st.fields.operand1);
  // An external or undefined origin cannot place the code.
  if (StatusRecords(r.status)) {
    ReportError(ctx.diagnostics, ecLabelNotDefined, st.fields.operand1);
    return;
  }
  ctx.locationCounter = r.value;
  if (ctx.passNumber == 2) WriteOriginMark(ctx.inl, r.value);
}

void HandleReserve(AsmContext& ctx, Statement& st) {
  EvalResult r = EvaluateExpression(ScopeOf(ctx), st.fields.operand1);
  if (ReportError(ctx.diagnostics, r.status, st.fields.operand1)) return;
  ctx.locationCounter = WrappingAdd(ctx.locationCounter, r.value);
  st.reserveCount = r.value;
  if (r.value > 0) {
    st.valueText = "(";
    st.valueText += std::to_string(r.value);
    st.valueText += " Bytes res.)";
  }
}

// DL and SET: a name that may be redefined at will. Pass 1 defines it whatever
// the expression gives (forward references are normal there); pass 2 reports
// the error and then leaves the name alone.
void HandleRedefinable(AsmContext& ctx, Statement& st, bool isLabelDefinition) {
  if (st.fields.label.empty()) return;
  EvalResult r = EvaluateExpression(ScopeOf(ctx), st.fields.operand1);
  st.valueText = ParenthesizedHex(r.value);
  bool reported = ctx.passNumber == 2 && ReportError(ctx.diagnostics, r.status, st.fields.operand1);
  if (reported) return;
  // A DL name would be a label only for a negative status, which the
  // evaluator never gives: it is a constant like a SET name.
  SymbolKind kind = isLabelDefinition && static_cast<std::int32_t>(r.status) < 0 ? symLabel : symConstant;
  InsertSymbolCharged(ctx.symbols, ctx.memory, st.fields.label, kind, r.value);
}

void HandleEquate(AsmContext& ctx, Statement& st) {
  const Str255& label = st.fields.label;
  if (label.empty()) return;
  EvalResult r = EvaluateExpression(ScopeOf(ctx), st.fields.operand1);
  st.valueText = ParenthesizedHex(r.value);
  if (ReportError(ctx.diagnostics, r.status, st.fields.operand1)) return;
  SymbolNode* node = FindSymbol(ctx.symbols, label);
  if (ctx.passNumber == 1) {
    if (node == nullptr) {
      InsertSymbolCharged(ctx.symbols, ctx.memory, label, symConstant, r.value);
    } else {
      ReportError(ctx.diagnostics, ecVariableDoubleDefined, label);
    }
  } else if (node != nullptr && ValueDiffers(*node, r.value)) {
    ReportError(ctx.diagnostics, ecPhaseError, label);
  }
}

void HandleMacro(AsmContext& ctx, Statement& st) {
  if (ctx.passNumber == 1) {
    Str255 formals = st.fields.operand1;
    if (!st.fields.operand2.empty()) formals += "," + st.fields.operand2;
    DefineMacro(MacroDefinitionRunOf(ctx), st.fields.label, formals);
  } else {
    st.listThisLine = false;
    SkipMacroDefinition(ctx.source, ctx.symbols, st.fields.label);
  }
}

void HandleInstruction(AsmContext& ctx, Statement& st) {
  SourceFields& f = st.fields;
  if (f.operation.empty()) return;  // empty, comment-only or label-only line
  SymbolNode* node = FindSymbol(ctx.symbols, f.operation);
  if (node != nullptr) {
    if (node->kind != symMacro || node->macro == nullptr) {
      ReportError(ctx.diagnostics, ecMacroError, f.operation);
      return;
    }
    JoinOperands(f);
    MacroDefinition& definition = *node->macro;
    ExpandMacro(ExpansionRunOf(ctx), definition, f.operand1);
    ctx.macroLetter = definition.nextLetter;
    definition.nextLetter = static_cast<char>(static_cast<std::uint8_t>(definition.nextLetter) + 1);
    return;
  }
  std::uint8_t count = 0;
  const Str255 items = EncodeInstruction(EncoderInputOf(ctx), f.operation, f.operand1, f.operand2, count);
  ctx.locationCounter = WrappingAdd(ctx.locationCounter, count);
  if (items.empty()) {
    JoinOperands(f);
    ReportError(ctx.diagnostics, ecOpcodeError, f.operation + " " + f.operand1);
    return;
  }
  // Only pass 2 lists the items; they are rendered straight into the
  // statement.
  if (ctx.passNumber == 2)
    RenderItems(ItemRenderingOf(ctx), st.startAddress, ctx.locationCounter, items, st.items);
}

void HandleByKind(AsmContext& ctx, Statement& st) {
  SourceFields& f = st.fields;
  switch (st.kind) {
    case skOrg:
      HandleOrg(ctx, st);
      break;
    case skReserve:
      HandleReserve(ctx, st);
      break;
    case skDefineLabel:
      HandleRedefinable(ctx, st, true);
      break;
    case skSet:
      HandleRedefinable(ctx, st, false);
      break;
    case skDefineBytes:
      // The comma is there also without Operand2: DB reads a list of one.
      ctx.locationCounter =
          WrappingAdd(ctx.locationCounter, DefineBytes(DataRunOf(ctx), f.operand1 + "," + f.operand2, st.dataBytes));
      break;
    case skDefineWords:
      ctx.locationCounter = WrappingAdd(ctx.locationCounter, DefineWords(DataRunOf(ctx), f.operand1 + "," + f.operand2, st.items));
      break;
    case skExternal:
      if (ctx.passNumber == 1 && !f.label.empty()) InsertSymbolCharged(ctx.symbols, ctx.memory, f.label, symExternal, 0);
      break;
    case skEquate:
      HandleEquate(ctx, st);
      break;
    case skEnd:
      ctx.endSeen = true;
      break;
    case skMacro:
      HandleMacro(ctx, st);
      break;
    case skInstruction:
      HandleInstruction(ctx, st);
      break;
    case skIf:
    case skElse:
    case skEndIf:
      break;
  }
}

// Whether the statement would be an instruction or a directive with its
// first word indented: a word in column 1 is a label, so REP MOVSW written
// there defines REP and assembles MOVSW alone.
bool FirstWordIsOperation(AsmContext& ctx, std::string_view lineText) {
  Str255 indented = " ";
  indented += lineText;
  SourceFields f;
  SplitLine(indented, ctx.macroLetter, f);
  if (ClassifyOperation(f.operation) != skInstruction || f.operation == "ENDM" || IsPrefixWord(f.operation))
    return true;
  // Without the cache, so that a look for a warning leaves the encodings of
  // the passes as they are.
  const EncoderInput input{ctx.language, ctx.passNumber, ctx.locationCounter, nullptr};
  std::uint8_t byteCount = 0;
  return !EncodeInstruction(input, f.operation, f.operand1, f.operand2, byteCount).empty();
}

// The warnings of pass 2 about an assembled statement as written: a label
// that was meant as the operation, a label no operand can name, a string
// left open. The first and the last look at source lines only: a macro body
// line is stored as the splitter rebuilt it.
void WarnAboutStatement(AsmContext& ctx, const Statement& st) {
  DiagnosticLog& log = ctx.diagnostics.log;
  const SourceFields& f = st.fields;
  const bool ofSource = log.depth == 0;
  if (!f.label.empty()) {
    const std::size_t after = f.labelColumn - 1 + f.label.size();
    const bool colon = after < log.lineText.size() && log.lineText[after] == ':';
    if (ofSource && f.labelColumn == 1 && !colon && !DefinesOwnLabel(st.kind) &&
        FirstWordIsOperation(ctx, log.lineText)) {
      log.AddWarning(1, f.label.str() + " in column 1 is taken as a label; indent it to make it the operation");
    }
    if (st.kind != skMacro) {
      const std::string problem = NameProblem(f.label);
      if (!problem.empty()) {
        log.AddWarning(f.labelColumn, "label " + f.label.str() + " can never be referenced: it " + problem);
      }
    }
  }
  if (ofSource && f.openQuoteColumn != 0) {
    log.AddWarning(f.openQuoteColumn, "missing closing quote: the string runs to the end of the line");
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
    DropFirstQueuedLine(ctx.expansionQueue, ctx.memory);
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
  SplitLine(line, ctx.macroLetter, st.fields);
  DiagnosticLog& log = ctx.diagnostics.log;
  log.lineText = line.view();
  log.columns = {st.fields.labelColumn, st.fields.operationColumn, st.fields.operand1Column, st.fields.operand2Column};
  st.kind = ClassifyOperation(st.fields.operation);
  const bool active = IsActive(ctx.conditional);
  // SET with two operands is no assignment (a macro named SET may take it).
  if (st.kind == skSet && !st.fields.operand2.empty()) st.kind = skInstruction;

  if (ctx.passNumber == 2 && active && log.collectWarnings) WarnAboutStatement(ctx, st);
  if (!st.fields.label.empty() && active && !DefinesOwnLabel(st.kind)) DefineStatementLabel(ctx, st.fields.label);

  switch (st.kind) {
    case skIf:
      st.listThisLine = HandleIf(ctx.conditional, ScopeOf(ctx), ctx.diagnostics, st.fields.operand1, active);
      break;
    case skElse:
      st.listThisLine = HandleElse(ctx.conditional, ctx.diagnostics);
      break;
    case skEndIf:
      st.listThisLine = HandleEndIf(ctx.conditional, ctx.diagnostics);
      break;
    default:
      if (active) HandleByKind(ctx, st);
      break;
  }

  if (ctx.passNumber == 2 && st.listThisLine && active) {
    StatementHead text;
    PutStatementHead(st.fields, text);
    WriteInlineStatement(InlineRunOf(ctx), st, text);
    WriteListingStatement(ctx.prn, ctx.language, ctx.locationCounter, st, text);
  }
}

}  // namespace

StatementKind ClassifyOperation(std::string_view operation) {
  for (const KeywordEntry& entry : kKeywordTable) {
    if (entry.keyword == operation) return entry.kind;
  }
  return skInstruction;
}

std::string NameProblem(std::string_view name) {
  const std::string_view reading = NameReadingProblem(name);
  if (!reading.empty()) return std::string(reading);
  // An operand that is a register name is read as the register.
  const EncoderInput input{};
  EncoderState probe{input, ItemSeparator(input.language), "", name, ""};
  Str255 text = name;
  OperandDescriptor desc{};
  ClassifyOperand(probe, text, desc);
  if (desc.kind == okRegister || desc.kind == okSegmentRegister) return "is a register";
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
  ctx.firstItemPending = true;
  ctx.lineDepth = 0;
  ctx.source.Rewind();

  ctx.diagnostics.log.BeginPass(passNumber);
  if (!ctx.quiet) {
    std::string heading = "PASS ";
    heading += std::to_string(passNumber);
    ctx.console.WriteLine(heading);
  }
  if (passNumber == 2) WriteInlineOpening(ctx.inl, ctx.language);

  Str255 line;
  while (!ctx.endSeen && NextLine(ctx, line)) AssembleStatement(ctx, line);

  CheckConditionalsClosed(ctx.conditional, ctx.diagnostics);
  if (passNumber == 2) WriteInlineClosing(ctx.inl, ctx.diagnostics.errorCount);
  WriteErrorTotal(ctx.prn, ctx.diagnostics.errorCount);
}
