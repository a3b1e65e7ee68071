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
#include "common/hex_forms.h"

struct OutputLine {
  explicit OutputLine(TextSink& target) : sink(target) {}
  OutputLine(const OutputLine&) = delete;
  OutputLine& operator=(const OutputLine&) = delete;

  // Room for n more characters (n at most TextSink::kMaxRoom), in the
  // sink's buffer itself. The writers below fill whole pieces of a fixed
  // size and then count only what they meant.
  char* Room(std::size_t n) { return sink.Room(n); }
  void Advance(std::size_t n) { sink.pending += n; }

  void Append(std::string_view text) {
    if (text.size() > TextSink::kMaxRoom) {
      sink.Write(text);
      return;
    }
    std::memcpy(Room(text.size()), text.data(), text.size());
    Advance(text.size());
  }
  void Append(const Str255& text) {
    text.CopyInto(Room(Str255::kMax));
    Advance(text.size());
  }
  // The first n characters of the text (n at most its length).
  void AppendHead(const Str255& text, std::size_t n) {
    text.CopyInto(Room(Str255::kMax));
    Advance(n);
  }
  void Append(char c) {
    *Room(1) = c;
    Advance(1);
  }
  void AppendBlanks(std::size_t n) {
    static constexpr char kBlanks[] = "                                ";
    constexpr std::size_t kPiece = sizeof kBlanks - 1;
    while (n > 0) {
      std::memcpy(Room(kPiece), kBlanks, kPiece);
      std::size_t k = n < kPiece ? n : kPiece;
      Advance(k);
      n -= k;
    }
  }
  void AppendHexWord(std::int32_t n) { Advance(PutHexWord(Room(kMaxItemLength), n)); }
  void AppendByteItem(TargetLanguage language, std::int32_t n) {
    Advance(PutByteItem(Room(kMaxItemLength), language, n));
  }
  // Ends the line with the sink's line end.
  void End() {
    const std::string_view end = sink.lineEnd;
    if (end.size() == 2) {
      // The usual CR LF, moved as one piece.
      std::memcpy(Room(2), end.data(), 2);
      Advance(2);
    } else {
      Append(end);
    }
    Flush();
  }
  // Ends a line filled in place from start (where Room pointed) up to end,
  // with room left for the line end.
  void EndFilled(const char* start, char* end) {
    if (sink.lineEnd.size() != 2) {
      Advance(static_cast<std::size_t>(end - start));
      End();
      return;
    }
    std::memcpy(end, sink.lineEnd.data(), 2);
    Advance(static_cast<std::size_t>(end + 2 - start));
    Flush();
  }
  // Lets the sink write out what it holds, if it holds enough.
  void Flush() { sink.Commit(0); }

  TextSink& sink;
};
