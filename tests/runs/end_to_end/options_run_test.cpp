// Whole runs of the built program with options: where the outputs go, what
// the console and standard error show, the exit status, and what is left on
// disk.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"

namespace {

using Names = std::set<std::string>;

// The console text is expected as one exact string, built in the order kBanner, Report(), the
// comments line, the passes. The blank lines at the start and end of each piece are part of the
// comparison, so moving a newline from one piece to another breaks the cases that use only some of
// them.
const std::string kBanner = "\nZARVO 1.01  8086 inline assembler for Pascal and Modula-2\n\n";
// The leading space matters: a word in column 1 is taken as a label, as the REP warning further
// down shows. One NOP assembles to the single byte 90H, which is why kPascal holds $90 and kModula
// holds 0090H.
const std::string kGood = " NOP\n";
const std::string kFaulty = " NOP\n FOO\n";
const std::string kPascal = "INLINE(\r\n$90\r\n);\r\n";
// The length counts as well as the text: 8 + 7 + 4 = 19 bytes with the CR LF ends. The
// --max-output cases rest on this, as a bound of 18 fails with 101 and a bound of 19 lets the same
// output through.
const std::string kModula = "CODE (\r\n0090H\r\n);\r\n";
const std::string kPascalComments =
    "INLINE(\r\n$90                     (*          NOP                                *)\r\n);\r\n";
// A marker put into PROG.INL before a run. If it is still there afterwards, the run did not
// replace the file, so it must never equal text the program could write.
const std::string kOldInline = "old inline\r\n";
// Ends the messages about a wrong command line. Exit status 2 alone does not imply it: the
// refusals of outputs that clash with the source or with each other end in "nothing was written"
// instead.
const std::string kUsageHint = "Try 'zarvo --help' for more information.\n";

std::string Report(const std::string& source, const std::string& inl, const std::string& prn) {
  return "\nSource  : " + source + "\nInline  : " + inl + "\nListing : " + prn + "\n\n";
}

// Makes the output comparable between runs, as the temporary directory has a different path each
// time. The path is replaced as plain text, with no slash needed after it: for the source named
// "." the message holds the directory's path followed by .SRC and becomes <DIR>.SRC.
std::string Normalised(std::string text, const TempDir& dir) {
  const std::string path = dir.path.string();
  // The search restarts at the beginning after each replacement, so the loop ends only because
  // "<DIR>" does not contain the path. An empty path would be found at 0 for ever.
  for (std::size_t at; (at = text.find(path)) != std::string::npos;) text.replace(at, path.size(), "<DIR>");
  return text;
}

TEST(OptionRun, OutputsConsoleAndStatus) {
  // What the console shows when comments are off. Cases that switch them on with -c or Y leave the
  // console unchecked or run with -q.
  const std::string noComments = "Sourcecode as comment: (Y/N)? NO\n\n";
  const std::string passes = "PASS 1\nPASS 2\n\n0 Errors.\n\n";
  // FOO is reported once in each pass, so one faulty line counts as 2 errors. The space after FOO
  // belongs to the message.
  const std::string faultyPasses = "PASS 1\nOpcode-Error:FOO \nPASS 2\nOpcode-Error:FOO \n\n2 Errors.\n\n";
  struct Case {
    const char* title;
    std::vector<std::string> params;
    std::string input;   // standard input
    std::string source;  // PROG.SRC; PROG.INL holds kOldInline before the run
    // In this table 0 also covers source errors without --strict, 1 means errors or fatal warnings
    // under --strict, and 2 a command line or choice of outputs that was refused. The others are 3
    // for a missing output directory, 101 for a failed write, 203 for macros nested too deep and
    // 255 for a source that cannot be opened.
    int exitCode;
    // A lone "*" here or in err skips the comparison. An empty string does not: it demands that
    // nothing at all was written to that stream.
    std::string out;
    std::string err;
    // The names are checked in both directions, so a file missing from this map fails the case
    // just as a file that was not written does. Use "*" where only the presence of a file matters.
    std::map<std::string, std::string> files;  // every file afterwards; "*": any content
  };
  // Some numbers worked out: COUNT=2*8 is 16 and ONE counts as 1, so MOV AX,COUNT+ONE loads 17,
  // written low byte first as $11/$00. MOV AL,300 keeps the low 8 bits of 012CH, hence 002CH. In
  // the raised macro depth case M calls itself until N reaches 66000, where the IF turns false, so
  // the nesting stays below the bound of 70000.
  const Case cases[] = {
      {"outputs named", {"-o", "out.txt", "--listing=sub/../list.txt", "-p", "PROG"}, "", kGood, 0,
       kBanner + Report("<DIR>/PROG.SRC", "<DIR>/out.txt", "<DIR>/list.txt") + noComments + passes, "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}, {"out.txt", kPascal}, {"list.txt", "*"}}},
      {"no listing", {"--no-listing", "PROG"}, "", kGood, 0,
       kBanner + Report("<DIR>/PROG.SRC", "<DIR>/PROG.INL", "<none>") + noComments + passes, "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kModula}}},
      {"options for the positionals", {"-pc", "PROG"}, "", kGood, 0, "*", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kPascalComments}, {"PROG.PRN", "*"}}},
      {"positionals over options", {"-c", "--pascal", "PROG", "N", "M"}, "", kGood, 0, "*", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kModula}, {"PROG.PRN", "*"}}},
      {"strict, no errors", {"--strict", "PROG"}, "", kGood, 0, "*", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kModula}, {"PROG.PRN", "*"}}},
      {"strict, errors: the inline file stays", {"--strict", "PROG"}, "", kFaulty, 1,
       kBanner + Report("<DIR>/PROG.SRC", "<DIR>/PROG.INL", "<DIR>/PROG.PRN") + noComments + faultyPasses, "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}, {"PROG.PRN", "*"}}},
      {"errors without strict", {"-q", "PROG"}, "", kFaulty, 0, "*", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", "*"}, {"PROG.PRN", "*"}}},
      {"inline to standard output", {"-p", "-o", "-", "PROG"}, "", kGood, 0, kPascal,
       kBanner + Report("<DIR>/PROG.SRC", "<stdout>", "<DIR>/PROG.PRN") + noComments + passes,
       {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}, {"PROG.PRN", "*"}}},
      {"listing to standard output", {"-l-", "--no-listing", "-l", "-", "-o", "x", "PROG"}, "", kGood, 0,
       "*", "*", {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}, {"x", kModula}}},
      {"filter", {"-p", "-"}, " NOP\n", "", 0, kPascal,
       kBanner + Report("<stdin>", "<stdout>", "<none>") + noComments + passes, {{"PROG.INL", kOldInline}}},
      {"filter with comments and a listing", {"-l", "f.prn", "-", "Y", "P"}, " NOP\n", "", 0, kPascalComments,
       "*", {{"PROG.INL", kOldInline}, {"f.prn", "*"}}},
      {"filter, inline file named", {"-o", "f.inl", "-"}, " NOP\n", "", 0, "", "*",
       {{"PROG.INL", kOldInline}, {"f.inl", kModula}}},
      {"filter, strict with errors", {"-q", "--strict", "-"}, " FOO\n", "", 1, "",
       "Opcode-Error:FOO \nOpcode-Error:FOO \n", {{"PROG.INL", kOldInline}}},
      {"quiet: only the error lines", {"-q", "PROG"}, "", kFaulty, 0, "Opcode-Error:FOO \nOpcode-Error:FOO \n", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", "*"}, {"PROG.PRN", "*"}}},
      {"predefined constants", {"-q", "-p", "-DCOUNT=2*8", "-D", "ONE", "--no-listing", "PROG"}, "",
       " MOV AX,COUNT+ONE\n", 0, "", "", {{"PROG.SRC", "*"}, {"PROG.INL", "INLINE(\r\n$B8/$11/$00\r\n);\r\n"}}},
      // As after "COUNT EQU 1" at the top of the source.
      {"a predefine defined again", {"-q", "-DCOUNT=1", "PROG"}, "", "COUNT EQU 2\n", 0,
       "Variable double defined:COUNT\nPhase-Error:COUNT\n", "", {{"PROG.SRC", "*"}, {"PROG.INL", "*"}, {"PROG.PRN", "*"}}},
      {"a predefine refused", {"-D", "COUNT=(1", "PROG"}, "", kGood, 2, "", "*",
       {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}}},
      {"macro depth lowered", {"-q", "--macro-depth=3", "--diagnostics", "PROG"}, "",
       "M MACRO\n M\n ENDM\n M\n", 203, "",
       "Runtime error 203: heap overflow error\nzarvo: macro invocations nested deeper than the bound of 3 "
       "(--macro-depth N)\n",
       {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}}},
      {"macro depth raised", {"-q", "--macro-depth", "70000", "PROG"}, "",
       "N SET 0\nM MACRO\nN SET N+1\n IF 66000-N\n M\n ENDIF\n ENDM\n M\n", 0, "", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", "*"}, {"PROG.PRN", "*"}}},
      {"filter past the output bound", {"-q", "--max-output=18", "-"}, " NOP\n", "", 101, "",
       "Runtime error 101: disk write error\nzarvo: cannot write standard output: an output would grow past the "
       "bound of 18 bytes (--max-output SIZE)\n",
       {{"PROG.INL", kOldInline}}},
      {"filter within the output bound", {"-q", "--max-output=19", "-"}, " NOP\n", "", 0, kModula, "",
       {{"PROG.INL", kOldInline}}},
      {"both to standard output", {"-o-", "-l-", "PROG"}, "", kGood, 2, "",
       "zarvo: the inline code and the listing cannot both go to standard output\n" + kUsageHint,
       {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}}},
      {"filter with the listing to standard output", {"-l", "-", "-"}, " NOP\n", "", 2, "", "*",
       {{"PROG.INL", kOldInline}}},
      {"inline file named as the source", {"-o", "PROG.SRC", "PROG"}, "", kGood, 2, "*",
       "zarvo: the output <DIR>/PROG.SRC is the source file itself; nothing was written\n",
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"listing named as the source", {"-q", "--listing", "./PROG.SRC", "PROG"}, "", kGood, 2, "",
       "zarvo: the output <DIR>/PROG.SRC is the source file itself; nothing was written\n",
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"both outputs one file", {"-q", "-o", "x", "-l", "x", "PROG"}, "", kGood, 2, "",
       "zarvo: the inline-code file and the listing are both <DIR>/x; nothing was written\n",
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"output directory missing", {"-q", "--diagnostics", "-o", "none/x", "PROG"}, "", kGood, 3, "",
       "Runtime error 3: path not found\n"
       "zarvo: cannot create none/x: its directory does not exist (run-time error 3)\n",
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"source missing, quiet", {"-q", "NONE"}, "", kGood, 255, "Datei nicht gefunden.\n", "",
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"source missing, diagnostics", {"-q", "--diagnostics", "sub\\NONE"}, "", kGood, 255,
       "Datei nicht gefunden.\n", "zarvo: cannot open the source sub/NONE.SRC: no such file\n",
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"source is a directory, diagnostics", {"-q", "--diagnostics", "D"}, "", kGood, 255,
       "Datei nicht gefunden.\n", "zarvo: cannot open the source D.SRC: it is a directory\n",
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}, {"D.SRC", "*"}}},
      // "." is the directory itself, whose name is the base name.
      {"source named by a dot, diagnostics", {"-q", "--diagnostics", "."}, "", kGood, 255,
       "Datei nicht gefunden.\n", "zarvo: cannot open the source <DIR>.SRC: no such file\n",
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"unknown option", {"--strict", "--quite", "PROG"}, "", kGood, 2, "",
       "zarvo: unrecognized option '--quite'\n" + kUsageHint, {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"bad bound", {"--macro-depth", "deep", "PROG"}, "", kGood, 2, "",
       "zarvo: invalid argument 'deep' for '--macro-depth': not a positive number\n" + kUsageHint,
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"options without a source", {"-p"}, "PROG\n", kGood, 2, "", "zarvo: no source file given\n" + kUsageHint,
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      // Options anywhere; the positionals keep their order.
      {"options after the source", {"PROG", "-o", "out.txt", "-p", "--no-listing"}, "", kGood, 0,
       kBanner + Report("<DIR>/PROG.SRC", "<DIR>/out.txt", "<none>") + noComments + passes, "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}, {"out.txt", kPascal}}},
      {"options between the positionals", {"PROG", "-q", "Y", "--", "P"}, "", kGood, 0, "", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kPascalComments}, {"PROG.PRN", "*"}}},
      // Nothing misread in silence: a second source is refused before
      // anything is written; a documented word stays a setting even when
      // it names a file.
      {"a source as COMMENTS", {"-q", "--strict", "PROG", "PROG.SRC"}, "", kGood, 2, "",
       "zarvo: the COMMENTS parameter 'PROG.SRC' names a file: one run assembles one source; run zarvo once per "
       "source, or use a make rule\n" + kUsageHint,
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"a source as LANGUAGE, by its base name", {"PROG.SRC", "N", "sub/../PROG"}, "", kGood, 2, "",
       "zarvo: the LANGUAGE parameter 'sub/../PROG' names a file: one run assembles one source; run zarvo once "
       "per source, or use a make rule\n" + kUsageHint,
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"a documented word that names a file", {"-q", "PROG", "N", "PROG"}, "", kGood, 0, "", "",
       {{"PROG.SRC", kGood}, {"PROG.INL", kPascal}, {"PROG.PRN", "*"}}},
      {"a fourth parameter", {"PROG", "Y", "P", "OTHER"}, "", kGood, 2, "",
       "zarvo: unexpected parameter 'OTHER' after LANGUAGE: one run assembles one source; run zarvo once per "
       "source, or use a make rule\n" + kUsageHint,
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      // With --diagnostics each error is reported once, on standard error.
      {"diagnostics without the console's error lines", {"--diagnostics", "PROG"}, "", kFaulty, 0,
       kBanner + Report("<DIR>/PROG.SRC", "<DIR>/PROG.INL", "<DIR>/PROG.PRN") + noComments +
           "PASS 1\nPASS 2\n\n2 Errors.\n\n",
       "PROG.SRC:2:2: error: Opcode-Error: FOO \n", {{"PROG.SRC", "*"}, {"PROG.INL", "*"}, {"PROG.PRN", "*"}}},
      // Warnings as errors, with --strict only; the warnings that fail the
      // run are shown.
      {"strict, fatal warnings", {"-q", "--strict", "-Werror", "PROG"}, "", " MOV AL,300\n", 1, "",
       "PROG.SRC:1:9: warning: value 300 does not fit in a byte (-128 to 255); only its low 8 bits are kept: 300\n",
       {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}, {"PROG.PRN", "*"}}},
      {"strict, fatal warnings, none", {"-q", "--strict", "--fatal-warnings", "PROG"}, "", kGood, 0, "", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kModula}, {"PROG.PRN", "*"}}},
      {"fatal warnings without strict", {"-q", "-Werror", "PROG"}, "", " MOV AL,300\n", 0, "", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", "CODE (\r\n00B0H,002CH\r\n);\r\n"}, {"PROG.PRN", "*"}}},
      // Make dependencies, written with the outputs and only when they are.
      {"make dependencies", {"-q", "-MD", "PROG"}, "", kGood, 0, "", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kModula}, {"PROG.PRN", "*"}, {"PROG.d", "PROG.INL PROG.PRN: PROG.SRC\n"}}},
      {"make dependencies beside a named output", {"-q", "-MD", "-MP", "-o", "out.x", "PROG"}, "", kGood, 0, "", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}, {"out.x", kModula}, {"PROG.PRN", "*"},
        {"out.d", "out.x PROG.PRN: PROG.SRC\n"}}},
      {"make dependencies named, with targets", {"-q", "PROG", "-MF", "deps", "-MT", "$(OUT)/x", "-MT", "y"}, "",
       kGood, 0, "", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kModula}, {"PROG.PRN", "*"}, {"deps", "$(OUT)/x y: PROG.SRC\n"}}},
      {"make dependencies, inline code to standard output", {"-q", "-MD", "-o", "-", "PROG"}, "", kGood, 0,
       kModula, "", {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}, {"PROG.PRN", "*"}, {"PROG.d", "PROG.PRN: PROG.SRC\n"}}},
      {"make dependencies, strict with errors", {"-q", "--strict", "-MD", "PROG"}, "", kFaulty, 1, "*", "",
       {{"PROG.SRC", "*"}, {"PROG.INL", kOldInline}, {"PROG.PRN", "*"}}},
      {"make dependencies of a filter, unnamed", {"-q", "-MD", "-"}, " NOP\n", "", 2, "",
       "zarvo: the dependency file needs a name (-MF FILE) when the inline code goes to standard output\n" +
           kUsageHint,
       {{"PROG.INL", kOldInline}}},
      {"make dependencies of a filter, no target", {"-q", "-MF", "f.d", "-"}, " NOP\n", "", 2, "",
       "zarvo: the dependencies need a target (-MT TARGET) when no output is a file\n" + kUsageHint,
       {{"PROG.INL", kOldInline}}},
      {"make dependencies of a filter", {"-q", "-MF", "f.d", "-MT", "f.INL", "-"}, " NOP\n", "", 0, kModula, "",
       {{"PROG.INL", kOldInline}, {"f.d", "f.INL:\n"}}},
      {"make dependencies over the source", {"-q", "-MF", "PROG.SRC", "PROG"}, "", kGood, 2, "",
       "zarvo: the output <DIR>/PROG.SRC is the source file itself; nothing was written\n",
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
      {"make dependencies over the listing", {"-q", "-MF", "PROG.PRN", "PROG"}, "", kGood, 2, "",
       "zarvo: the listing and the dependency file are both <DIR>/PROG.PRN; nothing was written\n",
       {{"PROG.SRC", kGood}, {"PROG.INL", kOldInline}}},
  };
  // Each case has a directory of its own, so rows do not affect one another and can be added or
  // moved freely.
  for (const Case& c : cases) {
    TempDir dir;
    // An empty source stands for no PROG.SRC at all, as the filter cases need, since they expect
    // no such file afterwards. An empty source file therefore cannot be tested through this table.
    if (!c.source.empty()) dir.Write("PROG.SRC", c.source);
    // Written for the filters too, although they read standard input: finding it unchanged shows
    // that a filter does not fall back on a default output name.
    dir.Write("PROG.INL", kOldInline);
    // Here the expected files also steer the setup: listing D.SRC makes it a directory before the
    // run. Its text has to stay "*", so that the loop below does not try to read it as a file.
    if (c.files.count("D.SRC") != 0) std::filesystem::create_directory(dir / "D.SRC");
    BinaryRun run = RunBinary(dir.path.string(), c.params, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.title << "\n" << run.err;
    if (c.out != "*") {
      EXPECT_EQ(Normalised(run.out, dir), c.out) << c.title;
    }
    if (c.err != "*") {
      EXPECT_EQ(Normalised(run.err, dir), c.err) << c.title;
    }
    // Names with the text "*" are collected as well, so those files must exist even though their
    // contents are not compared.
    Names expectedNames;
    for (const auto& [name, text] : c.files) {
      expectedNames.insert(name);
      if (text != "*") {
        EXPECT_EQ(dir.Read(name), text) << c.title << ": " << name;
      }
    }
    Names names = dir.Names();
    // A directory named sub is scenery for paths such as sub/../list.txt, so it is left out unless
    // a case lists it. Without this the comparison of names below would fail wherever it exists.
    if (names.count("sub") != 0 && c.files.count("sub") == 0) names.erase("sub");
    // Equality of the sets catches leftovers as well as missing files. When -o x and -l x are
    // refused, for instance, neither x nor a temporary file may remain.
    EXPECT_EQ(names, expectedNames) << c.title;
  }
}

