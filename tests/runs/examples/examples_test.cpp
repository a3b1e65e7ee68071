// The shipped examples: every examples/NAME.src assembles without errors in
// both host languages to exactly the outputs kept in tests/runs/examples/expected
// (NAME.pascal.inl, NAME.pascal.prn with the source as comments, as the
// README's first command makes them; NAME.modula.inl, NAME.modula.prn
// without), and the host programs beside each source use those outputs.
//
// To (re)write the expected files from the current output, run the test with
// ZARVO_UPDATE_EXAMPLES=1; check every rewritten file by hand before
// committing, and paste a changed Modula-2 statement into NAME.mod.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/assemble.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;

const fs::path kExamplesDir = fs::path(ZARVO_SOURCE_DIR) / "examples";
const fs::path kExpectedDir = fs::path(ZARVO_SOURCE_DIR) / "tests" / "runs" / "examples" / "expected";

struct Setting {
  const char* tag;  // middle part of the expected file names
  TargetLanguage language;
  bool comments;
};
constexpr Setting kSettings[] = {
    {"pascal", TargetLanguage::Pascal, true},
    {"modula", TargetLanguage::Modula2, false},
};

std::vector<std::string> ExampleNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(kExamplesDir, ec)) {
    if (entry.path().extension() == ".src") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// Empty when equal; otherwise the first differing line, expected and actual,
// with the carriage returns shown.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return {};
  std::istringstream e(expected);
  std::istringstream a(actual);
  std::string le;
  std::string la;
  for (int line = 1;; ++line) {
    bool moreE = static_cast<bool>(std::getline(e, le));
    bool moreA = static_cast<bool>(std::getline(a, la));
    if (!moreE && !moreA) return "texts differ only in their final line end";
    if (moreE != moreA || le != la) {
      auto shown = [](bool more, std::string s) {
        if (!more) return std::string("(end of text)");
        std::size_t cr = s.find('\r');
        if (cr != std::string::npos) s.replace(cr, 1, "<CR>");
        return "[" + s + "]";
      };
      return "line " + std::to_string(line) + "\n  expected: " + shown(moreE, le) + "\n  actual:   " + shown(moreA, la);
    }
  }
}

TEST(Examples, ThereAreExamplesToCheck) { EXPECT_GE(ExampleNames().size(), 3u); }

TEST(Examples, AssembleWithoutErrorsToTheCheckedInOutputs) {
  const char* update = std::getenv("ZARVO_UPDATE_EXAMPLES");
  bool rewrite = update != nullptr && std::string(update) == "1";
  for (const std::string& name : ExampleNames()) {
    std::string source = ReadFile(kExamplesDir / (name + ".src"));
    for (const Setting& setting : kSettings) {
      SCOPED_TRACE(name + ".src for " + setting.tag);
      AssemblyOutput out = AssembleText(source, setting.language, setting.comments);
      EXPECT_EQ(out.runtimeError, 0);
      EXPECT_EQ(out.errorCount, 0) << out.console;
      const std::pair<const char*, const std::string*> produced[] = {{".inl", &out.inl}, {".prn", &out.prn}};
      for (const auto& [extension, text] : produced) {
        fs::path expected = kExpectedDir / (name + "." + setting.tag + extension);
        if (rewrite) {
          fs::create_directories(kExpectedDir);
          std::ofstream(expected, std::ios::binary | std::ios::trunc) << *text;
          continue;
        }
        ASSERT_TRUE(fs::exists(expected)) << "no expected output " << expected;
        std::string diff = FirstDifference(ReadFile(expected), *text);
        EXPECT_TRUE(diff.empty()) << expected.filename() << ": " << diff;
      }
    }
  }
}

// The host programs name the files as a case-sensitive file system has
// them: their run instructions assemble NAME.src, which writes NAME.INL
// (the base name as written); the Pascal program includes that file; the
// Modula-2 program holds the CODE statement pasted exactly as it was
// generated and declares its EXT names as the statement spells them.
TEST(Examples, HostProgramsUseTheGeneratedStatements) {
  for (const std::string& name : ExampleNames()) {
    SCOPED_TRACE(name);
    std::string pascal = ReadFile(kExamplesDir / (name + ".pas"));
    std::string modula = ReadFile(kExamplesDir / (name + ".mod"));
    for (const std::string* host : {&pascal, &modula}) {
      EXPECT_NE(host->find("zarvo " + name + ".src "), std::string::npos) << "no run instruction for " << name;
      EXPECT_NE(host->find("writes " + name + ".INL "), std::string::npos) << "the output is not named";
    }
    EXPECT_NE(pascal.find("{$I " + name + ".INL}"), std::string::npos) << "missing or not including the .INL";
    std::string statement = WithoutCarriageReturns(ReadFile(kExpectedDir / (name + ".modula.inl")));
    ASSERT_FALSE(statement.empty());
    EXPECT_NE(modula.find(statement), std::string::npos) << "the CODE statement in " << name
                                                         << ".mod is not the generated one:\n" << statement;
    // An item that begins with a letter is an EXT name (or an expression
    // that begins with one).
    std::istringstream items(statement.substr(statement.find('\n') + 1));
    for (std::string item; std::getline(items, item, ',');) {
      std::size_t length = 0;
      while (length < item.size() && std::isalnum(static_cast<unsigned char>(item[length]))) ++length;
      if (length == 0 || !std::isalpha(static_cast<unsigned char>(item[0]))) continue;
      EXPECT_NE(modula.find("\n  " + item.substr(0, length) + ":"), std::string::npos)
          << item.substr(0, length) << " is not declared as the statement spells it";
    }
  }
}

// The README's first command assembles one of the shipped examples.
TEST(Examples, ReadmeFirstCommandAssemblesAnExample) {
  std::string readme = ReadFile(fs::path(ZARVO_SOURCE_DIR) / "README.md");
  std::size_t call = readme.find("./build/zarvo examples/");
  ASSERT_NE(call, std::string::npos);
  std::size_t start = call + std::string("./build/zarvo examples/").size();
  std::size_t end = readme.find(".src", start);
  ASSERT_NE(end, std::string::npos);
  std::string name = readme.substr(start, end - start);
  std::vector<std::string> names = ExampleNames();
  EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

}  // namespace
