// The stored definition of a text macro: its formals, its body lines and the
// letter its next invocation puts in place of "&". Definitions are made in
// pass 1 and kept for the whole run.
#pragma once

#include <cstring>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/str255.h"

struct SourceFile;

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
    lineNumbers_.reserve(Grown(lineNumbers_.capacity(), lineNumbers_.size() + 1));
    lineNumbers_.push_back(sourceLine);
    const std::size_t n = StoredLength(line.size());
    const std::size_t at = bytes_.size();
    bytes_.reserve(Grown(bytes_.capacity(), at + 1 + n));
    bytes_.resize(at + 1 + n);
    bytes_[at] = static_cast<char>(n);
    if (n > 0) std::memcpy(bytes_.data() + at + 1, line.data(), n);
  }
  bool empty() const { return bytes_.empty(); }

  // The bytes the body's blocks take from the machine, used or not; and
  // what they will take once a line of this length is added (the blocks
  // double when they grow, and the old ones exist until the lines have
  // moved).
  std::size_t ReservedBytes() const { return bytes_.capacity() + lineNumbers_.capacity() * sizeof(std::uint32_t); }
  std::size_t ReservedBytesAfter(std::size_t lineLength) const {
    return Grown(bytes_.capacity(), bytes_.size() + 1 + StoredLength(lineLength)) +
           Grown(lineNumbers_.capacity(), lineNumbers_.size() + 1) * sizeof(std::uint32_t);
  }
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
  static std::size_t StoredLength(std::size_t length) { return length < Str255::kMax ? length : Str255::kMax; }
  static std::size_t Grown(std::size_t capacity, std::size_t needed) {
    if (needed <= capacity) return capacity;
    return needed > 2 * capacity ? needed : 2 * capacity;
  }

  std::vector<char> bytes_;
  std::vector<std::uint32_t> lineNumbers_;
};

struct MacroDefinition {
  Str255 formals;          // the comma-separated formal parameter list
  char nextLetter = 'A';   // the MacroLetter of the next invocation
  // Its place in the run's store of definitions, from 1, which names it in
  // the expansions kept for reuse; 0: a definition outside a run's store.
  // It stands in the room the alignment leaves after nextLetter: a
  // definition is charged to the memory bound by its size, and a larger one
  // would end a run of many definitions earlier than before.
  std::uint32_t number = 0;
  MacroBody body;          // stored body lines, in source order
  std::string name{};      // as the diagnostics of its expansions name it
  const SourceFile* file = nullptr;  // the included file of its body; none: the source
};
