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

// Where the words of a line without strings lie before its comment (a word
// is what lies between blanks). The cuts look at the first three words
// only: the label, the operation and the first word of the operands.
struct Words {
  static constexpr std::size_t kKept = 3;
  std::size_t start[kKept];
  std::size_t end[kKept];
  std::size_t count = 0;
  std::size_t lastEnd = 0;           // the end of the last word: the operands stop there
  std::size_t colon = Str255::npos;  // the first colon of the first word
  // The first comma from word k on, for k = 1 and 2: the operands begin
  // with the second or the third word, and their first comma divides them.
  std::size_t commaFrom[kKept] = {Str255::npos, Str255::npos, Str255::npos};
};

// Cuts the fields of a line without strings from its words: the cuts that
// the searches of the general split make on such a line.
template <bool kColumns>
void CutWords(const Str255& line, const Words& words, SourceFields& fields) {
  const std::string_view text = line.view();
  auto assign = [&line](Str255& field, std::size_t from, std::size_t to) {
    field.AssignPart(line, from, to - from);
    return kColumns && to > from ? static_cast<std::uint8_t>(from + 1) : std::uint8_t{0};
  };
  std::size_t operationWord = 0;  // the word the operation is, when it is a whole word
  std::size_t operationFrom = 0;  // or the part of the first word after the label's colon
  bool operationInFirstWord = false;
  if (words.colon != Str255::npos) {
    // The colon of the first word ends the label; the operation follows
    // it, in the same word or in the next.
    SetColumn<kColumns>(fields.labelColumn, assign(fields.label, words.start[0], words.colon));
    operationFrom = words.colon + 1;
    operationInFirstWord = operationFrom < words.end[0];
    operationWord = 1;
  } else if (words.count > 0 && words.start[0] == 0 && InLabelStartSet(text[0])) {
    // A word in column 1 is the label (the line has fewer than 255
    // characters, so there is room for the blank that ends it).
    SetColumn<kColumns>(fields.labelColumn, assign(fields.label, 0, words.end[0]));
    operationWord = 1;
  } else {
    fields.label.clear();
    SetColumn<kColumns>(fields.labelColumn, 0);
  }

  fields.operand1.clear();
  fields.operand2.clear();
  SetColumn<kColumns>(fields.operand1Column, 0);
  SetColumn<kColumns>(fields.operand2Column, 0);
  std::size_t operandsWord = operationWord + 1;
  if (operationInFirstWord) {
    SetColumn<kColumns>(fields.operationColumn, assign(fields.operation, operationFrom, words.end[0]));
    operandsWord = 1;
  } else if (operationWord < words.count) {
    SetColumn<kColumns>(fields.operationColumn,
                        assign(fields.operation, words.start[operationWord], words.end[operationWord]));
  } else {
    fields.operation.clear();
    SetColumn<kColumns>(fields.operationColumn, 0);
    return;
  }
  if (operandsWord >= words.count) return;
  // The operands run from their first word to the end of the last, and the
  // first comma divides them.
  const std::size_t from = words.start[operandsWord];
  const std::size_t to = words.lastEnd;
  const std::size_t comma = words.commaFrom[operandsWord];
  if (comma == Str255::npos) {
    SetColumn<kColumns>(fields.operand1Column, assign(fields.operand1, from, to));
    return;
  }
  std::size_t firstEnd = comma;
  while (firstEnd > from && text[firstEnd - 1] == kBlank) --firstEnd;
  SetColumn<kColumns>(fields.operand1Column, assign(fields.operand1, from, firstEnd));
  std::size_t second = comma + 1;
  while (second < to && text[second] == kBlank) ++second;
  SetColumn<kColumns>(fields.operand2Column, assign(fields.operand2, second, to));
}

// What the scan of a line without strings does with a character: most are
// capitals, digits and operators, which stay as they are, and lower-case
// letters and "/" are only replaced (MapSourceChar); a blank or a tab ends a
// word, a colon may end the label, a comma may divide the operands, a
// semicolon begins the comment, and a quote or "&" needs the general split
// or the macro letter.
enum class CharKind : std::uint8_t { kPlain, kBlank, kColon, kSemicolon, kQuote, kAmpersand, kComma };

// An entry of the scan table: the kind in the high byte, the character as
// the scan leaves it in the low one, so that a plain character takes one
// look-up and one comparison.
using ScanEntry = std::uint16_t;
constexpr ScanEntry kFirstSpecialEntry = 1u << 8;

constexpr ScanEntry EntryOf(char folded, CharKind kind) {
  return static_cast<ScanEntry>(static_cast<unsigned>(kind) << 8 | static_cast<unsigned char>(folded));
}
constexpr CharKind KindOf(ScanEntry entry) { return static_cast<CharKind>(entry >> 8); }

constexpr std::array<ScanEntry, 256> MakeScanTable() {
  std::array<ScanEntry, 256> t{};
  for (int c = 0; c < 256; ++c) t[c] = EntryOf(MapSourceChar(static_cast<char>(c)), CharKind::kPlain);
  t[static_cast<unsigned char>(kBlank)] = EntryOf(kBlank, CharKind::kBlank);
  t[static_cast<unsigned char>(kTab)] = EntryOf(kBlank, CharKind::kBlank);
  t[static_cast<unsigned char>(':')] = EntryOf(':', CharKind::kColon);
  t[static_cast<unsigned char>(';')] = EntryOf(';', CharKind::kSemicolon);
  t[static_cast<unsigned char>(kQuote)] = EntryOf(kQuote, CharKind::kQuote);
  t[static_cast<unsigned char>('&')] = EntryOf('&', CharKind::kAmpersand);
  t[static_cast<unsigned char>(',')] = EntryOf(',', CharKind::kComma);
  return t;
}
constexpr std::array<ScanEntry, 256> kScanTable = MakeScanTable();

