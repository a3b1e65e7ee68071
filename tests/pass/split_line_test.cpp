// The line splitter and its text helpers, driven by tests/data/split_line.txt.
#include "pass/split_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// Each replacement shortens the text by four characters and leaves no marker behind, so searching
// again from the start comes to an end.
std::string Unescape(std::string text) {
  for (std::size_t p; (p = text.find("{TAB}")) != std::string::npos;) text.replace(p, 5, "\t");
  return text;
}

// Empty fields are kept, so a||b gives three fields and an expected empty operand can be written
// as nothing between two bars.
std::vector<std::string> SplitFields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t bar = line.find('|', start);
    // On the last field bar is npos; the huge length is clamped by substr to the rest of the line.
    fields.push_back(Unescape(line.substr(start, bar - start)));
    if (bar == std::string::npos) return fields;
    start = bar + 1;
  }
}

// The kind stays in the result as field 0, so a case's own data starts at index 1.
std::vector<std::vector<std::string>> ReadCases(const std::string& kind) {
  std::ifstream in(std::string(ZARVO_TEST_DATA_DIR) + "/split_line.txt");
  // EXPECT, since ASSERT needs a function returning void. An unreadable file gives no cases, and
  // the callers' count check then stops the test.
  EXPECT_TRUE(in.good());
  std::vector<std::vector<std::string>> cases;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto fields = SplitFields(line);
    if (fields[0] == kind) cases.push_back(fields);
  }
  return cases;
}

}  // namespace

TEST(SplitLine, CasesFromDataFile) {
  auto cases = ReadCases("split");
  ASSERT_GT(cases.size(), 20u);
  for (const auto& c : cases) {
    // Kind, input line and five expected fields; checked before the indices up to 6 are used.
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
  // The & in the comment stays too, though no quotes surround it.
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
  // 4 + 250 + 1 characters fill the line exactly; of these only the final 9 is lost.
  ASSERT_EQ(text.size(), 255u);
  Str255 line(text);
  SourceFields f = SplitLine(line, 'A');
  EXPECT_EQ(f.operation, "DB");
  EXPECT_EQ(f.operand1.str(), std::string(250, '1'));
  // A tab that is the last character of a full line costs nothing.
  Str255 last(std::string(254, ';') + "\t");
  // The first of the 254 semicolons opens the comment and is not part of it, which leaves 253; the
  // tab arrives as one blank.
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
  // No macro letter is passed here, so & comes back as it is; SplitLine takes the letter as its
  // second argument.
  EXPECT_EQ(MapSourceChar('&'), '&');
  EXPECT_EQ(MapSourceChar('\xE4'), '\xE4');
}
