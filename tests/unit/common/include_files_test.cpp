// Where an included file is looked for, and the provider over texts in
// memory that tests and the fuzz target use.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/include_files.h"

namespace {

TEST(IncludeFiles, CandidatesBesideTheIncludingFileThenEachSearchDirectory) {
  struct Case {
    const char* name;
    const char* including;
    std::vector<std::string> dirs;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"x.inc", "prog.src", {}, {"x.inc"}},
      {"x.inc", "", {"lib"}, {"x.inc", "lib/x.inc"}},
      {"x.inc", "src/prog.src", {"lib", "/opt/inc/", "../common"},
       {"src/x.inc", "lib/x.inc", "/opt/inc/x.inc", "../common/x.inc"}},
      {"sub/x.inc", "/abs/dir/prog.src", {"lib"}, {"/abs/dir/sub/x.inc", "lib/sub/x.inc"}},
      {"/etc/x.inc", "src/prog.src", {"lib"}, {"/etc/x.inc"}},
      {"x.inc", "/prog.src", {}, {"/x.inc"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IncludeCandidates(c.name, c.including, c.dirs), c.expected) << c.name << " in " << c.including;
  }
}

// The first candidate that exists is taken; a directory there ends the
// search as its problem.
TEST(IncludeFiles, TheFirstPlaceWhereTheNameExistsDecides) {
  MemoryIncludeFiles files;
  files.searchDirs = {"a", "b"};
  files.files = {{"a/x.inc", "from a"}, {"b/x.inc", "from b"}, {"b/y.inc", "y"}, {"src/z.inc", "z"}};
  files.directories = {"a/y.inc"};

  IncludedText x = files.Read("x.inc", "src/prog.src", 100);
  EXPECT_EQ(x.problem, IncludeProblem::None);
  EXPECT_EQ(x.path, "a/x.inc");
  EXPECT_EQ(x.text, "from a");
  EXPECT_EQ(files.Read("z.inc", "src/prog.src", 100).path, "src/z.inc");
  EXPECT_EQ(files.Read("y.inc", "src/prog.src", 100).problem, IncludeProblem::Directory);
  EXPECT_EQ(files.Read("w.inc", "src/prog.src", 100).problem, IncludeProblem::NotFound);
  EXPECT_EQ(files.Read("x.inc", "src/prog.src", 5).problem, IncludeProblem::TooLarge);
  EXPECT_EQ(NoIncludeFiles().Read("x.inc", "", 100).problem, IncludeProblem::NoFiles);
  EXPECT_EQ(IncludeProblemText(IncludeProblem::NoFiles), "files cannot be included here");
}

}  // namespace
