// The line splitter. It runs on every line, so it works in place on the
// fixed-size Str255 and never touches the heap.
#include "statement/split_line.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "common/text.h"

namespace {

constexpr char kQuote = '\'';
constexpr char kBlank = ' ';
constexpr char kTab = '\t';

// Whether a string is still open after the last character.
bool EndsInString(std::string_view text) {
  bool inString = false;
  for (char c : text) {
    if (c == kQuote) inString = !inString;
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

// Tabs outside strings become blanks, in a pass of their own: a full line
// loses its last character with the first such tab, which can take a quote
// and so change the strings of the rest of the scan.
void ReplaceTabsOfFullLine(Str255& line) {
  bool inString = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == kQuote) {
      inString = !inString;
    } else if (!inString && line[i] == kTab) {
      ReplaceTab(line, i);
    }
  }
}

// The character scan of the splitter, outside strings and the comment: most
// characters of a line are capitals, digits and operators, which stay as
// they are and decide nothing, and lower-case letters and "/" are only
// replaced (MapSourceChar). Only the others need a closer look: blank, tab,
// colon, semicolon, quote and "&".
struct ScanTables {
  std::array<char, 256> folded{};
  std::array<bool, 256> special{};
};

constexpr ScanTables MakeScanTables() {
  ScanTables t;
  for (int c = 0; c < 256; ++c) t.folded[c] = MapSourceChar(static_cast<char>(c));
  for (char c : {kBlank, kTab, ':', ';', kQuote, '&'}) t.special[static_cast<unsigned char>(c)] = true;
  return t;
}
constexpr ScanTables kScanTables = MakeScanTables();

// FindOutsideQuotes for a one-character pattern; a text known to hold no
// quote is searched plainly.
std::size_t FindCharOutsideQuotes(char pattern, std::string_view text, bool mayHoldQuote) {
  if (!mayHoldQuote) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == pattern) return i + 1;
    }
    return 0;
  }
  return FindOutsideQuotes(std::string_view(&pattern, 1), text);
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] == kBlank) ++n;
  return text.substr(n);
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == kBlank) --n;
  return text.substr(0, n);
}

// The runs of blanks of a line outside strings and the comment, as the scan
// meets them, in order. A line with more runs than are kept is cut by the
// searches instead.
struct BlankRuns {
  static constexpr std::size_t kKept = 8;
  std::size_t start[kKept];
  std::size_t end[kKept];
  std::size_t count = 0;
  bool overflowed = false;

  void Add(std::size_t from, std::size_t to) {
    if (count > 0 && end[count - 1] == from) {
      end[count - 1] = to;  // a tab made blank right after blanks
    } else if (count < kKept) {
      start[count] = from;
      end[count] = to;
      ++count;
    } else {
      overflowed = true;
    }
  }
  // The first position at or after from that is no blank (up to limit).
  std::size_t SkipFrom(std::size_t from, std::size_t limit) const {
    for (std::size_t r = 0; r < count; ++r) {
      if (start[r] <= from && from < end[r]) return end[r] < limit ? end[r] : limit;
      if (start[r] > from) break;
    }
    return from;
  }
  // The first blank at or after from, or limit when there is none before it.
  std::size_t BlankFrom(std::size_t from, std::size_t limit) const {
    for (std::size_t r = 0; r < count; ++r) {
      if (end[r] > from) {
        const std::size_t at = start[r] > from ? start[r] : from;
        return at < limit ? at : limit;
      }
    }
    return limit;
  }
};

// The 1-based column where a part of the line begins; 0 for an empty part.
std::uint8_t ColumnOf(const Str255& line, std::string_view part) {
  return part.empty() ? 0 : static_cast<std::uint8_t>(part.data() - line.data() + 1);
}

// Sets a column only where columns are asked for: the plain split, the one
// of every run without diagnostics, does not spend a step on them.
template <bool kColumns>
void SetColumn(std::uint8_t& column, std::uint8_t value) {
  if constexpr (kColumns) column = value;
}

