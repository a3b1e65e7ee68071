// Outputs that are no plain file of their own: devices and FIFOs are written
// where they are and stay what they were, a symbolic link stays and its
// target gets the new output, and a replaced output keeps its permission
// bits but never the set-user, set-group or sticky bit. Every device, FIFO
// and link is made in a temporary directory.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"

namespace {

using Names = std::set<std::string>;

const std::string kSource = " NOP\n";

mode_t ModeOf(const std::filesystem::path& path, bool followLinks = false) {
  struct stat status {};
  const int got = followLinks ? stat(path.c_str(), &status) : lstat(path.c_str(), &status);
  return got == 0 ? status.st_mode : 0;
}

// Devices in the temporary directory, as the system's null and full devices
// are made (root only); the file system must let them be opened.
bool MakeDevice(const TempDir& dir, const std::string& name, unsigned minor) {
  const std::string path = (dir / name).string();
  if (mknod(path.c_str(), S_IFCHR | 0666, makedev(1, minor)) != 0) return false;
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  close(fd);
  return true;
}

TEST(NonRegularOutputs, DevicesAreWrittenInPlace) {
  struct Case {
    std::vector<std::string> params;
    int exitCode;
    Names names;  // besides the source and the devices
  };
  const Case cases[] = {
      {{"-q", "-o", "null", "--no-listing", "P"}, 0, {}},
      {{"-q", "-l", "null", "P"}, 0, {"P.INL"}},
      // The full device refuses every write: a write error, and the other
      // output is not put in place.
      {{"-q", "-o", "null", "-l", "full", "P"}, 101, {}},
      {{"-q", "-o", "full", "-l", "P.LST", "P"}, 101, {}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (!MakeDevice(dir, "null", 3) || !MakeDevice(dir, "full", 7)) GTEST_SKIP() << "no device nodes can be made here";
    dir.Write("P.SRC", kSource);
    BinaryRun run = RunBinary(dir.path.string(), c.params, "");
    const std::string title = c.params[1] + " " + c.params[2] + " " + c.params[3];
    EXPECT_EQ(run.exitCode, c.exitCode) << title << "\n" << run.err;
    EXPECT_TRUE(S_ISCHR(ModeOf(dir / "null"))) << title;
    EXPECT_TRUE(S_ISCHR(ModeOf(dir / "full"))) << title;
    Names names = c.names;
    names.insert({"P.SRC", "null", "full"});
    EXPECT_EQ(dir.Names(), names) << title;
    if (names.contains("P.INL")) {
      EXPECT_TRUE(dir.Read("P.INL").starts_with("CODE (")) << title;
    }
  }
}

TEST(NonRegularOutputs, AFifoIsWrittenInPlace) {
  for (const char* option : {"-o", "-l"}) {
    TempDir dir;
    dir.Write("P.SRC", kSource);
    const std::filesystem::path fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string read;
    std::thread reader([&] {
      const int fd = open(fifo.c_str(), O_RDONLY);
      char buffer[4096];
      for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) read.append(buffer, static_cast<std::size_t>(n));
      if (fd >= 0) close(fd);
    });
    BinaryRun run = RunBinary(dir.path.string(), {"-q", option, "pipe", "P"}, "");
    // A run that never opened the FIFO must not leave the reader waiting.
    const int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (unblock >= 0) close(unblock);
    reader.join();
    EXPECT_EQ(run.exitCode, 0) << option << "\n" << run.err;
    EXPECT_TRUE(read.starts_with(option == std::string("-o") ? "CODE (" : "ZARVO 1.01")) << option << "\n" << read;
    EXPECT_TRUE(S_ISFIFO(ModeOf(fifo))) << option;
    EXPECT_EQ(dir.Names(), (Names{"P.SRC", "pipe", option == std::string("-o") ? "P.PRN" : "P.INL"})) << option;
  }
}

// A socket is no file to write: the run is refused access, and the socket
// stays.
TEST(NonRegularOutputs, ASocketIsRefusedAndStays) {
  TempDir dir;
  dir.Write("P.SRC", kSource);
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (dir / "sock").string();
  if (path.size() >= sizeof address.sun_path) GTEST_SKIP() << "the directory's name is too long for a socket";
  path.copy(address.sun_path, path.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  BinaryRun run = RunBinary(dir.path.string(), {"-q", "-o", "sock", "P"}, "");
  close(listener);
  EXPECT_EQ(run.exitCode, 5) << run.err;
  EXPECT_TRUE(S_ISSOCK(ModeOf(dir / "sock")));
  EXPECT_EQ(dir.Names(), (Names{"P.SRC", "sock"}));
}

// The link stays, and the file it leads to (through a chain of links, in
// another directory, or not yet there) gets the new output, put in place
// beside it; no temporary file stays in either directory.
TEST(NonRegularOutputs, ALinkStaysAndItsTargetIsReplaced) {
  TempDir dir;
  dir.Write("P.SRC", kSource);
  dir.Write("far/real.INL", "old inline\r\n");
  ASSERT_EQ(chmod((dir / "far/real.INL").c_str(), 0640), 0);
  ASSERT_EQ(symlink("far/real.INL", (dir / "P.INL").c_str()), 0);
  // A chain that ends at a file not made yet.
  ASSERT_EQ(symlink("hop.PRN", (dir / "P.PRN").c_str()), 0);
  ASSERT_EQ(symlink((dir / "far/new.PRN").c_str(), (dir / "hop.PRN").c_str()), 0);
  BinaryRun run = RunBinary(dir.path.string(), {"-q", "P"}, "");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(S_ISLNK(ModeOf(dir / "P.INL")));
  EXPECT_TRUE(S_ISLNK(ModeOf(dir / "P.PRN")));
  EXPECT_TRUE(S_ISLNK(ModeOf(dir / "hop.PRN")));
  EXPECT_TRUE(dir.Read("far/real.INL").starts_with("CODE ("));
  EXPECT_TRUE(dir.Read("far/new.PRN").starts_with("ZARVO 1.01"));
  EXPECT_EQ(ModeOf(dir / "far/real.INL") & 07777, 0640u);
  EXPECT_EQ(dir.Names(), (Names{"P.SRC", "P.INL", "P.PRN", "hop.PRN", "far"}));
  std::set<std::string> far;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "far")) far.insert(entry.path().filename());
  EXPECT_EQ(far, (Names{"real.INL", "new.PRN"}));
}

