// Temporary output files, created exclusively and renamed into place.
#include "driver/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "common/types.h"

namespace {

constexpr int kNameTries = 100;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string TempNameFor(const std::string& finalPath, std::mt19937& random) {
  std::size_t slash = finalPath.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string name = finalPath.substr(0, nameStart) + "." + finalPath.substr(nameStart) + ".";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int i = 0; i < 8; ++i) name.push_back(kLetters[pick(random)]);
  return name + ".tmp";
}

// Swaps the two names' files in one step; false where the system cannot.
bool ExchangeFiles(const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
  return renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
  (void)a;
  (void)b;
  return false;
#endif
}

// The temporary files that exist now, for a stop signal (Ctrl-C, a closed
// terminal, kill) that ends the program during the passes: its handler
// removes them and then lets the signal end the program as it would have.
// A signal handler sees only what lies outside every run, so this is the one
// table of the program that is not part of a run's context; it is written
// only by the functions below, with the stop signals held back.
struct StopCleanupSlot {
  volatile std::sig_atomic_t inUse;
  char path[PATH_MAX];
};
constexpr int kStopCleanupSlots = 4;
StopCleanupSlot stopCleanup[kStopCleanupSlots];
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemoveTemporariesAndStop(int sig) {
  for (StopCleanupSlot& slot : stopCleanup) {
    if (slot.inUse != 0) unlink(slot.path);
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// Holds the stop signals back while the table changes.
struct StopSignalsHeld {
  sigset_t before;
  StopSignalsHeld() {
    sigset_t stops;
    sigemptyset(&stops);
    for (int sig : kStopSignals) sigaddset(&stops, sig);
    sigprocmask(SIG_BLOCK, &stops, &before);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
};

// A signal the program was started to ignore (nohup) stays ignored.
void CatchStopSignals() {
  for (int sig : kStopSignals) {
    struct sigaction current {};
    if (sigaction(sig, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) continue;
    if (current.sa_handler == RemoveTemporariesAndStop) continue;
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndStop;
    sigemptyset(&action.sa_mask);
    for (int other : kStopSignals) sigaddset(&action.sa_mask, other);
    sigaction(sig, &action, nullptr);
  }
}

void RemoveOnStop(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
  StopSignalsHeld held;
  for (StopCleanupSlot& slot : stopCleanup) {
    if (slot.inUse != 0) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.inUse = 1;
    CatchStopSignals();
    return;
  }
}

void ForgetOnStop(const std::string& path) {
  StopSignalsHeld held;
  for (StopCleanupSlot& slot : stopCleanup) {
    if (slot.inUse != 0 && path == slot.path) slot.inUse = 0;
  }
}

int CreateFailureCode(int error) {
  return error == ENOENT || error == ENOTDIR ? rtPathNotFound : rtAccessDenied;
}

}  // namespace

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    ssize_t n = write(fd, text + done, static_cast<std::size_t>(count - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    done += n;
  }
  return done;
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

PendingOutput::~PendingOutput() { DiscardPendingOutput(*this); }

void CreatePendingOutput(PendingOutput& output, const std::string& finalPath) {
  output.finalPath = finalPath;
  // A replaced output keeps the permissions it had.
  mode_t mode = 0666;
  struct stat previous {};
  bool exists = stat(finalPath.c_str(), &previous) == 0;
  // A directory in the output's place could never be replaced: fail now, as
  // creating the file would, before any pass has run.
  if (exists && S_ISDIR(previous.st_mode)) throw RuntimeFailure{rtAccessDenied};
  bool keepMode = exists && S_ISREG(previous.st_mode);
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    std::string temp = TempNameFor(finalPath, random);
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw RuntimeFailure{CreateFailureCode(errno)};
    }
    if (keepMode) fchmod(fd, previous.st_mode & 07777);
    output.buffer.fd = fd;
    output.tempPath = temp;
    RemoveOnStop(temp);
    output.stream.clear();
    return;
  }
  throw RuntimeFailure{rtAccessDenied};
}

void CommitPendingOutput(PendingOutput& output) {
  if (output.tempPath.empty()) return;
  int fd = output.buffer.fd;
  output.buffer.fd = -1;
  if (close(fd) != 0 || !output.stream.good()) {
    DiscardPendingOutput(output);
    throw RuntimeFailure{rtWriteError};
  }
  // An existing output is exchanged with the new one, atomically as a
  // rename over it would replace it, and the old one, now under the
  // temporary name, removed. A rename over an existing file makes some file
  // systems (ext4) write the new file out at once, which a run with large
  // outputs waits for; the exchange leaves the writing to the system's own
  // time. Where it cannot be made (no file yet, or a file system without
  // it), the rename does the work.
  if (ExchangeFiles(output.tempPath, output.finalPath)) {
    // The temporary name now holds the old output, which goes as well.
    unlink(output.tempPath.c_str());
  } else if (std::rename(output.tempPath.c_str(), output.finalPath.c_str()) != 0) {
    DiscardPendingOutput(output);
    throw RuntimeFailure{rtAccessDenied};
  }
  ForgetOnStop(output.tempPath);
  output.tempPath.clear();
}

void DiscardPendingOutput(PendingOutput& output) {
  if (output.buffer.fd >= 0) {
    close(output.buffer.fd);
    output.buffer.fd = -1;
  }
  if (!output.tempPath.empty()) {
    unlink(output.tempPath.c_str());
    ForgetOnStop(output.tempPath);
    output.tempPath.clear();
  }
}
