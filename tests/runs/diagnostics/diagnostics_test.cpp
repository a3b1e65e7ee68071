// Diagnostics of whole runs in memory: where errors and warnings point (line,
// column, macro notes), that each error appears once over the two passes,
// the hints, the warnings and what is no warning, the -D predefines, and
// that no diagnostics option changes an output.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/assemble.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;

AssemblyOptions Collecting(bool warnings) {
  AssemblyOptions options;
  options.collectDiagnostics = true;
  options.warnings = warnings;
  return options;
}

std::string Formatted(const AssemblyOutput& output) {
  std::string text;
  for (const Diagnostic& d : output.diagnostics) text += FormatDiagnostic("t.src", d);
  return text;
}

std::string Diagnose(const std::string& source, const AssemblyOptions& options) {
  return Formatted(AssembleText(source, options, DefaultRunLimits()));
}

struct Case {
  const char* source;
  const char* expected;  // the formatted diagnostics of the run
};

void ExpectCases(const std::vector<Case>& cases, bool warnings) {
  for (const Case& c : cases) EXPECT_EQ(Diagnose(c.source, Collecting(warnings)), c.expected) << c.source;
}

std::string WithoutPassHeadings(const std::string& console) {
  std::string kept;
  std::istringstream lines(console);
  for (std::string line; std::getline(lines, line);) {
    if (line != "PASS 1" && line != "PASS 2") kept += line + "\n";
  }
  return kept;
}

}  // namespace

// Columns count from 1 in the line as written, a tab as one column: the
// name being defined, the operation word, or the part of the operands the
// error text names.
TEST(Diagnostics, ErrorsPointAtTheFieldTheyConcern) {
  ExpectCases(
      {
          {"start: mov al,x\n", "t.src:1:15: error: Label not defined: X\n"},
          {"\tmov\tal,x\n", "t.src:1:9: error: Label not defined: X\n"},
          {" mov ax, 1/0\n", "t.src:1:10: error: Division by zero: 1\\0\n"},
          {" db 1,2,zz ; c\n", "t.src:1:9: error: Label not defined: ZZ\n"},
          {" db 'a,b',qq\n", "t.src:1:11: error: Label not defined: QQ\n"},
          {"a: nop\n\n   a: nop\n", "t.src:3:4: error: Label double defined: A\nt.src:3:4: error: Phase-Error: A\n"},
          {"x equ 1\nx equ 1\n", "t.src:2:1: error: Variable double defined: X\n"},
          {"  foo ax\n", "t.src:1:3: error: Opcode-Error: FOO AX\n"},
          {" nop\n  else\n", "t.src:2:3: error: ELSE without IF\n"},
          {" nop\n\tendif\n", "t.src:2:2: error: ENDIF without IF\n"},
          {" nop\n if 1\n if 0\n endif\n nop\n", "t.src:2:2: error: IF without ENDIF\n"},
          {"m macro\n nop\n", "t.src:1:3: error: MACRO without ENDM\n"},
          {"m macro\nn macro\n endm\n endm\n", "t.src:2:1: error: Different Macros: N\n"},
          {" org undef\n", "t.src:1:6: error: Label not defined: UNDEF\n"},
          {" ds 1+\n", "t.src:1:5: error: Wrong characters: 1+\n"},
          // Lines end in CR LF or LF; empty lines count.
          {"\r\n nop\r\n\n mov al,x\r\n", "t.src:4:9: error: Label not defined: X\n"},
      },
      false);
}

// Pass 2 meets most errors of pass 1 again; each appears once, and those of
// one pass only appear too, all in the order of the source.
TEST(Diagnostics, OncePerErrorInSourceOrder) {
  const std::string source = "x: nop\n jc x\nx: nop\n jc x\n";
  AssemblyOutput output = AssembleText(source, Collecting(false), DefaultRunLimits());
  EXPECT_EQ(output.errorCount, 6);  // the console counts both passes
  EXPECT_EQ(Formatted(output),
            "t.src:2:2: error: Opcode-Error: JC X\nt.src:2:2: note: write JB\n"
            "t.src:3:1: error: Label double defined: X\n"
            "t.src:3:1: error: Phase-Error: X\n"
            "t.src:4:2: error: Opcode-Error: JC X\nt.src:4:2: note: write JB\n");
  // The same error twice in one statement stays twice.
  EXPECT_EQ(Diagnose(" dw q,q\n", Collecting(false)),
            "t.src:1:5: error: Label not defined: Q\nt.src:1:7: error: Label not defined: Q\n");
}

