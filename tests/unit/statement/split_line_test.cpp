// The line splitter and its text helpers, driven by tests/data/split_line.txt.
#include "statement/split_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "case_table.h"
#include "common/text.h"

namespace {

std::string Unescape(std::string text) {
  for (std::size_t p; (p = text.find("{TAB}")) != std::string::npos;) text.replace(p, 5, "\t");
  return text;
}

// The rows of one kind; blanks count in this table.
std::vector<std::vector<std::string>> ReadCases(const std::string& kind) {
  std::vector<std::vector<std::string>> cases;
  for (const CaseRow& row : ReadDataTable("split_line.txt", CaseBlanks::Keep)) {
    if (row[0] != kind) continue;
    std::vector<std::string> fields;
    for (const std::string& field : row.fields) fields.push_back(Unescape(field));
    cases.push_back(fields);
  }
  return cases;
}

}  // namespace

TEST(SplitLine, CasesFromDataFile) {
  auto cases = ReadCases("split");
  ASSERT_GT(cases.size(), 20u);
  for (const auto& c : cases) {
    ASSERT_EQ(c.size(), 7u) << c[1];
    Str255 line(c[1]);
    SourceFields f = SplitLine(line, 'A');
    SCOPED_TRACE("line: [" + c[1] + "]");
    EXPECT_EQ(f.label.str(), c[2]);
    EXPECT_EQ(f.operation.str(), c[3]);
    EXPECT_EQ(f.operand1.str(), c[4]);
    EXPECT_EQ(f.operand2.str(), c[5]);
    EXPECT_EQ(f.comment.str(), c[6]);
  }
}

TEST(FindOutsideQuotes, CasesFromDataFile) {
  auto cases = ReadCases("find");
  ASSERT_GT(cases.size(), 10u);
  for (const auto& c : cases) {
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(FindOutsideQuotes(c[1], c[2]), std::stoul(c[3])) << "pattern [" << c[1] << "] text [" << c[2] << "]";
  }
}

TEST(SplitLine, MacroLetterReplacesAmpersandOutsideStringsOnly) {
  Str255 line("l&1: db '&',& ;&");
  SourceFields f = SplitLine(line, 'Q');
  EXPECT_EQ(f.label, "LQ1");
  EXPECT_EQ(f.operand1, "'&'");
  EXPECT_EQ(f.operand2, "Q");
  EXPECT_EQ(f.comment, "&");
  // Macro bodies are read with "&" itself as the letter.
  Str255 body("x&: jmp x&");
  EXPECT_EQ(SplitLine(body, '&').label, "X&");
}

TEST(SplitLine, TabInFullLineDropsLastCharacter) {
  std::string text = " db\t" + std::string(250, '1') + "9";
  ASSERT_EQ(text.size(), 255u);
  Str255 line(text);
  SourceFields f = SplitLine(line, 'A');
  EXPECT_EQ(f.operation, "DB");
  EXPECT_EQ(f.operand1.str(), std::string(250, '1'));
  // A tab that is the last character of a full line costs nothing.
  Str255 last(std::string(254, ';') + "\t");
  EXPECT_EQ(SplitLine(last, 'A').comment.str(), std::string(253, ';') + " ");
}

TEST(SplitLine, FullLineWithoutBlankHasNoLabel) {
  // No room for the blank that would end the label: the word is the operation.
  Str255 line(std::string(255, 'A'));
  SourceFields f = SplitLine(line, 'A');
  EXPECT_TRUE(f.label.empty());
  EXPECT_EQ(f.operation.size(), 255u);
}

TEST(TextHelpers, TrimAndMap) {
  const char* trailing[][2] = {{" ", ""}, {"", ""}, {"a  ", "a"}, {" a b ", " a b"}};
  for (auto& t : trailing) {
    Str255 s(t[0]);
    TrimTrailing(s);
    EXPECT_EQ(s, t[1]) << "[" << t[0] << "]";
  }
  Str255 s("   x ");
  TrimLeading(s);
  EXPECT_EQ(s, "x ");
  EXPECT_EQ(MapSourceChar('q'), 'Q');
  EXPECT_EQ(MapSourceChar('/'), '\\');
  EXPECT_EQ(MapSourceChar('&'), '&');
  EXPECT_EQ(MapSourceChar('\xE4'), '\xE4');
}

