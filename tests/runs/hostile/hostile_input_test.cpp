// Hostile sources through whole runs in memory: odd bytes, overlong lines,
// deep nesting, expressions beyond the evaluator's stacks, long names, many
// macro parameters and runaway macros. Each ends in a sound, stated outcome:
// complete outputs with the errors the source deserves, or a run-time error.
#include <gtest/gtest.h>

#include <cstdio>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "assembly/context.h"
#include "assembly/assemble.h"
#include "directives/macros.h"

namespace {

using namespace std::string_literals;

std::string Repeat(const std::string& text, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += text;
  return out;
}

std::string PascalByte(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%02X", value & 0xFF);
  return text;
}

// The Pascal items of a DB or DS statement as the inline-code file holds them
// when they start the file: a separator before all but the first, a line end
// after every 19th and after the last.
std::string PascalDataLines(const std::vector<int>& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out += "/";
    out += PascalByte(bytes[i]);
    if ((i + 1) % 19 == 0 || i + 1 == bytes.size()) out += "\r\n";
  }
  return out;
}

struct Case {
  const char* title;
  std::string source;
  int errorCount;           // over both passes
  std::string inl;          // the inline-code file (Pascal, no comments) up to its error line
  std::string consoleHas;   // a text the console shows (may be empty)
  std::string listingHas;   // a text the listing shows (may be empty)
};

