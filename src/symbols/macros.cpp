// STUB
#include "symbols/macros.h"
#include "common/context.h"
void DefineMacro(AsmContext&, const Str255&, const Str255&) {}
void SkipMacroDefinition(AsmContext&, const Str255&) {}
void ExpandMacro(AsmContext&, const MacroDefinition&, const Str255&) {}
// front() refers to the queue's own storage, so the line is copied before pop_front() destroys it;
// popping first would lose it.
QueuedLine TakeQueuedLine(AsmContext& ctx) { QueuedLine l = ctx.expansionQueue.front(); ctx.expansionQueue.pop_front(); return l; }
Str255 NextListElement(Str255&) { return {}; }
void SubstituteParameter(Str255&, const Str255&, const Str255&) {}
