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
#include <filesystem>
#include <random>

#include "common/types.h"
#include "driver/stop_signals.h"

namespace {

constexpr int kNameTries = 100;
// The most outputs one commit puts in place.
constexpr std::size_t kMaxOutputs = 4;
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
enum class Placed : std::uint8_t { No, Exchanged, RenamedNew, RenamedKept };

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

PendingOutput::~PendingOutput() { DiscardPendingOutput(*this); }

namespace {

// A chain of links longer than this is a loop, as the system takes it.
constexpr int kMaxLinkHops = 40;

// The file a chain of symbolic links at path leads to, by name (path itself
// when it is no link); the file need not exist.
std::string LinkTarget(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat status {};
    if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return path;
    char text[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), text, sizeof text);
    if (n < 0) throw RuntimeFailure{RuntimeErrorFor(FileStep::Open, errno)};
    if (static_cast<std::size_t>(n) >= sizeof text) throw RuntimeFailure{rtPathNotFound};
    std::string target(text, static_cast<std::size_t>(n));
    if (target.empty()) throw RuntimeFailure{rtPathNotFound};
    if (target.front() != '/') {
      const std::size_t slash = path.rfind('/');
      target.insert(0, slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
    }
    path = std::move(target);
  }
  throw RuntimeFailure{rtPathNotFound};
}

// A device, a FIFO or a socket: a file that is no place to put a new file.
bool IsSpecialFile(const struct stat& status) {
  return !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode) && !S_ISLNK(status.st_mode);
}

}  // namespace

void CreatePendingOutput(PendingOutput& output, const std::string& finalPath, const FileOps& ops,
                         std::uint64_t sizeLimit) {
  if (output.name.empty()) output.name = finalPath;
  output.finalPath = finalPath;
  output.buffer.ops = &ops;
  output.buffer.limit = sizeLimit;
  struct stat previous {};
  bool exists = stat(finalPath.c_str(), &previous) == 0;
  // A name that cannot lead to a file (too long, a file as its directory)
  // fails now rather than when the outputs are put in place.
  if (!exists && errno != ENOENT) throw RuntimeFailure{RuntimeErrorFor(FileStep::Open, errno)};
  if (exists && IsSpecialFile(previous)) {
    const int fd = ops.open(finalPath.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC, 0);
    if (fd < 0) throw RuntimeFailure{RuntimeErrorFor(FileStep::Open, errno)};
    output.inPlace = true;
    output.hadPrevious = true;
    output.buffer.fd = fd;
    output.stream.clear();
    return;
  }
  // A link stays a link: the file it leads to is replaced beside itself.
  output.finalPath = LinkTarget(finalPath);
  // A directory in the output's place could never be replaced: fail now, as
  // creating the file would, before any pass has run.
  if (exists && S_ISDIR(previous.st_mode)) throw RuntimeFailure{rtAccessDenied};
  output.hadPrevious = exists;
  // A replaced output keeps its permissions, but not the bits that would
  // let the new file run with another user's rights (set by whoever runs
  // this, root among them) or change who may remove it.
  const mode_t mode = 0666;
  const bool keepMode = exists && S_ISREG(previous.st_mode);
  const mode_t keptMode = previous.st_mode & 0777;
  // The name is made in full before the file exists, so that nothing can
  // fail between creating the file and knowing it must go again.
  const std::string& place = output.finalPath;
  std::size_t slash = place.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string temp = place.substr(0, nameStart);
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
    if (keepMode) fchmod(fd, keptMode);
    output.buffer.fd = fd;
    output.stream.clear();
    return;
  }
  throw RuntimeFailure{rtAccessDenied};
}

namespace {

// Removes a file, once more when the first attempt fails; true when it is
// gone.
bool Remove(const FileOps& ops, const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (ops.unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  }
  return false;
}

// What an output's name holds once a commit has ended, and a file that is
// left under a temporary name.
enum class AtName : std::uint8_t { Previous, New, Missing };
struct Outcome {
  AtName atName = AtName::Previous;
  const std::string* leftOver = nullptr;  // the temporary or kept name of a file that stays
  bool leftOverIsNew = false;
};

// A left-over file as the report names it: by its full path, as the outputs
// are named.
std::string Shown(const std::string& path) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  return ec ? path : full.lexically_normal().string();
}

// Says in plain words what each output holds after a commit that failed
// halfway; empty when all are as before and nothing is left over.
std::string DescribeOutcomes(const std::array<PendingOutput*, kMaxOutputs>& pending,
                             const std::array<Outcome, kMaxOutputs>& outcomes, std::size_t count) {
  bool anyNew = false;
  bool anyOld = false;
  bool anyMissing = false;
  bool anyLeft = false;
  for (std::size_t i = 0; i < count; ++i) {
    anyNew = anyNew || outcomes[i].atName == AtName::New;
    anyOld = anyOld || outcomes[i].atName == AtName::Previous;
    anyMissing = anyMissing || outcomes[i].atName == AtName::Missing;
    anyLeft = anyLeft || outcomes[i].leftOver != nullptr;
  }
  std::string report;
  if ((anyNew && anyOld) || anyMissing) {
    report = "zarvo: the outputs could not be kept together:";
    for (std::size_t i = 0; i < count; ++i) {
      const PendingOutput& output = *pending[i];
      report += i == 0 ? " " : "; ";
      report += output.name;
      switch (outcomes[i].atName) {
        case AtName::New: report += " is the new one"; break;
        case AtName::Previous: report += output.hadPrevious ? " is the previous one" : " was not written"; break;
        case AtName::Missing: report += " is missing"; break;
      }
    }
    report += '\n';
  }
  if (!anyLeft) return report;
  for (std::size_t i = 0; i < count; ++i) {
    const Outcome& outcome = outcomes[i];
    if (outcome.leftOver == nullptr) continue;
    report += "zarvo: " + Shown(*outcome.leftOver) + " holds the " + (outcome.leftOverIsNew ? "new " : "previous ") +
              pending[i]->name + ": it could not be " +
              (outcome.atName == AtName::Missing ? "put back" : "removed") + "\n";
  }
  return report;
}

}  // namespace