// A statement of an expansion names the outermost invocation; a note for
// each level names the body line that led on.
TEST(Diagnostics, MacroExpansionNotes) {
  const std::string source =
      "inner macro p\n"    // 1
      " mov al,p\n"        // 2
      " endm\n"            // 3
      "outer macro\n"      // 4
      " nop\n"             // 5
      " inner undef1\n"    // 6
      " endm\n"            // 7
      "  outer\n"          // 8
      " inner undef2\n";   // 9
  EXPECT_EQ(Diagnose(source, Collecting(false)),
            "t.src:8:3: error: Label not defined: UNDEF1\n"
            "t.src:6: note: in expansion of macro OUTER\n"
            "t.src:2: note: in expansion of macro INNER\n"
            "t.src:9:2: error: Label not defined: UNDEF2\n"
            "t.src:2: note: in expansion of macro INNER\n");
  // Of a deep nesting only the outer and the inner levels are named.
  EXPECT_EQ(Diagnose("n set 0\nr macro\nn set n+1\n if n = 9\n mov al,undef\n else\n r\n endif\n endm\n r\n",
                     Collecting(false)),
            "t.src:10:2: error: Label not defined: UNDEF\n"
            "t.src:7: note: in expansion of macro R\nt.src:7: note: in expansion of macro R\n"
            "t.src:7: note: in expansion of macro R\nt.src: note: 3 more levels of expansion\n"
            "t.src:7: note: in expansion of macro R\nt.src:7: note: in expansion of macro R\n"
            "t.src:5: note: in expansion of macro R\n");
}

TEST(Diagnostics, HintsForAliasesTheLanguageLacks) {
  ExpectCases(
      {
          {" jc l\nl: nop\n", "t.src:1:2: error: Opcode-Error: JC L\nt.src:1:2: note: write JB\n"},
          {" jnc l\nl: nop\n", "t.src:1:2: error: Opcode-Error: JNC L\nt.src:1:2: note: write JAE\n"},
          {" mov ax,offset l\nl: nop\n",
           "t.src:1:9: error: Label not defined: OFFSET L\n"
           "t.src:1:9: note: write the name alone: a name stands for its address\n"},
          {" db 10 dup (0)\n",
           "t.src:1:5: error: Wrong characters: 10 DUP (0)\n"
           "t.src:1:5: note: write DS COUNT for COUNT zero bytes, or list the values\n"},
          // Words that only contain an alias get no hint.
          {" jcc l\nl: nop\n", "t.src:1:2: error: Opcode-Error: JCC L\n"},
          {" mov ax,offsetl\n", "t.src:1:9: error: Label not defined: OFFSETL\n"},
          {" db 'dup',dupe\n", "t.src:1:11: error: Label not defined: DUPE\n"},
      },
      false);
}