std::vector<Case> HostileCases() {
  std::vector<Case> cases;
  const std::string open = "INLINE(\r\n";
  const std::string close = ");\r\n";

  // Every byte that can stand inside a line, inside a string: it is data.
  // Only the line feed and Ctrl-Z (the end of the text) cannot.
  {
    std::string source;
    std::vector<std::string> lines;
    std::string inl = open;
    bool first = true;
    for (int b = 0; b < 256; ++b) {
      if (b == '\n' || b == 0x1A) continue;
      std::string element = b == '\'' ? "''''" : "'" + std::string(1, static_cast<char>(b)) + "'";
      source += " DB " + element + "\n";
      inl += (first ? "" : "/") + PascalByte(b) + "\r\n";
      first = false;
    }
    cases.push_back({"every byte inside a string", source, 0, inl + close, "", ""});
  }
  // A NUL is part of the word it stands in; 8-bit letters are no letters of
  // names or numbers, but a colon makes a label of them.
  cases.push_back({"NUL and 8-bit bytes outside strings", " NOP\0\n\xE4: CLC\n DB 0\xFF\n"s, 3,
                   open + "$F8\r\n/$00\r\n" + close, "Opcode-Error:NOP\0 \n"s, "Wrong characters:0\xFF\r\n"});
  cases.push_back({"Ctrl-Z in the middle of a line ends the text", " NOP\x1A CLC\n STC\n", 0,
                   open + "$90\r\n" + close, "", ""});
  cases.push_back({"a CR inside a line is text, before the LF a line end", " DB '\r'\r\n NOP\r\n", 0,
                   open + "$0D\r\n/$90\r\n" + close, "", ""});

  // Lines of 10,000 characters are cut at 255 and the next line is read.
  {
    std::vector<int> ones(126, 1);  // " DB " and 251 characters: 126 ones
    cases.push_back({"a 10,000-character DB line", " DB " + Repeat("1,", 5000) + "\n NOP\n", 0,
                     open + PascalDataLines(ones) + "/$90\r\n" + close, "", ""});
  }
  cases.push_back({"a 10,000-character comment", ";" + std::string(9999, 'x') + "\n NOP\n", 0,
                   open + "$90\r\n" + close, "", ""});
  cases.push_back({"a 10,000-character name", std::string(10000, 'N') + "\n NOP\n", 2, open + "$90\r\n" + close,
                   "Opcode-Error:" + std::string(255, 'N') + "\n", ""});

  // Only quotes, only semicolons.
  {
    std::string quotes;
    for (int n = 1; n <= 300; ++n) quotes += std::string(n, '\'') + "\n";
    cases.push_back({"only quotes", quotes, 600, open + close, "Opcode-Error:" + std::string(255, '\'') + "\n", ""});
    std::string semicolons;
    for (int n = 1; n <= 300; ++n) semicolons += std::string(n, ';') + "\n";
    cases.push_back({"only semicolons", semicolons, 0, open + close, "", ""});
  }

  // 10,000 nested IF blocks.
  cases.push_back({"10,000 nested IF blocks", Repeat(" IF 1\n", 10000) + " NOP\n" + Repeat(" ENDIF\n", 10000), 0,
                   open + "$90\r\n" + close, "", ""});
  cases.push_back({"an ELSE 10,000 blocks deep",
                   Repeat(" IF 1\n", 9999) + " IF 0\n NOP\n ELSE\n CLC\n" + Repeat(" ENDIF\n", 10000), 0,
                   open + "$F8\r\n" + close, "", ""});
  cases.push_back({"10,000 IF without ENDIF", Repeat(" IF 1\n", 10000) + " NOP\n", 2, open + "$90\r\n" + close,
                   "IF without ENDIF:\n", ""});

  // Expressions beyond the stacks are rejected; long ones that need few
  // places at a time evaluate.
  cases.push_back({"100 nested brackets", "X EQU " + Repeat("(", 100) + "1" + Repeat(")", 100) + "\n", 2,
                   open + close, "Wrong characters:((((", ""});
  cases.push_back({"21 nested brackets fit", "X EQU " + Repeat("(", 21) + "7" + Repeat(")", 21) + "\n", 0,
                   open + close, "", "(0007)"});
  cases.push_back({"22 nested brackets do not", "X EQU " + Repeat("(", 22) + "7" + Repeat(")", 22) + "\n", 2,
                   open + close, "Wrong characters:", ""});
  cases.push_back({"21 waiting NOT fit", "X EQU " + Repeat("NOT ", 21) + "0\n", 0, open + close, "", "(FFFF)"});
  cases.push_back({"22 waiting NOT do not", "X EQU " + Repeat("NOT ", 22) + "0\n", 2, open + close,
                   "Wrong characters:", ""});
  cases.push_back({"19 waiting operands at three bracket levels",
                   "X EQU 1=1 OR 1 AND 1+1 SHL 2*(1=1 OR 1 AND 1+1 SHL 2*(1=1 OR 1 AND 1+1 SHL 2*3))\n", 0,
                   open + close, "", "(FFFF)"});
  cases.push_back({"1+1+...+1 with 100 operands", "X EQU " + Repeat("1+", 99) + "1\n DW X\n", 0,
                   open + "$64/$00\r\n" + close, "", "(0064)"});

  // The location counter wraps like every value: past 7FFFFFFFH it goes on
  // from -80000000H, and the outputs show its low 16 bits.
  cases.push_back({"the location counter wraps", " ORG 7FFFFFFFH\n NOP\nL: NOP\n DB 1,2\n DS 2\n DW L-L\n", 0,
                   open + "{*=2147483647}\r\n$90\r\n/$90\r\n/$01/$02\r\n/$00/$00\r\n/$00/$00\r\n" + close, "",
                   "*0000 /$90" + std::string(21, ' ') + "L         NOP \r\n"});

  // Long names: a label of 254 characters and its colon fill a line; 255
  // letters leave no room for the blank that ends a label.
  {
    const std::string name(254, 'L');
    cases.push_back({"a label of 254 characters", name + ":\n" + name + ": NOP\n", 1, open + close,
                     "Label double defined:" + name + "\n", name});
    cases.push_back({"255 letters are an operation word", std::string(255, 'L') + "\n", 2, open + close,
                     "Opcode-Error:" + std::string(255, 'L') + "\n", ""});
  }

  // As many macro parameters as a line holds: 123 formals of one 8-bit
  // character each, 123 actuals of one digit each.
  {
    std::string formals, body, actuals;
    std::vector<int> bytes;
    for (int i = 0; i < 123; ++i) {
      const std::string formal(1, static_cast<char>(0x80 + i));
      formals += (i ? "," : "") + formal;
      body += (i ? "," : "") + formal;
      actuals += (i ? "," : "") + std::to_string(i % 10);
      bytes.push_back(i % 10);
    }
    cases.push_back({"123 macro parameters", "M MACRO " + formals + "\n DB " + body + "\n ENDM\n M " + actuals + "\n",
                     0, open + PascalDataLines(bytes) + close, "", ""});
  }
  return cases;
}