namespace {

// The splitting steps written out one by one on plain strings, searching the
// line again for every cut: the splitter takes shortcuts (one scan, the
// blank runs it met, lines without strings cut in one piece each), and must
// still cut every line as these steps do.
using Text = std::string;

void CutAt255(Text& t) {
  if (t.size() > 255) t.resize(255);
}

std::size_t PlainPos(const Text& pattern, const Text& t) {
  if (pattern.empty()) return 0;
  const std::size_t p = t.find(pattern);
  return p == Text::npos ? 0 : p + 1;
}

// Overwrites each string's quotes and the occurrences inside it with a
// character found nowhere else, until the first occurrence lies outside.
std::size_t StepwiseFind(const Text& pattern, Text t) {
  std::size_t q = PlainPos("'", t);
  std::size_t p = PlainPos(pattern, t);
  if (q == 0 || pattern.find('\'') != Text::npos) return p;
  char filler = 0;
  while (t.find(filler) != Text::npos || pattern.find(filler) != Text::npos) ++filler;
  while (q != 0 && q < p) {
    t[q - 1] = filler;
    q = PlainPos("'", t);
    while (p != 0 && p < q) {
      t[p - 1] = filler;
      p = PlainPos(pattern, t);
    }
    if (q != 0) {
      t[q - 1] = filler;
      q = PlainPos("'", t);
    } else {
      p = 0;
    }
  }
  return p;
}

void StepwiseTrimLeading(Text& t) {
  while (!t.empty() && t[0] == ' ') t.erase(0, 1);
}

void StepwiseTrimTrailing(Text& t) {
  while (t.size() > 1 && t.back() == ' ') t.pop_back();
  if (t == " ") t.clear();
}

std::vector<Text> StepwiseSplit(Text line, char macroLetter) {
  for (std::size_t tab; (tab = StepwiseFind("\t", line)) != 0;) {
    line.insert(tab - 1, " ");
    CutAt255(line);
    line.erase(tab, 1);
  }
  bool inString = false, inComment = false, wordEnded = false;
  std::size_t colon = 0, comment = 0;
  for (std::size_t i = 1; i <= line.size(); ++i) {
    char& c = line[i - 1];
    if (!inString && !inComment) {
      c = MapSourceChar(c);
      if (c == '&') c = macroLetter;
      if (i > 1 && c == ' ' && line[i - 2] != ' ') wordEnded = true;
      if (c == ':' && colon == 0 && !wordEnded) colon = i;
      if (c == ';' && comment == 0) {
        comment = i;
        inComment = true;
      }
    }
    if (c == '\'') {
      // The quote that ends the first AF' of the line opens no string.
      const std::size_t alternatePair = PlainPos("AF'", line);
      inString = !inString && !(alternatePair != 0 && alternatePair + 2 == i);
    }
  }
  if (inString) line += '\'';
  CutAt255(line);
  Text label, operation, operand1, operand2, remark;
  if (comment != 0) {
    remark = line.substr(comment);
    line.resize(comment - 1);
  }
  std::size_t k = 0;
  if (colon != 0) {
    StepwiseTrimLeading(line);
    k = StepwiseFind(":", line);
  } else if (!line.empty() && (line[0] == '&' || (line[0] >= 'A' && line[0] <= 'Z'))) {
    Text withBlank = line + ' ';
    CutAt255(withBlank);
    k = StepwiseFind(" ", withBlank);
  }
  if (k != 0) {
    label = line.substr(0, k - 1);
    line.erase(0, k);
  }
  StepwiseTrimLeading(line);
  k = StepwiseFind(" ", line);
  if (k == 0) {
    operation = line;
  } else {
    operation = line.substr(0, k);
    line.erase(0, k);
    StepwiseTrimLeading(line);
    const std::size_t j = StepwiseFind(",", line);
    if (j == 0) {
      operand1 = line;
    } else {
      operand1 = line.substr(0, j - 1);
      line.erase(0, j);
      StepwiseTrimLeading(line);
      operand2 = line;
    }
  }
  StepwiseTrimTrailing(operation);
  StepwiseTrimTrailing(operand1);
  StepwiseTrimTrailing(operand2);
  return {label, operation, operand1, operand2, remark};
}

}  // namespace

