// INCLUDE in whole runs in memory: the name as written, the lines read in
// place in both passes, what diagnostics say of an included line, blocks
// that end in their file, and the errors and bounds of including.
#include <gtest/gtest.h>

#include <string>

#include "assembly/assemble.h"
#include "assembly/includes.h"
#include "common/include_files.h"

namespace {

AssemblyOutput RunWithFiles(const std::string& source, const MemoryIncludeFiles* files, bool collect = true,
                   const RunLimits& limits = DefaultRunLimits()) {
  AssemblyOptions options;
  options.collectDiagnostics = collect;
  options.warnings = collect;
  options.includeFiles = files;
  options.sourcePath = "src/t.src";
  return AssembleText(source, options, limits);
}

std::string Formatted(const AssemblyOutput& output) {
  std::string text;
  for (const Diagnostic& d : output.diagnostics) text += FormatDiagnostic("src/t.src", d);
  return text;
}

// The console's error lines of both passes, without the headings.
std::string ErrorLines(const AssemblyOutput& output) {
  std::string lines = output.console;
  for (const char* heading : {"PASS 1\n", "PASS 2\n"}) lines.erase(lines.find(heading), 7);
  return lines;
}

TEST(Includes, TheNameAsWritten) {
  struct Case {
    const char* line;
    const char* name;
  };
  const Case cases[] = {
      {" INCLUDE defs.inc", "defs.inc"},
      {"\tinclude\tLib/X.Inc ; a comment", "Lib/X.Inc"},
      {" INCLUDE 'My Defs.inc'", "My Defs.inc"},
      {" INCLUDE 'it''s.inc'", "it's.inc"},
      {" INCLUDE a,B.inc", "a,B.inc"},
      {"L: INCLUDE x&y", "x&y"},
      {" INCLUDE", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(IncludeName(c.line, 'A'), c.name) << c.line;
}

// A diagnostic of an included line names its file and line and each level
// of inclusion; a macro's expansion names the file of its body; the list
// stays in source order, the included lines where their INCLUDE stands.
TEST(Includes, DiagnosticsNameTheIncludedFileAndEachLevel) {
  MemoryIncludeFiles files;
  files.searchDirs = {"lib"};
  files.files = {
      {"src/defs.inc", "K EQU 1\n INCLUDE inner.inc\nM MACRO\n DB 300\n ENDM\n IF 1\n"},
      {"lib/inner.inc", " MOV AX,UNDEF\n"},
  };
  const AssemblyOutput out = RunWithFiles(" FOO\n INCLUDE defs.inc\n M\n JC $\n", &files);
  EXPECT_EQ(Formatted(out),
            "src/t.src:1:2: error: Opcode-Error: FOO \n"
            "lib/inner.inc:1:9: error: Label not defined: UNDEF\n"
            "lib/inner.inc: note: in file included from src/defs.inc:2\n"
            "src/defs.inc: note: in file included from src/t.src:2\n"
            "src/defs.inc:6:2: error: IF without ENDIF\n"
            "src/defs.inc: note: in file included from src/t.src:2\n"
            "src/t.src:3:2: warning: value 300 does not fit in a byte (-128 to 255); only its low 8 bits are kept: 300\n"
            "src/defs.inc:4: note: in expansion of macro M\n"
            "src/t.src:4:2: error: Opcode-Error: JC $\n"
            "src/t.src:4:2: note: write JB\n");
  EXPECT_EQ(out.includedFiles, (std::vector<std::string>{"src/defs.inc", "lib/inner.inc"}));
}

// Both passes read the file in place of the INCLUDE; the listing shows its
// lines, and the symbols it defines serve the lines after it.
TEST(Includes, TheLinesStandInPlaceOfTheStatement) {
  MemoryIncludeFiles files;
  files.files = {{"src/a.inc", "K EQU 7\n NOP\n"}};
  const AssemblyOutput out = RunWithFiles(" INCLUDE a.inc\n MOV AL,K\n", &files, false);
  EXPECT_EQ(out.errorCount, 0);
  EXPECT_EQ(out.inl, "CODE (\r\n0090H\r\n,00B0H,0007H\r\n);\r\n");
  const std::size_t include = out.prn.find("INCLUDE A.INC");
  const std::size_t equate = out.prn.find("K         EQU 7");
  const std::size_t move = out.prn.find("MOV AL,K");
  EXPECT_TRUE(include != std::string::npos && include < equate && equate < move) << out.prn;
}

TEST(Includes, BlocksEndInTheirFile) {
  MemoryIncludeFiles files;
  files.files = {
      {"src/open.inc", " IF 0\n"},
      {"src/macro.inc", "M MACRO\n NOP\n"},
      {"src/close.inc", " ELSE\n ENDIF\n"},
  };
  const AssemblyOutput out = RunWithFiles(" IF 1\n INCLUDE open.inc\n NOP\n INCLUDE close.inc\n ENDIF\n INCLUDE macro.inc\n"
                                 " ENDM\n",
                                 &files, false);
  EXPECT_EQ(ErrorLines(out),
            "IF without ENDIF:\nELSE without IF:\nENDIF without IF:\nMACRO without ENDM:\nOpcode-Error:ENDM \n"
            "IF without ENDIF:\nELSE without IF:\nENDIF without IF:\nOpcode-Error:ENDM \n");
  // The NOP after the unclosed block of open.inc is assembled: its block
  // was closed at the end of the file.
  EXPECT_EQ(out.inl, "CODE (\r\n0090H\r\n);\r\n9 Errors occurred.\r\n");
}

TEST(Includes, ErrorsAtTheIncludeStatement) {
  MemoryIncludeFiles files;
  files.files = {{"src/a.inc", " INCLUDE b.inc\n"}, {"src/b.inc", " INCLUDE 'a.inc'\n"}, {"src/t.src", ""}};
  files.directories = {"src/dir"};
  const NoIncludeFiles none;
  struct Case {
    const char* source;
    const IncludeFiles* files;
    const char* errors;
  };
  const Case cases[] = {
      {" INCLUDE a.inc\n", &files, "Include-Error:a.inc: includes itself\n"},
      {" INCLUDE t.src\n", &files, "Include-Error:t.src: includes itself\n"},
      {" INCLUDE dir\n", &files, "Include-Error:dir: is a directory\n"},
      {" INCLUDE\n", &files, "Include-Error:INCLUDE names no file\n"},
      {"M MACRO\n INCLUDE a.inc\n ENDM\n M\n", &files, "Include-Error:A.INC: cannot be used in a macro expansion\n"},
      {" INCLUDE a.inc\n", &none, "Include-Error:a.inc: files cannot be included here\n"},
      {" INCLUDE a.inc\n", nullptr, "Include-Error:a.inc: files cannot be included here\n"},
  };
  for (const Case& c : cases) {
    AssemblyOptions options;
    options.includeFiles = c.files;
    options.sourcePath = "src/t.src";
    const AssemblyOutput out = AssembleText(c.source, options, DefaultRunLimits());
    EXPECT_EQ(ErrorLines(out), std::string(c.errors) + c.errors) << c.source;
    EXPECT_EQ(out.errorCount, 2) << c.source;
  }
}

// A macro named INCLUDE is invoked, as before INCLUDE was a directive.
TEST(Includes, AMacroNamedIncludeKeepsItsMeaning) {
  const AssemblyOutput out = RunWithFiles("INCLUDE MACRO X\n DB X\n ENDM\n INCLUDE 7\n", nullptr, false);
  EXPECT_EQ(out.errorCount, 0) << out.console;
  EXPECT_EQ(out.inl, "CODE (\r\n0007H\r\n);\r\n");
}

// Files that include each other in a tree, each twice, would read an
// endless number of lines without nesting deeply: what a run reads by
// INCLUDE is bounded as its memory is.
TEST(Includes, ATreeOfIncludesEndsAtTheMemoryBound) {
  MemoryIncludeFiles files;
  for (int k = 0; k < 40; ++k) {
    const std::string next = "f" + std::to_string(k + 1) + ".inc";
    files.files["src/f" + std::to_string(k) + ".inc"] = " INCLUDE " + next + "\n INCLUDE " + next + "\n";
  }
  RunLimits limits = DefaultRunLimits();
  limits.memoryLimit = std::size_t{1} << 20;
  const AssemblyOutput out = RunWithFiles(" INCLUDE f0.inc\n", &files, false, limits);
  EXPECT_EQ(out.runtimeError, 203);
  EXPECT_EQ(out.bound, RunBound::Memory);
}

}  // namespace
