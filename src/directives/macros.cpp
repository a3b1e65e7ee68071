// Text macros: the body of a definition is read straight from the source in
// pass 1 and kept as text; an invocation queues a copy with the formals
// replaced by the actuals, in front of whatever input is still pending.
#include "directives/macros.h"

#include <cstring>
#include <utility>
#include <vector>

#include "common/diagnostics.h"
#include "common/text.h"
#include "statement/split_line.h"
#include "symbols/symbol_memory.h"
#include "symbols/symbol_table.h"

namespace {

// Fields of one body line as the definition reader sees them: "&" kept, the
// second operand joined onto the first (and the columns, for diagnostics).
SourceFields SplitBodyLine(Str255& line, bool withColumns = false) {
  SourceFields fields;
  if (withColumns) {
    SplitLineWithColumns(line, '&', fields);
  } else {
    SplitLine(line, '&', fields);
  }
  if (!fields.operand2.empty()) {
    fields.operand1 += ',';
    fields.operand1 += fields.operand2;
  }
  return fields;
}

// Nesting of definitions: a MACRO line opens one level, an ENDM closes one.
int LevelChange(const SourceFields& fields) {
  if (fields.operation == kMacroWord) return 1;
  if (fields.operation == kEndOfMacroWord) return -1;
  return 0;
}

// Whether the line holds MACRO or ENDM in any case. The splitter changes
// letters only in case, so a line without either cannot have one as its
// operation word and need not be split to be skipped.
bool MayChangeLevel(std::string_view line) {
  auto holdsAt = [line](std::size_t at, std::string_view word) {
    if (at + word.size() > line.size()) return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
      const char c = line[at + k];
      if (c != word[k] && c != word[k] - 'A' + 'a') return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != 'M' && line[i] != 'm') continue;
    if (holdsAt(i, kMacroWord) || (i >= 3 && holdsAt(i - 3, kEndOfMacroWord))) return true;
  }
  return false;
}

// A line of 255 characters holds at most 255 occurrences of a formal or marks
// of a parameter, so no sound substitution needs more rounds than this. The
// bound only matters for a formal or an actual that itself holds the mark
// character, whose replacement would otherwise never come to an end.
constexpr int kMaxSubstitutionRounds = Str255::kMax + 1;

}  // namespace

void DefineMacro(const MacroDefinitionRun& run, const Str255& name, const Str255& formals) {
  if (name.empty()) {
    ReportError(run.diagnostics, ecMacroError, "");
    return;
  }
  ChargeMemory(run.memory, kMacroDefinitionBytes);
  run.definitions.push_back(std::make_unique<MacroDefinition>());
  MacroDefinition* definition = run.definitions.back().get();
  definition->name = name.str();
  definition->formals = formals;
  definition->nextLetter = 'A';
  definition->file = run.file;
  definition->number = static_cast<std::uint32_t>(run.definitions.size());

  int level = 1;
  while (level != 0 && !run.source.AtEnd()) {
    Str255 line;
    run.source.ReadLine(line);
    SourceFields fields = SplitBodyLine(line, run.diagnostics.Collecting());
    int change = LevelChange(fields);
    // What is said of a body line points at that line, not at the MACRO
    // statement being assembled.
    if (change > 0 || run.inspectLine || run.diagnostics.CollectingWarnings()) {
      SourcePlace bodyLine;
      bodyLine.line = run.source.lineNumber;
      bodyLine.file = run.file;
      bodyLine.lineText = line.view();
      bodyLine.columns = {fields.labelColumn, fields.operationColumn, fields.operand1Column, fields.operand2Column};
      Reporter reports(run.diagnostics.Run(), bodyLine);
      // The nested MACRO is a line of its own, read here and not as a statement.
      if (change > 0) ReportError(reports, ecDifferentMacros, fields.label);
      if (run.inspectLine) run.inspectLine(reports, fields, line.view());
      reports.Run().log.WarnOfReadLine(bodyLine, run.source.writtenLength, line.view());
    }
    level += change;
    // Only lines of the macro's own level are kept: the lines of a nested
    // definition are dropped, but its ENDM (back at level 1) is stored.
    if (level == 1) {
      Str255 stored = fields.label;
      stored += ' ';
      stored += fields.operation;
      stored += ' ';
      stored += fields.operand1;
      // The body's blocks are charged as they are: a growth is paid for
      // before it, while the old blocks still exist, and these are given
      // back after it.
      MacroBody& body = definition->body;
      const std::size_t held = body.ReservedBytes();
      const std::size_t grown = body.ReservedBytesAfter(stored.size());
      if (grown != held) ChargeMemory(run.memory, grown);
      body.push_back(stored, run.source.lineNumber);
      if (grown != held) ReleaseMemory(run.memory, held);
    }
  }
  if (level != 0) ReportError(run.diagnostics, ecMacroWithoutEndm, "");
  InsertSymbolCharged(run.symbols, run.memory, name, symMacro, 0, definition);
}

