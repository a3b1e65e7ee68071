// The outputs of whole runs in this process, with file operations that fail
// where a case says: both outputs change together or not at all, every
// failure gives its own run-time error number, and no temporary file stays.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/types.h"
#include "driver/driver.h"
#include "driver/file_ops.h"
#include "temp_dir.h"

namespace {

using Names = std::set<std::string>;

TEST(FileFailures, EachErrnoHasTheNumberThatFits) {
  struct Case {
    FileStep step;
    int error;
    int code;
  };
  const Case cases[] = {
      {FileStep::Open, ENOSPC, rtWriteError},       {FileStep::Open, EDQUOT, rtWriteError},
      {FileStep::Open, EFBIG, rtWriteError},        {FileStep::Open, EIO, rtWriteError},
      {FileStep::Write, ENOSPC, rtWriteError},      {FileStep::Close, EIO, rtWriteError},
      {FileStep::Close, EDQUOT, rtWriteError},      {FileStep::Rename, ENOSPC, rtWriteError},
      {FileStep::Open, EACCES, rtAccessDenied},     {FileStep::Open, EPERM, rtAccessDenied},
      {FileStep::Open, EROFS, rtAccessDenied},      {FileStep::Open, EISDIR, rtAccessDenied},
      {FileStep::Rename, EEXIST, rtAccessDenied},   {FileStep::Rename, ENOTEMPTY, rtAccessDenied},
      {FileStep::Rename, EXDEV, rtAccessDenied},    {FileStep::Open, EMFILE, rtAccessDenied},
      {FileStep::Open, ENOENT, rtPathNotFound},     {FileStep::Open, ENOTDIR, rtPathNotFound},
      {FileStep::Rename, ENAMETOOLONG, rtPathNotFound}, {FileStep::Open, ELOOP, rtPathNotFound},
      {FileStep::Open, ENOMEM, rtOutOfMemory},      {FileStep::Write, ENOMEM, rtOutOfMemory},
      // An errno the table does not know: the number of the step.
      {FileStep::Open, EPROTO, rtAccessDenied},     {FileStep::Rename, EPROTO, rtAccessDenied},
      {FileStep::Write, EPROTO, rtWriteError},      {FileStep::Close, EPROTO, rtWriteError},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RuntimeErrorFor(c.step, c.error), c.code)
        << "step " << static_cast<int>(c.step) << ", " << strerrorname_np(c.error);
  }
}

// The system's operations, but the n-th call of one kind fails with an
// errno; the temporary files are told apart by the order they are created
// in (the inline-code file first).
struct Faults {
  enum Kind { None, Open, Write, Close, Rename, Exchange, Unlink, Link };
  Kind kind = None;
  int nth = 0;
  int error = 0;
  // More calls that fail with the same errno, as kind and nth.
  std::vector<std::pair<Kind, int>> also;
  bool noExchange = false;  // a file system that cannot exchange files
  bool noLinks = false;     // nor make a second link
  int signalOnRename = 0;   // raised in the first rename or exchange

  std::map<Kind, int> calls;
  FileOps ops = SystemFileOps();

  bool Fails(Kind k) {
    const int n = ++calls[k];
    if (kind == k && n == nth) return true;
    for (const auto& [otherKind, otherNth] : also) {
      if (otherKind == k && otherNth == n) return true;
    }
    return false;
  }

