// The directive table and the handlers of its rows. Each handler hands its
// statement to the part that does the work, with the part of the run state
// that part needs, and writes what it leaves to the pass (the location
// counter of DB and DW, the origin mark of ORG).
#include "assembly/directive_table.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "assembly/context.h"
#include "assembly/includes.h"
#include "assembly/run_pass.h"
#include "common/diagnostics.h"
#include "common/word_index.h"
#include "directives/conditional.h"
#include "directives/data_definitions.h"
#include "directives/definitions.h"
#include "directives/macros.h"
#include "encoder/encoder.h"
#include "expr/code_items.h"
#include "output/inline_output.h"
#include "symbols/symbol_table.h"

namespace {

DirectiveRun DirectiveRunOf(AsmContext& ctx, Statement& st) {
  return DirectiveRun{ctx.passNumber, ctx.locationCounter, ctx.symbols, ctx.memory, st.reports};
}

// Operand2 becomes part of Operand1, as a macro's actuals and in the text of
// an Opcode-Error; the listing then shows the joined text.
void JoinOperands(SourceFields& f) {
  if (f.operand2.empty()) return;
  f.operand1 += ',';
  f.operand1 += f.operand2;
  f.operand2.clear();
}

void RunOrg(AsmContext& ctx, Statement& st) {
  if (DefineOrigin(DirectiveRunOf(ctx, st), st) && ctx.passNumber == 2) WriteOriginMark(ctx.inl, ctx.locationCounter);
}

void RunReserve(AsmContext& ctx, Statement& st) { ReserveBytes(DirectiveRunOf(ctx, st), st); }

// DL, DEFL and SET: a constant that may be defined again.
void RunRedefinable(AsmContext& ctx, Statement& st) { DefineRedefinable(DirectiveRunOf(ctx, st), st); }

void RunDefineBytes(AsmContext& ctx, Statement& st) {
  const SourceFields& f = st.fields;
  // The comma is there also without Operand2: DB reads a list of one.
  const std::uint8_t count = DefineBytes(DataRunOf(ctx, st.reports), f.operand1 + "," + f.operand2, st.code);
  ctx.locationCounter = WrappingAdd(ctx.locationCounter, count);
}

void RunDefineWords(AsmContext& ctx, Statement& st) {
  const SourceFields& f = st.fields;
  const std::uint8_t count = DefineWords(DataRunOf(ctx, st.reports), f.operand1 + "," + f.operand2, st.code);
  ctx.locationCounter = WrappingAdd(ctx.locationCounter, count);
}

void RunExternal(AsmContext& ctx, Statement& st) { DefineExternal(DirectiveRunOf(ctx, st), st); }

void RunEquate(AsmContext& ctx, Statement& st) { DefineEquate(DirectiveRunOf(ctx, st), st); }

// IF, ELSE and ENDIF are listed only when they are out of place.
void RunIf(AsmContext& ctx, Statement& st) {
  st.listThisLine =
      HandleIf(ctx.conditional, ScopeOf(ctx), st.reports, st.fields.operand1, IsActive(ctx.conditional));
}

void RunElse(AsmContext& ctx, Statement& st) { st.listThisLine = HandleElse(ctx.conditional, st.reports); }

void RunEndIf(AsmContext& ctx, Statement& st) { st.listThisLine = HandleEndIf(ctx.conditional, st.reports); }

void RunEnd(AsmContext& ctx, Statement&) { ctx.endSeen = true; }

void RunMacro(AsmContext& ctx, Statement& st) {
  if (ctx.passNumber == 1) {
    Str255 formals = st.fields.operand1;
    if (!st.fields.operand2.empty()) formals += "," + st.fields.operand2;
    MacroDefinitionRun run = MacroDefinitionRunOf(ctx, st.reports);
    if (st.reports.CollectingWarnings()) run.inspectLine = WarnAboutWrittenLine;
    DefineMacro(run, st.fields.label, formals);
  } else {
    st.listThisLine = false;
    SkipMacroDefinition(CurrentSource(ctx), ctx.symbols, st.fields.label);
  }
}

void RunInstruction(AsmContext& ctx, Statement& st) {
  SourceFields& f = st.fields;
  if (f.operation.empty()) return;  // empty, comment-only or label-only line
  SymbolNode* node = FindUsuallyAbsentSymbol(ctx.symbols, f.operation);
  if (node != nullptr) {
    if (node->kind != symMacro || node->macro == nullptr) {
      ReportError(st.reports, ecMacroError, f.operation);
      return;
    }
    JoinOperands(f);
    MacroDefinition& definition = *node->macro;
    ExpandMacro(ExpansionRunOf(ctx, st.reports.Place()), definition, f.operand1);
    ctx.macroLetter = definition.nextLetter;
    definition.nextLetter = static_cast<char>(static_cast<std::uint8_t>(definition.nextLetter) + 1);
    return;
  }
  const std::uint8_t count = EncodeInstruction(EncoderInputOf(ctx), f.operation, f.operand1, f.operand2, st.code);
  ctx.locationCounter = WrappingAdd(ctx.locationCounter, count);
  if (st.code.empty()) {
    JoinOperands(f);
    ReportError(st.reports, ecOpcodeError, f.operation + " " + f.operand1);
  }
}

using D = isa::Directive;

void RunInclude(AsmContext& ctx, Statement& st) {
  // A source that defines a macro named INCLUDE keeps its meaning: the
  // statement invokes it.
  const SymbolNode* node = FindSymbol(ctx.symbols, st.fields.operation);
  if (node != nullptr && node->kind == symMacro) {
    st.kind = skInstruction;
    RunInstruction(ctx, st);
    return;
  }
  IncludeFile(ctx, st);
}

// Searched from the first row to the last.
constexpr DirectiveRow kDirectives[] = {
    // keyword, kind, names its own label, runs when skipped, handler
    {D::Org, skOrg, false, false, RunOrg},
    {D::Ds, skReserve, false, false, RunReserve},
    {D::Defs, skReserve, false, false, RunReserve},
    {D::Dl, skDefineConstant, true, false, RunRedefinable},
    {D::Defl, skDefineConstant, true, false, RunRedefinable},
    {D::Db, skDefineBytes, false, false, RunDefineBytes},
    {D::Defb, skDefineBytes, false, false, RunDefineBytes},
    {D::Dw, skDefineWords, false, false, RunDefineWords},
    {D::Defw, skDefineWords, false, false, RunDefineWords},
    {D::Ext, skExternal, true, false, RunExternal},
    {D::Equ, skEquate, true, false, RunEquate},
    {D::Set, skSet, true, false, RunRedefinable},
    {D::If, skIf, false, true, RunIf},
    {D::Else, skElse, false, true, RunElse},
    {D::EndIf, skEndIf, false, true, RunEndIf},
    {D::End, skEnd, false, false, RunEnd},
    {D::Macro, skMacro, true, false, RunMacro},
    {D::Include, skInclude, false, false, RunInclude},
};
constexpr DirectiveRow kInstructionRow = {D::None, skInstruction, false, false, RunInstruction};

}  // namespace

namespace {

// Each keyword to its row.
constexpr WordIndex<PlacesFor(std::size(kDirectives))> MakeKeywordIndex() {
  WordIndex<PlacesFor(std::size(kDirectives))> index;
  for (std::size_t i = 0; i < std::size(kDirectives); ++i) {
    const std::uint64_t packed = PackWord(isa::KeywordOf(kDirectives[i].keyword));
    if (packed == 0) throw "a keyword must fit a packed word";
    index.Add(packed, static_cast<std::uint16_t>(i));
  }
  return index;
}
constexpr auto kKeywordIndex = MakeKeywordIndex();

}  // namespace

const DirectiveRow& FindDirective(std::string_view operation) {
  const int row = kKeywordIndex.Find(PackWord(operation));
  return row == kKeywordIndex.kAbsent ? kInstructionRow : kDirectives[row];
}

const DirectiveRow& DirectiveOfKind(StatementKind kind) {
  for (const DirectiveRow& row : kDirectives) {
    if (row.kind == kind) return row;
  }
  return kInstructionRow;
}

StatementKind ClassifyOperation(std::string_view operation) { return FindDirective(operation).kind; }