// The fields of a line without strings, rest being the line before its
// comment: the same cuts as the searches below make, taken from the runs.
template <bool kColumns>
void CutFields(const Str255& line, std::size_t end, std::size_t colonPos, const BlankRuns& runs, SourceFields& fields) {
  SetColumn<kColumns>(fields.labelColumn, 0);
  const std::string_view rest = line.view().substr(0, end);
  // Each field is a part of the line, copied from it in one piece.
  auto assign = [&line](Str255& field, std::string_view part) {
    field.AssignPart(line, static_cast<std::size_t>(part.data() - line.data()), part.size());
    return kColumns ? ColumnOf(line, part) : std::uint8_t{0};
  };
  std::size_t after = 0;  // where the text after the label begins
  if (colonPos != 0) {
    // The colon of the first word is the first colon of the line.
    const std::size_t lead = runs.SkipFrom(0, end);
    SetColumn<kColumns>(fields.labelColumn, assign(fields.label, rest.substr(lead, colonPos - 1 - lead)));
    after = colonPos;
  } else if (end > 0 && InLabelStartSet(rest[0])) {
    // The label ends at the first blank of the line with a blank appended;
    // in a full line there is no room for that blank.
    const std::size_t blank = runs.BlankFrom(0, end);
    if (blank < end) {
      SetColumn<kColumns>(fields.labelColumn, assign(fields.label, rest.substr(0, blank)));
      after = blank + 1;
    } else if (end < Str255::kMax) {
      SetColumn<kColumns>(fields.labelColumn, assign(fields.label, rest));
      after = end;
    } else {
      fields.label.clear();
    }
  } else {
    fields.label.clear();
  }

  fields.operand1.clear();
  fields.operand2.clear();
  SetColumn<kColumns>(fields.operand1Column, 0);
  SetColumn<kColumns>(fields.operand2Column, 0);
  const std::size_t opStart = runs.SkipFrom(after, end);
  const std::size_t opEnd = runs.BlankFrom(opStart, end);
  SetColumn<kColumns>(fields.operationColumn, assign(fields.operation, rest.substr(opStart, opEnd - opStart)));
  if (opEnd == end) return;
  std::string_view operands = rest.substr(runs.SkipFrom(opEnd, end));
  std::size_t comma = operands.find(',');
  if (comma == std::string_view::npos) {
    SetColumn<kColumns>(fields.operand1Column, assign(fields.operand1, WithoutTrailingBlanks(operands)));
  } else {
    SetColumn<kColumns>(fields.operand1Column, assign(fields.operand1, WithoutTrailingBlanks(operands.substr(0, comma))));
    SetColumn<kColumns>(fields.operand2Column,
        assign(fields.operand2, WithoutTrailingBlanks(WithoutLeadingBlanks(operands.substr(comma + 1)))));
  }
}

}  // namespace




SourceFields SplitLine(Str255& line, char macroLetter) {
  SourceFields fields;
  SplitLine(line, macroLetter, fields);
  return fields;
}

