// The text helpers. These run on every line and every item, so they work in
// place on the fixed-size Str255 and never touch the heap.
#include "common/text.h"

#include <cstring>

namespace {

constexpr char kQuote = '\'';
constexpr char kBlank = ' ';

}  // namespace

void TrimLeading(Str255& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == kBlank) ++n;
  if (n > 0) text.erase(0, n);
}

void TrimTrailing(Str255& text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == kBlank) --n;
  text.truncate(n);
}

// A quote opens a string and the next one closes it; a string that is never
// closed runs to the end of the text. An occurrence counts only when it
// starts outside every string. When the pattern itself holds a quote the
// search is plain, so callers can look for quotes and for "''".
std::size_t FindOutsideQuotes(std::string_view pattern, std::string_view text) {
  const std::size_t n = pattern.size();
  if (n == 0 || n > text.size()) return 0;
  const char first = pattern[0];
  const bool plain = n == 1 ? first == kQuote : pattern.find(kQuote) != std::string_view::npos;
  // A long text without a quote (or a pattern with one) is searched plainly;
  // short texts, the usual operands, take one pass.
  if (plain || (text.size() > 32 && text.find(kQuote) == std::string_view::npos)) {
    std::size_t p = text.find(pattern);
    return p == std::string_view::npos ? 0 : p + 1;
  }
  const std::size_t last = text.size() - n;  // last index where pattern fits
  bool inString = false;
  for (std::size_t i = 0; i <= last; ++i) {
    const char c = text[i];
    if (c == kQuote) {
      inString = !inString;
    } else if (!inString && c == first && (n == 1 || std::memcmp(text.data() + i + 1, pattern.data() + 1, n - 1) == 0)) {
      return i + 1;
    }
  }
  return 0;
}