// Lines built from the pieces that decide the cuts (blanks, tabs, quotes,
// colons, semicolons, commas, "&", AF'), short ones and ones around 255
// characters, with macro letters that are themselves such pieces.
TEST(SplitLine, CutsLikeTheStepsOnGeneratedLines) {
  const char* pieces[] = {" ", " ", " ", "\t", "'", ":", ";", ",", "&", "a", "A", "F", "x",
                          "B", "1", "_", "/", "AF'", "af'", "''", "mov", "ex"};
  // A lower-case letter and "/" stay as they are where they stand for "&".
  const char letters[] = {'A', 'F', '\'', ' ', ':', ';', '\t', ',', 'a', '/'};
  std::mt19937 random(20261222);
  int mismatches = 0;
  for (int n = 0; n < 100000 && mismatches < 5; ++n) {
    const unsigned shape = random() % 4;
    const std::size_t length = shape == 0 ? 240 + random() % 30 : shape == 1 ? random() % 80 : random() % 20;
    // Some lines without blanks and tabs, so that long ones hold no blank.
    const std::size_t firstPiece = random() % 3 == 0 ? 4 : 0;
    Text text;
    while (text.size() < length) text += pieces[firstPiece + random() % (std::size(pieces) - firstPiece)];
    CutAt255(text);
    const char letter = letters[random() % std::size(letters)];
    const std::vector<Text> expected = StepwiseSplit(text, letter);
    Str255 line(text);
    const SourceFields f = SplitLine(line, letter);
    const std::vector<Text> got = {f.label.str(), f.operation.str(), f.operand1.str(), f.operand2.str(),
                                   f.comment.str()};
    // The split with columns cuts the same fields, and each column points
    // at its field in the line as the split left it.
    Str255 columnsLine(text);
    SourceFields c;
    SplitLineWithColumns(columnsLine, letter, c);
    EXPECT_EQ(columnsLine, line) << "[" << text << "]";
    EXPECT_EQ((std::vector<Text>{c.label.str(), c.operation.str(), c.operand1.str(), c.operand2.str(), c.comment.str()}),
              got)
        << "[" << text << "]";
    const std::pair<const Str255*, std::uint8_t> placed[] = {
        {&c.label, c.labelColumn}, {&c.operation, c.operationColumn}, {&c.operand1, c.operand1Column},
        {&c.operand2, c.operand2Column}};
    for (const auto& [field, column] : placed) {
      if (field->empty()) {
        EXPECT_EQ(column, 0) << "[" << text << "]";
      } else {
        EXPECT_EQ(columnsLine.view().substr(column - 1u, field->size()), field->view()) << "[" << text << "]";
      }
    }
    if (c.openQuoteColumn != 0) EXPECT_EQ(columnsLine[c.openQuoteColumn - 1u], '\'') << "[" << text << "]";
    if (got != expected) {
      ++mismatches;
      ADD_FAILURE() << "line [" << text << "] letter [" << letter << "]: label [" << got[0] << "]/[" << expected[0]
                    << "] operation [" << got[1] << "]/[" << expected[1] << "] operand1 [" << got[2] << "]/["
                    << expected[2] << "] operand2 [" << got[3] << "]/[" << expected[3] << "] comment [" << got[4]
                    << "]/[" << expected[4] << "]";
    }
    const char* patterns[] = {",", " ", ":", "AF", "'", "x'", "\t"};
    const Text pattern = patterns[random() % std::size(patterns)];
    EXPECT_EQ(FindOutsideQuotes(pattern, text), StepwiseFind(pattern, text)) << "[" << pattern << "] in [" << text << "]";
  }
}
