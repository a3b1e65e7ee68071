// INCLUDE through the built program: where a name is looked for (beside the
// including file, then each -I in order), the files that cannot be read
// (missing, a directory, a pipe, a device), the bounds on nesting, a macro
// named INCLUDE, the diagnostics with their notes and the make rule.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"

namespace {

// A chain of files, each including the next, one more than the nesting
// bound allows.
std::map<std::string, std::string> DeepChain() {
  std::map<std::string, std::string> files;
  for (int k = 0; k <= 65; ++k) files["d" + std::to_string(k) + ".inc"] = " INCLUDE d" + std::to_string(k + 1) + ".inc\n";
  files["d66.inc"] = " NOP\n";
  return files;
}

TEST(IncludeRun, SearchOrderAndFilesThatCannotBeRead) {
  struct Case {
    const char* title;
    std::vector<std::string> params;
    std::map<std::string, std::string> files;  // besides src/prog.src
    std::string source;                        // src/prog.src
    int exitCode;
    std::string err;  // standard error
  };
  const std::vector<std::string> diag = {"-q", "--diagnostics", "--strict"};
  auto with = [&diag](std::vector<std::string> more) {
    std::vector<std::string> params = diag;
    params.insert(params.end(), more.begin(), more.end());
    params.push_back("src/prog.src");
    return params;
  };
  const Case cases[] = {
      {"beside the including file first", with({"-I", "a"}),
       {{"src/x.inc", " NOP\n"}, {"a/x.inc", " FOO\n"}}, " INCLUDE x.inc\n", 0, ""},
      {"then each -I in the order given", with({"-I", "a", "--include-dir=b"}),
       {{"b/x.inc", " NOP\n"}, {"a/x.inc", " FOO\n"}}, " INCLUDE x.inc\n", 1,
       "a/x.inc:1:2: error: Opcode-Error: FOO \na/x.inc: note: in file included from src/prog.src:1\n"},
      {"a nested file is looked for beside itself", with({"-Ia"}),
       {{"a/x.inc", " INCLUDE 'y.inc'\n"}, {"a/y.inc", " FOO\n"}, {"src/y.inc", " NOP\n"}}, " INCLUDE x.inc\n", 1,
       "a/y.inc:1:2: error: Opcode-Error: FOO \na/y.inc: note: in file included from a/x.inc:1\n"
       "a/x.inc: note: in file included from src/prog.src:1\n"},
      {"missing", with({}), {}, " NOP\n INCLUDE none.inc\n", 1,
       "src/prog.src:2:10: error: Include-Error: none.inc: not found beside the including file nor in an -I "
       "directory\n"},
      {"a directory where the name is found", with({"-I", "a"}), {{"src/sub/keep", ""}, {"a/sub", " NOP\n"}},
       " INCLUDE sub\n", 1, "src/prog.src:1:10: error: Include-Error: sub: is a directory\n"},
      {"a device", with({}), {}, " INCLUDE /dev/zero\n", 1,
       "src/prog.src:1:10: error: Include-Error: /dev/zero: is a device or a pipe, not a file\n"},
      {"a file that includes itself", with({}), {{"src/x.inc", " INCLUDE x.inc\n"}}, " INCLUDE x.inc\n", 1,
       "src/x.inc:1:10: error: Include-Error: x.inc: includes itself\n"
       "src/x.inc: note: in file included from src/prog.src:1\n"},
      {"the source included again", with({}), {}, " INCLUDE prog.src\n", 1,
       "src/prog.src:1:10: error: Include-Error: prog.src: includes itself\n"},
      {"the same file by another name", with({}), {{"src/x.inc", " INCLUDE ./x.inc\n"}}, " INCLUDE x.inc\n", 1,
       "src/x.inc:1:10: error: Include-Error: ./x.inc: includes itself\n"
       "src/x.inc: note: in file included from src/prog.src:1\n"},
      {"the source by a path through its directory", with({"-I", "src"}), {}, " INCLUDE ../src/prog.src\n", 1,
       "src/prog.src:1:10: error: Include-Error: ../src/prog.src: includes itself\n"},
      {"a macro named INCLUDE keeps its meaning", with({}), {},
       "INCLUDE MACRO X\n DB X\n ENDM\n INCLUDE 7\n", 0, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("src/prog.src", c.source);
    for (const auto& [name, text] : c.files) dir.Write(name, text);
    BinaryRun run = RunBinary(dir.path.string(), c.params, "");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.title << "\n" << run.err;
    EXPECT_EQ(run.err, c.err) << c.title;
  }
}

// A pipe is never opened (it would wait for a writer), and files nested
// past the bound end with an error at the deepest INCLUDE.
TEST(IncludeRun, APipeAndNestingPastTheBoundAreErrorsNotHangs) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "pipe.inc").c_str(), 0600), 0);
  for (const auto& [name, text] : DeepChain()) dir.Write(name, text);
  dir.Write("prog.src", " INCLUDE pipe.inc\n INCLUDE d0.inc\n");
  BinaryRun run = RunBinary(dir.path.string(), {"-q", "--strict", "--diagnostics", "prog.src"}, "");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.err.starts_with("prog.src:1:10: error: Include-Error: pipe.inc: is a device or a pipe, not a file\n"
                                  "d63.inc:1:10: error: Include-Error: d64.inc: files are included deeper than 64 "
                                  "levels\nd63.inc: note: in file included from d62.inc:1\n"))
      << run.err;
}

// The listing and the inline-code file carry the included lines; the make
// rule names every included file as found.
TEST(IncludeRun, OutputsCarryTheIncludedLinesAndTheMakeRuleNamesThem) {
  TempDir dir;
  dir.Write("prog.src", " INCLUDE defs.inc\n MOV AX,K\n");
  dir.Write("lib/defs.inc", "K EQU 5\n INCLUDE more.inc\n");
  dir.Write("lib/more.inc", " NOP ; from more.inc\n");
  BinaryRun run = RunBinary(dir.path.string(), {"-q", "-c", "-p", "-MD", "-I", "lib", "prog.src"}, "");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(dir.Read("prog.INL"),
            "INLINE(\r\n"
            "                        (*          INCLUDE DEFS.INC                   *)\r\n"
            "                        (*K         EQU 5                              *)\r\n"
            "                        (*          INCLUDE MORE.INC                   *)\r\n"
            "$90                     (*          NOP  ; from more.inc               *)\r\n"
            "/$B8/$05/$00            (*          MOV AX,K                           *)\r\n"
            ");\r\n");
  EXPECT_NE(dir.Read("prog.PRN").find("*0000 $90                                NOP  ; from more.inc"),
            std::string::npos)
      << dir.Read("prog.PRN");
  EXPECT_EQ(dir.Read("prog.d"), "prog.INL prog.PRN: prog.src \\\n lib/defs.inc \\\n lib/more.inc\n");
}

}  // namespace
