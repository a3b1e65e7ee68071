// The prompts on a real terminal (a pseudo-terminal): the two answers are
// single key presses without echo, and the terminal mode is restored however
// the program ends.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;
// Each test plays the user at a terminal: it starts the program on the slave side of a
// pseudo-terminal, waits for a prompt, types at the master side and then checks output, exit
// status and terminal mode. TerminalRun holds both ends, the child and the text collected so far.
// Start must succeed before any other call, and Finish must come before the status is read. Waits
// for prompts, key mode and exit give up after this time, so a hanging program fails the test
// instead of blocking it.
constexpr auto kPatience = std::chrono::seconds(10);

struct TerminalRun {
  int master = -1;
  int slave = -1;  // kept open here, so the terminal's mode can be read after the run
  pid_t pid = -1;
  std::string out;
  int status = 0;

  bool Start(const std::string& dir) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    pid = fork();
    if (pid == 0) {
      close(master);
      // login_tty makes the terminal the child's controlling terminal, which lets a typed
      // interrupt key reach it as a signal. It closes the descriptor it is given, hence the dup.
      if (login_tty(dup(slave)) != 0 || chdir(dir.c_str()) != 0) _exit(126);
      close(slave);
      char* args[] = {const_cast<char*>(ZARVO_BINARY), nullptr};
      execv(args[0], args);
      // _exit keeps a failed child from running the test program's own exit handlers.
      _exit(127);
    }
    return pid > 0;
  }

  bool ReadSome(int timeoutMs) {
    pollfd p{master, POLLIN, 0};
    // A timeout and an error both give false. As the slave stays open here, the end of the
    // program's output shows as silence, not as end of file.
    if (poll(&p, 1, timeoutMs) <= 0) return false;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return false;
    out.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  bool ReadUntil(const std::string& text) {
    auto deadline = Clock::now() + kPatience;
    // The search covers everything read so far, so text that has already appeared matches at once.
    while (out.find(text) == std::string::npos) {
      if (Clock::now() > deadline) return false;
      ReadSome(50);
    }
    return true;
  }

  bool Canonical() {
    termios mode{};
    tcgetattr(slave, &mode);
    // True only with both flags set; switching off either line input or echo ends WaitForKeyMode.
    return (mode.c_lflag & ICANON) != 0 && (mode.c_lflag & ECHO) != 0;
  }

  // Waits until the program has put the terminal into single-key mode.
  bool WaitForKeyMode() {
    auto deadline = Clock::now() + kPatience;
    while (Canonical()) {
      if (Clock::now() > deadline) return false;
      usleep(5000);
    }
    return true;
  }

  void Type(const std::string& text) {
    ssize_t ignored = write(master, text.data(), text.size());
    (void)ignored;
  }

  bool Finish() {
    auto deadline = Clock::now() + kPatience;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
      }
      // Reading goes on while the child runs, since it could block on a full terminal buffer and
      // never exit.
      ReadSome(50);
    }
    while (ReadSome(200)) {
    }
    return true;
  }

  ~TerminalRun() {
    // After Finish has reaped the child, waitpid returns -1 here, so no signal goes to a process
    // number that may be in use again.
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
};

std::string Screen(std::string text, const TempDir& dir) {
  // The terminal sends each newline as "\r\n"; "PASS 1\r\n" becomes "PASS 1\n".
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.replace(at, 2, "\n");
  const std::string path = dir.path.string();
  for (std::size_t at; (at = text.find(path)) != std::string::npos;) text.replace(at, path.size(), "<DIR>");
  return text;
}

TEST(Terminal, AnswersAreSingleSilentKeys) {
  TempDir dir;
  dir.Write("PROG.SRC", " NOP\n");
  TerminalRun run;
  ASSERT_TRUE(run.Start(dir.path.string()));
  ASSERT_TRUE(run.ReadUntil("Sourcefile [.SRC]: ")) << run.out;
  run.Type("PROG\n");
  ASSERT_TRUE(run.ReadUntil("(Y/N)?")) << run.out;
  // Seeing the prompt does not prove that the mode has changed; a key sent too early would be
  // echoed and held back until a newline.
  ASSERT_TRUE(run.WaitForKeyMode());
  run.Type("y");
  ASSERT_TRUE(run.ReadUntil("(P/M)?")) << run.out;
  ASSERT_TRUE(run.WaitForKeyMode());
  run.Type("p");
  ASSERT_TRUE(run.Finish()) << run.out;
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
  // The typed name is the terminal's own echo; the keys show only as the
  // program's answers.
  EXPECT_EQ(Screen(run.out, dir),
            "\nZARVO 1.01  8086 inline assembler for Pascal and Modula-2\n\n"
            "Sourcefile [.SRC]: PROG\n"
            "\nSource  : <DIR>/PROG.SRC\nInline  : <DIR>/PROG.INL\nListing : <DIR>/PROG.PRN\n\n"
            "Sourcecode as comment: (Y/N)? YES\n\n"
            "Pascal or Modula Sourcecode: (P/M)? PASCAL\n"
            "PASS 1\nPASS 2\n\n0 Errors.\n\n");
  EXPECT_TRUE(run.Canonical());
}

TEST(Terminal, ModeIsRestoredWhenAStopSignalEndsTheWait) {
  struct Case {
    const char* title;
    int signal;
    bool typed;  // sent as the interrupt key rather than by kill
  };
  const Case cases[] = {
      {"interrupt key", SIGINT, true},
      {"terminate signal", SIGTERM, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    TerminalRun run;
    ASSERT_TRUE(run.Start(dir.path.string())) << c.title;
    ASSERT_TRUE(run.ReadUntil("Sourcefile [.SRC]: ")) << c.title;
    run.Type("PROG\n");
    ASSERT_TRUE(run.ReadUntil("(Y/N)?")) << c.title;
    ASSERT_TRUE(run.WaitForKeyMode()) << c.title;
    if (c.typed) {
      // The terminal itself turns this byte into SIGINT, so the case also needs signal keys to
      // stay enabled in single-key mode.
      run.Type("\x03");
    } else {
      kill(run.pid, c.signal);
    }
    ASSERT_TRUE(run.Finish()) << c.title;
    // The program must die of the signal itself; an ordinary exit with an error code fails here.
    ASSERT_TRUE(WIFSIGNALED(run.status)) << c.title;
    EXPECT_EQ(WTERMSIG(run.status), c.signal) << c.title;
    EXPECT_TRUE(run.Canonical()) << c.title;
    EXPECT_TRUE(dir.Names().empty()) << c.title;
  }
}

}  // namespace
