// STUB
#include "pass/conditional.h"
#include "common/context.h"
// Activity is read from the flag at activeLevel alone, which must be a valid index; no other level
// is consulted.
bool IsActive(const ConditionalState& s) { return s.levelFlags[s.activeLevel]; }
bool HandleIf(AsmContext&, const Str255&, bool) { return false; }
bool HandleElse(AsmContext&) { return false; }
bool HandleEndIf(AsmContext&) { return false; }
void CheckConditionalsClosed(AsmContext&) {}
