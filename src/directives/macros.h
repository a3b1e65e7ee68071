// Text macros as directives: MACRO reads a definition in pass 1 and skips it
// in pass 2, and an invocation queues a substituted copy of the body in front
// of the remaining input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"
#include "common/str255.h"
#include "common/text_io.h"
#include "isa/operation_words.h"
#include "statement/split_line.h"
#include "symbols/macro_definition.h"
#include "symbols/memory_budget.h"
#include "symbols/symbol_table.h"

// One line waiting in the expansion queue, with the nesting depth of the
// invocation that queued it (source lines have depth 0) and the source line
// of the body line it was made from.
struct QueuedLine {
  Str255 text;
  std::uint32_t depth = 0;
  std::uint32_t line = 0;
};


// The lines of macro expansions still to be read, the next one first. They
// are kept in reverse order, the next one last, so that queueing a body in
// front of the pending lines and taking the next line move only the lines
// concerned, and no line needs an allocation of its own.
class ExpansionQueue {
 public:
  bool empty() const { return lines_.empty(); }
  std::size_t size() const { return lines_.size(); }
  const QueuedLine& front() const { return lines_.back(); }
  void pop_front() { lines_.pop_back(); }
  void clear() { lines_.clear(); }
  const QueuedLine& operator[](std::size_t i) const { return lines_[lines_.size() - 1 - i]; }
  // In queue order.
  std::vector<QueuedLine>::const_reverse_iterator begin() const { return lines_.rbegin(); }
  std::vector<QueuedLine>::const_reverse_iterator end() const { return lines_.rend(); }

  // Makes room for n lines in front of the pending ones and returns the
  // first of them; line k of the n is at index -k from it, as the lines are
  // kept in reverse order. The budget pays for the queue's whole block,
  // used or not, which is what the queue takes from the machine: taking a
  // line gives nothing back (ReserveCharged).
  QueuedLine* PushFront(std::size_t n, MemoryBudget& memory);

  // Empties the queue and gives its block back to the budget.
  void Release(MemoryBudget& memory);

  // The bytes of the block the budget pays for.
  std::size_t ChargedBytes() const { return charged_; }

 private:
  std::vector<QueuedLine> lines_;
  std::size_t charged_ = 0;
};

// The lines of expansions made before, by definition and actuals: pass 2
// repeats every invocation of pass 1, and a source often invokes a macro
// with the same actuals again. Substitution depends on the body, the
// formals and the actuals alone, so the lines made are the same. What is
// kept is a copy for speed only: it takes nothing from the run's budget,
// and past its bound nothing more is kept.
class ExpansionMemo {
 public:
  static constexpr std::size_t kMaxBytes = std::size_t{4} << 20;

  // The substituted lines of an earlier expansion, each after its length
  // as in a MacroBody; none when none is kept. Valid until the next Keep.
  const std::string* Find(const MacroDefinition& definition, std::string_view actuals) const;
  // Keeps the substituted lines, given in the queue's order from first.
  void Keep(const MacroDefinition& definition, std::string_view actuals, const QueuedLine* first, std::size_t lines);

 private:
  struct Kept {
    std::uint64_t hash;
    std::uint32_t definition;
    std::string actuals;
    std::string lines;
  };
  static std::uint64_t HashOf(std::uint32_t definition, std::string_view actuals);
  void Place(std::uint32_t index);

  std::vector<Kept> kept_;
  // Open addressing over a power of two of places, at most half of them
  // taken; a place holds the index of its expansion plus one, 0 when free.
  std::vector<std::uint32_t> places_;
  std::size_t bytes_ = 0;
};

// The operation word that ends a definition's body (it is no statement of
// its own: only the definition reader looks for it).
constexpr std::string_view kEndOfMacroWord = isa::KeywordOf(isa::Directive::EndMacro);
constexpr std::string_view kMacroWord = isa::KeywordOf(isa::Directive::Macro);

// The character put in place of a formal while its actual is inserted.
constexpr char ParameterMark = '\x01';

// What reading a definition needs of the run: the source its body comes
// from, the symbols it is recorded in, the budget, the reports of the MACRO
// statement (a body line's reports go to the same run, at that line), and
// the run's store of definitions.
struct MacroDefinitionRun {
  LineSource& source;
  SymbolTable& symbols;
  MemoryBudget& memory;
  Reporter& diagnostics;
  std::vector<std::unique_ptr<MacroDefinition>>& definitions;
  const SourceFile* file;  // the included file the body is read from; none: the source
  // Looks at each body line as written, with reports placed at it (the
  // warnings about the text of a line); none: nothing looks.
  std::function<void(Reporter& reports, const SourceFields& fields, std::string_view line)> inspectLine = {};
};

// Pass 1: reads the body from the source up to the matching ENDM and records
// the macro under the name.
void DefineMacro(const MacroDefinitionRun& run, const Str255& name, const Str255& formals);
// Pass 2: reads the body up to the matching ENDM and discards it.
void SkipMacroDefinition(LineSource& source, SymbolTable& symbols, const Str255& name);

// What an invocation needs of the run: the queue, the budget, the
// expansions being read (for the places of their statements), where the
// invocation stands, and the bounds on nesting and on the lines all
// expansions of the run may queue.
struct ExpansionRun {
  ExpansionQueue& queue;
  MemoryBudget& memory;
  std::vector<ExpansionFrame>& frames;
  std::uint64_t& expandedLines;       // queued by the run so far
  const SourcePlace& invokedAt;       // its depth is that of the invoking statement
  std::uint32_t maxMacroDepth;
  std::uint64_t maxExpandedLines;
  ExpansionMemo* memo = nullptr;  // none: every expansion is substituted
};

// Queues the substituted body in front of the expansion queue.
void ExpandMacro(const ExpansionRun& run, const MacroDefinition& definition, const Str255& actuals);
// Removes the front line of the queue (which must not be empty).
QueuedLine TakeQueuedLine(ExpansionQueue& queue);
// Removes the front line of the queue (which must not be empty) without
// handing it out, for a caller that has read it in place.
void DropFirstQueuedLine(ExpansionQueue& queue);
// Empties the queue (lines still pending when a pass starts are dropped) and
// gives its memory back to the run's budget.
void DropQueuedLines(ExpansionQueue& queue, MemoryBudget& memory);
// Takes the next comma-separated element off the front of the list.
Str255 NextListElement(Str255& list);
// Replaces every occurrence of formal outside quotes by actual.
void SubstituteParameter(Str255& line, const Str255& formal, const Str255& actual);
