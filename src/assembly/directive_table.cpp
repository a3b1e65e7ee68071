// The directive table and the handlers of its rows. Each handler hands its
// statement to the part that does the work, with the part of the run state
// that part needs, and writes what it leaves to the pass (the location
// counter of DB and DW, the origin mark of ORG).
#include "assembly/directive_table.h"

#include <cstdint>

#include "assembly/context.h"
#include "assembly/run_pass.h"
#include "common/diagnostics.h"
#include "directives/conditional.h"
#include "directives/data_definitions.h"
#include "directives/definitions.h"
#include "directives/macros.h"
#include "encoder/encoder.h"
#include "expr/code_items.h"
#include "output/inline_output.h"
#include "symbols/symbol_table.h"

namespace {

DirectiveRun DirectiveRunOf(AsmContext& ctx) {
  return DirectiveRun{ctx.passNumber, ctx.locationCounter, ctx.symbols, ctx.memory, ctx.diagnostics};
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
  if (DefineOrigin(DirectiveRunOf(ctx), st) && ctx.passNumber == 2) WriteOriginMark(ctx.inl, ctx.locationCounter);
}

void RunReserve(AsmContext& ctx, Statement& st) { ReserveBytes(DirectiveRunOf(ctx), st); }

void RunDefineLabel(AsmContext& ctx, Statement& st) { DefineRedefinable(DirectiveRunOf(ctx), st, true); }

void RunSet(AsmContext& ctx, Statement& st) { DefineRedefinable(DirectiveRunOf(ctx), st, false); }

void RunDefineBytes(AsmContext& ctx, Statement& st) {
  const SourceFields& f = st.fields;
  // The comma is there also without Operand2: DB reads a list of one.
  const std::uint8_t count = DefineBytes(DataRunOf(ctx), f.operand1 + "," + f.operand2, st.code);
  ctx.locationCounter = WrappingAdd(ctx.locationCounter, count);
}

void RunDefineWords(AsmContext& ctx, Statement& st) {
  const SourceFields& f = st.fields;
  const std::uint8_t count = DefineWords(DataRunOf(ctx), f.operand1 + "," + f.operand2, st.code);
  ctx.locationCounter = WrappingAdd(ctx.locationCounter, count);
}

void RunExternal(AsmContext& ctx, Statement& st) { DefineExternal(DirectiveRunOf(ctx), st); }

void RunEquate(AsmContext& ctx, Statement& st) { DefineEquate(DirectiveRunOf(ctx), st); }

// IF, ELSE and ENDIF are listed only when they are out of place.
void RunIf(AsmContext& ctx, Statement& st) {
  st.listThisLine =
      HandleIf(ctx.conditional, ScopeOf(ctx), ctx.diagnostics, st.fields.operand1, IsActive(ctx.conditional));
}

void RunElse(AsmContext& ctx, Statement& st) { st.listThisLine = HandleElse(ctx.conditional, ctx.diagnostics); }

void RunEndIf(AsmContext& ctx, Statement& st) { st.listThisLine = HandleEndIf(ctx.conditional, ctx.diagnostics); }

void RunEnd(AsmContext& ctx, Statement&) { ctx.endSeen = true; }

void RunMacro(AsmContext& ctx, Statement& st) {
  if (ctx.passNumber == 1) {
    Str255 formals = st.fields.operand1;
    if (!st.fields.operand2.empty()) formals += "," + st.fields.operand2;
    MacroDefinitionRun run = MacroDefinitionRunOf(ctx);
    if (ctx.diagnostics.log.collectWarnings) {
      run.inspectLine = [&ctx](const SourceFields& fields, std::string_view line) {
        WarnAboutWrittenLine(ctx, fields, line);
      };
    }
    DefineMacro(run, st.fields.label, formals);
  } else {
    st.listThisLine = false;
    SkipMacroDefinition(ctx.source, ctx.symbols, st.fields.label);
  }
}

void RunInstruction(AsmContext& ctx, Statement& st) {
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
  const std::uint8_t count = EncodeInstruction(EncoderInputOf(ctx), f.operation, f.operand1, f.operand2, st.code);
  ctx.locationCounter = WrappingAdd(ctx.locationCounter, count);
  if (st.code.empty()) {
    JoinOperands(f);
    ReportError(ctx.diagnostics, ecOpcodeError, f.operation + " " + f.operand1);
  }
}

// Searched from the first row to the last.
constexpr DirectiveRow kDirectives[] = {
    // keyword, kind, names its own label, runs when skipped, handler
    {"ORG", skOrg, false, false, RunOrg},
    {"DS", skReserve, false, false, RunReserve},
    {"DEFS", skReserve, false, false, RunReserve},
    {"DL", skDefineLabel, true, false, RunDefineLabel},
    {"DEFL", skDefineLabel, true, false, RunDefineLabel},
    {"DB", skDefineBytes, false, false, RunDefineBytes},
    {"DEFB", skDefineBytes, false, false, RunDefineBytes},
    {"DW", skDefineWords, false, false, RunDefineWords},
    {"DEFW", skDefineWords, false, false, RunDefineWords},
    {"EXT", skExternal, true, false, RunExternal},
    {"EQU", skEquate, true, false, RunEquate},
    {"SET", skSet, true, false, RunSet},
    {"IF", skIf, false, true, RunIf},
    {"ELSE", skElse, false, true, RunElse},
    {"ENDIF", skEndIf, false, true, RunEndIf},
    {"END", skEnd, false, false, RunEnd},
    {"MACRO", skMacro, true, false, RunMacro},
};
constexpr DirectiveRow kInstructionRow = {"", skInstruction, false, false, RunInstruction};

}  // namespace

const DirectiveRow& FindDirective(std::string_view operation) {
  for (const DirectiveRow& row : kDirectives) {
    if (row.keyword == operation) return row;
  }
  return kInstructionRow;
}

const DirectiveRow& DirectiveOfKind(StatementKind kind) {
  for (const DirectiveRow& row : kDirectives) {
    if (row.kind == kind) return row;
  }
  return kInstructionRow;
}

StatementKind ClassifyOperation(std::string_view operation) { return FindDirective(operation).kind; }
