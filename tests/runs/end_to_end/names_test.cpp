// Whole runs of the built program on names at the edges of what the file
// system takes: source names as long as a name may be, and a working
// directory deeper than a full path may be long.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"
#include "read_file.h"

namespace {

// Every name the file system takes works, whatever the length of the
// temporary files' names; an output name that would be too long fails as a
// path that cannot be (3) before anything is written.
TEST(Names, SourceNamesUpToTheLongestName) {
  struct Case {
    std::string base;
    std::string extension;
    int exitCode;
  };
  const Case cases[] = {
      {std::string(238, 'a'), ".SRC", 0},  // 242 characters
      {std::string(246, 'b'), ".SRC", 0},
      {std::string(251, 'c'), ".SRC", 0},  // 255: outputs as long as the source's name
      {std::string(251, 'd'), ".src", 0},  // found by the lower-case extension
      {std::string(253, 'e'), ".A", 3},    // the outputs would be 257 characters long
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write(c.base + c.extension, " NOP\n");
    const std::string given = c.extension == ".A" ? c.base + c.extension : c.base;
    BinaryRun run = RunBinary(dir.path.string(), {given, "Y", "P"}, "");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.base.size() << c.extension << "\n" << run.err;
    std::set<std::string> expected = {c.base + c.extension};
    if (c.exitCode == 0) {
      expected.insert(c.base + ".INL");
      expected.insert(c.base + ".PRN");
      EXPECT_EQ(dir.Read(c.base + ".INL").substr(0, 7), "INLINE(") << c.base.size();
    } else {
      EXPECT_TRUE(run.err.starts_with("Runtime error 3: ")) << run.err;
      EXPECT_EQ(run.out.find("PASS 1"), std::string::npos) << run.out;
    }
    EXPECT_EQ(dir.Names(), expected) << c.base.size() << c.extension;
  }
}

// Makes and enters directories one below the other, by relative names, so
// that the working directory lies deeper than a full path may be long; on
// leaving, removes them again the same way and returns.
struct DeepDirectory {
  static constexpr int kLevels = 24;
  const std::string level = std::string(200, 'd');
  int home = -1;
  int made = 0;

  explicit DeepDirectory(const std::filesystem::path& top) {
    home = open(".", O_RDONLY | O_DIRECTORY);
    if (chdir(top.c_str()) != 0) return;
    for (; made < kLevels; ++made) {
      if (mkdir(level.c_str(), 0755) != 0 || chdir(level.c_str()) != 0) return;
    }
  }
  ~DeepDirectory() {
    for (const char* name : {"P.SRC", "P.INL", "P.PRN"}) unlink(name);
    for (; made > 0; --made) {
      if (chdir("..") != 0) break;
      rmdir(level.c_str());
    }
    if (home >= 0) {
      int ignored = fchdir(home);
      (void)ignored;
      close(home);
    }
  }
  DeepDirectory(const DeepDirectory&) = delete;
  DeepDirectory& operator=(const DeepDirectory&) = delete;

  static std::string Read(const char* name) { return ReadFile(name); }
};

TEST(Names, AWorkingDirectoryDeeperThanAPathMayBeLong) {
  TempDir dir;
  DeepDirectory deep(dir.path);
  ASSERT_EQ(deep.made, DeepDirectory::kLevels);
  ASSERT_GT(DeepDirectory::kLevels * 201, PATH_MAX);
  std::ofstream("P.SRC", std::ios::binary) << " NOP\n";
  BinaryRun run = RunBinary(".", {"P", "Y", "P"}, "");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  // The report shows the full paths, where the system can name the
  // directory; the files are opened by the name given either way.
  const std::size_t source = run.out.find("Source  : ");
  ASSERT_NE(source, std::string::npos) << run.out;
  const std::string shown = run.out.substr(source + 10, run.out.find('\n', source) - source - 10);
  std::string full = dir.path.string();
  for (int i = 0; i < DeepDirectory::kLevels; ++i) full += "/" + deep.level;
  EXPECT_TRUE(shown == full + "/P.SRC" || shown == "P.SRC") << shown;
  EXPECT_EQ(DeepDirectory::Read("P.INL"), "INLINE(\r\n$90                     (*          NOP                                *)\r\n);\r\n");
  EXPECT_EQ(DeepDirectory::Read("P.PRN").substr(0, 10), "ZARVO 1.01");
}

}  // namespace
