// Temporary output files, created exclusively and put into place together.
#include "driver/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <random>

#include "common/types.h"

namespace {

constexpr int kNameTries = 100;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
// The temporary file's name: hidden, and as long for every output, so that
// any output name the file system takes works.
constexpr std::string_view kTempPrefix = ".zarvo-";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kKeptSuffix = ".old";
static_assert(kKeptSuffix.size() == kTempSuffix.size());
constexpr int kTempLetters = 8;

// Fills the name part of the temporary path, which already holds the
// directory and room for the name.
void PickTempName(std::string& temp, std::size_t nameStart, std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  for (int i = 0; i < kTempLetters; ++i) temp[nameStart + kTempPrefix.size() + i] = kLetters[pick(random)];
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

// Holds the stop signals back for its lifetime: while the table changes, and
// while the outputs are put into place, so that a signal never ends the
// program with one output new and the other old.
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

// Called with the stop signals held.
void RemoveOnStop(const std::string& path) {
  if (path.size() >= PATH_MAX) return;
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

// How an output was put into place while the outputs are committed, and so
// how it is put back.
enum class Placed : std::uint8_t { No, Exchanged, RenamedNew, RenamedKept, RenamedOver };

// Closes the file and tells how its writing went: 0, or the run-time error.
int FinishFile(PendingOutput& output, RunBound& bound) {
  const FileOps& ops = *output.buffer.ops;
  int fd = output.buffer.fd;
  output.buffer.fd = -1;
  int closed = fd >= 0 ? ops.close(fd) : 0;
  int closeError = closed != 0 ? errno : 0;
  if (output.buffer.limitReached) {
    bound = RunBound::OutputSize;
    return rtWriteError;
  }
  if (output.buffer.writeError != 0) return RuntimeErrorFor(FileStep::Write, output.buffer.writeError);
  if (!output.stream.good()) return rtWriteError;
  if (closed != 0) return RuntimeErrorFor(FileStep::Close, closeError);
  return 0;
}

}  // namespace

std::streamsize DescriptorBuffer::xsputn(const char* text, std::streamsize count) {
  if (count <= 0) return 0;
  auto want = static_cast<std::uint64_t>(count);
  std::uint64_t room = written < limit ? limit - written : 0;
  if (want > room) {
    // Nothing past the limit is written, so the file never holds more.
    limitReached = true;
    want = room;
  }
  std::uint64_t done = 0;
  while (done < want) {
    ssize_t n = ops->write(fd, text + done, static_cast<std::size_t>(want - done));
    if (n < 0) {
      if (errno == EINTR) continue;
      writeError = errno;
      break;
    }
    done += static_cast<std::uint64_t>(n);
  }
  written += done;
  return static_cast<std::streamsize>(done);
}

DescriptorBuffer::int_type DescriptorBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  char ch = traits_type::to_char_type(c);
  return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

PendingOutput::~PendingOutput() { DiscardPendingOutput(*this); }

void CreatePendingOutput(PendingOutput& output, const std::string& finalPath, const FileOps& ops,
                         std::uint64_t sizeLimit) {
  output.finalPath = finalPath;
  output.buffer.ops = &ops;
  output.buffer.limit = sizeLimit;
  // A replaced output keeps the permissions it had.
  mode_t mode = 0666;
  struct stat previous {};
  bool exists = stat(finalPath.c_str(), &previous) == 0;
  // A name that cannot lead to a file (too long, a file as its directory)
  // fails now rather than when the outputs are put in place.
  if (!exists && errno != ENOENT) throw RuntimeFailure{RuntimeErrorFor(FileStep::Open, errno)};
  // A directory in the output's place could never be replaced: fail now, as
  // creating the file would, before any pass has run.
  if (exists && S_ISDIR(previous.st_mode)) throw RuntimeFailure{rtAccessDenied};
  bool keepMode = exists && S_ISREG(previous.st_mode);
  // The name is made in full before the file exists, so that nothing can
  // fail between creating the file and knowing it must go again.
  std::size_t slash = finalPath.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string temp = finalPath.substr(0, nameStart);
  temp += kTempPrefix;
  temp.append(kTempLetters, 'x');
  temp += kTempSuffix;
  output.tempPath.reserve(temp.size());
  output.keptPath.reserve(temp.size());
  std::mt19937 random(static_cast<std::mt19937::result_type>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ (static_cast<long long>(getpid()) << 16)));
  for (int attempt = 0; attempt < kNameTries; ++attempt) {
    PickTempName(temp, nameStart, random);
    StopSignalsHeld held;
    int fd = ops.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      throw RuntimeFailure{RuntimeErrorFor(FileStep::Open, errno)};
    }
    output.tempPath.assign(temp);  // fits the room reserved: no allocation
    RemoveOnStop(output.tempPath);
    output.keptPath.assign(temp);
    output.keptPath.replace(output.keptPath.size() - kKeptSuffix.size(), kKeptSuffix.size(), kKeptSuffix);
    if (keepMode) fchmod(fd, previous.st_mode & 07777);
    output.buffer.fd = fd;
    output.stream.clear();
    return;
  }
  throw RuntimeFailure{rtAccessDenied};
}

