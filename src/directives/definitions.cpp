// ORG, DS, DL, SET, EQU and EXT. Pass 1 defines the names; pass 2 meets them
// again and reports a value that changed between the passes.
#include "directives/definitions.h"

#include <string>

#include "common/hex_forms.h"
#include "expr/evaluator.h"
#include "symbols/symbol_memory.h"

namespace {

Str255 ParenthesizedHex(std::int32_t value) { return "(" + HexWord(value) + ")"; }

Scope ScopeOf(const DirectiveRun& run) { return Scope{&run.symbols, run.locationCounter}; }

}  // namespace

bool DefineOrigin(const DirectiveRun& run, const Statement& st) {
  EvalResult r = EvaluateExpression(ScopeOf(run), st.fields.operand1);
  // An external or undefined origin cannot place the code.
  if (HoldsErrorOrExternal(r.status)) {
    ReportError(run.diagnostics, ecLabelNotDefined, st.fields.operand1);
    return false;
  }
  run.locationCounter = r.value;
  return true;
}

void ReserveBytes(const DirectiveRun& run, Statement& st) {
  EvalResult r = EvaluateExpression(ScopeOf(run), st.fields.operand1);
  if (ReportError(run.diagnostics, r.status, st.fields.operand1)) return;
  run.locationCounter = WrappingAdd(run.locationCounter, r.value);
  st.reserveCount = r.value;
  if (r.value > 0) {
    st.valueText = "(";
    st.valueText += std::to_string(r.value);
    st.valueText += " Bytes res.)";
  }
}

// Pass 1 defines the name whatever the expression gives (forward references
// are normal there); pass 2 reports the error and then leaves the name alone.
void DefineRedefinable(const DirectiveRun& run, Statement& st) {
  if (st.fields.label.empty()) return;
  EvalResult r = EvaluateExpression(ScopeOf(run), st.fields.operand1);
  st.valueText = ParenthesizedHex(r.value);
  bool reported = run.passNumber == 2 && ReportError(run.diagnostics, r.status, st.fields.operand1);
  if (reported) return;
  InsertSymbolCharged(run.symbols, run.memory, st.fields.label, symConstant, r.value);
}

void DefineEquate(const DirectiveRun& run, Statement& st) {
  const Str255& label = st.fields.label;
  if (label.empty()) return;
  EvalResult r = EvaluateExpression(ScopeOf(run), st.fields.operand1);
  st.valueText = ParenthesizedHex(r.value);
  if (ReportError(run.diagnostics, r.status, st.fields.operand1)) return;
  SymbolNode* node = FindSymbol(run.symbols, label);
  if (run.passNumber == 1) {
    if (node == nullptr) {
      InsertSymbolCharged(run.symbols, run.memory, label, symConstant, r.value);
    } else {
      ReportError(run.diagnostics, ecVariableDoubleDefined, label);
    }
  } else if (node != nullptr && ValueDiffers(*node, r.value)) {
    ReportError(run.diagnostics, ecPhaseError, label);
  }
}

void DefineExternal(const DirectiveRun& run, const Statement& st) {
  if (run.passNumber == 1 && !st.fields.label.empty())
    InsertSymbolCharged(run.symbols, run.memory, st.fields.label, symExternal, 0);
}
