// Whole runs of the built program: the console dialogue in both modes, exit
// codes, and what is left on disk after each kind of ending.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"

namespace {

using Names = std::set<std::string>;

// Runs the built program as a separate process and judges it from outside, by exit code, console
// text and the files in its directory. The tests give the runs temporary directories, mostly fill
// them with a small source, start the program through RunBinary or, for signals, fork and exec,
// and then compare. The expected texts are put together from the constants here, with the
// directory's changing path replaced by <DIR>. Directory listings are compared as whole sets, so a
// leftover temporary file fails a test just as a missing output does.
const std::string kBanner = "\nZARVO 1.01  8086 inline assembler for Pascal and Modula-2\n\n";
const std::string kReport =
    "\nSource  : <DIR>/PROG.SRC\nInline  : <DIR>/PROG.INL\nListing : <DIR>/PROG.PRN\n\n";
const Names kAllThree = {"PROG.SRC", "PROG.INL", "PROG.PRN"};
const Names kSourceOnly = {"PROG.SRC"};

// Makes console text comparable between runs by replacing every occurrence of the temporary path;
// the report alone holds it three times.
std::string Normalised(std::string text, const TempDir& dir) {
  const std::string path = dir.path.string();
  for (std::size_t at; (at = text.find(path)) != std::string::npos;) text.replace(at, path.size(), "<DIR>");
  return text;
}

TEST(WholeRun, ConsoleTextAndExitCode) {
  struct Case {
    const char* title;
    std::vector<std::string> params;
    std::string input;
    const char* source;  // text of PROG.SRC; nullptr: there is no source
    int exitCode;
    std::string console;
    Names files;
  };
  // Assembly errors still end with exit code 0 and all outputs; the single FOO is reported in both
  // passes, hence 2 errors. An empty name gives 1 and a missing source 255, and neither leaves an
  // output. Where input ends before the questions are answered, the answers fall to no comments
  // and Modula-2.
  const Case cases[] = {
      {"parameters, comments on", {"PROG", "yes", "pascal"}, "", " NOP\n", 0,
       kBanner + kReport + "Sourcecode as comment: (Y/N)? YES\n\n\nPASS 1\nPASS 2\n\n0 Errors.\n\n", kAllThree},
      {"one parameter", {"PROG"}, "", " NOP\n", 0,
       kBanner + kReport + "Sourcecode as comment: (Y/N)? NO\n\nPASS 1\nPASS 2\n\n0 Errors.\n\n", kAllThree},
      {"prompts, Y and P", {}, "PROG\nYP", " NOP\n", 0,
       kBanner + "Sourcefile [.SRC]: PROG\n" + kReport +
           "Sourcecode as comment: (Y/N)? YES\n\nPascal or Modula Sourcecode: (P/M)? PASCAL\n"
           "PASS 1\nPASS 2\n\n0 Errors.\n\n",
       kAllThree},
      {"prompts, answers on lines of their own", {}, "PROG\nY\nP\n", " NOP\n", 0,
       kBanner + "Sourcefile [.SRC]: PROG\n" + kReport +
           "Sourcecode as comment: (Y/N)? YES\n\nPascal or Modula Sourcecode: (P/M)? PASCAL\n"
           "PASS 1\nPASS 2\n\n0 Errors.\n\n",
       kAllThree},
      {"prompts, CR LF line ends and empty lines", {}, "PROG\r\n\r\n\r\ny\r\n\np", " NOP\n", 0,
       kBanner + "Sourcefile [.SRC]: PROG\n" + kReport +
           "Sourcecode as comment: (Y/N)? YES\n\nPascal or Modula Sourcecode: (P/M)? PASCAL\n"
           "PASS 1\nPASS 2\n\n0 Errors.\n\n",
       kAllThree},
      {"prompts, input ends after line ends", {}, "PROG\nN\n\r\n", " NOP\n", 0,
       kBanner + "Sourcefile [.SRC]: PROG\n" + kReport +
           "Sourcecode as comment: (Y/N)? NO\nPascal or Modula Sourcecode: (P/M)?MODULA-2\n"
           "PASS 1\nPASS 2\n\n0 Errors.\n\n",
       kAllThree},
      {"prompts, lower-case n and p", {}, "PROG\nnp", " NOP\n", 0,
       kBanner + "Sourcefile [.SRC]: PROG\n" + kReport +
           "Sourcecode as comment: (Y/N)? NO\nPascal or Modula Sourcecode: (P/M)? PASCAL\n"
           "PASS 1\nPASS 2\n\n0 Errors.\n\n",
       kAllThree},
      {"prompts, input ends after the name", {}, "PROG\n", " NOP\n", 0,
       kBanner + "Sourcefile [.SRC]: PROG\n" + kReport +
           "Sourcecode as comment: (Y/N)? NO\nPascal or Modula Sourcecode: (P/M)?MODULA-2\n"
           "PASS 1\nPASS 2\n\n0 Errors.\n\n",
       kAllThree},
      {"empty name", {}, "\nYP", " NOP\n", 1, kBanner + "Sourcefile [.SRC]: \nProgram aborted. \n", kSourceOnly},
      {"no input at all", {}, "", " NOP\n", 1, kBanner + "Sourcefile [.SRC]: \nProgram aborted. \n",
       kSourceOnly},
      {"missing source", {"PROG", "Y"}, "", nullptr, 255,
       kBanner + kReport + "Sourcecode as comment: (Y/N)? YES\n\n\nDatei nicht gefunden.\n\n", {}},
      {"missing source, prompts", {}, "PROG\nnp", nullptr, 255,
       kBanner + "Sourcefile [.SRC]: PROG\n" + kReport +
           "Sourcecode as comment: (Y/N)? NO\nPascal or Modula Sourcecode: (P/M)? PASCAL\n"
           "Datei nicht gefunden.\n\n",
       {}},
      {"assembly errors", {"PROG", "N", "P"}, "", " FOO\n", 0,
       kBanner + kReport +
           "Sourcecode as comment: (Y/N)? NO\n\nPASS 1\nOpcode-Error:FOO \nPASS 2\nOpcode-Error:FOO \n"
           "\n2 Errors.\n\n",
       kAllThree},
  };
  for (const Case& c : cases) {
    // A directory for each case, so the listing below shows what this run alone left.
    TempDir dir;
    if (c.source != nullptr) dir.Write("PROG.SRC", c.source);
    BinaryRun run = RunBinary(dir.path.string(), c.params, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.title;
    EXPECT_EQ(Normalised(run.out, dir), c.console) << c.title;
    // Even the aborted and missing-source runs report on standard output and leave standard error
    // empty.
    EXPECT_EQ(run.err, "") << c.title;
    EXPECT_EQ(dir.Names(), c.files) << c.title;
  }
}

// The options, from parameters or keys, reach the inline-code file, and both
// outputs are written beside the source under its base name.
TEST(WholeRun, OptionsAndNamesReachTheOutputs) {
  // The same NOP, opcode 90H, in the four forms that the two options can produce: Pascal writes
  // $90, Modula-2 writes 0090H.
  const std::string pascalComments =
      "INLINE(\r\n$90                     (*          NOP                                *)\r\n);\r\n";
  const std::string pascalPlain = "INLINE(\r\n$90\r\n);\r\n";
  const std::string modulaComments =
      "CODE (\r\n0090H                   (*          NOP                                *)\r\n);\r\n";
  const std::string modulaPlain = "CODE (\r\n0090H\r\n);\r\n";
  struct Case {
    std::vector<std::string> params;
    std::string input;
    const char* sourceFile;  // where the source is written
    const char* inlFile;     // where the outputs must appear
    const char* prnFile;
    std::string inl;
  };
  // The last row shows that an empty line is not an answer. In "PROG\n\nP" the P goes to the
  // comments question, where it means no, and the language falls to Modula-2. Had the empty line
  // counted, P would have chosen Pascal and the file would hold $90. Other rows cover a backslash
  // as directory separator, a name ending in a dot, and the lower-case extension.
  const Case cases[] = {
      {{"PROG"}, "", "PROG.SRC", "PROG.INL", "PROG.PRN", modulaPlain},
      {{"PROG", "y", "p"}, "", "PROG.SRC", "PROG.INL", "PROG.PRN", pascalComments},
      {{"PROG", "N", "Pascal"}, "", "PROG.SRC", "PROG.INL", "PROG.PRN", pascalPlain},
      {{"PROG", "Yes", "M"}, "", "PROG.SRC", "PROG.INL", "PROG.PRN", modulaComments},
      {{"SUB\\PROG.ASM", "x", "modula"}, "", "SUB/PROG.ASM", "SUB/PROG.INL", "SUB/PROG.PRN", modulaPlain},
      {{"PROG."}, "", "PROG.", "PROG.INL", "PROG.PRN", modulaPlain},
      {{"low", "Y"}, "", "low.src", "low.INL", "low.PRN", modulaComments},
      {{}, "PROG\nyp", "PROG.SRC", "PROG.INL", "PROG.PRN", pascalComments},
      {{}, "SUB/PROG.ASM\r\nNM", "SUB/PROG.ASM", "SUB/PROG.INL", "SUB/PROG.PRN", modulaPlain},
      {{}, "PROG\nN\nP\n", "PROG.SRC", "PROG.INL", "PROG.PRN", pascalPlain},
      {{}, "PROG\n\nP", "PROG.SRC", "PROG.INL", "PROG.PRN", modulaPlain},
  };
  for (const Case& c : cases) {
    const std::string title = c.params.empty() ? "typed " + c.input : c.params[0];
    TempDir dir;
    dir.Write(c.sourceFile, " NOP\n");
    BinaryRun run = RunBinary(dir.path.string(), c.params, c.input);
    EXPECT_EQ(run.exitCode, 0) << title;
    // Built from the expected file names and searched for, not compared whole, since the text
    // around it depends on whether the options were typed or given as parameters.
    const std::string report = "\nSource  : <DIR>/" + std::string(c.sourceFile) + "\nInline  : <DIR>/" + c.inlFile +
                               "\nListing : <DIR>/" + c.prnFile + "\n\n";
    EXPECT_NE(Normalised(run.out, dir).find(report), std::string::npos) << title << "\n" << run.out;
    EXPECT_EQ(dir.Read(c.inlFile), c.inl) << title;
    // The heading is 28 characters long; what follows it in the listing is not checked here.
    EXPECT_EQ(dir.Read(c.prnFile).substr(0, 28), "ZARVO 1.01 Assembler-Listing") << title;
  }
}

TEST(WholeRun, HelpAndVersion) {
  struct Case {
    std::vector<std::string> params;
    int exitCode;
    std::string outStart;
  };
  // The word "help" without dashes is looked up as a source, is not found and so ends with 255,
  // while a misspelled option ends with 2.
  const Case cases[] = {
      {{"--version"}, 0, "ZARVO 1.01\n"},
      {{"--help"}, 0, "Usage: zarvo"},
      {{"--help", "Y"}, 0, "Usage: zarvo"},
      {{"-h"}, 0, "Usage: zarvo"},
      {{"-V"}, 0, "ZARVO 1.01\n"},
      // Options are spelled exactly; a word that is no option is a source name.
      {{"--Version"}, 2, ""},
      {{"help"}, 255, "\nZARVO 1.01"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    BinaryRun run = RunBinary(dir.path.string(), c.params, "");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.params[0];
    EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << c.params[0];
    // None of these runs may create a file, not even the one that takes its word for a source
    // name.
    EXPECT_TRUE(dir.Names().empty()) << c.params[0];
  }
  // The table compares only the start of the output; this makes sure that nothing follows the
  // version line.
  TempDir dir;
  EXPECT_EQ(RunBinary(dir.path.string(), {"--version"}, "").out, "ZARVO 1.01\n");
}

TEST(WholeRun, AnOutputThatIsTheSourceStopsTheRun) {
  struct Case {
    const char* title;
    const char* name;
    const char* linkedOutput;  // a hard link to the source with this name, or nullptr
  };
  // Outputs take the source's base name, so a source called PROG.PRN would be overwritten by its
  // own listing. In the hard-link row the names differ but lead to the same file, so comparing
  // names is not enough to notice it.
  const Case cases[] = {
      {"listing named as source", "PROG.PRN", nullptr},
      {"inline file named as source", "PROG.INL", nullptr},
      {"inline file hard-linked to the source", "PROG.SRC", "PROG.INL"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string text = " NOP ; keep me\n";
    dir.Write(c.name, text);
    Names before = dir.Names();
    if (c.linkedOutput != nullptr) {
      std::filesystem::create_hard_link(dir / c.name, dir / c.linkedOutput);
      // The link is there before the run, so it belongs to the names expected afterwards.
      before.insert(c.linkedOutput);
    }
    BinaryRun run = RunBinary(dir.path.string(), {c.name, "Y", "P"}, "");
    EXPECT_EQ(run.exitCode, 2) << c.title;
    EXPECT_NE(run.err.find("source"), std::string::npos) << c.title << ": " << run.err;
    // Read after the run: the refusal has to come before anything is written through either name.
    EXPECT_EQ(dir.Read(c.name), text) << c.title;
    EXPECT_EQ(dir.Names(), before) << c.title;
  }
}

TEST(WholeRun, DirectoryAsSourceIsNotFound) {
  TempDir dir;
  // The name exists but cannot be read as a source, and the run must end like one with a missing
  // file. The set compared at the end still holds the directory's name.
  std::filesystem::create_directory(dir / "PROG.SRC");
  BinaryRun run = RunBinary(dir.path.string(), {"PROG"}, "");
  EXPECT_EQ(run.exitCode, 255);
  EXPECT_NE(run.out.find("\nDatei nicht gefunden.\n\n"), std::string::npos) << run.out;
  EXPECT_EQ(dir.Names(), kSourceOnly);
}

// Run-time failures end the run with the error number as exit code and leave
// the outputs of an earlier run as they were, with no temporary file behind.
TEST(WholeRun, RuntimeFailuresKeepThePreviousOutputs) {
  // 400 lines of 57 characters make 22,800 characters of source, so that the outputs outgrow the
  // limit of the write-failure row.
  std::string bigSource;
  for (int i = 0; i < 400; ++i) bigSource += " NOP ; a comment long enough to fill the listing quickly\n";
  struct Case {
    const char* title;
    int exitCode;
    long fileSizeLimit;
    bool listingIsDirectory;
    bool sourceIsUnreadable;
  };
  // The unreadable source can be opened and fails only when read, which is why it ends with 100
  // and not with the 255 of a missing source.
  const Case cases[] = {
      {"write failure", 101, 2000, false, false},
      {"listing cannot be created", 5, 0, true, false},
      {"read failure", 100, 0, false, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.sourceIsUnreadable) {
      // Reading a process's own memory at offset 0 fails with an I/O error.
      std::filesystem::create_symlink("/proc/self/mem", dir / "PROG.SRC");
    } else {
      dir.Write("PROG.SRC", bigSource);
    }
    dir.Write("PROG.INL", "old inline\r\n");
    if (c.listingIsDirectory) {
      // A directory already holds the listing's name, so the listing cannot take its place.
      std::filesystem::create_directory(dir / "PROG.PRN");
    } else {
      dir.Write("PROG.PRN", "old listing\r\n");
    }
    BinaryRun run = RunBinary(dir.path.string(), {"PROG", "Y", "P"}, "", c.fileSizeLimit);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.title;
    std::string expectedReport = "Runtime error " + std::to_string(c.exitCode);
    EXPECT_EQ(run.err.substr(0, expectedReport.size()), expectedReport) << c.title << ": " << run.err;
    // The inline file must stay old even when only the listing fails: the two outputs are replaced
    // together or not at all.
    EXPECT_EQ(dir.Read("PROG.INL"), "old inline\r\n") << c.title;
    if (!c.listingIsDirectory) {
      EXPECT_EQ(dir.Read("PROG.PRN"), "old listing\r\n") << c.title;
    }
    // Holds for the directory row as well, since the set knows only names; any temporary file
    // would be a fourth one.
    EXPECT_EQ(dir.Names(), kAllThree) << c.title;
  }
}

// A stop signal during the passes ends the program by that signal, removes
// its temporary outputs and leaves the outputs of an earlier run as they
// were. The run is held (SIGSTOP) once both temporary outputs exist and
// given the signal only if they still do; a run that ended first is repeated
// with a longer source.
TEST(WholeRun, StopSignalDuringThePassesRemovesTheTemporaryOutputs) {
  for (int stop : {SIGINT, SIGTERM, SIGHUP}) {
    bool signalled = false;
    // Up to five tries, from 100,000 lines to 25,600,000, each four times longer than the last,
    // until a run lasts long enough to be caught with both temporary outputs on disk.
    for (int lines = 100000; !signalled && lines <= 25600000; lines *= 4) {
      TempDir dir;
      std::string source;
      for (int i = 0; i < lines; ++i) source += " NOP\n";
      dir.Write("PROG.SRC", source);
      dir.Write("PROG.INL", "old inline\r\n");
      dir.Write("PROG.PRN", "old listing\r\n");
      const pid_t pid = fork();
      if (pid == 0) {
        // Keeps the program's console text out of the test's own output and gives it no input to
        // wait for.
        const int null = open("/dev/null", O_RDWR);
        for (int fd : {0, 1, 2}) dup2(null, fd);
        // An ignored signal stays ignored across exec, as SIGHUP does under nohup. Without this
        // reset the program could inherit that and behave differently from one started normally.
        signal(stop, SIG_DFL);
        if (chdir(dir.path.c_str()) != 0) _exit(126);
        execl(ZARVO_BINARY, ZARVO_BINARY, "PROG", "N", "P", static_cast<char*>(nullptr));
        // Reached only when exec fails. _exit leaves without running the exit handlers and
        // flushing the buffers that the child copied from the test process.
        _exit(127);
      }
      ASSERT_GT(pid, 0);
      int status = 0;
      // Five names are the three files plus two temporary outputs. The loop polls without blocking
      // until they are all there or the program has ended.
      bool ended = false;
      while (!ended && dir.Names().size() < 5) ended = waitpid(pid, &status, WNOHANG) == pid;
      // waitpid has already collected the process here, so there is nothing left to signal.
      if (ended) continue;
      kill(pid, SIGSTOP);
      // WUNTRACED makes this return for a stopped process as well as for one that ended before
      // SIGSTOP arrived.
      ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
      // Counted again because the program ran on between the first count and the stop. Now that it
      // is held, the directory can no longer change under the test.
      if (!WIFSTOPPED(status) || dir.Names().size() < 5) {
        kill(pid, SIGKILL);
        kill(pid, SIGCONT);
        waitpid(pid, &status, 0);
        continue;
      }
      // The signal stays pending while the process is stopped and is delivered once SIGCONT lets
      // it go on. Sent in the other order, the program could finish its passes first.
      kill(pid, stop);
      kill(pid, SIGCONT);
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      signalled = true;
      // A program that caught the signal and then exited with a code would fail here; the parent
      // must see a death by that very signal.
      ASSERT_TRUE(WIFSIGNALED(status)) << stop;
      EXPECT_EQ(WTERMSIG(status), stop);
      EXPECT_EQ(dir.Names(), kAllThree) << stop;
      EXPECT_EQ(dir.Read("PROG.INL"), "old inline\r\n") << stop;
      EXPECT_EQ(dir.Read("PROG.PRN"), "old listing\r\n") << stop;
    }
    // Fails when the program got away in all five tries, so the test cannot pass without having
    // sent its signal.
    EXPECT_TRUE(signalled) << stop;
  }
}

}  // namespace
