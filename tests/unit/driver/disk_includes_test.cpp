// Included files read from disk: what stands at a path decides before it is
// opened, a pipe is never opened, and a failed read is no text.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "driver/disk_includes.h"
#include "temp_dir.h"

namespace {

TEST(DiskIncludeFiles, WhatStandsAtThePathDecides) {
  TempDir dir;
  // x.inc stands both beside the including file and in lib, with different text, so the result
  // shows which place is searched first; y.inc is only in lib and proves the fallback.
  dir.Write("src/prog.src", "");
  dir.Write("src/x.inc", "beside");
  dir.Write("lib/x.inc", "in lib");
  dir.Write("lib/y.inc", "in lib");
  dir.Write("big.inc", std::string(100, 'A'));
  std::filesystem::create_directories(dir / "src/d.inc");
  // Opening a FIFO for reading normally blocks until a writer appears, so a Read that opened this
  // one could hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir / "src/p.inc").c_str(), 0600), 0);
  const std::string root = dir.path.string() + "/";
  // The directory "more" is never created: a search directory that does not exist must not disturb
  // the lookups.
  const DiskIncludeFiles files(SystemFileOps(), {root + "lib", root + "more"});
  const std::string including = root + "src/prog.src";

  const IncludedText beside = files.Read("x.inc", including, 1000);
  EXPECT_EQ(beside.problem, IncludeProblem::None);
  EXPECT_EQ(beside.path, root + "src/x.inc");
  EXPECT_EQ(beside.text, "beside");
  EXPECT_EQ(files.Read("y.inc", including, 1000).path, root + "lib/y.inc");
  // A DOS-style name: "\\" separates, and the lower-case file is found.
  EXPECT_EQ(files.Read("..\\LIB\\Y.INC", including, 1000).path, root + "src/../lib/y.inc");
  EXPECT_EQ(files.Read("X.INC", including, 1000).path, root + "src/x.inc");
  EXPECT_EQ(files.Read("none.inc", including, 1000).problem, IncludeProblem::NotFound);
  // The explicit length 7 keeps the NUL and the z; without it the string would end at the NUL and
  // name the existing x.inc.
  EXPECT_EQ(files.Read(std::string("x.inc\0z", 7), including, 1000).problem, IncludeProblem::NotFound);
  EXPECT_EQ(files.Read("d.inc", including, 1000).problem, IncludeProblem::Directory);
  EXPECT_EQ(files.Read("p.inc", including, 1000).problem, IncludeProblem::NotAFile);
  EXPECT_EQ(files.Read("/dev/null", including, 1000).problem, IncludeProblem::NotAFile);
  // The limit is inclusive: the 100-byte file is refused at 99 and read whole at 100.
  EXPECT_EQ(files.Read(root + "big.inc", including, 99).problem, IncludeProblem::TooLarge);
  EXPECT_EQ(files.Read(root + "big.inc", including, 100).text.size(), 100u);
}

TEST(DiskIncludeFiles, AFailedReadIsUnreadable) {
  TempDir dir;
  dir.Write("x.inc", "text");
  FileOps ops = SystemFileOps();
  // Only read is replaced, so the file is still found and opened by the system's operations and
  // the error comes afterwards.
  ops.read = [](int, void*, std::size_t) -> ssize_t {
    errno = EIO;
    return -1;
  };
  const DiskIncludeFiles files(ops, {});
  const IncludedText read = files.Read((dir / "x.inc").string(), "", 1000);
  EXPECT_EQ(read.problem, IncludeProblem::Unreadable);
  EXPECT_TRUE(read.text.empty());
}

}  // namespace
