// The source reader: line ends, the Ctrl-Z end, the cut at 255 and rewinding,
// whatever portions the stream buffer hands out the text in. The output
// sink: the writes it makes, with and without whole blocks.
#include "common/text_io.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "common/output_line.h"
#include "common/types.h"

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

namespace {

// Keeps what it is given and the size of every write; takes no more than
// `room` characters in all, as a file held to a size does.
struct RecordingOutput : std::streambuf {
  std::string text;
  std::vector<std::size_t> writes;
  std::size_t room = SIZE_MAX;

 protected:
  std::streamsize xsputn(const char* data, std::streamsize count) override {
    writes.push_back(static_cast<std::size_t>(count));
    const std::size_t n = std::min(static_cast<std::size_t>(count), room - text.size());
    text.append(data, n);
    return static_cast<std::streamsize>(n);
  }
};

// What a sink handed on: the writes in order, and after how many of the
// writers' steps each came, or the step that failed.
struct SinkRun {
  std::string text;
  std::vector<std::size_t> writes;
  std::vector<std::size_t> writesAfterStep;
  std::size_t failedAtStep = SIZE_MAX;
};

// Lines of every length up to 300 as the three writers make them (whole
// lines, a line built in the buffer, a line of pieces that overruns the
// buffer before it ends), then the final flush.
SinkRun WriteLines(std::uint64_t wholeBlocksUpTo, std::size_t room) {
  RecordingOutput buffer;
  buffer.room = room;
  std::ostream out(&buffer);
  TextSink sink;
  sink.out = &out;
  sink.wholeBlocksUpTo = wholeBlocksUpTo;
  SinkRun run;
  std::size_t step = 0;
  try {
    for (; step < 6000; ++step) {
      const std::string line(step * 37 % 301, static_cast<char>('a' + step % 26));
      if (step % 3 == 0) {
        sink.WriteLine(line);
      } else if (step % 500 != 1) {
        OutputLine built(sink);
        std::memcpy(built.Room(line.size()), line.data(), line.size());
        built.Advance(line.size());
        built.End();
      } else {
        OutputLine pieces(sink);
        for (int i = 0; i < 700; ++i) pieces.Append(line.substr(0, 150));
        pieces.End();
      }
      run.writesAfterStep.push_back(buffer.writes.size());
    }
    sink.Flush();
    ++step;
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.code, rtWriteError);
    run.failedAtStep = step;
  }
  run.text = buffer.text;
  run.writes = buffer.writes;
  return run;
}

}  // namespace

// Whole blocks change how much each write hands on, never which step
// writes, what the text is, or which write fails at a size.
TEST(TextSink, WholeBlocksGoOutAtTheSameWrites) {
  const SinkRun plain = WriteLines(0, SIZE_MAX);
  ASSERT_GT(plain.writes.size(), 10u);
  const std::uint64_t bound = plain.text.size() / 2;
  const SinkRun blocks = WriteLines(bound, SIZE_MAX);
  EXPECT_EQ(blocks.text, plain.text);
  EXPECT_EQ(blocks.writesAfterStep, plain.writesAfterStep);
  EXPECT_EQ(blocks.writes.size(), plain.writes.size());
  // In whole blocks while the text is within the bound, then all at once:
  // each write past it ends where the plain one does.
  std::size_t plainEnd = 0;
  std::size_t blocksEnd = 0;
  for (std::size_t i = 0; i + 1 < blocks.writes.size(); ++i) {
    plainEnd += plain.writes[i];
    blocksEnd += blocks.writes[i];
    if (plainEnd <= bound) {
      EXPECT_EQ(blocksEnd % TextSink::kFlushThreshold, 0u) << "write " << i;
    } else {
      EXPECT_EQ(blocksEnd, plainEnd) << "write " << i;
    }
  }

  // An output that takes no more than its bound fails at the same step,
  // also one that the text of a write passes by less than a block.
  std::vector<std::size_t> rooms = {1000, plain.text.size() - 1};
  std::size_t end = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    end += plain.writes[i];
    if (i >= 2 && end % TextSink::kFlushThreshold > 1) rooms.push_back(end - 1);
  }
  for (std::size_t room : rooms) {
    const SinkRun plainFull = WriteLines(0, room);
    const SinkRun blocksFull = WriteLines(room, room);
    ASSERT_NE(plainFull.failedAtStep, SIZE_MAX) << room;
    EXPECT_EQ(blocksFull.failedAtStep, plainFull.failedAtStep) << room;
    EXPECT_EQ(blocksFull.text, plainFull.text) << room;
  }
}
