// Text macros: definitions stored in pass 1, skipped in pass 2, and
// invocations that queue a substituted copy of the body in front of the
// remaining input.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "common/str255.h"

struct AsmContext;

struct MacroDefinition {
  Str255 formals;          // the comma-separated formal parameter list
  char nextLetter = 'A';   // the MacroLetter of the next invocation
  std::vector<Str255> body;  // stored body lines, in source order
};

// One line waiting in the expansion queue, with the nesting depth of the
// invocation that queued it (source lines have depth 0).
struct QueuedLine {
  Str255 text;
  std::uint32_t depth = 0;
};

using ExpansionQueue = std::deque<QueuedLine>;

// The character put in place of a formal while its actual is inserted.
constexpr char ParameterMark = '\x01';

// Pass 1: reads the body from the source up to the matching ENDM and records
// the macro under the name.
void DefineMacro(AsmContext& ctx, const Str255& name, const Str255& formals);
// Pass 2: reads the body up to the matching ENDM and discards it.
void SkipMacroDefinition(AsmContext& ctx, const Str255& name);
// Queues the substituted body in front of the expansion queue.
void ExpandMacro(AsmContext& ctx, const MacroDefinition& definition, const Str255& actuals);
// Removes the front line of the queue (which must not be empty).
QueuedLine TakeQueuedLine(AsmContext& ctx);
// Empties the queue (lines still pending when a pass starts are dropped) and
// gives their memory back to the run's budget.
void DropQueuedLines(AsmContext& ctx);
// Takes the next comma-separated element off the front of the list.
Str255 NextListElement(Str255& list);
// Replaces every occurrence of formal outside quotes by actual.
void SubstituteParameter(Str255& line, const Str255& formal, const Str255& actual);
