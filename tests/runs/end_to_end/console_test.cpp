// What the built program shows: control characters reach a terminal only as
// \xHH (a pipe or file gets the bytes as ever, the outputs never change),
// diagnostics that cannot be written fail the run, and the console text of a
// run is held to its bound with a closing line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"

namespace {

struct TerminalRun {
  int exitCode = -1;
  std::string shown;  // standard output and standard error, as the terminal got them
};

// Runs the program with its standard streams on a pseudo-terminal in raw
// mode, so that the bytes read are the bytes written.
TerminalRun RunOnTerminal(const TempDir& dir, const std::vector<std::string>& params) {
  TerminalRun run;
  std::vector<std::string> argv = {ZARVO_BINARY};
  argv.insert(argv.end(), params.begin(), params.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  termios raw{};
  cfmakeraw(&raw);
  int terminal = -1;
  const pid_t pid = forkpty(&terminal, nullptr, &raw, nullptr);
  if (pid < 0) return run;
  if (pid == 0) {
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    execv(args[0], args.data());
    _exit(127);
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n > 0) {
      run.shown.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the program has ended
    }
  }
  close(terminal);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// An escape sequence that would clear the screen, and a title setting.
const std::string kClear = "\x1B[2J";
const std::string kTitle = "\x1B]0;owned\x07";

TEST(Console, ControlCharactersReachATerminalOnlyAsEscapes) {
  struct Case {
    const char* title;
    std::vector<std::string> params;
    std::string raw;    // in the text written to a pipe
    std::string shown;  // in the text a terminal gets instead
  };
  const Case cases[] = {
      {"an error line", {"-q", "PROG"}, "Opcode-Error:FOO " + kClear + "\n",
       "Opcode-Error:FOO \\x1B[2J\n"},
      {"a refused option", {"--x" + kTitle}, "unrecognized option '--x" + kTitle + "'\n",
       "unrecognized option '--x\\x1B]0;owned\\x07'\n"},
      {"the path report", {"-o", "P" + kClear + ".INL", "PROG"}, "Inline  : ",
       "/P\\x1B[2J.INL\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("PROG.SRC", " FOO " + kClear + "\n DB '" + kTitle + "'\n");
    BinaryRun piped = RunBinary(dir.path.string(), c.params, "");
    EXPECT_NE((piped.out + piped.err).find(c.raw), std::string::npos) << c.title << "\n" << piped.out << piped.err;
    const std::string pipedInline = dir.Read("PROG.INL");
    TerminalRun shown = RunOnTerminal(dir, c.params);
    EXPECT_EQ(shown.exitCode, piped.exitCode) << c.title;
    EXPECT_NE(shown.shown.find(c.shown), std::string::npos) << c.title << "\n" << shown.shown;
    EXPECT_EQ(shown.shown.find('\x1B'), std::string::npos) << c.title << "\n" << shown.shown;
    // The outputs hold the bytes of the source, whatever the console is.
    EXPECT_EQ(dir.Read("PROG.INL"), pipedInline) << c.title;
  }
  // An output sent to a terminal is the output itself: the source copied
  // into it as comments keeps its bytes.
  TempDir dir;
  dir.Write("PROG.SRC", " DB '" + kTitle + "'\n");
  TerminalRun filter = RunOnTerminal(dir, {"-q", "-p", "-c", "-o", "-", "--no-listing", "PROG"});
  EXPECT_EQ(filter.exitCode, 0);
  EXPECT_NE(filter.shown.find(kTitle), std::string::npos) << filter.shown;
}

// Runs the program with standard error closed, or on a device made here
// that refuses every write; -1 when no such device can be made.
int RunWithStandardError(const TempDir& dir, bool closed, const std::vector<std::string>& params) {
  const std::string full = (dir / "full").string();
  if (!closed && access(full.c_str(), F_OK) != 0 && mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    return -1;
  }
  std::vector<std::string> argv = {ZARVO_BINARY};
  argv.insert(argv.end(), params.begin(), params.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    const int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, 1) < 0) _exit(126);
    close(out);
    if (closed) {
      close(2);
    } else {
      const int device = open("full", O_WRONLY);
      if (device < 0 || dup2(device, 2) < 0) _exit(125);
      close(device);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Diagnostics asked for and lost make the run a write error, and the
// previous outputs stay; a run that writes nothing there is not touched.
TEST(Console, DiagnosticsThatCannotBeWrittenFailTheRun) {
  struct Case {
    const char* title;
    bool closed;
    std::vector<std::string> params;
    int exitCode;
  };
  const Case cases[] = {
      {"--diagnostics, standard error closed", true, {"--diagnostics", "PROG"}, 101},
      {"--diagnostics, standard error full", false, {"--diagnostics", "PROG"}, 101},
      {"-w, a warning, standard error closed", true, {"-w", "PROG"}, 101},
      {"no diagnostics asked for, standard error closed", true, {"PROG"}, 0},
      {"--diagnostics, nothing to say, standard error full", false, {"--diagnostics", "GOOD"}, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("PROG.SRC", " FOO\n MOV AL,300\n");
    dir.Write("GOOD.SRC", " NOP\n");
    dir.Write("PROG.INL", "old inline\r\n");
    const int exitCode = RunWithStandardError(dir, c.closed, c.params);
    if (exitCode == -1 && !c.closed) GTEST_SKIP() << "no device nodes can be made here";
    EXPECT_EQ(exitCode, c.exitCode) << c.title;
    if (c.exitCode != 0) {
      EXPECT_EQ(dir.Read("PROG.INL"), "old inline\r\n") << c.title;
    }
    // Nothing meant for standard error ends up in an output.
    EXPECT_EQ(dir.Read("PROG.INL").find("error"), std::string::npos) << c.title;
  }
}

// The console text counts against the bound of an output: the text past it
// is left out, the run goes on, and one closing line of its own (after the
// line the bound cut) says how much.
TEST(Console, TheConsoleTextIsHeldToTheOutputBound) {
  std::string source;
  for (int i = 0; i < 200; ++i) source += " FOO\n";
  TempDir dir;
  dir.Write("PROG.SRC", source);
  BinaryRun whole = RunBinary(dir.path.string(), {"-q", "--no-listing", "PROG"}, "");
  ASSERT_EQ(whole.exitCode, 0);
  ASSERT_EQ(whole.out.size(), 2u * 200u * std::string("Opcode-Error:FOO \n").size());
  BinaryRun bounded = RunBinary(dir.path.string(), {"-q", "--no-listing", "--max-output", "1K", "PROG"}, "");
  EXPECT_EQ(bounded.exitCode, 0) << bounded.err;
  ASSERT_NE(whole.out[1023], '\n');
  EXPECT_EQ(bounded.out, whole.out.substr(0, 1024) + "\nzarvo: " + std::to_string(whole.out.size() - 1024) +
                             " more bytes of console text past the bound of 1024 bytes were left out (--max-output "
                             "SIZE)\n");
  EXPECT_EQ(bounded.err, "");
}

}  // namespace
