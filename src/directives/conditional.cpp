// Conditional assembly. The pass loop asks before every statement whether it
// is assembled and hands every IF, ELSE and ENDIF here, active or not.
// Blocks opened while assembly is off are only counted, so their ELSE and
// ENDIF can be matched without evaluating anything. The counters are 32-bit and the
// flags a growing vector, so blocks nest to any depth.
#include "directives/conditional.h"

#include "common/diagnostics.h"
#include "expr/evaluator.h"

bool IsActive(const ConditionalState& state) { return state.active; }

bool HandleIf(ConditionalState& s, const Scope& scope, Reporter& diagnostics, const Str255& operand1,
              bool active) {
  if (s.ifDepth == s.fileFloor) {
    const SourcePlace place = diagnostics.Place().OfStatement();
    s.openedAtLine = place.line;
    s.openedAtColumn = place.columns.operation;
    s.openedIn = place.file;
  }
  ++s.ifDepth;
  if (active) {
    EvalResult r = EvaluateExpression(scope, operand1);
    ++s.activeLevel;
    if (s.levelFlags.size() <= s.activeLevel) s.levelFlags.resize(s.activeLevel + 1);
    // The block follows whatever value the evaluator delivered, error or not.
    s.levelFlags[s.activeLevel] = r.value != 0;
    s.Update();
    ReportError(diagnostics, r.status, operand1);
  }
  return false;
}

bool HandleElse(ConditionalState& s, Reporter& diagnostics) {
  if (s.ifDepth == s.fileFloor) {
    ReportError(diagnostics, ecElseWithoutIf, "");
    return true;
  }
  // Only a block opened while active has a flag of its own to invert.
  if (s.activeLevel == s.ifDepth && s.activeLevel > 0) s.levelFlags[s.activeLevel] = !s.levelFlags[s.activeLevel];
  s.Update();
  return false;
}

bool HandleEndIf(ConditionalState& s, Reporter& diagnostics) {
  if (s.ifDepth == s.fileFloor) {
    ReportError(diagnostics, ecEndifWithoutIf, "");
    return true;
  }
  --s.ifDepth;
  if (s.activeLevel > 0 && s.ifDepth == s.activeLevel - 1) --s.activeLevel;
  s.Update();
  return false;
}

namespace {

void ReportUnclosed(const ConditionalState& state, Diagnostics& diagnostics) {
  SourcePlace opened;
  opened.line = state.openedAtLine;
  opened.columns.operation = static_cast<std::uint8_t>(state.openedAtColumn);
  opened.file = state.openedIn;
  Reporter atOpening(diagnostics, opened);
  ReportError(atOpening, ecIfWithoutEndif, "");
}

}  // namespace

void CheckConditionalsClosed(const ConditionalState& state, Diagnostics& diagnostics) {
  if (state.ifDepth != 0) ReportUnclosed(state, diagnostics);
}

ConditionalFileMark EnterConditionalFile(ConditionalState& s) {
  const ConditionalFileMark mark{s.fileFloor, s.activeLevel, s.openedAtLine, s.openedAtColumn, s.openedIn};
  s.fileFloor = s.ifDepth;
  return mark;
}

void LeaveConditionalFile(ConditionalState& s, const ConditionalFileMark& mark, Diagnostics& diagnostics) {
  if (s.ifDepth > s.fileFloor) {
    ReportUnclosed(s, diagnostics);
    // The flags up to the INCLUDE's level are as they were: a block of the
    // file could change only its own.
    s.ifDepth = s.fileFloor;
    s.activeLevel = mark.activeLevel;
    s.Update();
  }
  s.fileFloor = mark.floor;
  s.openedAtLine = mark.openedAtLine;
  s.openedAtColumn = mark.openedAtColumn;
  s.openedIn = mark.openedIn;
}
