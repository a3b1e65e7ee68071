// The bounds of a run of the built program: sources whose macros would
// multiply without end at a constant depth, or whose outputs would grow
// without end, stop at a bound with run-time error 203 or 101 and a line
// that names the bound; the outputs of the previous run stay and no
// temporary file is left. Sources within the bounds are not touched by them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"

namespace {

const std::string kOldInline = "old inline\r\n";
const std::string kOldListing = "old listing\r\n";

// Calls itself twice under a counter that never passes 60: nesting stays
// shallow and the queue short, but the calls number 2^59.
const std::string kDoubleSelfCall =
    "D SET 0\n"
    "M MACRO\n"
    "D SET D+1\n"
    " IF 60-D\n"
    " M\n"
    " M\n"
    " ENDIF\n"
    "D SET D-1\n"
    " ENDM\n"
    " M\n";

// The same, quiet in pass 1 (the bound is defined only at the end, so the
// condition fails there) and listing its expansions in pass 2.
const std::string kListedDoubleSelfCall =
    "D SET 0\n"
    "M MACRO\n"
    "D SET D+1\n"
    " IF X-D\n"
    " M\n"
    " M\n"
    " ENDIF\n"
    "D SET D-1\n"
    " MOV AX,D\n"
    " ENDM\n"
    " M\n"
    "X EQU 60\n";

// A tree of macros, each invoking the next twice, whose leaves reserve data:
// quiet in pass 1 as above, writing both outputs in pass 2 until the
// expansions stop.
std::string MacroTree(int levels) {
  std::string source;
  for (int level = 0; level < levels; ++level) {
    const std::string next = "T" + std::to_string(level + 1);
    source += "T" + std::to_string(level) + " MACRO P\n";
    if (level + 1 < levels) {
      source += " IF X\n " + next + " P+1\n " + next + " P+2\n ENDIF\n";
    } else {
      source += " DS 20\n DB P,'leaf'\n";
    }
    source += " ENDM\n";
  }
  return source + " T0 1\nX EQU 1\n";
}

// Tail recursion as deep as the depth bound allows, six lines a level: the
// expansion bound leaves room for it in both passes.
const std::string kDeepTailRecursion =
    "D SET 0\n"
    "R MACRO\n"
    "D SET D+1\n"
    " NOP\n"
    " NOP\n"
    " IF 65535-D\n"
    " R\n"
    " ENDIF\n"
    " ENDM\n"
    " R\n";

TEST(RunBounds, RunawaySourcesStopAtABound) {
  const std::string linesBound = "zarvo: the macro expansions passed the bound of 4000000 lines (--macro-lines N)\n";
  struct Case {
    const char* title;
    std::vector<std::string> options;
    std::string source;
    int exitCode;
    std::string boundLine;  // the line after the run-time error report
  };
  const Case cases[] = {
      {"double self-call", {}, kDoubleSelfCall, 203, linesBound},
      {"double self-call listed in pass 2", {}, kListedDoubleSelfCall, 203, linesBound},
      {"tree of macros writing data in pass 2", {}, MacroTree(24), 203, linesBound},
      {"expansions bound lowered", {"--macro-lines", "1000"}, kDoubleSelfCall, 203,
       "zarvo: the macro expansions passed the bound of 1000 lines (--macro-lines N)\n"},
      {"depth bound lowered", {"--macro-depth", "10"}, kDeepTailRecursion, 203,
       "zarvo: macro invocations nested deeper than the bound of 10 (--macro-depth N)\n"},
      // Nesting and lines past what memory holds: the memory bound ends it.
      {"self-call, nesting and lines bounds at their largest",
       {"--macro-depth", "4294967295", "--macro-lines", "18446744073709551615"}, "M MACRO\n M\n ENDM\n M\n", 203,
       "zarvo: the symbols, macros and nested expansions of the run passed the memory bound of 512 MiB\n"},
      {"output bound lowered", {"--max-output", "1M"}, " DS 7FFFFFFFH\n", 101,
       "zarvo: cannot write PROG.INL: an output would grow past the bound of 1048576 bytes (--max-output SIZE)\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("PROG.SRC", c.source);
    dir.Write("PROG.INL", kOldInline);
    dir.Write("PROG.PRN", kOldListing);
    const auto before = dir.Names();
    std::vector<std::string> params = c.options;
    for (const char* p : {"PROG", "Y", "P"}) params.emplace_back(p);
    BinaryRun run = RunBinary(dir.path.string(), params, "");
    EXPECT_EQ(run.signal, 0) << c.title;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.title << "\n" << run.err;
    EXPECT_EQ(run.err, "Runtime error " + std::to_string(c.exitCode) +
                           (c.exitCode == 203 ? ": heap overflow error\n" : ": disk write error\n") + c.boundLine)
        << c.title;
    EXPECT_EQ(dir.Names(), before) << c.title;
    EXPECT_EQ(dir.Read("PROG.INL"), kOldInline) << c.title;
    EXPECT_EQ(dir.Read("PROG.PRN"), kOldListing) << c.title;
  }
}

TEST(RunBounds, DeepTailRecursionStaysWithinTheDefaults) {
  TempDir dir;
  dir.Write("PROG.SRC", kDeepTailRecursion);
  BinaryRun run = RunBinary(dir.path.string(), {"PROG", "N", "P"}, "");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // Two NOPs a level, in every one of the 65,535 levels.
  const std::string inl = dir.Read("PROG.INL");
  std::size_t nops = 0;
  for (std::size_t at = 0; (at = inl.find("$90", at)) != std::string::npos; at += 3) ++nops;
  EXPECT_EQ(nops, 2u * 65535u);
}

// A file size limit (ulimit -f) ends the run at the same write as an output
// bound of that size: the console shows the same errors before the run-time
// error, with the listing alone and with the inline code's comments.
TEST(RunBounds, AFileSizeLimitEndsTheRunWhereTheOutputBoundDoes) {
  std::string source;
  for (int i = 0; i < 4000; ++i) {
    source += i % 20 == 0 ? " FOO" + std::to_string(i) + "\n" : " NOP ; a comment that fills the outputs\n";
  }
  for (const char* comments : {"N", "Y"}) {
    for (long limit : {65536L, 100000L}) {
      TempDir dir;
      dir.Write("PROG.SRC", source);
      const BinaryRun bounded = RunBinary(dir.path.string(), {"--max-output", std::to_string(limit), "PROG", comments, "P"}, "");
      const BinaryRun limited = RunBinary(dir.path.string(), {"PROG", comments, "P"}, "", limit);
      const std::string title = std::string(comments) + " " + std::to_string(limit);
      EXPECT_EQ(limited.exitCode, 101) << title;
      EXPECT_EQ(bounded.exitCode, 101) << title;
      ASSERT_NE(limited.out.find("Opcode-Error:FOO20 "), std::string::npos) << title;
      ASSERT_NE(bounded.out.find("Opcode-Error:FOO20 "), std::string::npos) << title;
      const auto lastError = [](const std::string& out) { return out.substr(out.rfind("Opcode-Error:")); };
      EXPECT_EQ(lastError(limited.out), lastError(bounded.out)) << title;
      EXPECT_TRUE(limited.out == bounded.out) << title;
    }
  }
}

}  // namespace