  Faults() {
    const FileOps& system = SystemFileOps();
    ops.open = [this, &system](const char* path, int flags, mode_t mode) {
      // Only the temporary outputs count: the source is opened read-only.
      if ((flags & O_CREAT) != 0 && Fails(Open)) {
        errno = error;
        return -1;
      }
      return system.open(path, flags, mode);
    };
    ops.write = [this, &system](int fd, const void* data, std::size_t count) -> ssize_t {
      if (Fails(Write)) {
        errno = error;
        return -1;
      }
      return system.write(fd, data, count);
    };
    ops.close = [this, &system](int fd) {
      int result = system.close(fd);
      if (Fails(Close)) {
        errno = error;
        return -1;
      }
      return result;
    };
    ops.rename = [this, &system](const char* from, const char* to) {
      if (signalOnRename != 0 && calls[Rename] + calls[Exchange] == 0) raise(signalOnRename);
      if (Fails(Rename)) {
        errno = error;
        return -1;
      }
      return system.rename(from, to);
    };
    ops.exchange = [this, &system](const char* a, const char* b) {
      if (signalOnRename != 0 && calls[Rename] + calls[Exchange] == 0) raise(signalOnRename);
      if (noExchange) {
        errno = EINVAL;
        return -1;
      }
      if (Fails(Exchange)) {
        errno = error;
        return -1;
      }
      return system.exchange(a, b);
    };
    ops.unlink = [this, &system](const char* path) {
      if (Fails(Unlink)) {
        errno = error;
        return -1;
      }
      return system.unlink(path);
    };
    ops.link = [this, &system](const char* existing, const char* added) {
      if (noLinks) {
        errno = EPERM;
        return -1;
      }
      if (Fails(Link)) {
        errno = error;
        return -1;
      }
      return system.link(existing, added);
    };
  }
};

struct DriverRun {
  int exitCode = -1;
  std::string console;
  std::string errors;
};

DriverRun RunIn(const TempDir& dir, const FileOps& ops) {
  WorkingDirectory inDir(dir.path);
  std::ostringstream console;
  std::ostringstream errors;
  DriverIo io;
  io.keyboard = -1;
  io.console = &console;
  io.errors = &errors;
  io.workingDir = dir.path;
  io.files = &ops;
  DriverRun run;
  run.exitCode = RunDriver({"PROG", "Y", "P"}, io);
  run.console = console.str();
  run.errors = errors.str();
  return run;
}

const std::string kOldInline = "old inline\r\n";
const std::string kOldListing = "old listing\r\n";

// A failure at any step after the passes leaves both previous outputs (or
// none, where there were none), whichever output it struck.
TEST(OutputCommit, BothOutputsOrNeither) {
  struct Case {
    const char* title;
    Faults::Kind kind;
    int nth;
    int error;
    bool previousOutputs;
    bool noExchange;
    int exitCode;
  };
  const Case cases[] = {
      {"nothing fails", Faults::None, 0, 0, true, false, 0},
      {"nothing fails, no previous outputs", Faults::None, 0, 0, false, false, 0},
      {"nothing fails, no exchange", Faults::None, 0, 0, true, true, 0},
      // The listing is closed first, then the inline-code file.
      {"listing: close fails", Faults::Close, 1, EIO, true, false, 101},
      {"inline-code file: close fails", Faults::Close, 2, EIO, true, false, 101},
      {"inline-code file: close finds the disk full", Faults::Close, 2, ENOSPC, false, false, 101},
      {"inline-code file: creating finds the disk full", Faults::Open, 1, ENOSPC, true, false, 101},
      {"listing: creating finds the quota used", Faults::Open, 2, EDQUOT, true, false, 101},
      {"listing: creating is refused", Faults::Open, 2, EACCES, true, false, 5},
      {"the disk fills while writing", Faults::Write, 1, ENOSPC, true, false, 101},
      {"memory runs out while writing", Faults::Write, 1, ENOMEM, true, false, 203},
      {"second exchange refused", Faults::Exchange, 2, EACCES, true, false, 5},
      {"second rename refused, no previous outputs", Faults::Rename, 2, EACCES, false, false, 5},
      {"second rename finds the name too long", Faults::Rename, 2, ENAMETOOLONG, false, false, 3},
      // Without the exchange the previous outputs are kept by a second link.
      {"no exchange, second rename refused", Faults::Rename, 2, EACCES, true, true, 5},
      {"no exchange, first rename refused", Faults::Rename, 1, EPERM, true, true, 5},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("PROG.SRC", " NOP\n");
    if (c.previousOutputs) {
      dir.Write("PROG.INL", kOldInline);
      dir.Write("PROG.PRN", kOldListing);
    }
    Faults faults;
    faults.kind = c.kind;
    faults.nth = c.nth;
    faults.error = c.error;
    faults.noExchange = c.noExchange;
    DriverRun run = RunIn(dir, faults.ops);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.title << "\n" << run.errors;
    if (c.exitCode == 0) {
      EXPECT_EQ(dir.Read("PROG.INL").substr(0, 7), "INLINE(") << c.title;
      EXPECT_EQ(dir.Read("PROG.PRN").substr(0, 10), "ZARVO 1.01") << c.title;
      EXPECT_EQ(dir.Names(), (Names{"PROG.SRC", "PROG.INL", "PROG.PRN"})) << c.title;
      continue;
    }
    EXPECT_TRUE(run.errors.starts_with("Runtime error " + std::to_string(c.exitCode) + ":")) << c.title << run.errors;
    if (c.previousOutputs) {
      EXPECT_EQ(dir.Read("PROG.INL"), kOldInline) << c.title;
      EXPECT_EQ(dir.Read("PROG.PRN"), kOldListing) << c.title;
      EXPECT_EQ(dir.Names(), (Names{"PROG.SRC", "PROG.INL", "PROG.PRN"})) << c.title;
    } else {
      EXPECT_EQ(dir.Names(), Names{"PROG.SRC"}) << c.title;
    }
  }
}

