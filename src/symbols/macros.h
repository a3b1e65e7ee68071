// Text macros: definitions stored in pass 1, skipped in pass 2, and
// invocations that queue a substituted copy of the body in front of the
// remaining input.
#pragma once

#include <cstdint>
#include <cstring>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/str255.h"

struct AsmContext;

// The stored lines of a macro body, in source order, one after the other in
// one block of characters, each after its length: a body is kept for the
// whole run and most of its lines are short.
class MacroBody {
 public:
  MacroBody() = default;
  MacroBody(std::initializer_list<Str255> lines) {
    for (const Str255& line : lines) push_back(line);
  }

  // sourceLine: where the line stands in the source (for diagnostics).
  void push_back(std::string_view line, std::uint32_t sourceLine = 0) {
    lineNumbers_.push_back(sourceLine);
    const std::size_t n = line.size() < Str255::kMax ? line.size() : Str255::kMax;
    const std::size_t at = bytes_.size();
    bytes_.resize(at + 1 + n);
    bytes_[at] = static_cast<char>(n);
    if (n > 0) std::memcpy(bytes_.data() + at + 1, line.data(), n);
  }
  bool empty() const { return bytes_.empty(); }
  // The source line of line k of the body.
  std::uint32_t SourceLine(std::size_t k) const { return k < lineNumbers_.size() ? lineNumbers_[k] : 0; }
  std::size_t size() const {
    std::size_t count = 0;
    for (std::size_t at = 0; at < bytes_.size(); at += 1 + static_cast<unsigned char>(bytes_[at])) ++count;
    return count;
  }

  // Walks the lines; each is seen as a view into the body.
  class Iterator {
   public:
    Iterator(const char* at) : at_(at) {}  // NOLINT
    std::string_view operator*() const { return {at_ + 1, static_cast<unsigned char>(*at_)}; }
    Iterator& operator++() {
      at_ += 1 + static_cast<unsigned char>(*at_);
      return *this;
    }
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }

   private:
    const char* at_;
  };
  Iterator begin() const { return bytes_.data(); }
  Iterator end() const { return bytes_.data() + bytes_.size(); }

 private:
  std::vector<char> bytes_;
  std::vector<std::uint32_t> lineNumbers_;
};

struct MacroDefinition {
  Str255 formals;          // the comma-separated formal parameter list
  char nextLetter = 'A';   // the MacroLetter of the next invocation
  MacroBody body;          // stored body lines, in source order
  std::string name{};      // as the diagnostics of its expansions name it
};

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
  void push_front(const QueuedLine& line) { lines_.push_back(line); }
  void push_back(const QueuedLine& line) { lines_.insert(lines_.begin(), line); }
  void clear() { lines_.clear(); }
  const QueuedLine& operator[](std::size_t i) const { return lines_[lines_.size() - 1 - i]; }
  // In queue order.
  std::vector<QueuedLine>::const_reverse_iterator begin() const { return lines_.rbegin(); }
  std::vector<QueuedLine>::const_reverse_iterator end() const { return lines_.rend(); }

  // Makes room for n lines in front of the pending ones and returns the
  // first of them; line k of the n is at index -k from it, as the lines are
  // kept in reverse order.
  QueuedLine* PushFront(std::size_t n) {
    lines_.resize(lines_.size() + n);
    return &lines_.back();
  }

 private:
  std::vector<QueuedLine> lines_;
};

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
// Removes the front line of the queue (which must not be empty) without
// handing it out, for a caller that has read it in place.
void DropFirstQueuedLine(AsmContext& ctx);
// Empties the queue (lines still pending when a pass starts are dropped) and
// gives their memory back to the run's budget.
void DropQueuedLines(AsmContext& ctx);
// Takes the next comma-separated element off the front of the list.
Str255 NextListElement(Str255& list);
// Replaces every occurrence of formal outside quotes by actual.
void SubstituteParameter(Str255& line, const Str255& formal, const Str255& actual);