// Folds the plain characters from text[i] on, up to the first other one or
// the end of the line, and returns the kind of the character it stopped at;
// the end of the line ends a word as a blank does.
CharKind FoldPlainCharacters(char* text, std::size_t& i, std::size_t length) {
  for (; i < length; ++i) {
    const ScanEntry entry = kScanTable[static_cast<unsigned char>(text[i])];
    if (entry >= kFirstSpecialEntry) return KindOf(entry);
    text[i] = static_cast<char>(entry);
  }
  return CharKind::kBlank;
}

constexpr std::uint64_t kEightBlanks = 0x2020202020202020u;

// Whether the macro letter put in for "&" counts as a plain character; it
// may be any character, a blank, a colon, a comma or a quote among them.
bool LetterIsPlain(char letter) {
  // A tab put in for "&" stays a tab, a character of its word.
  const CharKind kind = KindOf(kScanTable[static_cast<unsigned char>(letter)]);
  return kind == CharKind::kPlain || kind == CharKind::kAmpersand || letter == kTab;
}

// The split of the usual line: shorter than 255 characters, without quotes,
// with a macro letter that counts as a plain character. One scan folds the
// line and notes its words, and the fields are cut from them. A line that
// is no such line goes to the general split as that split must see it:
// folding twice changes nothing, but the macro letter put in for "&" is not
// folded, so the text from the first "&" on is put back as it was.
template <bool kColumns>
void SplitAnyLine(Str255& line, char macroLetter, SourceFields& fields);

template <bool kColumns>
void SplitPlainLine(Str255& line, char macroLetter, SourceFields& fields) {
  const std::size_t length = line.size();
  if (length == Str255::kMax) return SplitAnyLine<kColumns>(line, macroLetter, fields);
  char* text = &line[0];
  Words words;
  std::size_t i = 0;
  std::size_t end = length;  // where the comment begins
  char asWritten[Str255::kMax];
  std::size_t asWrittenFrom = Str255::npos;
  auto giveUp = [&] {
    if (asWrittenFrom != Str255::npos) std::memcpy(text + asWrittenFrom, asWritten, length - asWrittenFrom);
    SplitAnyLine<kColumns>(line, macroLetter, fields);
  };
  // An indentation of blanks, eight at a time.
  for (std::uint64_t eight; i + 8 <= length && (std::memcpy(&eight, text + i, 8), eight == kEightBlanks);) i += 8;
  for (;;) {
    // Blanks, tabs made blanks.
    for (; i < length; ++i) {
      if (text[i] == kTab) {
        text[i] = kBlank;
      } else if (text[i] != kBlank) {
        break;
      }
    }
    if (i == length) break;
    const std::size_t wordStart = i;
    CharKind kind;
    for (;;) {
      kind = FoldPlainCharacters(text, i, length);
      if (kind == CharKind::kComma) {
        for (std::size_t k = 1; k <= words.count && k < Words::kKept; ++k) {
          if (words.commaFrom[k] == Str255::npos) words.commaFrom[k] = i;
        }
        ++i;
      } else if (kind == CharKind::kColon) {
        if (words.count == 0 && words.colon == Str255::npos) words.colon = i;
        ++i;
      } else if (kind == CharKind::kAmpersand && LetterIsPlain(macroLetter)) {
        if (asWrittenFrom == Str255::npos) {
          asWrittenFrom = i;
          std::memcpy(asWritten, text + i, length - i);
        }
        text[i++] = macroLetter;
      } else {
        break;
      }
    }
    if (kind != CharKind::kBlank && kind != CharKind::kSemicolon) return giveUp();
    if (i > wordStart) {
      if (words.count < Words::kKept) {
        words.start[words.count] = wordStart;
        words.end[words.count] = i;
      }
      ++words.count;
      words.lastEnd = i;
    }
    if (kind == CharKind::kSemicolon) {
      end = i;
      // The comment stays as written, but for its tabs; a quote in it is
      // left to the general split, which follows its strings.
      const std::size_t after = i + 1;
      if (std::memchr(text + after, kQuote, length - after) != nullptr) return giveUp();
      while (char* tab = static_cast<char*>(std::memchr(text + after, kTab, length - after))) *tab = kBlank;
      break;
    }
    if (i == length) break;
    // The blank or tab that ended the word.
    text[i++] = kBlank;
  }
  if (end < length) {
    fields.comment.AssignPart(line, end + 1, length - end - 1);
  } else {
    fields.comment.clear();
  }
  SetColumn<kColumns>(fields.openQuoteColumn, 0);
  CutWords<kColumns>(line, words, fields);
}

// The split of any line: strings, full lines and macro letters that are
// themselves blanks, colons, semicolons, commas or quotes.
template <bool kColumns>
void SplitAnyLine(Str255& line, char macroLetter, SourceFields& fields) {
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
      FoldPlainCharacters(text, i, length);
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
        ++i;
        while (i < length && text[i] == kBlank) ++i;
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

SourceFields SplitLine(Str255& line, char macroLetter) {
  SourceFields fields;
  SplitLine(line, macroLetter, fields);
  return fields;
}

void SplitLine(Str255& line, char macroLetter, SourceFields& fields) { SplitPlainLine<false>(line, macroLetter, fields); }

void SplitLineWithColumns(Str255& line, char macroLetter, SourceFields& fields) {
  SplitPlainLine<true>(line, macroLetter, fields);
}