// The dependency file names the outputs, the source and every included
// file (once, nested ones and those found in an -I directory too) as make
// reads them, with a phony rule per included file under -MP.
TEST(OptionRun, MakeDependenciesNameEveryIncludedFile) {
  TempDir dir;
  // The names are chosen for characters that make treats specially: a space and # here, a $ in the
  // listing's name below. Including 'a b.inc' twice checks that it is still listed once.
  dir.Write("my prog#1.src", " INCLUDE 'a b.inc'\n INCLUDE 'a b.inc'\n MOV AX,X+Y\n");
  // No more.inc lies beside this file, so the nested INCLUDE has to find it through -I lib, and
  // the rule must show it as lib/more.inc.
  dir.Write("a b.inc", " INCLUDE more.inc\n");
  dir.Write("lib/more.inc", "X EQU 1\nY EQU 2\n");
  // Writing a file brings the directory sub into being for the listing. A missing output directory
  // would end the run with status 3.
  dir.Write("sub/keep", "");
  BinaryRun run =
      RunBinary(dir.path.string(), {"-q", "-MD", "-MP", "-I", "lib", "-l", "sub/$list.PRN", "my prog#1.src"}, "");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The second INCLUDE brings in more.inc again, so X and Y are each defined twice. That is
  // reported on the console, but without --strict the exit status stays 0 and the dependency file
  // is still written.
  EXPECT_EQ(run.out, "Variable double defined:X\nVariable double defined:Y\n");
  // In the file itself a space becomes a backslash and a space, # becomes a backslash and #, and $
  // is doubled. The phony rules cover the two included files and not the source, and the file
  // takes its name from the inline output, my prog#1.INL.
  EXPECT_EQ(dir.Read("my prog#1.d"),
            "my\\ prog\\#1.INL sub/$$list.PRN: my\\ prog\\#1.src \\\n a\\ b.inc \\\n lib/more.inc\n"
            "\na\\ b.inc:\n\nlib/more.inc:\n");
}

