// Conditional assembly. The driver asks before every statement whether it is
// assembled and hands every IF, ELSE and ENDIF here, active or not. Blocks
// opened while assembly is off are only counted, so their ELSE and ENDIF can
// be matched without evaluating anything. The counters are 32-bit and the
// flags a growing vector, so blocks nest to any depth.
#include "directives/conditional.h"

#include "assembly/context.h"
#include "expr/evaluator.h"
#include "common/diagnostics.h"

bool IsActive(const ConditionalState& state) { return state.active; }

bool HandleIf(AsmContext& ctx, const Str255& operand1, bool active) {
  ConditionalState& s = ctx.conditional;
  if (s.ifDepth == 0) {
    const DiagnosticLog::Place place = ctx.diagnostics.log.StatementPlace();
    s.openedAtLine = place.line;
    s.openedAtColumn = place.columns.operation;
  }
  ++s.ifDepth;
  if (active) {
    EvalResult r = EvaluateExpression(ctx, operand1);
    ++s.activeLevel;
    if (s.levelFlags.size() <= s.activeLevel) s.levelFlags.resize(s.activeLevel + 1);
    // The block follows whatever value the evaluator delivered, error or not.
    s.levelFlags[s.activeLevel] = r.value != 0;
    s.Update();
    ReportError(ctx.diagnostics, r.status, operand1);
  }
  return false;
}

bool HandleElse(AsmContext& ctx) {
  ConditionalState& s = ctx.conditional;
  if (s.ifDepth == 0) {
    ReportError(ctx.diagnostics, ecElseWithoutIf, "");
    return true;
  }
  // Only a block opened while active has a flag of its own to invert.
  if (s.activeLevel == s.ifDepth && s.activeLevel > 0) s.levelFlags[s.activeLevel] = !s.levelFlags[s.activeLevel];
  s.Update();
  return false;
}

bool HandleEndIf(AsmContext& ctx) {
  ConditionalState& s = ctx.conditional;
  if (s.ifDepth == 0) {
    ReportError(ctx.diagnostics, ecEndifWithoutIf, "");
    return true;
  }
  --s.ifDepth;
  if (s.activeLevel > 0 && s.ifDepth == s.activeLevel - 1) --s.activeLevel;
  s.Update();
  return false;
}

void CheckConditionalsClosed(AsmContext& ctx) {
  if (ctx.conditional.ifDepth == 0) return;
  DiagnosticLog::Place opened;
  opened.line = ctx.conditional.openedAtLine;
  opened.columns.operation = static_cast<std::uint8_t>(ctx.conditional.openedAtColumn);
  ctx.diagnostics.log.MoveTo(opened);
  ReportError(ctx.diagnostics, ecIfWithoutEndif, "");
}