void SkipMacroDefinition(LineSource& source, SymbolTable& symbols, const Str255& name) {
  // Pass 2 hands out the same letters as pass 1, so the same labels are made.
  SymbolNode* node = FindSymbol(symbols, name);
  if (node != nullptr && node->kind == symMacro && node->macro != nullptr) node->macro->nextLetter = 'A';

  int level = 1;
  while (level != 0 && !source.AtEnd()) {
    Str255 line;
    source.ReadLine(line);
    if (MayChangeLevel(line)) level += LevelChange(SplitBodyLine(line));
  }
}

void ExpandMacro(const ExpansionRun& run, const MacroDefinition& definition, const Str255& actuals) {
  // A macro that invokes itself without end nests deeper with every round;
  // the depth bound ends it as the exhausted heap would.
  std::uint32_t depth = run.invokedAt.depth + 1;
  if (depth > run.maxMacroDepth) throw RuntimeFailure{rtOutOfMemory, RunBound::MacroDepth};
  if (definition.body.empty()) return;
  const std::size_t lines = definition.body.size();
  run.expandedLines += lines;
  if (run.expandedLines > run.maxExpandedLines) throw RuntimeFailure{rtOutOfMemory, RunBound::MacroLines};

  const std::string* const kept = run.memo != nullptr ? run.memo->Find(definition, actuals) : nullptr;
  // The copies go in front of the queue in one step: line by line, each
  // would move all the lines queued before it, which makes a long body
  // queued in front of pending lines cost the square of its length.
  QueuedLine* const first = run.queue.PushFront(lines, run.memory);
  auto queueLines = [&](MacroBody::Iterator from, MacroBody::Iterator to) {
    QueuedLine* at = first;
    for (std::size_t k = 0; from != to; ++from, ++k, --at) {
      at->text.Assign(*from);
      at->depth = depth;
      at->line = definition.body.SourceLine(k);
    }
  };
  if (kept != nullptr) {
    queueLines(kept->data(), kept->data() + kept->size());
  } else {
    queueLines(definition.body.begin(), definition.body.end());
  }
  // Each level of nesting holds a frame as long as it is read: a recursion
  // that ends only at a high depth bound would take memory without bound.
  ReserveCharged(run.frames, depth, run.memory);
  EnterExpansion(run.frames, run.invokedAt, definition.name, definition.file);
  if (kept != nullptr) return;
  Str255 formalList = definition.formals;
  Str255 actualList = actuals;
  Str255 formal = NextListElement(formalList);
  Str255 actual = NextListElement(actualList);
  // Pairs go one at a time over all lines, so text put in for an earlier
  // actual is searched again for the later formals; the first empty actual
  // ends the substitution.
  while (!actual.empty()) {
    for (std::size_t k = 0; k < lines; ++k) SubstituteParameter((first - k)->text, formal, actual);
    formal = NextListElement(formalList);
    actual = NextListElement(actualList);
  }
  if (run.memo != nullptr) run.memo->Keep(definition, actuals, first, lines);
}

std::uint64_t ExpansionMemo::HashOf(std::uint32_t definition, std::string_view actuals) {
  // FNV-1a over the definition's number and the actuals.
  std::uint64_t hash = 0xcbf29ce484222325u ^ definition;
  for (char c : actuals) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
  return hash;
}

const std::string* ExpansionMemo::Find(const MacroDefinition& definition, std::string_view actuals) const {
  if (definition.number == 0 || kept_.empty()) return nullptr;
  const std::size_t mask = places_.size() - 1;
  const std::uint64_t hash = HashOf(definition.number, actuals);
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const std::uint32_t place = places_[at];
    if (place == 0) return nullptr;
    const Kept& kept = kept_[place - 1];
    if (kept.hash == hash && kept.definition == definition.number && kept.actuals == actuals) return &kept.lines;
  }
}