// The diagnostics name the source as the user did, with the extension that
// was added, and -w alone shows the warnings only. Neither changes the
// outputs: the listing and the inline-code file are those of a plain run.
TEST(OptionRun, DiagnosticsNameTheSourceAndLeaveTheOutputsAlone) {
  const std::string source = "rep movsw\nSAVE MACRO\n JC DONE\n ENDM\n SAVE\nDONE: FOO\n";
  // Both texts start at the colon because named() puts the file name in front. Later lines of the
  // same text mark the place of the name with <F>.
  const std::string rep = ":1:1: warning: REP in column 1 is taken as a label; indent it to make it the operation\n";
  const std::string errors = ":5:2: error: Opcode-Error: JC DONE\n<F>:3: note: in expansion of macro SAVE\n"
                             "<F>:5:2: note: write JB\n<F>:6:7: error: Opcode-Error: FOO \n";
  // Fills in the file name: with "sub/PROG.src", ":5:2: error" becomes "sub/PROG.src:5:2: error"
  // and "<F>:3:" becomes "sub/PROG.src:3:". The loop ends because no name passed here contains
  // "<F>"; "<stdin>" does not match it.
  auto named = [](std::string text, const std::string& file) {
    for (std::size_t at; (at = text.find("<F>")) != std::string::npos;) text.replace(at, 3, file);
    return file + text;
  };
  struct Case {
    std::vector<std::string> params;
    std::string err;
  };
  // The plain run has to stay first, as its outputs are what the other rows are measured against.
  // Every row must also ask for comments and Pascal, by Y P or by -pc, and write to sub/PROG.INL
  // and sub/PROG.PRN, or the outputs would differ for reasons that have nothing to do with
  // diagnostics.
  const Case cases[] = {
      {{"-q", "sub/PROG", "Y", "P"}, ""},
      {{"-q", "--diagnostics", "sub/PROG", "Y", "P"}, named(rep, "sub/PROG.src") + named(errors, "sub/PROG.src")},
      {{"-q", "-w", "sub\\PROG.src", "Y", "P"}, named(rep, "sub/PROG.src")},
      // A filter's console report goes to standard error too, without its
      // error lines, which the diagnostics replace.
      {{"-qwpc", "--diagnostics", "-o", "sub/PROG.INL", "-l", "sub/PROG.PRN", "-"},
       named(rep, "<stdin>") + named(errors, "<stdin>")},
      {{"-qw", "-o", "sub/PROG.INL", "-l", "sub/PROG.PRN", "-", "Y", "P"},
       "Opcode-Error:JC DONE\nOpcode-Error:FOO \nOpcode-Error:JC DONE\nOpcode-Error:FOO \n" + named(rep, "<stdin>")},
  };
  // Both stay empty until the first case has run and then keep its outputs for the rest of the
  // loop.
  std::string plainInline;
  std::string plainListing;
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("sub/PROG.src", source);
    // The source is supplied both as a file and on standard input, so the rows ending in "-"
    // assemble the same text as those that name the file.
    BinaryRun run = RunBinary(dir.path.string(), c.params, source);
    // The second parameter labels a failure, so each row needs at least two. The status is 0
    // despite the errors because no row gives --strict.
    EXPECT_EQ(run.exitCode, 0) << c.params[1];
    EXPECT_EQ(run.err, c.err) << c.params[1];
    if (plainInline.empty()) {
      plainInline = dir.Read("sub/PROG.INL");
      plainListing = dir.Read("sub/PROG.PRN");
      // Guards against an empty comparison: it proves that the errors reached the inline-code
      // file, and that the text is not empty, which would make the next case set the baseline
      // again.
      ASSERT_NE(plainInline.find("Errors occurred."), std::string::npos);
    }
    EXPECT_EQ(dir.Read("sub/PROG.INL"), plainInline) << c.params[1];
    // As the rows name the source in different ways or read it from standard input, equality also
    // means that the listing does not depend on how the source was given.
    EXPECT_EQ(dir.Read("sub/PROG.PRN"), plainListing) << c.params[1];
  }
}

