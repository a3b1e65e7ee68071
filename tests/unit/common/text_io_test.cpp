// The source reader: line ends, the Ctrl-Z end, the cut at 255 and rewinding,
// whatever portions the stream buffer hands out the text in.
#include "common/text_io.h"

#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

// Hands out the text in get areas of a fixed size, or (size 0) without a get
// area, one character per call, as an unbuffered stream buffer does.
struct PortionedSource : std::streambuf {
  std::string text;
  std::size_t portion;
  std::size_t next = 0;
  char single = 0;

  PortionedSource(std::string t, std::size_t n) : text(std::move(t)), portion(n) {}

 protected:
  int_type underflow() override {
    if (next >= text.size()) return traits_type::eof();
    if (portion == 0) return traits_type::to_int_type(text[next]);
    std::size_t n = std::min(portion, text.size() - next);
    setg(text.data() + next, text.data() + next, text.data() + next + n);
    next += n;
    return traits_type::to_int_type(*gptr());
  }
  int_type uflow() override {
    if (portion != 0) return std::streambuf::uflow();
    if (next >= text.size()) return traits_type::eof();
    return traits_type::to_int_type(text[next++]);
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode) override {
    next = static_cast<std::size_t>(position);
    setg(nullptr, nullptr, nullptr);
    return position;
  }
};

std::vector<std::string> ReadAll(LineSource& source) {
  std::vector<std::string> lines;
  Str255 line;
  while (source.ReadLine(line)) lines.push_back(line.str());
  return lines;
}

struct Case {
  std::string text;
  std::vector<std::string> lines;
};

}  // namespace

TEST(LineSource, LineEndsCtrlZAndTheCut) {
  const std::string longLine = std::string(254, 'a') + "\rb" + std::string(40, 'c');
  const Case cases[] = {
      {"", {}},
      {"\n", {""}},
      {"A\r\nB\nC", {"A", "B", "C"}},
      {"A\r\r\nB\r", {"A\r", "B"}},
      {"\r", {""}},
      {"A\x1A" "B\nC\n", {"A"}},
      {"\x1A" "A\n", {}},
      {"A\n\x1A", {"A"}},
      {"A\r\x1A", {"A"}},
      // The cut keeps 255 characters; a return that ends the kept part goes.
      {longLine + "\nX\n", {std::string(254, 'a'), "X"}},
      {std::string(300, 'x') + "\r\n", {std::string(255, 'x')}},
  };
  for (const Case& c : cases) {
    for (std::size_t portion : {0, 1, 2, 7, 4096}) {
      PortionedSource buffer(c.text, portion);
      std::istream in(&buffer);
      LineSource source;
      source.in = &in;
      source.Rewind();
      EXPECT_EQ(ReadAll(source), c.lines) << "portion " << portion << " text [" << c.text << "]";
      EXPECT_TRUE(source.AtEnd());
      // A second pass reads the same lines.
      source.Rewind();
      EXPECT_EQ(ReadAll(source), c.lines) << "portion " << portion << " after rewinding";
    }
  }
}

TEST(LineSource, LongSourceAcrossManyPortions) {
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    std::string line(static_cast<std::size_t>(i * 37 % 300), static_cast<char>('A' + i % 26));
    text += line + (i % 3 == 0 ? "\r\n" : "\n");
    expected.push_back(line.substr(0, 255));
  }
  for (std::size_t portion : {0, 13, 8191, 100000}) {
    PortionedSource buffer(text, portion);
    std::istream in(&buffer);
    LineSource source;
    source.in = &in;
    source.Rewind();
    EXPECT_EQ(ReadAll(source), expected) << "portion " << portion;
  }
  std::istringstream whole(text);
  LineSource source;
  source.in = &whole;
  EXPECT_EQ(ReadAll(source), expected);
}

TEST(LineSource, AtEndSeesCtrlZAheadWithoutReadingIt) {
  std::istringstream in("A\n\x1A" "B\n");
  LineSource source;
  source.in = &in;
  Str255 line;
  EXPECT_FALSE(source.AtEnd());
  ASSERT_TRUE(source.ReadLine(line));
  EXPECT_EQ(line, "A");
  EXPECT_TRUE(source.AtEnd());
  EXPECT_FALSE(source.ReadLine(line));
  EXPECT_TRUE(line.empty());
}
