// Reading the inline statements of a host program: every INLINE( of Pascal
// and CODE ( of Modula-2 in a program, unit or fragment, and the elements
// inside each one, with the place and the hand comment of each element.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic_log.h"
#include "common/types.h"

// A name of the host program inside an element, with the sign it is added
// with (+1 or -1).
struct HostName {
  std::string spelling;  // as written
  int sign = 1;
};

// The names of an element. Nearly every element of a long statement has
// none, and the list takes a third of the room of a vector until it holds one:
// a statement of a megabyte has some two hundred thousand elements.
class HostNames {
 public:
  HostNames() = default;
  HostNames(const HostNames& other) { *this = other; }
  HostNames& operator=(const HostNames& other) {
    if (this != &other) names_ = other.names_ ? std::make_unique<std::vector<HostName>>(*other.names_) : nullptr;
    return *this;
  }
  HostNames(HostNames&&) noexcept = default;
  HostNames& operator=(HostNames&&) noexcept = default;
  ~HostNames() = default;

  bool empty() const { return size() == 0; }
  std::size_t size() const { return names_ ? names_->size() : 0; }
  const HostName& operator[](std::size_t i) const { return (*names_)[i]; }
  const HostName* begin() const { return names_ ? names_->data() : nullptr; }
  const HostName* end() const { return names_ ? names_->data() + names_->size() : nullptr; }
  void push_back(HostName name) {
    if (!names_) names_ = std::make_unique<std::vector<HostName>>();
    names_->push_back(std::move(name));
  }

 private:
  std::unique_ptr<std::vector<HostName>> names_;
};

// A host name as ZARVO spells it: in capitals (its line splitter folds
// every name, so Count and COUNT are one name there).
std::string NameInCapitals(std::string_view spelling);

// One element: what the host compiler makes one byte or one word of.
struct HostElement {
  std::uint32_t line = 0;    // of its first character, 1-based
  std::uint32_t column = 0;
  std::uint8_t width = 1;    // bytes: 1 or 2
  bool marked = false;       // written with < or >
  std::int32_t constant = 0;  // the sum of its constants
  // How often the host's location counter * is added (negative: taken away).
  std::int32_t locationCount = 0;
  HostNames names;
  std::string_view text;  // as written: a view into the text read
};

// The elements of a statement, in their order. A statement of a megabyte has
// some two hundred thousand, nearly all of them a plain constant: those the
// reader keeps in twelve bytes each (their text as a place in the text read,
// their line and column found from it when asked for), the others whole, in
// places that never move (the image points at them).
class HostElements {
 public:
  HostElements() = default;
  // The elements of a text read: AddPlain keeps their texts as places in it.
  explicit HostElements(std::string_view source) : source_(source) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The element as a whole: a copy.
  HostElement operator[](std::size_t i) const;
  // An element given whole is kept whole.
  void push_back(HostElement&& element);
  void push_back(const HostElement& element);
  // A constant without names or location counter whose text is a view into
  // the source and begins at its line and column (as the reader finds
  // them): what the reader finds most, kept small. False, with nothing kept,
  // for a text of more than 65,535 characters.
  bool AddPlain(std::uint8_t width, bool marked, std::int32_t constant, std::string_view text);

  std::uint32_t LineOf(std::size_t i) const;
  std::uint32_t ColumnOf(std::size_t i) const;
  std::uint8_t WidthOf(std::size_t i) const { return At(i).width; }
  // The element kept whole, or nullptr for a plain constant kept small. Every
  // element with a host name or the location counter is kept whole.
  const HostElement* WholeAt(std::size_t i) const {
    const Entry& e = At(i);
    return e.whole ? &wholes_[static_cast<std::size_t>(e.value)] : nullptr;
  }
  // The constant of an element kept small.
  std::int32_t ConstantOf(std::size_t i) const { return At(i).value; }
  // The elements kept whole, in the order of the statement.
  const std::deque<HostElement>& WholeElements() const { return wholes_; }