// Two outputs that lead to one file that is not there yet (a link named as
// one output that points at the other's name) are refused as two outputs in
// one file are, before anything is written: one would be lost.
TEST(NonRegularOutputs, ALinkToTheOtherOutputIsRefused) {
  TempDir dir;
  dir.Write("P.SRC", kSource);
  ASSERT_EQ(symlink("P.PRN", (dir / "P.INL").c_str()), 0);
  BinaryRun run = RunBinary(dir.path.string(), {"-q", "P"}, "");
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("the inline-code file and the listing are both"), std::string::npos) << run.err;
  EXPECT_TRUE(S_ISLNK(ModeOf(dir / "P.INL")));
  EXPECT_EQ(dir.Names(), (Names{"P.SRC", "P.INL"}));
}

// Runs the program as the given user (after dropping root), or as root
// when uid is 0; its exit code.
int RunAs(uid_t uid, gid_t gid, const TempDir& dir, const std::vector<std::string>& params) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (uid != 0 && (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)) _exit(125);
    _exit(RunBinary(dir.path.string(), params, "").exitCode & 0xFF);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The bits that give a program another user's or group's rights, and the
// sticky bit, are not carried over to the new file, by root or by the
// owner; the permission bits are.
TEST(NonRegularOutputs, AReplacedOutputLosesSetuidSetgidAndSticky) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  constexpr uid_t kNobody = 65534;
  constexpr gid_t kNoGroup = 65534;
  struct Case {
    const char* title;
    uid_t runAs;
    mode_t before;
    mode_t after;
  };
  const Case cases[] = {
      {"root over another user's setuid, setgid, world-writable file", 0, 06777, 0777},
      {"root, sticky and setuid", 0, 05750, 0750},
      {"the owner over a setuid, sticky file", kNobody, 05755, 0755},
      {"the owner, plain bits", kNobody, 0604, 0604},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ASSERT_EQ(chown(dir.path.c_str(), kNobody, kNoGroup), 0);
    dir.Write("P.SRC", kSource);
    dir.Write("P.INL", "old inline\r\n");
    ASSERT_EQ(chown((dir / "P.INL").c_str(), kNobody, kNoGroup), 0);
    ASSERT_EQ(chmod((dir / "P.INL").c_str(), c.before), 0);
    ASSERT_EQ(ModeOf(dir / "P.INL") & 07777, c.before) << c.title;
    const int exitCode = RunAs(c.runAs, kNoGroup, dir, {"-q", "--no-listing", "P"});
    // 127: the program could not be started, as when the build lies in a
    // directory that only root may enter (a checkout in a private temporary
    // directory).
    if (exitCode == 125 || (c.runAs != 0 && exitCode == 127)) GTEST_SKIP() << "cannot run as nobody";
    EXPECT_EQ(exitCode, 0) << c.title;
    EXPECT_TRUE(dir.Read("P.INL").starts_with("CODE (")) << c.title;
    EXPECT_EQ(ModeOf(dir / "P.INL") & 07777, c.after) << c.title;
  }
}

}  // namespace
