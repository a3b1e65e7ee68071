// Keyboard input for the prompts, with raw terminal mode for single keys.
#include "driver/terminal.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "driver/stop_signals.h"

namespace {

int ReadOneByte(int fd) {
  for (;;) {
    unsigned char c = 0;
    ssize_t n = read(fd, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return kNoKey;
  }
}

// Keeps the terminal in single-key mode for its lifetime and puts the saved
// mode back on every way out, exceptions included.
struct RawModeGuard {
  int fd;
  termios saved;
  RawModeGuard(int terminal, const termios& mode) : fd(terminal), saved(mode) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &raw);
  }
  ~RawModeGuard() { tcsetattr(fd, TCSANOW, &saved); }
  RawModeGuard(const RawModeGuard&) = delete;
  RawModeGuard& operator=(const RawModeGuard&) = delete;
};

// The signals that end the program while it waits for a key. They are held
// back during the wait and seen through a signal descriptor, so that the
// terminal is restored before they take effect.
sigset_t StopSignalsNotBlocked() {
  sigset_t current;
  sigprocmask(SIG_BLOCK, nullptr, &current);
  sigset_t stops;
  sigemptyset(&stops);
  for (int sig : kStopSignals) {
    if (sigismember(&current, sig) == 0) sigaddset(&stops, sig);
  }
  return stops;
}

enum class WaitResult { key, signal };

WaitResult WaitForKey(int fd, int signalFd, int& key) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {signalFd, POLLIN, 0}};
    int ready = poll(fds, signalFd >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      key = kNoKey;
      return WaitResult::key;
    }
    if (signalFd >= 0 && (fds[1].revents & POLLIN) != 0) return WaitResult::signal;
    if (fds[0].revents != 0) {
      key = ReadOneByte(fd);
      return WaitResult::key;
    }
  }
}

}  // namespace

TypedLine ReadTypedLine(int fd) {
  TypedLine line;
  for (;;) {
    int c = ReadOneByte(fd);
    if (c == kNoKey) break;
    if (c == '\n') {
      line.lineEnded = true;
      break;
    }
    line.text.push_back(static_cast<char>(c));  // cut at 255 by the text itself
  }
  if (!line.text.empty() && line.text.back() == '\r') line.text.truncate(line.text.size() - 1);
  return line;
}

int ReadKeyPress(int fd) {
  termios saved{};
  if (isatty(fd) == 0 || tcgetattr(fd, &saved) != 0) {
    // Answers piped or redirected come as lines: the line end after an
    // answer (or before it) is no key the user meant.
    for (;;) {
      int c = ReadOneByte(fd);
      if (c != '\r' && c != '\n') return c;
    }
  }
  for (;;) {
    sigset_t stops = StopSignalsNotBlocked();
    sigset_t before;
    sigprocmask(SIG_BLOCK, &stops, &before);
    int signalFd = signalfd(-1, &stops, SFD_CLOEXEC);
    int key = kNoKey;
    WaitResult result;
    {
      RawModeGuard raw(fd, saved);
      result = WaitForKey(fd, signalFd, key);
    }
    if (signalFd >= 0) close(signalFd);
    // With the terminal restored, a pending stop signal now takes effect.
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (result == WaitResult::key) return key;
    // The signal was ignored or handled: keep waiting for the key.
  }
}