TEST(Diagnostics, Warnings) {
  const char* byteCut = " does not fit in a byte (-128 to 255); only its low 8 bits are kept: ";
  const char* wordCut = " does not fit in a word (-32768 to 65535); only its low 16 bits are kept: ";
  auto cut = [](const char* place, const char* value, const char* rest, const char* text) {
    return std::string(place) + ": warning: value " + value + rest + text + "\n";
  };
  ExpectCases(
      {
          {" mov al,300\n", cut("t.src:1:9", "300", byteCut, "300").c_str()},
          {" mov al,-129\n", cut("t.src:1:9", "-129", byteCut, "-129").c_str()},
          {" int 256\n", cut("t.src:1:6", "256", byteCut, "256").c_str()},
          {" in al,300h\n", cut("t.src:1:8", "768", byteCut, "300H").c_str()},
          {" out 1000,al\n", cut("t.src:1:6", "1000", byteCut, "1000").c_str()},
          {" db 1,300\n", cut("t.src:1:7", "300", byteCut, "300").c_str()},
          {" db 300,300\n",
           (cut("t.src:1:5", "300", byteCut, "300") + cut("t.src:1:9", "300", byteCut, "300")).c_str()},
          {" dw 70000\n", cut("t.src:1:5", "70000", wordCut, "70000").c_str()},
          {" dw 1,-32769\n", cut("t.src:1:7", "-32769", wordCut, "-32769").c_str()},
          {" mov ax,70000\n", cut("t.src:1:9", "70000", wordCut, "70000").c_str()},
          {"rep movsw\n", "t.src:1:1: warning: REP in column 1 is taken as a label; indent it to make it the operation\n"},
          {"cld\n", "t.src:1:1: warning: CLD in column 1 is taken as a label; indent it to make it the operation\n"},
          {"end\n", "t.src:1:1: warning: END in column 1 is taken as a label; indent it to make it the operation\n"},
          {"lock\n", "t.src:1:1: warning: LOCK in column 1 is taken as a label; indent it to make it the operation\n"},
          {"jnz\n", "t.src:1:1: warning: JNZ in column 1 is taken as a label; indent it to make it the operation\n"},
          {"@@1: nop\n", "t.src:1:1: warning: label @@1 can never be referenced: it does not begin with a letter\n"},
          {"  a.b: nop\n",
           "t.src:1:3: warning: label A.B can never be referenced: it holds a character other than a letter, digit "
           "or _\n"},
          {"and: nop\n", "t.src:1:1: warning: label AND can never be referenced: it is an operator of the expressions\n"},
          {"ax: nop\n", "t.src:1:1: warning: label AX can never be referenced: it is a register\n"},
          {" db 'Hello,0 ; comment\n",
           "t.src:1:5: warning: missing closing quote: the string runs to the end of the line\n"},
          // No warnings.
          {" mov al,255\n mov al,-128\n int 255\n out 255,al\n db 255,-128\n", ""},
          {" dw 65535,-32768\n mov ax,-1\n add ax,-5\n", ""},
          {" rep movsw\n", ""},
          {"rep: movsw\nx equ 5\nloop equ 3\nstart nop\n", ""},
          {"abc_1: nop\n nop ; don't\n db 'it''s',0\n", ""},
          // A near jump within reach of a short one is the defined choice.
          {"l: jmp l\n jmp m\nm: nop\n", ""},
          // A skipped statement is not looked at.
          {" if 0\n mov al,300\n@@1: nop\n endif\n", ""},
      },
      true);
}

// What the reading of the source drops is said with -w: each line cut at
// 255 characters, at the first column dropped, and once a run a line end of
// CR alone (which makes the source one long line); nothing without -w.
TEST(Diagnostics, WarningsOfWhatReadingDrops) {
  auto cut = [](const std::string& line, std::size_t length) {
    return "t.src:" + line + ":256: warning: line of " + std::to_string(length) + " characters is cut at 255: the " +
           std::to_string(length - 255) +
           (length == 256 ? " character from this column on is dropped\n" : " characters from this column on are dropped\n");
  };
  const std::string crAlone =
      ": warning: a CR alone ends a line here: lines that end so run together into one, which is cut at 255 "
      "characters; convert the line ends to LF or CR LF\n";
  std::string items;
  for (int i = 0; i < 500; ++i) items += "1,";
  const std::string crLines = "; old editor\r nop\r nop\r";
  const struct {
    const char* title;
    std::string source;
    std::string expected;
  } cases[] = {
      {"a long comment", "; " + std::string(298, 'x') + "\n nop\n", cut("1", 300)},
      {"one character over", " nop\n;" + std::string(255, 'x') + "\n", cut("2", 256)},
      {"a DB of many items", " nop\n db " + items + "1\n", cut("2", 4 + items.size() + 1)},
      {"a line over a block of reading", std::string(10000, ';') + "\n", cut("1", 10000)},
      {"the last line, without a line end", " nop\n;" + std::string(299, 'x'), cut("2", 300)},
      {"a macro body line", "m macro\n;" + std::string(259, 'x') + "\n endm\n m\n", cut("2", 260)},
      {"a skipped line", " if 0\n;" + std::string(299, 'x') + "\n endif\n", cut("2", 300)},
      {"two long lines", ";" + std::string(299, 'x') + "\n;" + std::string(399, 'x') + "\n",
       cut("1", 300) + cut("2", 400)},
      {"CR alone", crLines, "t.src:1:13" + crAlone},
      {"CR alone, long", crLines + std::string(300, ' ') + "\r\n nop\r\n",
       "t.src:1:13" + crAlone + cut("1", crLines.size() + 300)},
      {"CR alone in two lines, said once", "; a\r nop\n; b\r nop\n", "t.src:1:4" + crAlone},
      // Nothing is dropped.
      {"255 characters and CR LF", ";" + std::string(254, 'x') + "\r\n nop\r\n", ""},
      {"255 characters at the end", ";" + std::string(254, 'x'), ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Diagnose(c.source, Collecting(true)), c.expected) << c.title;
    EXPECT_EQ(Diagnose(c.source, Collecting(false)), "") << c.title;
  }
}

