// zarvo --disassemble as a user runs it: where the source goes, what goes to
// standard error, the exit status and what is left on disk; and the source
// it writes assembled again by the program itself.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "run_binary.h"
#include "temp_dir.h"

namespace {

const std::string kTwoStatements =
    "program P;\n"
    "begin\n"
    "  inline($FA/$FB);  { cli; sti }\n"
    "  inline($F8);\n"
    "end.\n";

// A round trip: four bytes in a Pascal statement become source, and that source, assembled by the
// same program, must give the same four bytes in the same order.
TEST(DisassembleRun, WritesSourceThatAssemblesToTheSameStatement) {
  TempDir dir;
  dir.Write("old.pas", "begin inline($FA/$FB/$F8/$90) end.\n");
  BinaryRun run = RunBinary(dir.path.string(), {"-d", "-o", "back.src", "old.pas"}, "");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  std::string source = dir.Read("back.src");
  // rfind with position 0 can match only at the start, so this asks whether the source begins with
  // the heading. "begin " takes six characters, which puts the statement at column 7.
  EXPECT_EQ(source.rfind("; Disassembled by ZARVO from the inline( statement at old.pas line 1, column 7", 0), 0u)
      << source;
  BinaryRun again = RunBinary(dir.path.string(), {"-q", "-p", "--strict", "-o", "-", "--no-listing", "back.src"}, "");
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "INLINE(\r\n$FA\r\n/$FB\r\n/$F8\r\n/$90\r\n);\r\n") << source;
}

TEST(DisassembleRun, StatementsStandardInputAndRawBytes) {
  TempDir dir;
  dir.Write("two.pas", kTwoStatements);
  dir.Write("code.bin", std::string("\xFA\xFB", 2));

  BinaryRun both = RunBinary(dir.path.string(), {"--disassemble", "two.pas"}, "");
  EXPECT_EQ(both.exitCode, 0);
  EXPECT_NE(both.out.find("; ==== statement 1 of 2, two.pas line 3 ===="), std::string::npos) << both.out;
  EXPECT_NE(both.out.find("; ==== statement 2 of 2, two.pas line 4 ===="), std::string::npos) << both.out;
  EXPECT_NE(both.out.find("; cli; sti"), std::string::npos) << both.out;

  // "-" reads the host text from standard input, which the heading then names <stdin>. With one
  // statement selected the "====" separators must be absent, while the line number still counts
  // from the start of the whole text.
  BinaryRun second = RunBinary(dir.path.string(), {"-d", "--statement", "2", "-"}, kTwoStatements);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(second.out.find("===="), std::string::npos) << second.out;
  EXPECT_NE(second.out.find("statement at <stdin> line 4"), std::string::npos) << second.out;

  // The origin is given in hexadecimal and reported in decimal: 100H is 256, both in the heading
  // and in the ORG line.
  BinaryRun raw = RunBinary(dir.path.string(), {"-d", "--binary", "--origin", "100H", "code.bin"}, "");
  EXPECT_EQ(raw.exitCode, 0) << raw.err;
  EXPECT_NE(raw.out.find("2 bytes of code.bin, the first at address 256."), std::string::npos) << raw.out;
  EXPECT_NE(raw.out.find("ORG     256"), std::string::npos) << raw.out;
}

// All cases share one directory, so a file left behind by one refusal would also fail the cases
// after it.
TEST(DisassembleRun, RefusalsWriteNothing) {
  TempDir dir;
  dir.Write("bad.pas", "begin\n  inline($90/);\nend.\n");
  dir.Write("two.pas", kTwoStatements);
  struct Case {
    std::vector<std::string> params;
    int exitCode;
    std::string err;
  };
  // In bad.pas the column points at the closing parenthesis: two blanks, "inline(" up to column 9,
  // "$90" up to 12, the slash at 13, so the missing element is noticed at 14. "./two.pas" is
  // spelled differently from the input on purpose, as the same file must be recognized under
  // another spelling. 10000H is 65536, the first value past 0FFFFH.
  const Case cases[] = {
      {{"-d", "-o", "out.src", "bad.pas"}, 2, "bad.pas:2:14: error: empty element\n"},
      {{"-d", "-o", "out.src", "--statement", "3", "two.pas"}, 2,
       "two.pas: error: there is no statement 3: the input holds 2 statements\n"},
      {{"-d", "-o", "out.src", "missing.pas"}, 255, "zarvo: cannot read missing.pas: No such file or directory\n"},
      {{"-d", "-o", "./two.pas", "two.pas"}, 2, "zarvo: the output ./two.pas is the input file itself; nothing was written\n"},
      {{"-d", "-o", "out.src", "two.pas", "bad.pas"}, 2,
       "zarvo: --disassemble takes one FILE\nTry 'zarvo --help' for more information.\n"},
      {{"-d", "--exact"}, 2, "zarvo: --disassemble takes one FILE\nTry 'zarvo --help' for more information.\n"},
      {{"--binary", "two.pas"}, 2,
       "zarvo: --binary, --origin, --exact and --statement go with --disassemble\n"
       "Try 'zarvo --help' for more information.\n"},
      {{"-d", "--origin", "5", "two.pas"}, 2, "zarvo: --origin goes with --binary\nTry 'zarvo --help' for more information.\n"},
      {{"-d", "--binary", "--origin", "10000H", "two.pas"}, 2,
       "zarvo: invalid argument '10000H' for '--origin': beyond 0FFFFH\nTry 'zarvo --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    BinaryRun run = RunBinary(dir.path.string(), c.params, "");
    std::string words;
    for (const std::string& p : c.params) words += " " + p;
    EXPECT_EQ(run.exitCode, c.exitCode) << words;
    EXPECT_EQ(run.err, c.err) << words;
    EXPECT_EQ(run.out, "") << words;
    // The exact set of names is compared, so neither out.src nor a leftover temporary file may
    // exist, even where the refusal came after the input had been read.
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"bad.pas", "two.pas"})) << words;
  }
}