// The names that hold a temporary file of a run.
std::vector<std::string> Leftovers(const TempDir& dir) {
  std::vector<std::string> left;
  for (const std::string& name : dir.Names()) {
    if (name.starts_with(".zarvo-")) left.push_back(name);
  }
  return left;
}

// Without the exchange or without links the previous outputs are kept
// aside until both are in place; when putting back or removing fails too,
// the run ends with 101 and says by name what each output holds and which
// file was left where. The listing is put in place first.
TEST(OutputCommit, OutputsThatCannotBeKeptTogetherAreNamed) {
  using Also = std::vector<std::pair<Faults::Kind, int>>;
  struct Case {
    const char* title;
    Faults::Kind kind;
    int nth;
    Also also;
    bool noExchange;
    bool noLinks;
    int exitCode;
    bool listingNew;
    bool inlineNew;
    std::vector<std::string> said;  // in the report, after the directory
    bool leftover;                  // the file a line of the report names stays
  };
  const Case cases[] = {
      {"no exchange nor links, second rename fails", Faults::Rename, 4, {}, true, true, 5, false, false, {}, false},
      {"removing the previous output fails once", Faults::Unlink, 1, {}, false, false, 0, true, true, {}, false},
      {"a close fails, and removing a temporary file fails once", Faults::Close, 1, {{Faults::Unlink, 1}}, false,
       false, 101, false, false, {}, false},
      {"second exchange and the exchange back fail", Faults::Exchange, 2, {{Faults::Exchange, 3}}, false, false,
       101, true, false,
       {"the outputs could not be kept together: DIR/PROG.PRN is the new one; DIR/PROG.INL is the previous one\n"},
       false},
      {"the same, and the previous listing cannot be removed", Faults::Exchange, 2,
       {{Faults::Exchange, 3}, {Faults::Unlink, 1}, {Faults::Unlink, 2}}, false, false, 101, true, false,
       {"DIR/PROG.PRN is the new one; DIR/PROG.INL is the previous one\n", " holds the previous DIR/PROG.PRN: it could not be removed\n"},
       true},
      {"no exchange nor links, putting the first back fails", Faults::Rename, 4, {{Faults::Rename, 6}}, true, true,
       101, true, false, {"DIR/PROG.PRN is the new one; DIR/PROG.INL is the previous one\n"}, false},
      {"no exchange nor links, putting the second back fails", Faults::Rename, 4, {{Faults::Rename, 5}}, true, true,
       101, false, false,
       {"DIR/PROG.PRN is the previous one; DIR/PROG.INL is missing\n", ".old holds the previous DIR/PROG.INL: it could not be put back\n"},
       true},
      {"no exchange, links: the kept link cannot be removed", Faults::Rename, 2, {{Faults::Unlink, 1}, {Faults::Unlink, 2}},
       true, false, 101, false, false, {".old holds the previous DIR/PROG.INL: it could not be removed\n"}, true},
      {"both in place, the previous listing cannot be removed", Faults::Unlink, 1, {{Faults::Unlink, 2}}, false, false,
       101, true, true, {" holds the previous DIR/PROG.PRN: it could not be removed\n"}, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("PROG.SRC", " NOP\n");
    dir.Write("PROG.INL", kOldInline);
    dir.Write("PROG.PRN", kOldListing);
    Faults faults;
    faults.kind = c.kind;
    faults.nth = c.nth;
    faults.error = EIO;
    if (c.exitCode == 5) faults.error = EACCES;
    faults.also = c.also;
    faults.noExchange = c.noExchange;
    faults.noLinks = c.noLinks;
    DriverRun run = RunIn(dir, faults.ops);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.title << "\n" << run.errors;
    EXPECT_EQ(dir.Read("PROG.PRN").starts_with("ZARVO 1.01"), c.listingNew) << c.title;
    if (!c.inlineNew && !c.said.empty() && c.said[0].find("PROG.INL is missing") != std::string::npos) {
      EXPECT_FALSE(std::filesystem::exists(dir / "PROG.INL")) << c.title;
    } else {
      EXPECT_EQ(dir.Read("PROG.INL").starts_with("INLINE("), c.inlineNew) << c.title;
    }
    if (c.exitCode != 0) {
      EXPECT_TRUE(run.errors.starts_with("Runtime error " + std::to_string(c.exitCode) + ":")) << c.title << run.errors;
    }
    for (std::string said : c.said) {
      for (std::size_t at; (at = said.find("DIR")) != std::string::npos;) said.replace(at, 3, dir.path.string());
      EXPECT_NE(run.errors.find(said), std::string::npos) << c.title << "\n" << run.errors;
    }
    const std::vector<std::string> left = Leftovers(dir);
    if (c.leftover) {
      ASSERT_EQ(left.size(), 1u) << c.title;
      EXPECT_NE(run.errors.find("zarvo: " + (dir / left[0]).string() + " holds the previous "), std::string::npos)
          << c.title << "\n" << run.errors;
    } else {
      EXPECT_TRUE(left.empty()) << c.title << "\n" << run.errors;
    }
  }
}

// What a run left: each output new, previous or missing, and the
// temporary files.
struct RunState {
  std::string inl;  // "new", "old" or "missing"
  std::string prn;
  std::vector<std::string> left;
};

RunState StateOf(const TempDir& dir) {
  auto state = [&](const char* name, const std::string& newStart, const std::string& old) {
    if (!std::filesystem::exists(dir / name)) return std::string("missing");
    const std::string text = dir.Read(name);
    if (text == old) return std::string("old");
    return std::string(text.starts_with(newStart) ? "new" : "other");
  };
  return {state("PROG.INL", "INLINE(", kOldInline), state("PROG.PRN", "ZARVO 1.01", kOldListing), Leftovers(dir)};
}

// Any one or two failing calls among the file operations of a run, on file
// systems with and without the exchange and links: a run that ends with 0
// has both outputs new; one that ends otherwise without a word on the
// outputs has both previous; otherwise it ends with 101, and its report
// says what each output holds and names every file that is left.
TEST(OutputCommit, AnyFailingCallsKeepThePromise) {
  const Faults::Kind kinds[] = {Faults::Open,     Faults::Write,  Faults::Close, Faults::Rename,
                                Faults::Exchange, Faults::Unlink, Faults::Link};
  struct FileSystem {
    bool noExchange;
    bool noLinks;
  };
  const FileSystem fileSystems[] = {{false, false}, {true, false}, {true, true}};
  std::vector<std::pair<Faults::Kind, int>> calls;
  for (Faults::Kind kind : kinds) {
    for (int nth = 1; nth <= 6; ++nth) calls.emplace_back(kind, nth);
  }
  int apart = 0;
  for (const FileSystem& fs : fileSystems) {
    for (std::size_t a = 0; a < calls.size(); ++a) {
      for (std::size_t b = a; b < calls.size(); ++b) {
        TempDir dir;
        dir.Write("PROG.SRC", " NOP\n");
        dir.Write("PROG.INL", kOldInline);
        dir.Write("PROG.PRN", kOldListing);
        Faults faults;
        faults.kind = calls[a].first;
        faults.nth = calls[a].second;
        if (b != a) faults.also = {calls[b]};
        faults.error = EIO;
        faults.noExchange = fs.noExchange;
        faults.noLinks = fs.noLinks;
        const DriverRun run = RunIn(dir, faults.ops);
        const RunState state = StateOf(dir);
        const std::string where = "failing calls " + std::to_string(a) + " and " + std::to_string(b) +
                                  (fs.noExchange ? ", no exchange" : "") + (fs.noLinks ? ", no links" : "") + "\n" +
                                  run.errors + "inline " + state.inl + ", listing " + state.prn;
        const bool said = run.errors.find("zarvo: ") != std::string::npos &&
                          (run.errors.find(" could not be kept together") != std::string::npos ||
                           run.errors.find(": it could not be ") != std::string::npos);
        if (run.exitCode == 0) {
          EXPECT_EQ(state.inl + state.prn, "newnew") << where;
          EXPECT_TRUE(state.left.empty()) << where;
          continue;
        }
        if (!said) {
          EXPECT_EQ(state.inl + state.prn, "oldold") << where;
          EXPECT_TRUE(state.left.empty()) << where;
          continue;
        }
        ++apart;
        EXPECT_NE(a, b) << "one failing call: " << where;
        EXPECT_EQ(run.exitCode, 101) << where;
        for (const std::string& name : state.left) {
          EXPECT_NE(run.errors.find("zarvo: " + (dir / name).string() + " holds the "), std::string::npos) << where;
        }
        const std::string together = "could not be kept together: ";
        if (run.errors.find(together) != std::string::npos) {
          const std::string listing = (dir / "PROG.PRN").string();
          const std::string inl = (dir / "PROG.INL").string();
          const std::map<std::string, std::string> words = {
              {"new", " is the new one"}, {"old", " is the previous one"}, {"missing", " is missing"}};
          EXPECT_NE(run.errors.find(listing + words.at(state.prn)), std::string::npos) << where;
          EXPECT_NE(run.errors.find(inl + words.at(state.inl)), std::string::npos) << where;
        } else {
          EXPECT_FALSE(state.left.empty()) << where;
        }
      }
    }
  }
  // Some pairs of failures do part the outputs, and are said.
  EXPECT_GT(apart, 0);
}

// A stop signal that arrives while the outputs are put in place waits until
// both are: the program then ends by it, with both outputs new.
TEST(OutputCommit, AStopSignalWaitsUntilBothAreInPlace) {
  for (bool noExchange : {false, true}) {
    TempDir dir;
    dir.Write("PROG.SRC", " NOP\n");
    dir.Write("PROG.INL", kOldInline);
    dir.Write("PROG.PRN", kOldListing);
    const pid_t pid = fork();
    if (pid == 0) {
      signal(SIGTERM, SIG_DFL);
      Faults faults;
      faults.noExchange = noExchange;
      faults.signalOnRename = SIGTERM;
      RunIn(dir, faults.ops);
      _exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << noExchange;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    EXPECT_EQ(dir.Read("PROG.INL").substr(0, 7), "INLINE(") << noExchange;
    EXPECT_EQ(dir.Read("PROG.PRN").substr(0, 10), "ZARVO 1.01") << noExchange;
    EXPECT_EQ(dir.Names(), (Names{"PROG.SRC", "PROG.INL", "PROG.PRN"})) << noExchange;
  }
}

}  // namespace
