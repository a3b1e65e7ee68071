// examples/Makefile as a user runs it, on a copy of the examples: it builds
// every inline-code file as the Pascal programs include it, rebuilds only
// what is out of date, and stops at a source with errors, which it tries
// again on the next run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamplesDir = fs::path(ZARVO_SOURCE_DIR) / "examples";
const fs::path kExpectedDir = fs::path(ZARVO_SOURCE_DIR) / "tests" / "runs" / "examples" / "expected";

struct MakeRun {
  int status = -1;
  std::string out;  // standard output and standard error
};

// Runs make in the directory, outside any make that runs the tests (its
// flags would reach this one), with the built zarvo.
MakeRun Make(const TempDir& dir, const std::string& arguments = "") {
  const std::string log = (dir.path / ".make.log").string();
  const std::string command = "cd '" + dir.path.string() +
                              "' && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory ZARVO='" +
                              ZARVO_BINARY + "' " + arguments + " > '" + log + "' 2>&1";
  MakeRun run;
  int status = std::system(command.c_str());
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = dir.Read(".make.log");
  fs::remove(dir.path / ".make.log");
  return run;
}

bool MakeIsThere(const TempDir& dir) {
  const std::string log = (dir.path / ".which").string();
  bool there = std::system(("command -v make > '" + log + "' 2>&1").c_str()) == 0;
  fs::remove(log);
  return there;
}

TEST(ExamplesMakefile, BuildsWhatIsOutOfDateAndStopsAtErrors) {
  TempDir dir;
  if (!MakeIsThere(dir)) GTEST_SKIP() << "make is not installed";
  std::map<std::string, std::string> expected;  // NAME.INL: its text
  fs::copy_file(kExamplesDir / "Makefile", dir / "Makefile");
  for (const auto& entry : fs::directory_iterator(kExamplesDir)) {
    if (entry.path().extension() != ".src") continue;
    const std::string name = entry.path().stem().string();
    fs::copy_file(entry.path(), dir / (name + ".src"));
    expected[name + ".INL"] = ReadFile(kExpectedDir / (name + ".pascal.inl"));
  }
  ASSERT_GE(expected.size(), 3u);

  MakeRun first = Make(dir);
  ASSERT_EQ(first.status, 0) << first.out;
  for (const auto& [file, text] : expected) EXPECT_EQ(dir.Read(file), text) << file;
  // Each output's make rule, which make reads back.
  for (const auto& [file, text] : expected) {
    const std::string name = file.substr(0, file.size() - 4);
    EXPECT_EQ(dir.Read(name + ".d"), name + ".INL " + name + ".PRN: " + name + ".src\n") << file;
  }
  MakeRun again = Make(dir, "--question");
  EXPECT_EQ(again.status, 0) << "not up to date after a build:\n" << again.out;

  // Outputs from long ago, one source changed since: only its output is
  // made again.
  const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const auto& [file, text] : expected) {
    fs::last_write_time(dir / file, past);
    fs::last_write_time(dir / (file.substr(0, file.size() - 4) + ".src"), past - std::chrono::hours(1));
  }
  fs::last_write_time(dir / "fill.src", past + std::chrono::hours(1));
  MakeRun one = Make(dir);
  ASSERT_EQ(one.status, 0) << one.out;
  for (const auto& [file, text] : expected) {
    EXPECT_EQ(fs::last_write_time(dir / file) != past, file == "fill.INL") << file << "\n" << one.out;
  }

  // A changed included file makes its includer out of date, by the rule
  // that -MD wrote; a removed one stops nothing, by the rule of -MP.
  dir.Write("zinc.inc", "X EQU 1\n");
  dir.Write("zinc.src", " INCLUDE zinc.inc\n MOV AX,X\n");
  MakeRun included = Make(dir);
  ASSERT_EQ(included.status, 0) << included.out;
  EXPECT_EQ(dir.Read("zinc.d"), "zinc.INL zinc.PRN: zinc.src \\\n zinc.inc\n\nzinc.inc:\n");
  fs::last_write_time(dir / "zinc.INL", past);
  fs::last_write_time(dir / "zinc.src", past - std::chrono::hours(1));
  EXPECT_NE(Make(dir, "--question").status, 0) << "a changed included file looks up to date";
  MakeRun rebuilt = Make(dir);
  ASSERT_EQ(rebuilt.status, 0) << rebuilt.out;
  EXPECT_NE(fs::last_write_time(dir / "zinc.INL"), past);
  dir.Write("zinc.src", " MOV AX,1\n");
  fs::remove(dir / "zinc.inc");
  MakeRun removed = Make(dir);
  EXPECT_EQ(removed.status, 0) << removed.out;
  EXPECT_EQ(dir.Read("zinc.d"), "zinc.INL zinc.PRN: zinc.src\n");

  // A faulty source that sorts first stops the build before the others,
  // names the error for an editor and is tried again by the next make.
  dir.Write("aaa.src", " NOP\n FOO AX\n");
  for (const auto& [file, text] : expected) fs::remove(dir / file);
  MakeRun faulty = Make(dir);
  EXPECT_NE(faulty.status, 0) << faulty.out;
  EXPECT_NE(faulty.out.find("aaa.src:"), std::string::npos) << faulty.out;
  EXPECT_NE(faulty.out.find(": error: Opcode-Error: FOO AX"), std::string::npos) << faulty.out;
  EXPECT_FALSE(fs::exists(dir / "aaa.INL"));
  EXPECT_FALSE(fs::exists(dir / "aaa.d"));
  EXPECT_TRUE(fs::exists(dir / "aaa.PRN"));
  for (const auto& [file, text] : expected) EXPECT_FALSE(fs::exists(dir / file)) << file;
  EXPECT_NE(Make(dir, "--question").status, 0) << "a faulty source looks up to date";
}

}  // namespace