TEST(Diagnostics, WarningsInExpansionsAndOnlyWhenAsked) {
  // The letters of the invocations make register names of the stem &X.
  std::string lettered = "m macro\n&x: nop\n endm\n";
  for (int i = 0; i < 5; ++i) lettered += " m\n";
  std::string expected;
  for (const char* name : {"4:2: warning: label AX", "5:2: warning: label BX", "6:2: warning: label CX",
                           "7:2: warning: label DX"}) {
    expected += std::string("t.src:") + name + " can never be referenced: it is a register\n" +
                "t.src:2: note: in expansion of macro M\n";
  }
  EXPECT_EQ(Diagnose(lettered, Collecting(true)), expected);
  // The lines of a definition are looked at as written, once, where they
  // stand; ENDM in column 1 is a label and does not end the body.
  EXPECT_EQ(Diagnose("m macro\nrep movsb\n db 'open\nendm\n endm\n m\n", Collecting(true)),
            "t.src:2:1: warning: REP in column 1 is taken as a label; indent it to make it the operation\n"
            "t.src:3:5: warning: missing closing quote: the string runs to the end of the line\n"
            "t.src:4:1: warning: ENDM in column 1 is taken as a label; indent it to make it the operation\n");
  const std::string source = "m macro v\n db v\n endm\n m 1\n m 300\n";
  EXPECT_EQ(Diagnose(source, Collecting(true)),
            "t.src:5:2: warning: value 300 does not fit in a byte (-128 to 255); only its low 8 bits are kept: 300\n"
            "t.src:2: note: in expansion of macro M\n");
  EXPECT_EQ(Diagnose(source, Collecting(false)), "");
  AssemblyOptions warningsOnly;
  warningsOnly.warnings = true;
  EXPECT_EQ(Diagnose(source + " jc 0\n", warningsOnly),
            "t.src:5:2: warning: value 300 does not fit in a byte (-128 to 255); only its low 8 bits are kept: 300\n"
            "t.src:2: note: in expansion of macro M\n");
  EXPECT_EQ(Diagnose(source + " jc 0\n", AssemblyOptions{}), "");
}

TEST(Predefines, CheckedBeforeTheRun) {
  struct PredefineCase {
    Predefine predefine;
    const char* reason;  // empty when valid
  };
  const PredefineCase cases[] = {
      {{"BASE", "100H"}, ""},
      {{"base", "100h"}, ""},
      {{"DEBUG", ""}, ""},
      {{"C", "'A'+1"}, ""},
      {{"N", "(2+3)*4"}, ""},
      {{"", ""}, "the name is empty"},
      {{"1X", ""}, "the name 1X does not begin with a letter"},
      {{"A-B", ""}, "the name A-B holds a character other than a letter, digit or _"},
      {{"mod", ""}, "the name mod is an operator of the expressions"},
      {{"ax", "1"}, "the name ax is a register"},
      {{"DS", "1"}, "the name DS is a register"},
      // A symbol of such a name would make every statement with it a Macro-Error.
      {{"nop", ""}, "the name nop is an instruction, prefix or directive"},
      {{"JNE", ""}, "the name JNE is an instruction, prefix or directive"},
      {{"lea", "1"}, "the name lea is an instruction, prefix or directive"},
      {{"REPNZ", ""}, "the name REPNZ is an instruction, prefix or directive"},
      {{"ENDM", ""}, "the name ENDM is an instruction, prefix or directive"},
      {{"DEFB", ""}, "the name DEFB is an instruction, prefix or directive"},
      {{"X", "FOO"}, "the expression of X names a symbol; only numbers and operators can be used"},
      {{"X", "1/0"}, "the expression of X is wrong: Division by zero: 1/0"},
      {{"X", "(1"}, "the expression of X is wrong: Wrong characters: (1"},
      {{"X", "8Q"}, "the expression of X is wrong: Illegal Digits: 8Q"},
      {{"X", "$"}, "the expression of X is no plain number: $"},
  };
  for (const PredefineCase& c : cases) {
    EXPECT_EQ(CheckPredefine(c.predefine), c.reason) << c.predefine.name << "=" << c.predefine.expression;
  }
}