void ExpansionMemo::Place(std::uint32_t index) {
  const std::size_t mask = places_.size() - 1;
  std::size_t at = kept_[index].hash & mask;
  while (places_[at] != 0) at = (at + 1) & mask;
  places_[at] = index + 1;
}

void ExpansionMemo::Keep(const MacroDefinition& definition, std::string_view actuals, const QueuedLine* first,
                         std::size_t lines) {
  if (definition.number == 0) return;
  std::size_t size = 0;
  for (std::size_t k = 0; k < lines; ++k) size += 1 + (first - k)->text.size();
  // A rough price of an expansion besides its lines and its actuals: its
  // entry and two places.
  constexpr std::size_t kEntryBytes = sizeof(Kept) + 2 * sizeof(std::uint32_t) + 32;
  const std::size_t bytes = size + actuals.size() + kEntryBytes;
  if (bytes_ + bytes > kMaxBytes) return;
  Kept kept{HashOf(definition.number, actuals), definition.number, std::string(actuals), {}};
  kept.lines.reserve(size);
  for (std::size_t k = 0; k < lines; ++k) {
    const Str255& line = (first - k)->text;
    kept.lines += static_cast<char>(line.size());
    kept.lines += line.view();
  }
  bytes_ += bytes;
  kept_.push_back(std::move(kept));
  if (2 * kept_.size() > places_.size()) {
    places_.assign(places_.empty() ? 64 : 2 * places_.size(), 0);
    for (std::uint32_t index = 0; index < kept_.size(); ++index) Place(index);
  } else {
    Place(static_cast<std::uint32_t>(kept_.size() - 1));
  }
}

QueuedLine* ExpansionQueue::PushFront(std::size_t n, MemoryBudget& memory) {
  ReserveCharged(lines_, lines_.size() + n, memory);
  charged_ = lines_.capacity() * sizeof(QueuedLine);
  lines_.resize(lines_.size() + n);
  return &lines_.back();
}

void ExpansionQueue::Release(MemoryBudget& memory) {
  lines_.clear();
  lines_.shrink_to_fit();
  ReleaseMemory(memory, charged_);
  charged_ = 0;
}

QueuedLine TakeQueuedLine(ExpansionQueue& queue) {
  QueuedLine line = queue.front();
  DropFirstQueuedLine(queue);
  return line;
}

void DropFirstQueuedLine(ExpansionQueue& queue) { queue.pop_front(); }

void DropQueuedLines(ExpansionQueue& queue, MemoryBudget& memory) { queue.Release(memory); }

Str255 NextListElement(Str255& list) {
  if (list.empty()) return {};
  list += ',';
  std::size_t comma = FindOutsideQuotes(",", list);
  // No comma outside quotes (a full list, or one ending in an open string):
  // the element is empty and the list stays as it is.
  Str255 element;
  if (comma != 0) {
    element = list.substr(0, comma - 1);
    list.erase(0, comma);
  }
  TrimLeading(element);
  TrimTrailing(element);
  return element;
}

