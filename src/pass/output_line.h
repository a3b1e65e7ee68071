// One line of an output file, built in place and handed to its sink in one
// write. The statement lines of pass 2 are made of many small pieces
// (address, items, blanks, text), and a write per piece costs more than the
// piece itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/text_io.h"
#include "common/types.h"
#include "expr/hex_forms.h"

struct OutputLine {
  static constexpr std::size_t kCapacity = 1024;

  explicit OutputLine(TextSink& target) : sink(target) {}
  OutputLine(const OutputLine&) = delete;
  OutputLine& operator=(const OutputLine&) = delete;

  // Room for n more characters (n at most kCapacity); what the line holds
  // is written out first when they would not fit. The writers below fill
  // whole pieces of a fixed size and then count only what they meant.
  char* Room(std::size_t n) {
    if (n > kCapacity - size) Flush();
    return buffer + size;
  }
  void Advance(std::size_t n) { size += n; }

  void Append(std::string_view text) {
    if (text.size() > kCapacity) {
      // Longer than any statement line gets; the text goes out as it is.
      Flush();
      sink.Write(text);
      return;
    }
    std::memcpy(Room(text.size()), text.data(), text.size());
    size += text.size();
  }
  void Append(const Str255& text) {
    text.CopyInto(Room(Str255::kMax));
    size += text.size();
  }
  // The first n characters of the text (n at most its length).
  void AppendHead(const Str255& text, std::size_t n) {
    text.CopyInto(Room(Str255::kMax));
    size += n;
  }
  void Append(char c) {
    *Room(1) = c;
    ++size;
  }
  void AppendBlanks(std::size_t n) {
    static constexpr char kBlanks[] = "                                ";
    constexpr std::size_t kPiece = sizeof kBlanks - 1;
    while (n > 0) {
      std::memcpy(Room(kPiece), kBlanks, kPiece);
      std::size_t k = n < kPiece ? n : kPiece;
      size += k;
      n -= k;
    }
  }
  void AppendHexWord(std::int32_t n) { size += PutHexWord(Room(kMaxItemLength), n); }
  void AppendByteItem(TargetLanguage language, std::int32_t n) {
    size += PutByteItem(Room(kMaxItemLength), language, n);
  }
  // Ends the line with the sink's line end and writes it.
  void End() {
    Append(sink.lineEnd);
    Flush();
  }
  // Writes what has been built so far, without a line end.
  void Flush() {
    if (size > 0) sink.Write(std::string_view(buffer, size));
    size = 0;
  }

  TextSink& sink;
  std::size_t size = 0;
  char buffer[kCapacity];
};