  class Iterator {
   public:
    using value_type = HostElement;
    using difference_type = std::ptrdiff_t;
    Iterator() = default;
    Iterator(const HostElements* elements, std::size_t i) : elements_(elements), i_(i) {}
    HostElement operator*() const { return (*elements_)[i_]; }
    Iterator& operator++() {
      ++i_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++i_;
      return before;
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.i_ == b.i_; }

   private:
    const HostElements* elements_ = nullptr;
    std::size_t i_ = 0;
  };
  Iterator begin() const { return Iterator(this, 0); }
  Iterator end() const { return Iterator(this, size()); }

 private:
  struct Entry {
    std::int32_t value;  // kept small: the constant; whole: the index in wholes_
    std::uint32_t textOffset;  // kept small: the text, a place in source_
    std::uint16_t textLength;
    std::uint8_t width;
    bool marked : 1;
    bool whole : 1;
  };
  // Where each line of the source begins, found when a line or column is
  // first asked for: a long statement is written without asking.
  const std::vector<std::uint32_t>& LineStarts() const;
  // In blocks that never move: one growing store would copy them all and
  // touch twice the memory.
  static constexpr std::size_t kBlock = 4096;
  const Entry& At(std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
  void Add(const Entry& entry);

  std::string_view source_;
  std::vector<std::vector<Entry>> blocks_;
  std::size_t size_ = 0;
  std::deque<HostElement> wholes_;
  mutable std::vector<std::uint32_t> lineStarts_;
};

// A comment of the host text inside the statement, tied to the element it
// stands beside. A comment on a line of its own belongs before the element
// that follows it (element == the count of elements: after the last one).
struct HostComment {
  std::size_t element = 0;
  bool ownLine = false;
  std::string text;  // without its brackets, blanks at the ends dropped, one line
};

// The origin mark {*=n} that an ORG leaves in the statement: from the
// element on, the assembler counted addresses from n.
struct OriginMark {
  std::size_t element = 0;
  std::int32_t address = 0;
};

struct HostStatement {
  TargetLanguage language = TargetLanguage::Pascal;  // INLINE: Pascal, CODE: Modula-2
  std::uint32_t line = 0;  // of its keyword
  std::uint32_t column = 0;
  std::string keyword;  // as written: "Inline", "CODE"
  HostElements elements;
  std::vector<HostComment> comments;  // in the order of the text
  std::vector<OriginMark> origins;
};

// What one reading keeps at the most. Every element, host name, comment and
// origin mark inside a statement, and every statement, holds memory of its
// own (some 150 bytes a part, a kilobyte and a half a statement, once
// written), so a hostile text is bounded by its parts rather than by its
// length: comments and program text around the statements cost little. A
// million parts (ZARVO's own statement of a program of some 450,000 lines, or
// of 300,000 lines with their comments) and 65,536 statements leave room to
// spare: the inline code of a 16-bit host is at most 64 KiB.
struct ReadBounds {
  std::size_t parts = std::size_t{1} << 20;
  std::size_t statements = std::size_t{1} << 16;
};

struct HostReading {
  std::vector<HostStatement> statements;
  // Errors with the place of the element that cannot be read; the
  // statements read are of no use when there is one.
  std::vector<Diagnostic> errors;
  // The text holds more than a bound allows: reading stopped there, and
  // errors holds only the one that says which bound.
  bool pastBound = false;
  // A comment outside the statements that the text does not close, which
  // makes all the rest of the text comment: its place ("line 0": none) and
  // its opening bracket.
  std::uint32_t openCommentLine = 0;
  std::uint32_t openCommentColumn = 0;
  std::string_view openCommentBracket;
};

// Finds and reads every statement of the text (the elements' texts are
// views into it). A Pascal text (one with an
// INLINE statement) is read with Pascal's comments and strings, a text with
// CODE statements only with those of Modula-2 (comments nest, strings also in
// double quotes).
HostReading ReadHostStatements(std::string_view text, const ReadBounds& bounds = {});
