// The build set-ups the README shows, run as a user runs them: its CMake
// snippet in a project of its own, and the configuring of this tree on a
// machine without GoogleTest, which must still give the program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "assembly/assemble.h"
#include "temp_dir.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;

// Runs a shell command in the directory, its output kept in a file there;
// the exit status and the output.
std::pair<int, std::string> Shell(const TempDir& dir, const std::string& command) {
  const fs::path log = dir.path / "shell.log";
  int status = std::system(("cd '" + dir.path.string() + "' && (" + command + ") > '" + log.string() + "' 2>&1").c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(log)};
}

// The block of the README that follows the line ```cmake.
std::string ReadmeCmakeSnippet() {
  std::istringstream readme(ReadFile(fs::path(ZARVO_SOURCE_DIR) / "README.md"));
  std::string snippet;
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (inside && line == "```") break;
    if (inside) snippet += line + "\n";
    if (line == "```cmake") inside = true;
  }
  return snippet;
}

TEST(BuildSnippets, ReadmeCmakeSnippetBuildsTheInlineCode) {
  TempDir dir;
  if (Shell(dir, "command -v cmake").first != 0) GTEST_SKIP() << "cmake is not on the path";
  const std::string snippet = ReadmeCmakeSnippet();
  ASSERT_NE(snippet.find("add_custom_command"), std::string::npos) << "no CMake snippet in README.md";
  fs::create_directories(dir / "project");
  dir.Write("project/CMakeLists.txt",
            "cmake_minimum_required(VERSION 3.16)\nproject(host NONE)\n" + snippet);
  fs::copy_file(fs::path(ZARVO_SOURCE_DIR) / "examples" / "fill.src", dir / "project" / "fill.src");
  const std::string path = "PATH='" + fs::path(ZARVO_BINARY).parent_path().string() + "':\"$PATH\" ";
  auto [status, out] = Shell(dir, "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL " + path +
                                      "cmake -S project -B build && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL " +
                                      path + "cmake --build build");
  ASSERT_EQ(status, 0) << out;
  AssemblyOutput expected =
      AssembleText(ReadFile(dir / "project" / "fill.src"), TargetLanguage::Pascal, false);
  EXPECT_EQ(ReadFile(dir / "build" / "fill.INL"), expected.inl);
  EXPECT_FALSE(fs::exists(dir / "build" / "fill.PRN"));
}

TEST(BuildSnippets, ConfiguringWithoutGoogleTestLeavesTheTestsOut) {
  TempDir dir;
  if (Shell(dir, "command -v cmake").first != 0) GTEST_SKIP() << "cmake is not on the path";
  auto [status, out] = Shell(dir, "cmake -S '" + std::string(ZARVO_SOURCE_DIR) +
                                      "' -B build -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON");
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("GoogleTest not found: the tests are left out"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(dir / "build" / "tests")) << out;
}

}  // namespace
