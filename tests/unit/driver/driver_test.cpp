// Whole runs of the driver in this process, with a console and file
// operations that fail where a case says: a console whose reader has gone is
// no failure, an output on standard output that cannot be written is one,
// and the line of every run-time failure names the operation and the file.
#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "common/put_through_buffer.h"
#include "driver/driver.h"
#include "driver/file_ops.h"
#include "temp_dir.h"

namespace {

// A console stream that takes `room` characters and then fails every write
// with `error`, as a pipe whose reader has gone fails with EPIPE.
struct FailingConsole : PutThroughBuffer {
  std::string text;
  std::size_t room = SIZE_MAX;
  int error = 0;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::size_t take = std::min(static_cast<std::size_t>(n), room - std::min(room, text.size()));
    text.append(s, take);
    if (take < static_cast<std::size_t>(n)) errno = error;
    return static_cast<std::streamsize>(take);
  }
};

// File operations that fail one step: the nth output file created, the
// writes to the nth one, the rename (and exchange) to a name, or the reads.
struct FailingFiles {
  int failCreate = 0;
  int failWritesOf = 0;
  std::string failRenameTo;
  bool failReads = false;
  int error = EIO;

  int created = 0;
  std::map<int, int> createdAs;  // descriptor: its place in the order of creation
  FileOps ops = SystemFileOps();

  FailingFiles() {
    const FileOps& system = SystemFileOps();
    ops.open = [this, &system](const char* path, int flags, mode_t mode) {
      if ((flags & O_CREAT) == 0) return system.open(path, flags, mode);
      if (++created == failCreate) {
        errno = error;
        return -1;
      }
      const int fd = system.open(path, flags, mode);
      if (fd >= 0) createdAs[fd] = created;
      return fd;
    };
    ops.write = [this, &system](int fd, const void* data, std::size_t count) -> ssize_t {
      if (createdAs.count(fd) != 0 && createdAs[fd] == failWritesOf) {
        errno = error;
        return -1;
      }
      return system.write(fd, data, count);
    };
    ops.close = [this, &system](int fd) {
      createdAs.erase(fd);
      return system.close(fd);
    };
    ops.read = [this, &system](int fd, void* data, std::size_t count) -> ssize_t {
      if (failReads) {
        errno = error;
        return -1;
      }
      return system.read(fd, data, count);
    };
    auto refusedTo = [this](const char* to) {
      return !failRenameTo.empty() && std::filesystem::path(to).filename() == failRenameTo;
    };
    ops.rename = [this, &system, refusedTo](const char* from, const char* to) {
      if (refusedTo(to)) {
        errno = error;
        return -1;
      }
      return system.rename(from, to);
    };
    ops.exchange = [this, &system, refusedTo](const char* a, const char* b) {
      if (refusedTo(b)) {
        errno = error;
        return -1;
      }
      return system.exchange(a, b);
    };
  }
};

struct DriverRun {
  int exitCode = -1;
  std::string console;
  std::string errors;
};

DriverRun RunIn(const TempDir& dir, const std::vector<std::string>& params, FailingConsole& console,
                const FileOps& ops) {
  WorkingDirectory inDir(dir.path);
  std::ostream consoleStream(&console);
  std::ostringstream errors;
  DriverIo io;
  io.keyboard = -1;
  io.console = &consoleStream;
  io.errors = &errors;
  io.workingDir = dir.path;
  io.files = &ops;
  DriverRun run;
  run.exitCode = RunDriver(params, io);
  run.console = console.text;
  run.errors = errors.str();
  return run;
}

const std::string kOldInline = "old inline\r\n";