// A console piped into a reader that stops early (zarvo f.src | head -c 1)
// is no failure: the run completes, writes its outputs and exits as it
// would have. An output sent to that pipe is lost, which is a write error
// (the files are in place by then, as after any run).
TEST(OptionRun, AConsoleReaderThatStopsEarly) {
  // Enough errors to outlast the pipe: 20000 lines reported in two passes make some 40000 console
  // lines of about 20 bytes, roughly 800 KB, while a Linux pipe holds 64 KB by default. With a
  // short source the program could finish before the reader is gone, and nothing would be tested.
  std::string source;
  for (int i = 0; i < 20000; ++i) source += " FOO" + std::to_string(i) + "\n";
  struct Case {
    // Pasted into the shell command without quotes, so that "-l -" arrives as two arguments.
    std::string options;
    // Holds the newline that echo writes after the number.
    std::string status;
    // Whether PROG.INL was replaced. Under --strict the errors keep the old file, just as they
    // would with a reader that stays to the end.
    bool newInline;
  };
  const Case cases[] = {
      {"", "0\n", true},
      {"--strict", "1\n", false},
      {"-l -", "101\n", true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("PROG.SRC", source);
    dir.Write("PROG.INL", kOldInline);
    // The status of a pipeline is that of head, so the inner parentheses save the program's own
    // status to a file first. Standard error goes to err.txt and not into the pipe. As | binds
    // tighter than &&, the cd applies to both sides and head.txt lands in the directory too. The
    // single quotes hold only while neither path contains one.
    const std::string command = "cd '" + dir.path.string() + "' && ('" + ZARVO_BINARY + "' " + c.options +
                                " PROG 2> err.txt; echo $? > status.txt) | head -c 1 > head.txt";
    // A zero here says no more than that cd and head succeeded; how the program itself ended is
    // read from status.txt.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // A program killed by SIGPIPE would leave 141 (128 + 13) here, so the expected 0 and 1 show
    // that it lived through the closed pipe.
    EXPECT_EQ(dir.Read("status.txt"), c.status) << c.options << "\n" << dir.Read("err.txt");
    EXPECT_EQ(dir.Read("PROG.INL") != kOldInline, c.newInline) << c.options;
  }
}

}  // namespace