TEST(HostileInput, EndsInTheStatedOutcome) {
  for (const Case& c : HostileCases()) {
    AssemblyOutput out = AssembleText(c.source, TargetLanguage::Pascal, false);
    EXPECT_EQ(out.runtimeError, 0) << c.title;
    EXPECT_EQ(out.errorCount, c.errorCount) << c.title << "\n" << out.console;
    std::string errorLine = c.errorCount > 0 ? std::to_string(c.errorCount) + " Errors occurred.\r\n" : "";
    EXPECT_EQ(out.inl, c.inl + errorLine) << c.title;
    EXPECT_NE(out.console.find(c.consoleHas), std::string::npos) << c.title << "\n" << out.console;
    EXPECT_NE(out.prn.find(c.listingHas), std::string::npos) << c.title << "\n" << out.prn;
    // The other language and the comment column run through the same
    // statements and end the same way.
    AssemblyOutput other = AssembleText(c.source, TargetLanguage::Modula2, true);
    EXPECT_EQ(other.runtimeError, 0) << c.title;
    EXPECT_EQ(other.errorCount, c.errorCount) << c.title;
  }
}

// Parameter substitution in lines that are full: every insertion cuts the
// line at 255, so its tail gives way.
TEST(HostileInput, SubstitutionInAFullLine) {
  struct Row {
    std::string formal, actual, line, expanded;
  };
  const Row rows[] = {
      // The first mark pushes the last X out; then the line keeps 254.
      {"X", "X", std::string(255, 'X'), std::string(254, 'X')},
      // Each YY pushes a mark out at the end: 127 rounds fill 254 places.
      {"X", "YY", std::string(255, 'X'), std::string(254, 'Y')},
      {"X", "", std::string(255, 'X'), ""},
      // Quoted occurrences stay; the marks after the string still count.
      {"X", "12", "'X'" + std::string(252, 'X'), "'X'" + Repeat("12", 126)},
      // An actual that holds the mark character is put in once per mark.
      {"X", "\x01", std::string(10, 'X'), std::string(10, '\x01')},
  };
  for (const Row& row : rows) {
    Str255 line(row.line);
    SubstituteParameter(line, Str255(row.formal), Str255(row.actual));
    EXPECT_EQ(line.str(), row.expanded) << row.formal << " -> " << row.actual;
  }
}

// Runaway macros end with run-time error 203 within the default bounds.
TEST(HostileInput, RunawayMacrosEndWithError203) {
  const std::string longLine = " DB " + std::string(100, 'P') + "\n";
  const std::string cases[] = {
      "R MACRO\n R\n ENDM\n R\n",
      "R MACRO\n NOP\n R\n ENDM\n R\n",
      "A MACRO X\n B X,X\n ENDM\nB MACRO Y\n A Y\n ENDM\n A 1\n",
      // The recursive call first, then lines full of the formal: every
      // expansion substitutes them all before the next one begins.
      "R MACRO P\n R P\n" + longLine + " ENDM\n R 1\n",
      // A long body queued in front of the lines of the expansions before it.
      "R MACRO\n R\n" + Repeat(" NOP\n", 1000) + " ENDM\n R\n",
  };
  for (const std::string& source : cases) {
    AssemblyOutput out = AssembleText(source, TargetLanguage::Pascal, true);
    EXPECT_EQ(out.runtimeError, 203) << source;
    EXPECT_EQ(out.console.substr(0, 7), "PASS 1\n") << source;
  }
}

