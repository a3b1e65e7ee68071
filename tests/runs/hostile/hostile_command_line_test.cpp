// Hostile command lines against the built program: arguments at and past
// their limits, bytes that are no option, binary standard input, outputs
// that name a directory or the source through a link. Each run ends with
// its defined status and message, leaves the source and the directory as
// they were, keeps the previous inline code where the run did not finish,
// and leaves no temporary file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"
#include "read_file.h"

namespace {

const std::string kGood = " NOP\n";
const std::string kFaulty = " NOP\n FOO\n";
const std::string kOldInline = "old inline\r\n";

// Every byte but Ctrl-Z (which would end the source) four times over.
std::string BinaryLines() {
  std::string text;
  for (int round = 0; round < 4; ++round) {
    for (int c = 0; c < 256; ++c) {
      if (c != 0x1a) text += static_cast<char>(c);
    }
    text += "\n";
  }
  return text;
}

TEST(HostileCommandLine, EndsAsDefinedAndLeavesNothingBehind) {
  const std::string longName(256, 'A');
  const std::string name255(255, 'A');
  std::string longExpression = "X=";
  while (longExpression.size() < 2 + 256) longExpression += "1+";
  longExpression.resize(2 + 256);
  longExpression.back() = '1';
  struct Case {
    const char* title;
    std::vector<std::string> params;
    std::string input;   // standard input
    std::string source;  // PROG.SRC
    int exitCode;
    std::string errHas;  // a part of standard error ("" when it must be empty)
    std::string outHas;  // a part of standard output ("" when anything goes)
    bool newInline;      // PROG.INL replaced (else it keeps kOldInline)
    std::set<std::string> added;  // names beside the fixture afterwards
  };
  const Case cases[] = {
      {"a name of 256 characters", {"-D", longName, "PROG"}, "", kGood, 2, "longer than 255 characters", "", false, {}},
      {"a name of 255 characters", {"-q", "-D", name255 + "=2", "PROG"}, "", kGood, 0, "", "", true, {"PROG.PRN"}},
      {"an expression of 256 characters", {"-D", longExpression, "PROG"}, "", kGood, 2,
       "the expression of X is longer than 255 characters", "", false, {}},
      {"a number past 32 bits", {"-q", "-DX=99999999999999999999", "PROG"}, "", kGood, 0, "", "", true, {"PROG.PRN"}},
      {"a line feed in an expression", {"-DX=1\n", "PROG"}, "", kGood, 2, "Wrong characters", "", false, {}},
      {"control bytes as options", {"-\x01\x7f\xff", "PROG"}, "", kGood, 2, "unrecognized option", "", false, {}},
      {"a long option of bytes", {"--\xfe\xff=1", "PROG"}, "", kGood, 2, "unrecognized option", "", false, {}},
      {"an output bound of 0", {"--max-output", "0", "PROG"}, "", kGood, 2, "not a positive size", "", false, {}},
      {"an output bound past 64 bits", {"--max-output=18446744073709551616", "PROG"}, "", kGood, 2, "too large", "",
       false, {}},
      {"an output bound past 64 bits by its suffix", {"--max-output=17179869184G", "PROG"}, "", kGood, 2, "too large",
       "", false, {}},
      {"the largest output bound", {"-q", "--max-output=18446744073709551615", "PROG"}, "", kGood, 0, "", "", true,
       {"PROG.PRN"}},
      {"an output bound of one byte", {"-q", "--max-output", "1", "PROG"}, "", kGood, 101, "(--max-output SIZE)", "",
       false, {}},
      {"a depth of 0", {"--macro-depth", "0", "PROG"}, "", kGood, 2, "not a positive number", "", false, {}},
      {"a depth of -1", {"--macro-depth", "-1", "PROG"}, "", kGood, 2, "not a positive number", "", false, {}},
      {"a depth past 64 bits", {"--macro-depth", "99999999999999999999", "PROG"}, "", kGood, 2,
       "too large (at most 4294967295)", "", false, {}},
      {"one expanded line", {"-q", "--macro-lines", "1", "PROG"}, "", "M MACRO\n NOP\n ENDM\n M\n M\n", 203,
       "(--macro-lines N)", "", false, {}},
      {"binary standard input", {"-q", "--diagnostics", "-"}, BinaryLines(), kGood, 0, "<stdin>:1:1: error: ",
       "CODE (\r\n", false, {}},
      {"the inline code named as a directory", {"-q", "-o", "dir", "PROG"}, "", kGood, 5, "Runtime error 5", "", false,
       {}},
      {"the listing named as a directory", {"-q", "-l", "dir", "PROG"}, "", kGood, 5, "Runtime error 5", "", false,
       {}},
      {"the inline code named as the source through a link", {"-q", "-o", "link", "PROG"}, "", kGood, 2,
       "is the source file itself", "", false, {}},
      {"the listing named as the source through a link", {"-q", "--listing=./link", "PROG"}, "", kGood, 2,
       "is the source file itself", "", false, {}},
      {"strict with errors and diagnostics", {"-q", "--strict", "--diagnostics", "PROG"}, "", kFaulty, 1,
       "PROG.SRC:2:2: error: Opcode-Error: FOO", "", false, {"PROG.PRN"}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("PROG.SRC", c.source);
    dir.Write("PROG.INL", kOldInline);
    std::filesystem::create_directory(dir / "dir");
    std::filesystem::create_symlink("PROG.SRC", dir / "link");
    const BinaryRun run = RunBinary(dir.path.string(), c.params, c.input);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.title << "\n" << run.err;
    if (c.errHas.empty()) {
      EXPECT_EQ(run.err, "") << c.title;
    } else {
      EXPECT_NE(run.err.find(c.errHas), std::string::npos) << c.title << "\n" << run.err;
    }
    if (!c.outHas.empty()) {
      EXPECT_NE(run.out.find(c.outHas), std::string::npos) << c.title << "\n" << run.out;
    }
    EXPECT_EQ(dir.Read("PROG.SRC"), c.source) << c.title;
    const std::string inl = dir.Read("PROG.INL");
    if (c.newInline) {
      EXPECT_TRUE(inl.starts_with("CODE (\r\n")) << c.title;
    } else {
      EXPECT_EQ(inl, kOldInline) << c.title;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "dir")) << c.title;
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link")) << c.title;
    std::set<std::string> expected = {"PROG.SRC", "PROG.INL", "dir", "link"};
    expected.insert(c.added.begin(), c.added.end());
    EXPECT_EQ(dir.Names(), expected) << c.title;
  }
}

// Standard input is held in memory for the two passes: an input larger than
// the memory bound (here a sparse file past 512 MiB, which reads as zeros
// without a disk behind it) ends the run at the bound, named, instead of
// taking all the machine's memory as an endless input would.
TEST(HostileCommandLine, StandardInputPastTheMemoryBound) {
  TempDir dir;
  const std::filesystem::path input = dir / "input";
  std::ofstream(input).close();
  std::filesystem::resize_file(input, (std::uintmax_t{512} << 20) + 1);
  const std::filesystem::path err = dir / "err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(input.c_str(), O_RDONLY);
    const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || errors < 0 || chdir(dir.path.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(errors, 1);
    dup2(errors, 2);
    execl(ZARVO_BINARY, ZARVO_BINARY, "-q", "-o", "out.inl", "-", static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 203);
  EXPECT_EQ(ReadFile(err),
            "Runtime error 203: heap overflow error\n"
            "zarvo: standard input is larger than the memory bound of 512 MiB\n");
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"input", "err"}));
}

}  // namespace