void CommitPendingOutputs(std::initializer_list<PendingOutput*> outputs) {
  constexpr std::size_t kMaxOutputs = 4;
  std::array<PendingOutput*, kMaxOutputs> pending{};
  std::size_t count = 0;
  for (PendingOutput* output : outputs) {
    if (output != nullptr && !output->tempPath.empty() && count < kMaxOutputs) pending[count++] = output;
  }
  auto discardAll = [&] {
    for (std::size_t i = 0; i < count; ++i) DiscardPendingOutput(*pending[i]);
  };
  // Every file written and closed before any replaces anything.
  for (std::size_t i = 0; i < count; ++i) {
    RunBound bound = RunBound::None;
    int code = FinishFile(*pending[i], bound);
    if (code != 0) {
      pending[i]->failedStep = FileStep::Write;
      discardAll();
      throw RuntimeFailure{code, bound};
    }
  }
  StopSignalsHeld held;
  std::array<Placed, kMaxOutputs> placed{};
  for (std::size_t i = 0; i < count; ++i) {
    PendingOutput& output = *pending[i];
    const FileOps& ops = *output.buffer.ops;
    const char* temp = output.tempPath.c_str();
    const char* final = output.finalPath.c_str();
    // An existing output is exchanged with the new one, atomically as a
    // rename over it would replace it, and the old one, now under the
    // temporary name, removed once all are in place. A rename over an
    // existing file makes some file systems (ext4) write the new file out
    // at once, which a run with large outputs waits for; the exchange leaves
    // the writing to the system's own time. Where it cannot be made (no file
    // yet, or a file system without it), the rename does the work.
    if (ops.exchange(temp, final) == 0) {
      placed[i] = Placed::Exchanged;
      continue;
    }
    const bool nothingThere = errno == ENOENT;
    if (nothingThere || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
      // The previous output keeps a second name until all are in place, so
      // that it can be put back (where the file system has links).
      const bool kept = !nothingThere && ops.link(final, output.keptPath.c_str()) == 0;
      if (ops.rename(temp, final) == 0) {
        placed[i] = nothingThere ? Placed::RenamedNew : kept ? Placed::RenamedKept : Placed::RenamedOver;
        continue;
      }
      const int renameError = errno;
      if (kept) ops.unlink(output.keptPath.c_str());
      errno = renameError;
    }
    const int code = RuntimeErrorFor(FileStep::Rename, errno);
    output.failedStep = FileStep::Rename;
    // Put back what is already in place, the last first.
    for (std::size_t j = i; j-- > 0;) {
      PendingOutput& done = *pending[j];
      const FileOps& doneOps = *done.buffer.ops;
      if (placed[j] == Placed::Exchanged) {
        doneOps.exchange(done.tempPath.c_str(), done.finalPath.c_str());
      } else if (placed[j] == Placed::RenamedNew) {
        doneOps.rename(done.finalPath.c_str(), done.tempPath.c_str());
      } else if (placed[j] == Placed::RenamedKept) {
        doneOps.rename(done.keptPath.c_str(), done.finalPath.c_str());
      } else {
        // The previous file is gone; the new one stays, as it must.
        ForgetOnStop(done.tempPath);
        done.tempPath.clear();
      }
    }
    discardAll();
    throw RuntimeFailure{code};
  }
  for (std::size_t i = 0; i < count; ++i) {
    PendingOutput& output = *pending[i];
    // The temporary name now holds the previous output, which goes as well.
    if (placed[i] == Placed::Exchanged) output.buffer.ops->unlink(output.tempPath.c_str());
    if (placed[i] == Placed::RenamedKept) output.buffer.ops->unlink(output.keptPath.c_str());
    ForgetOnStop(output.tempPath);
    output.tempPath.clear();
  }
}

void DiscardPendingOutput(PendingOutput& output) {
  if (output.buffer.fd >= 0) {
    output.buffer.ops->close(output.buffer.fd);
    output.buffer.fd = -1;
  }
  if (!output.tempPath.empty()) {
    output.buffer.ops->unlink(output.tempPath.c_str());
    ForgetOnStop(output.tempPath);
    output.tempPath.clear();
  }
}

int WriteFailureCode(std::initializer_list<const PendingOutput*> outputs, int otherwise) {
  for (const PendingOutput* output : outputs) {
    if (output != nullptr && output->buffer.writeError != 0) {
      return RuntimeErrorFor(FileStep::Write, output->buffer.writeError);
    }
  }
  return otherwise;
}

const PendingOutput* OutputPastLimit(std::initializer_list<const PendingOutput*> outputs) {
  for (const PendingOutput* output : outputs) {
    if (output != nullptr && output->buffer.limitReached) return output;
  }
  return nullptr;
}