// A run in memory says which bound ended it, and the report names it.
TEST(HostileInput, TheBoundThatEndsARunIsNamed) {
  const std::string doubleSelfCall = "D SET 0\nM MACRO\nD SET D+1\n IF 60-D\n M\n M\n ENDIF\nD SET D-1\n ENDM\n M\n";
  struct Case {
    const char* title;
    std::string source;
    RunLimits limits;
    int runtimeError;
    RunBound bound;
    std::string described;
  };
  RunLimits lines = DefaultRunLimits();
  lines.maxExpandedLines = 5000;
  RunLimits depth = DefaultRunLimits();
  depth.maxMacroDepth = 7;
  RunLimits output = DefaultRunLimits();
  output.outputLimit = 4096;
  RunLimits memory = DefaultRunLimits();
  memory.memoryLimit = std::size_t{1} << 20;
  // Bounds of nesting and lines that let a recursion go far past the
  // memory: each level keeps a frame of its own, which the memory pays for.
  RunLimits unbounded = memory;
  unbounded.maxMacroDepth = UINT32_MAX;
  unbounded.maxExpandedLines = UINT64_MAX;
  const Case cases[] = {
      {"expanded lines", doubleSelfCall, lines, 203, RunBound::MacroLines,
       "the macro expansions passed the bound of 5000 lines (--macro-lines N)"},
      {"nesting", doubleSelfCall, depth, 203, RunBound::MacroDepth,
       "macro invocations nested deeper than the bound of 7 (--macro-depth N)"},
      {"an output", " DS 10000\n", output, 101, RunBound::OutputSize,
       "an output would grow past the bound of 4096 bytes (--max-output SIZE)"},
      {"memory", "R MACRO\n R\n" + Repeat(" NOP\n", 50) + " ENDM\n R\n", memory, 203, RunBound::Memory,
       "the symbols, macros and nested expansions of the run passed the memory bound of 1 MiB"},
      {"memory, by a long body", "B MACRO\n" + Repeat(" DB '" + std::string(200, 'x') + "'\n", 6000) + " ENDM\n",
       memory, 203, RunBound::Memory,
       "the symbols, macros and nested expansions of the run passed the memory bound of 1 MiB"},
      {"memory, by nested expansions", "M MACRO\n M\n ENDM\n M\n", unbounded, 203, RunBound::Memory,
       "the symbols, macros and nested expansions of the run passed the memory bound of 1 MiB"},
      {"none", " NOP\n", lines, 0, RunBound::None, ""},
  };
  for (const Case& c : cases) {
    AssemblyOutput out = AssembleText(c.source, TargetLanguage::Pascal, true, c.limits);
    EXPECT_EQ(out.runtimeError, c.runtimeError) << c.title;
    EXPECT_EQ(out.bound, c.bound) << c.title;
    EXPECT_EQ(DescribeBound(out.bound, c.limits), c.described) << c.title;
  }
  // The defaults of a run on files leave room for a recursion as deep as
  // the nesting bound, six lines a level, in both passes.
  const RunLimits files = FileRunLimits();
  EXPECT_GE(files.maxExpandedLines, 2u * 6u * files.maxMacroDepth);
  EXPECT_EQ(files.outputLimit, std::size_t{1} << 30);
}

// A stream buffer that hands out the source and then fails on a chosen pass,
// at a chosen offset, by throwing as a file buffer does on a failed read.
struct FailingSource : std::streambuf {
  std::string text;
  std::size_t failAt;
  int failingPass;
  int pass = 0;

  FailingSource(std::string source, std::size_t offset, int onPass)
      : text(std::move(source)), failAt(offset), failingPass(onPass) {}

 protected:
  pos_type seekpos(pos_type position, std::ios_base::openmode) override {
    ++pass;
    std::size_t end = pass == failingPass ? failAt : text.size();
    setg(text.data(), text.data() + static_cast<std::size_t>(position), text.data() + end);
    return position;
  }
  int_type underflow() override {
    if (pass == failingPass) throw std::ios_base::failure("read failed");
    return traits_type::eof();
  }
};

TEST(HostileInput, ASourceThatFailsMidwayEndsWithError100) {
  const std::string source = Repeat(" NOP\n", 50) + "M MACRO\n NOP\n ENDM\n M\n" + Repeat(" CLC\n", 50);
  const std::size_t offsets[] = {0, 3, 250, source.size() - 30, source.size() - 1};
  for (int pass : {1, 2}) {
    for (std::size_t offset : offsets) {
      FailingSource buffer(source, offset, pass);
      std::istream in(&buffer);
      std::ostringstream inl, prn, console;
      AsmContext ctx;
      ctx.language = TargetLanguage::Pascal;
      ctx.source.in = &in;
      ctx.inl.out = &inl;
      ctx.prn.out = &prn;
      ctx.console.out = &console;
      int code = 0;
      try {
        AssembleSource(ctx);
      } catch (const RuntimeFailure& failure) {
        code = failure.code;
      }
      EXPECT_EQ(code, 100) << "pass " << pass << ", offset " << offset;
      // The run stopped in the pass that failed: pass 1 never reaches pass 2.
      EXPECT_EQ(ctx.passNumber, pass) << "pass " << pass << ", offset " << offset;
    }
  }
}

}  // namespace
