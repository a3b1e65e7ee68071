// Whole runs against golden files. Each folder under tests/runs/golden/cases holds
// source.src, options (one line: "pascal" or "modula", "comments" to copy
// the source into the inline-code file, and "-I DIR" for a directory of
// included files), and the exact expected.inl, expected.prn (CR LF) and
// expected.console (LF). Every other file of the folder is one the source
// may INCLUDE, by its path in the folder.
//
// To (re)write the expected files from the current output, run the test with
// ZARVO_UPDATE_GOLDEN=1; check every rewritten file by hand before committing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/assemble.h"
#include "common/include_files.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;

fs::path CasesDir() { return fs::path(ZARVO_SOURCE_DIR) / "tests" / "runs" / "golden" / "cases"; }

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(CasesDir(), ec)) {
    if (entry.is_directory() && fs::exists(entry.path() / "source.src")) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Makes line ends and control characters visible.
std::string Visible(const std::string& line) {
  std::string shown;
  for (char c : line) {
    if (c == '\r') {
      shown += "<CR>";
    } else if (static_cast<unsigned char>(c) < 32) {
      shown += "<" + std::to_string(static_cast<int>(static_cast<unsigned char>(c))) + ">";
    } else {
      shown += c;
    }
  }
  return shown;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start + 1));
    start = end + 1;
  }
  return lines;
}

// Empty when equal; otherwise the first differing line, expected and actual.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  auto e = Lines(expected);
  auto a = Lines(actual);
  std::size_t i = 0;
  while (i < e.size() && i < a.size() && e[i] == a[i]) ++i;
  std::ostringstream report;
  report << "first difference at line " << (i + 1) << "\n"
         << "  expected: " << (i < e.size() ? "[" + Visible(e[i]) + "]" : "(end of text)") << "\n"
         << "  actual:   " << (i < a.size() ? "[" + Visible(a[i]) + "]" : "(end of text)") << "\n";
  return report.str();
}

constexpr const char* kCaseFiles[] = {"source.src", "options", "expected.inl", "expected.prn", "expected.console"};

// The files of the case that INCLUDE may read, and the -I directories of
// its options line.
MemoryIncludeFiles IncludableFiles(const fs::path& dir, const std::string& options) {
  MemoryIncludeFiles files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = entry.path().lexically_relative(dir).generic_string();
    if (entry.is_directory()) {
      files.directories.push_back(name);
    } else if (std::find(std::begin(kCaseFiles), std::end(kCaseFiles), name) == std::end(kCaseFiles)) {
      files.files.emplace(name, ReadFile(entry.path()));
    }
  }
  std::istringstream words(options);
  for (std::string word; words >> word;) {
    if (word == "-I" && words >> word) files.searchDirs.push_back(word);
  }
  return files;
}

class GoldenCase : public testing::TestWithParam<std::string> {};

TEST_P(GoldenCase, MatchesExpectedFiles) {
  const fs::path dir = CasesDir() / GetParam();
  const std::string written = ReadFile(dir / "options");
  std::string options = written;
  std::transform(options.begin(), options.end(), options.begin(), [](unsigned char c) { return std::tolower(c); });
  AssemblyOptions run;
  run.language = options.find("pascal") != std::string::npos ? TargetLanguage::Pascal : TargetLanguage::Modula2;
  run.sourceAsComment = options.find("comments") != std::string::npos;
  const MemoryIncludeFiles files = IncludableFiles(dir, written);
  run.includeFiles = &files;
  run.sourcePath = "source.src";

  AssemblyOutput out = AssembleText(ReadFile(dir / "source.src"), run, DefaultRunLimits());

  struct Produced {
    const char* file;
    const std::string& text;
  };
  const Produced produced[] = {{"expected.inl", out.inl}, {"expected.prn", out.prn}, {"expected.console", out.console}};
  const char* update = std::getenv("ZARVO_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    for (const auto& p : produced) WriteFile(dir / p.file, p.text);
    return;
  }
  for (const auto& p : produced) {
    std::string diff = FirstDifference(ReadFile(dir / p.file), p.text);
    EXPECT_TRUE(diff.empty()) << "case " << GetParam() << ", " << p.file << ": " << diff;
  }
}

std::string CaseTestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenCase, testing::ValuesIn(CaseNames()), CaseTestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GoldenCase);

}  // namespace