// A runaway producer on standard input stops at the bound of the input.
TEST(DisassembleRun, InputPastItsBound) {
  TempDir dir;
  // 1 << 20 is 1048576 bytes, or 1 MiB; one byte more is the smallest input that must be refused.
  BinaryRun run = RunBinary(dir.path.string(), {"-d", "--binary", "-"}, std::string((1 << 20) + 1, '\x90'));
  EXPECT_EQ(run.exitCode, 203);
  EXPECT_EQ(run.err, "zarvo: cannot read <stdin>: larger than the bound of 1 MiB\n");
  EXPECT_EQ(run.out, "");
}

// The full size is reserved first, so that building texts of many megabytes does not reallocate
// again and again.
std::string Repeated(std::string_view piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// A host text is bounded by what its statements hold, not by its length: a
// program far larger than its inline code is read, and a text of far more
// elements or statements than the bounds is refused as soon as it passes
// one, before it takes the memory that writing them would.
TEST(DisassembleRun, HostTextsBoundedByTheirParts) {
  TempDir dir;
  // The comment gives about 6 million bytes and the procedures 4.8 million. Each procedure holds
  // "inline($90/" inside a string literal, which must not be taken for a statement: it is
  // malformed, and 100,000 of them would also pass the bound of 65536 statements. Only the last
  // line holds real inline code.
  const std::string program = "{" + Repeated("the rest of the program ", 250'000) + "}\n" +
                              Repeated("procedure P; begin Writeln('inline($90/'); end;\n", 100'000) +
                              "begin inline($FA/$FB); { cli; sti } end.\n";
  ASSERT_GT(program.size(), std::size_t{10} << 20);
  dir.Write("large.pas", program);
  BinaryRun large = RunBinary(dir.path.string(), {"-d", "large.pas"}, "");
  EXPECT_EQ(large.exitCode, 0) << large.err;
  EXPECT_NE(large.out.find("        CLI                     ; cli; sti\n        STI\n"), std::string::npos) << large.out;

  struct Case {
    std::string text;
    const char* err;
  };
  // Each text passes just the bound it is meant for. The first two are about 6 and 9 million
  // bytes, well under 32 MiB, but hold 3,000,000 elements or comments. The third has 1,000,000
  // statements of one element each, still below 1048576 elements, so the statement bound has to
  // stop it. The last has a single statement, and its blanks alone fill the 32 MiB, so the
  // statement's ten bytes carry it past.
  const Case cases[] = {
      {"inline(" + Repeated("0/", 3'000'000) + "0);",
       "zarvo: cannot read past.pas: more than the bound of 1048576 elements, names and comments\n"},
      {"inline($90" + Repeated("{x}", 3'000'000) + ");",
       "zarvo: cannot read past.pas: more than the bound of 1048576 elements, names and comments\n"},
      {Repeated("inline(0);", 1'000'000), "zarvo: cannot read past.pas: more than the bound of 65536 statements\n"},
      {"inline(0);" + std::string(std::size_t{32} << 20, ' '),
       "zarvo: cannot read past.pas: larger than the bound of 32 MiB\n"},
  };
  for (const Case& c : cases) {
    dir.Write("past.pas", c.text);
    BinaryRun run = RunBinary(dir.path.string(), {"-d", "-o", "past.src", "past.pas"}, "");
    EXPECT_EQ(run.exitCode, 203) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    // past.pas is rewritten for each case and large.pas remains from the first run; past.src must
    // not appear.
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"large.pas", "past.pas"})) << c.err;
    // Read whole and written, each of these would take several hundred MB.
    if (kPeakMeasurable) {
      // The peak is counted in KiB, so the division gives whole MiB and the limit is 128 MiB.
      EXPECT_LT(run.peakKiB / 1024, 128) << c.err;
    }
  }
}

}  // namespace