namespace {

// One round of a substitution phase, repeated until the pattern is no longer
// found: the first occurrence outside quotes gets the replacement put in
// front of it (the line cut at 255), then the occurrence is deleted.
void ReplaceByRounds(Str255& line, std::string_view pattern, std::string_view replacement) {
  for (int round = 0; round < kMaxSubstitutionRounds; ++round) {
    std::size_t at = FindOutsideQuotes(pattern, line);
    if (at == 0) break;
    line.insert(at - 1, replacement);
    line.erase(at - 1 + replacement.size(), pattern.size());
  }
}

// The same result in one sweep over the line. Every round searches again
// from the start of the line, but when one of pattern and replacement is the
// mark alone and the other does not hold it, no round can find an occurrence
// before the end of the last replacement, so the sweep goes on from there.
// A long body expanded many times (a runaway recursion) would otherwise take
// minutes. The cut at 255 is made as in the rounds: the tail of the line
// gives way to the replacement.
void ReplaceInOneSweep(Str255& line, std::string_view pattern, std::string_view replacement) {
  constexpr char kQuote = '\'';
  const Str255 in = line;
  const char* text = in.data();
  const std::size_t n = pattern.size();
  const char first = pattern[0];
  const bool plainSearch = pattern.find(kQuote) != std::string_view::npos;
  // Each replacement shortens the rest of the line so that what is written
  // and what is left never pass 255 together, so the sweep fits the buffer.
  char out[Str255::kMax];
  std::size_t written = 0;
  std::size_t r = 0;
  std::size_t end = in.size();
  bool inString = false;
  while (r < end) {
    const char c = text[r];
    if (c == first && (plainSearch || !inString) && r + n <= end && std::memcmp(text + r, pattern.data(), n) == 0) {
      std::size_t room = Str255::kMax - written;
      std::size_t take = replacement.size() < room ? replacement.size() : room;
      std::size_t tail = end - r < room - take ? end - r : room - take;
      end = r + tail;
      r += n < end - r ? n : end - r;
      for (char put : replacement.substr(0, take)) {
        if (put == kQuote) inString = !inString;
        out[written++] = put;
      }
      continue;
    }
    if (c == kQuote) inString = !inString;
    out[written++] = c;
    ++r;
  }
  line.Assign(std::string_view(out, written));
}

void ReplaceAll(Str255& line, std::string_view pattern, std::string_view replacement) {
  if (pattern.empty()) return;
  // Most body lines lack most formals (and every mark): a text that is not
  // there at all is not there outside quotes either.
  if (line.view().find(pattern) == std::string_view::npos) return;
  const std::string_view mark(&ParameterMark, 1);
  bool sweepHolds = (pattern == mark && replacement.find(ParameterMark) == std::string_view::npos) ||
                    (replacement == mark && pattern.find(ParameterMark) == std::string_view::npos);
  if (sweepHolds) {
    ReplaceInOneSweep(line, pattern, replacement);
  } else {
    ReplaceByRounds(line, pattern, replacement);
  }
}

bool HoldsQuoteOrMark(std::string_view text) {
  return text.find('\'') != std::string_view::npos || text.find(ParameterMark) != std::string_view::npos;
}

// Both phases of a substitution in one sweep, where they cannot differ:
// neither formal nor actual holds a quote or the mark, the line holds no
// mark, and the line has fewer than 255 characters before and after. Then
// the marks are exactly the occurrences outside strings, the strings do not
// change, and no round cuts the line, so each occurrence simply becomes the
// actual. False, with the line as it was, where the phases must run.
bool SubstituteInOneSweep(Str255& line, std::string_view formal, std::string_view actual) {
  constexpr char kQuote = '\'';
  constexpr std::size_t kLongest = Str255::kMax - 1;
  const std::string_view text = line.view();
  if (text.size() > kLongest || HoldsQuoteOrMark(formal) || HoldsQuoteOrMark(actual) ||
      text.find(ParameterMark) != std::string_view::npos) {
    return false;
  }
  char out[kLongest];
  std::size_t written = 0;
  bool inString = false;
  for (std::size_t r = 0; r < text.size();) {
    if (!inString && text[r] == formal[0] && text.compare(r, formal.size(), formal) == 0) {
      if (written + actual.size() > kLongest) return false;
      std::memcpy(out + written, actual.data(), actual.size());
      written += actual.size();
      r += formal.size();
      continue;
    }
    if (text[r] == kQuote) inString = !inString;
    if (written == kLongest) return false;
    out[written++] = text[r++];
  }
  line.Assign(std::string_view(out, written));
  return true;
}

}  // namespace

void SubstituteParameter(Str255& line, const Str255& formal, const Str255& actual) {
  // Most body lines lack most formals: a text that is not there at all is
  // not there outside quotes either, and the line holds no mark to replace
  // then unless it held one before.
  if (!formal.empty() && line.view().find(formal.view()) == std::string_view::npos &&
      line.view().find(ParameterMark) == std::string_view::npos) {
    return;
  }
  if (!formal.empty() && SubstituteInOneSweep(line, formal, actual)) return;
  // Two phases: every occurrence first becomes a mark, then every mark
  // becomes the actual, so an actual that contains its own formal is put in
  // once and never searched again for it.
  const std::string_view mark(&ParameterMark, 1);
  ReplaceAll(line, formal, mark);
  ReplaceAll(line, mark, actual);
}
