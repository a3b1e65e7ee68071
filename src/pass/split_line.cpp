// The line splitter and the small text helpers that every part of the
// assembler uses on statements and item strings. These run on every line and
// every item, so they work in place on the fixed-size Str255 and never touch
// the heap.
#include "pass/split_line.h"

#include <cstring>

namespace {

constexpr char kQuote = '\'';
constexpr char kBlank = ' ';
constexpr char kTab = '\t';

// Whether a string is still open after the last character.
bool EndsInString(const Str255& text) {
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kQuote) inString = !inString;
  }
  return inString;
}

bool InLabelStartSet(char c) { return c == '&' || (c >= 'A' && c <= 'Z'); }

// Replaces the tab at 0-based index pos by a blank the way the splitter has
// always done it: a blank is inserted before the tab and the tab deleted. In
// a full line the insertion pushes the last character out, so the line loses
// it (unless the tab itself was the last character).
void ReplaceTab(Str255& line, std::size_t pos) {
  const bool full = line.size() == Str255::kMax;
  line[pos] = kBlank;
  if (full && pos + 1 < line.size()) line.truncate(line.size() - 1);
}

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
  if (pattern.find(kQuote) != std::string_view::npos) {
    std::size_t p = text.find(pattern);
    return p == std::string_view::npos ? 0 : p + 1;
  }
  const char first = pattern[0];
  const std::size_t last = text.size() - n;  // last index where pattern fits
  bool inString = false;
  for (std::size_t i = 0; i <= last; ++i) {
    const char c = text[i];
    if (c == kQuote) {
      inString = !inString;
    } else if (!inString && c == first && (n == 1 || std::memcmp(text.data() + i, pattern.data(), n) == 0)) {
      return i + 1;
    }
  }
  return 0;
}

char MapSourceChar(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  if (c == '/') return '\\';
  return c;
}

SourceFields SplitLine(Str255& line, char macroLetter) {
  SourceFields fields;

  // Tabs outside strings become blanks; tabs inside strings are text.
  {
    bool inString = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == kQuote) {
        inString = !inString;
      } else if (!inString && line[i] == kTab) {
        ReplaceTab(line, i);
      }
    }
  }

  // Normalise outside strings and comments, and find the label colon and the
  // comment. Quotes are tracked in the comment too, so an odd number of them
  // there leaves a string open.
  bool inString = false;
  bool inComment = false;
  bool wordEnded = false;
  std::size_t colonPos = 0;    // 1-based
  std::size_t commentPos = 0;  // 1-based
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (!inString && !inComment) {
      char c = MapSourceChar(line[i]);
      if (c == '&') c = macroLetter;
      line[i] = c;
      if (i > 0 && c == kBlank && line[i - 1] != kBlank) wordEnded = true;
      if (c == ':' && colonPos == 0 && !wordEnded) colonPos = i + 1;
      if (c == ';' && commentPos == 0) {
        commentPos = i + 1;
        inComment = true;
      }
    }
    if (line[i] == kQuote) {
      if (inString) {
        inString = false;
      } else {
        // The quote of the first "AF'" of the line (the alternate register
        // pair of EX AF,AF') opens no string.
        bool alternatePair = i >= 2 && line[i - 1] == 'F' && line[i - 2] == 'A' &&
                             line.view().find("AF'") == i - 2;
        if (!alternatePair) inString = true;
      }
    }
  }
  if (inString) line.push_back(kQuote);

  if (commentPos != 0) {
    fields.comment = line.view().substr(commentPos);
    line.truncate(commentPos - 1);
  }

  std::size_t labelEnd = 0;  // 1-based position of the colon or blank ending the label
  if (colonPos != 0) {
    TrimLeading(line);
    labelEnd = FindOutsideQuotes(":", line);
  } else if (!line.empty() && InLabelStartSet(line[0])) {
    // The label ends at the first blank outside strings of the line with a
    // blank appended; in a full line there is no room for that blank.
    labelEnd = FindOutsideQuotes(" ", line);
    if (labelEnd == 0 && line.size() < Str255::kMax && !EndsInString(line)) labelEnd = line.size() + 1;
  }
  if (labelEnd != 0) {
    fields.label = line.view().substr(0, labelEnd - 1);
    line.erase(0, labelEnd);
  }

  TrimLeading(line);
  std::size_t k = FindOutsideQuotes(" ", line);
  if (k == 0) {
    fields.operation = line;
  } else {
    fields.operation = line.view().substr(0, k);
    line.erase(0, k);
    TrimLeading(line);
    std::size_t j = FindOutsideQuotes(",", line);
    if (j == 0) {
      fields.operand1 = line;
    } else {
      fields.operand1 = line.view().substr(0, j - 1);
      line.erase(0, j);
      TrimLeading(line);
      fields.operand2 = line;
    }
  }
  TrimTrailing(fields.operation);
  TrimTrailing(fields.operand1);
  TrimTrailing(fields.operand2);
  return fields;
}
