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
  explicit OutputLine(TextSink& target) : sink(target) {}
  OutputLine(const OutputLine&) = delete;
  OutputLine& operator=(const OutputLine&) = delete;

  void Append(std::string_view text) {
    if (text.size() > sizeof buffer - size) {
      // Longer than any statement line gets; the text goes out as it is.
      Flush();
      if (text.size() > sizeof buffer) {
        sink.Write(text);
        return;
      }
    }
    std::memcpy(buffer + size, text.data(), text.size());
    size += text.size();
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  void AppendBlanks(std::size_t n) {
    static constexpr char kBlanks[] = "                                                ";
    while (n > 0) {
      std::size_t k = n < sizeof kBlanks - 1 ? n : sizeof kBlanks - 1;
      Append(std::string_view(kBlanks, k));
      n -= k;
    }
  }
  void AppendHexWord(std::int32_t n) {
    char digits[kMaxItemLength];
    Append(std::string_view(digits, PutHexWord(digits, n)));
  }
  void AppendByteItem(TargetLanguage language, std::int32_t n) {
    char item[kMaxItemLength];
    Append(std::string_view(item, PutByteItem(item, language, n)));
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
  char buffer[512];
};