namespace {

template <bool kColumns>
void SplitInto(Str255& line, char macroLetter, SourceFields& fields) {
  // Tabs outside strings become blanks before anything else. Outside a full
  // line that changes nothing but the tab itself, so it is done in the
  // character scan, where tabStringOpen follows the strings as the tab
  // replacement sees them (every quote counts, as in FindOutsideQuotes).
  bool tabsDone = false;
  if (line.size() == Str255::kMax) {
    ReplaceTabsOfFullLine(line);
    tabsDone = true;
  }

  // Normalise outside strings and comments, and find the label colon and the
  // comment. Quotes are tracked in the comment too, so an odd number of them
  // there leaves a string open. The quote of the first "AF'" of the line (the
  // alternate register pair of EX AF,AF') opens no string; the characters
  // before a position are final when it is reached, so the first "AF'" is
  // the first quote preceded by "AF".
  bool tabStringOpen = false;
  bool inString = false;
  bool inComment = false;
  bool wordEnded = false;
  bool alternatePairSeen = false;
  bool quoteSeen = false;
  std::size_t openedAt = 0;    // 0-based index of the quote that opened the last string
  std::size_t colonPos = 0;    // 1-based
  std::size_t commentPos = 0;  // 1-based
  BlankRuns runs;
  const std::size_t length = line.size();
  char* text = &line[0];

  // Every quote, wherever it stands, may be the one of the first "AF'"; it
  // opens a string of the scan unless it is that one. A quote of the source
  // also toggles the strings of the tab replacement; one made from "&" by
  // the macro letter does not, as the tab replacement saw the "&".
  auto takeQuote = [&](std::size_t i, bool ofSource) {
    quoteSeen = true;
    if (ofSource) tabStringOpen = !tabStringOpen;
    const bool alternatePair = !alternatePairSeen && i >= 2 && text[i - 1] == 'F' && text[i - 2] == 'A';
    if (alternatePair) alternatePairSeen = true;
    if (inString) {
      inString = false;
    } else if (!alternatePair) {
      inString = true;
      openedAt = i;
    }
  };

  std::size_t i = 0;
  while (i < length) {
    if (!inString && !inComment) {
      while (i < length && !kScanTables.special[static_cast<unsigned char>(text[i])]) {
        text[i] = kScanTables.folded[static_cast<unsigned char>(text[i])];
        ++i;
      }
      if (i == length) break;
      char c = text[i];
      if (c == kQuote) {
        takeQuote(i, true);
        ++i;
        continue;
      }
      if (c == kTab) {
        if (!tabsDone && !tabStringOpen) c = kBlank;
      } else if (c == '&') {
        // The macro letter may be any character, a blank, a colon or a quote
        // among them; it counts as what it is.
        c = macroLetter;
      }
      text[i] = c;
      if (c == kBlank) {
        // A blank after a word ends it; the blanks after it change nothing.
        if (i > 0 && text[i - 1] != kBlank) wordEnded = true;
        const std::size_t start = i;
        ++i;
        while (i < length && text[i] == kBlank) ++i;
        runs.Add(start, i);
        continue;
      }
      if (c == ':' && colonPos == 0 && !wordEnded) colonPos = i + 1;
      if (c == ';' && commentPos == 0) {
        commentPos = i + 1;
        inComment = true;
      }
      if (c == kQuote) takeQuote(i, false);
      ++i;
    } else {
      // In a string or the comment the text stays as written, but for tabs.
      if (inString) {
        while (i < length && text[i] != kQuote && text[i] != kTab) ++i;
      } else {
        // The comment, often long, and often without quote or tab.
        const char* quote = static_cast<const char*>(std::memchr(text + i, kQuote, length - i));
        const std::size_t until = quote == nullptr ? length : static_cast<std::size_t>(quote - text);
        const char* tab = static_cast<const char*>(std::memchr(text + i, kTab, until - i));
        i = tab == nullptr ? until : static_cast<std::size_t>(tab - text);
      }
      if (i == length) break;
      if (text[i] == kQuote) {
        takeQuote(i, true);
      } else if (!tabsDone && !tabStringOpen) {
        text[i] = kBlank;
      }
      ++i;
    }
  }
  if (inString) line.push_back(kQuote);
  SetColumn<kColumns>(fields.openQuoteColumn,
                      inString && commentPos == 0 ? static_cast<std::uint8_t>(openedAt + 1) : 0);

  const std::size_t restEnd = commentPos != 0 ? commentPos - 1 : line.size();
  if (!quoteSeen && !runs.overflowed) {
    // No strings: the blanks that cut the fields are those the scan met.
    if (commentPos != 0) {
      fields.comment.AssignPart(line, commentPos, line.size() - commentPos);
    } else {
      fields.comment.clear();
    }
    CutFields<kColumns>(line, restEnd, colonPos, runs, fields);
    return;
  }

  std::string_view rest = line.view();
  if (commentPos != 0) {
    fields.comment.Assign(rest.substr(commentPos));
    rest = rest.substr(0, commentPos - 1);
  } else {
    fields.comment.clear();
  }

  std::size_t labelEnd = 0;  // 1-based position of the colon or blank ending the label
  if (colonPos != 0) {
    rest = WithoutLeadingBlanks(rest);
    labelEnd = FindCharOutsideQuotes(':', rest, quoteSeen);
  } else if (!rest.empty() && InLabelStartSet(rest[0])) {
    // The label ends at the first blank outside strings of the line with a
    // blank appended; in a full line there is no room for that blank.
    labelEnd = FindCharOutsideQuotes(kBlank, rest, quoteSeen);
    if (labelEnd == 0 && rest.size() < Str255::kMax && !(quoteSeen && EndsInString(rest)))
      labelEnd = rest.size() + 1;
  }
  SetColumn<kColumns>(fields.labelColumn, 0);
  SetColumn<kColumns>(fields.operand1Column, 0);
  SetColumn<kColumns>(fields.operand2Column, 0);
  if (labelEnd != 0) {
    SetColumn<kColumns>(fields.labelColumn, ColumnOf(line, rest.substr(0, labelEnd - 1)));
    fields.label.Assign(rest.substr(0, labelEnd - 1));
    rest.remove_prefix(labelEnd < rest.size() ? labelEnd : rest.size());
  } else {
    fields.label.clear();
  }

  rest = WithoutLeadingBlanks(rest);
  fields.operand1.clear();
  fields.operand2.clear();
  std::size_t k = FindCharOutsideQuotes(kBlank, rest, quoteSeen);
  if (k == 0) {
    SetColumn<kColumns>(fields.operationColumn, ColumnOf(line, WithoutTrailingBlanks(rest)));
    fields.operation.Assign(WithoutTrailingBlanks(rest));
    return;
  }
  SetColumn<kColumns>(fields.operationColumn, ColumnOf(line, WithoutTrailingBlanks(rest.substr(0, k))));
  fields.operation.Assign(WithoutTrailingBlanks(rest.substr(0, k)));
  rest = WithoutLeadingBlanks(rest.substr(k));
  std::size_t j = FindCharOutsideQuotes(',', rest, quoteSeen);
  if (j == 0) {
    SetColumn<kColumns>(fields.operand1Column, ColumnOf(line, WithoutTrailingBlanks(rest)));
    fields.operand1.Assign(WithoutTrailingBlanks(rest));
  } else {
    SetColumn<kColumns>(fields.operand1Column, ColumnOf(line, WithoutTrailingBlanks(rest.substr(0, j - 1))));
    fields.operand1.Assign(WithoutTrailingBlanks(rest.substr(0, j - 1)));
    const std::string_view second = WithoutTrailingBlanks(WithoutLeadingBlanks(rest.substr(j)));
    SetColumn<kColumns>(fields.operand2Column, ColumnOf(line, second));
    fields.operand2.Assign(second);
  }
}

}  // namespace

void SplitLine(Str255& line, char macroLetter, SourceFields& fields) { SplitInto<false>(line, macroLetter, fields); }

void SplitLineWithColumns(Str255& line, char macroLetter, SourceFields& fields) {
  SplitInto<true>(line, macroLetter, fields);
}
