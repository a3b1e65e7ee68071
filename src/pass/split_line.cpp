// STUB: replaced by the real line splitter.
#include "pass/split_line.h"
void TrimLeading(Str255&) {}
void TrimTrailing(Str255&) {}
std::size_t FindOutsideQuotes(std::string_view pattern, std::string_view text) {
  auto p = text.find(pattern);
  return pattern.empty() || p == std::string_view::npos ? 0 : p + 1;
}
char MapSourceChar(char c) { return c; }
SourceFields SplitLine(Str255&, char) { return {}; }