// A reader that stops reading the console (zarvo f.src | head -1) leaves a
// complete run; any other console failure, and an output on standard
// output that cannot be written, is a write error.
TEST(DriverRun, AConsoleWhoseReaderHasGoneIsNoFailure) {
  struct Case {
    const char* title;
    std::vector<std::string> params;
    std::string source;
    std::size_t room;
    int error;
    int exitCode;
    bool newInline;
    bool listing;        // a listing is there afterwards
    std::string errors;  // "*": any
  };
  const Case cases[] = {
      {"reader gone after the banner", {"PROG"}, " NOP\n", 10, EPIPE, 0, true, true, ""},
      {"reader gone at once", {"PROG", "Y", "P"}, " NOP\n", 0, EPIPE, 0, true, true, ""},
      {"reader gone, strict run with errors", {"--strict", "PROG"}, " FOO\n", 10, EPIPE, 1, false, true, ""},
      {"console on a full disk", {"PROG"}, " NOP\n", 10, ENOSPC, 101, false, false,
       "Runtime error 101: disk write error\n"},
      // The console goes to standard error then; the inline code on
      // standard output is lost, which is a failure.
      {"inline code to a reader that has gone", {"-q", "-o", "-", "--diagnostics", "PROG"}, " NOP\n", 0, EPIPE, 101,
       false, true,
       "Runtime error 101: disk write error\nzarvo: cannot write standard output: its reader has gone (run-time "
       "error 101)\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("PROG.SRC", c.source);
    dir.Write("PROG.INL", kOldInline);
    FailingConsole console;
    console.room = c.room;
    console.error = c.error;
    FailingFiles files;
    const DriverRun run = RunIn(dir, c.params, console, files.ops);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.title << "\n" << run.errors;
    if (c.errors != "*") {
      EXPECT_EQ(run.errors, c.errors) << c.title;
    }
    EXPECT_EQ(dir.Read("PROG.INL") != kOldInline, c.newInline) << c.title;
    std::set<std::string> names{"PROG.SRC", "PROG.INL"};
    if (c.listing) names.insert("PROG.PRN");
    EXPECT_EQ(dir.Names(), names) << c.title;
  }
}

// The line --diagnostics adds to a run-time error names what failed on
// which file, as the command line named it.
TEST(DriverRun, EveryFailureNamesItsFileAndOperation) {
  struct Case {
    std::vector<std::string> params;
    FailingFiles faults;
    std::string line;  // the line after "Runtime error N: reason"
  };
  auto failing = [](auto set) {
    FailingFiles f;
    set(f);
    return f;
  };
  const Case cases[] = {
      {{"--diagnostics", "-q", "-l", "sub/../L.PRN", "PROG"},
       failing([](FailingFiles& f) { f.failCreate = 2, f.error = EACCES; }),
       "zarvo: cannot create sub/../L.PRN: access denied (run-time error 5)\n"},
      {{"--diagnostics", "-q", "-MD", "PROG"}, failing([](FailingFiles& f) { f.failCreate = 3, f.error = EACCES; }),
       "zarvo: cannot create PROG.d: access denied (run-time error 5)\n"},
      {{"--diagnostics", "-q", "PROG"}, failing([](FailingFiles& f) { f.failWritesOf = 1, f.error = ENOSPC; }),
       "zarvo: cannot write PROG.INL: the data cannot be stored (a full disk, a file size limit) (run-time error "
       "101)\n"},
      {{"--diagnostics", "-q", "PROG"}, failing([](FailingFiles& f) { f.failRenameTo = "PROG.PRN", f.error = EPERM; }),
       "zarvo: cannot rename to PROG.PRN: access denied (run-time error 5)\n"},
      {{"--diagnostics", "-q", "-MF", "P.d", "PROG"},
       failing([](FailingFiles& f) { f.failRenameTo = "P.d", f.error = EACCES; }),
       "zarvo: cannot rename to P.d: access denied (run-time error 5)\n"},
      {{"--diagnostics", "-q", "./PROG"}, failing([](FailingFiles& f) { f.failReads = true; }),
       "zarvo: cannot read ./PROG.SRC: a read error (run-time error 100)\n"},
      // Without --diagnostics the report is the one line it always was.
      {{"-q", "PROG"}, failing([](FailingFiles& f) { f.failRenameTo = "PROG.PRN", f.error = EPERM; }), ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("PROG.SRC", " NOP\n");
    dir.Write("PROG.INL", kOldInline);
    dir.Write("sub/keep", "");
    FailingConsole console;
    const DriverRun run = RunIn(dir, c.params, console, c.faults.ops);
    const std::string report = run.errors.substr(run.errors.find('\n') + 1);
    EXPECT_TRUE(run.errors.starts_with("Runtime error ")) << run.errors;
    EXPECT_EQ(report, c.line) << run.errors;
    // Whatever failed, the previous outputs stay, and nothing new is left.
    EXPECT_EQ(dir.Read("PROG.INL"), kOldInline) << c.line;
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"PROG.SRC", "PROG.INL", "sub"})) << c.line;
  }
}

}  // namespace