void CommitPendingOutputs(std::initializer_list<PendingOutput*> outputs) {
  std::array<PendingOutput*, kMaxOutputs> pending{};
  std::size_t count = 0;
  for (PendingOutput* output : outputs) {
    if (output == nullptr) continue;
    if (output->inPlace && output->buffer.fd >= 0) {
      // Written where it is: closing it is all there is to do, and a failed
      // close fails the run like that of any output.
      RunBound bound = RunBound::None;
      const int code = FinishFile(*output, bound);
      if (code != 0) {
        for (PendingOutput* other : outputs) {
          if (other != nullptr) DiscardPendingOutput(*other);
        }
        throw RuntimeFailure{code, bound};
      }
      continue;
    }
    if (!output->tempPath.empty() && count < kMaxOutputs) pending[count++] = output;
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
  std::array<Outcome, kMaxOutputs> outcomes{};
  // Where the previous outputs and the unused new ones go when they cannot
  // be removed: they are named in the report, so the stop handler leaves
  // them alone.
  auto leaveOver = [&](std::size_t i, const std::string& path, bool isNew) {
    if (outcomes[i].leftOver != nullptr) return;
    outcomes[i].leftOver = &path;
    outcomes[i].leftOverIsNew = isNew;
  };
  auto finish = [&](int failureCode) {
    std::string report = DescribeOutcomes(pending, outcomes, count);
    for (std::size_t i = 0; i < count; ++i) {
      ForgetOnStop(pending[i]->tempPath);
      pending[i]->tempPath.clear();
    }
    if (!report.empty()) throw OutputsApart{{rtWriteError}, std::move(report)};
    if (failureCode != 0) throw RuntimeFailure{failureCode};
  };
  for (std::size_t i = 0; i < count; ++i) {
    PendingOutput& output = *pending[i];
    const FileOps& ops = *output.buffer.ops;
    const char* temp = output.tempPath.c_str();
    const char* final = output.finalPath.c_str();
    const char* kept = output.keptPath.c_str();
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
    int failure = errno;
    if (nothingThere) {
      if (ops.rename(temp, final) == 0) {
        placed[i] = Placed::RenamedNew;
        continue;
      }
      failure = errno;
    } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
      // The previous output keeps a second name until all are in place, so
      // that it can be put back: a second link, or, on a file system
      // without links, the file itself moved aside.
      const bool linked = ops.link(final, kept) == 0;
      const bool aside = !linked && ops.rename(final, kept) == 0;
      failure = errno;
      if (linked || aside) {
        if (ops.rename(temp, final) == 0) {
          placed[i] = Placed::RenamedKept;
          continue;
        }
        failure = errno;
        if (linked && !Remove(ops, output.keptPath)) leaveOver(i, output.keptPath, false);
        if (aside && ops.rename(kept, final) != 0) {
          outcomes[i].atName = AtName::Missing;
          leaveOver(i, output.keptPath, false);
        }
      }
    }
    const int code = RuntimeErrorFor(FileStep::Rename, failure);
    output.failedStep = FileStep::Rename;
    // Put back what is already in place, the last first; what cannot be
    // put back is said.
    for (std::size_t j = i; j-- > 0;) {
      PendingOutput& done = *pending[j];
      const FileOps& doneOps = *done.buffer.ops;
      switch (placed[j]) {
        case Placed::Exchanged:
          if (doneOps.exchange(done.tempPath.c_str(), done.finalPath.c_str()) == 0) {
            if (!Remove(doneOps, done.tempPath)) leaveOver(j, done.tempPath, true);
          } else {
            outcomes[j].atName = AtName::New;
            if (!Remove(doneOps, done.tempPath)) leaveOver(j, done.tempPath, false);
          }
          break;
        case Placed::RenamedNew:
          if (!Remove(doneOps, done.finalPath)) outcomes[j].atName = AtName::New;
          break;
        case Placed::RenamedKept:
          if (doneOps.rename(done.keptPath.c_str(), done.finalPath.c_str()) != 0) {
            outcomes[j].atName = AtName::New;
            if (!Remove(doneOps, done.keptPath)) leaveOver(j, done.keptPath, false);
          }
          break;
        case Placed::No:
          break;
      }
    }
    // The new files that were never put in place.
    for (std::size_t j = i; j < count; ++j) {
      if (!Remove(*pending[j]->buffer.ops, pending[j]->tempPath)) leaveOver(j, pending[j]->tempPath, true);
    }
    finish(code);
  }
  for (std::size_t i = 0; i < count; ++i) {
    PendingOutput& output = *pending[i];
    outcomes[i].atName = AtName::New;
    // The temporary name now holds the previous output, which goes as well.
    const FileOps& ops = *output.buffer.ops;
    if (placed[i] == Placed::Exchanged && !Remove(ops, output.tempPath)) leaveOver(i, output.tempPath, false);
    if (placed[i] == Placed::RenamedKept && !Remove(ops, output.keptPath)) leaveOver(i, output.keptPath, false);
  }
  finish(0);
}

void DiscardPendingOutput(PendingOutput& output) {
  if (output.buffer.fd >= 0) {
    output.buffer.ops->close(output.buffer.fd);
    output.buffer.fd = -1;
  }
  if (!output.tempPath.empty()) {
    Remove(*output.buffer.ops, output.tempPath);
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