// A predefine is an EQU before the first line: the same code, the same
// symbol section, and the usual error for an EQU of the same name.
TEST(Predefines, DefinedAsAnEquateAtTheTop) {
  const std::string body = " org base\n dw base,debug\n if debug\n db 7\n endif\n";
  AssemblyOptions options;
  options.predefines = {{"base", "100h"}, {"DEBUG", ""}};
  AssemblyOutput defined = AssembleText(body, options, DefaultRunLimits());
  AssemblyOutput equated =
      AssembleText("BASE EQU 100H\nDEBUG EQU 1\n" + body, AssemblyOptions{}, DefaultRunLimits());
  EXPECT_EQ(defined.errorCount, 0);
  EXPECT_EQ(defined.inl, equated.inl);
  auto symbolSection = [](const std::string& prn) { return prn.substr(prn.rfind("Errors occurred.")); };
  EXPECT_EQ(symbolSection(defined.prn), symbolSection(equated.prn));
  EXPECT_NE(symbolSection(defined.prn).find("BASE     = 0100"), std::string::npos);

  // A later predefine of the same name wins, as on other tools' command lines.
  options.predefines = {{"BASE", "1"}, {"DEBUG", "0"}, {"BASE", "100H"}};
  AssemblyOutput again = AssembleText(body, options, DefaultRunLimits());
  equated = AssembleText("BASE EQU 100H\nDEBUG EQU 0\n" + body, AssemblyOptions{}, DefaultRunLimits());
  EXPECT_EQ(again.inl, equated.inl);

  options = Collecting(false);
  options.predefines = {{"BASE", "100H"}};
  EXPECT_EQ(Diagnose("base equ 100h\n", options), "t.src:1:1: error: Variable double defined: BASE\n");

  // A SET that changes a predefined name is a Phase-Error in pass 2, as it
  // is after an EQU at the top; the command line has no source line.
  const std::string changed = "BASE SET 5\n MOV AX,BASE\n";
  AssemblyOutput set = AssembleText(changed, options, DefaultRunLimits());
  AssemblyOutput equatedSet = AssembleText("BASE EQU 100H\n" + changed, AssemblyOptions{}, DefaultRunLimits());
  EXPECT_EQ(set.errorCount, 1);
  EXPECT_EQ(set.errorCount, equatedSet.errorCount);
  EXPECT_EQ(set.inl, equatedSet.inl);
  EXPECT_EQ(Diagnose(changed, options), "t.src: error: Phase-Error: BASE\n");
  EXPECT_EQ(Diagnose("BASE SET 100H\n", options), "");
}

// The outputs do not depend on any diagnostics option: every golden case
// and every example, run plainly and with each option.
TEST(Diagnostics, OptionsLeaveTheOutputsAlone) {
  std::vector<fs::path> sources;
  for (const auto& entry : fs::directory_iterator(fs::path(ZARVO_SOURCE_DIR) / "tests" / "runs" / "golden" / "cases")) {
    if (fs::exists(entry.path() / "source.src")) sources.push_back(entry.path() / "source.src");
  }
  for (const auto& entry : fs::directory_iterator(fs::path(ZARVO_SOURCE_DIR) / "examples")) {
    if (entry.path().extension() == ".src") sources.push_back(entry.path());
  }
  std::sort(sources.begin(), sources.end());
  ASSERT_GE(sources.size(), 10u);
  AssemblyOptions quiet;
  quiet.quiet = true;
  const AssemblyOptions variants[] = {Collecting(false), Collecting(true), quiet};
  for (const fs::path& path : sources) {
    const std::string source = ReadFile(path);
    for (TargetLanguage language : {TargetLanguage::Pascal, TargetLanguage::Modula2}) {
      AssemblyOptions plainOptions;
      plainOptions.language = language;
      plainOptions.sourceAsComment = true;
      const AssemblyOutput plain = AssembleText(source, plainOptions, DefaultRunLimits());
      for (AssemblyOptions options : variants) {
        options.language = language;
        options.sourceAsComment = true;
        const AssemblyOutput run = AssembleText(source, options, DefaultRunLimits());
        EXPECT_EQ(run.inl, plain.inl) << path;
        EXPECT_EQ(run.prn, plain.prn) << path;
        EXPECT_EQ(run.errorCount, plain.errorCount) << path;
        EXPECT_EQ(run.console, options.quiet ? WithoutPassHeadings(plain.console) : plain.console) << path;
        std::size_t errors = 0;
        for (const Diagnostic& d : run.diagnostics) {
          EXPECT_NE(d.line, 0u) << path;
          if (d.severity == Severity::Error) ++errors;
        }
        EXPECT_LE(errors, static_cast<std::size_t>(plain.errorCount)) << path;
        if (options.collectDiagnostics) {
          EXPECT_EQ(errors == 0, plain.errorCount == 0) << path;
        }
      }
    }
  }
}
