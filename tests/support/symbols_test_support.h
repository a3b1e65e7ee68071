// A run context on text in memory, and the reader of the case tables under
// tests/data, shared by the tests of the symbols, directives and output folders.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assembly/context.h"

struct TestRun {
  std::istringstream source;
  std::ostringstream console;
  std::ostringstream prn;
  AsmContext ctx;

  explicit TestRun(const std::string& text = {}, int pass = 1,
                   TargetLanguage language = TargetLanguage::Pascal)
      : source(text) {
    ctx.source.in = &source;
    ctx.console.out = &console;
    ctx.console.lineEnd = "\n";
    ctx.prn.out = &prn;
    ctx.prn.lineEnd = "\n";
    ctx.passNumber = pass;
    ctx.language = language;
  }
  TestRun(const TestRun&) = delete;
  TestRun& operator=(const TestRun&) = delete;

  // The error lines written so far, joined by ";".
  std::string Errors() {
    ctx.console.Flush();
    std::string joined;
    std::istringstream lines(console.str());
    for (std::string line; std::getline(lines, line);) joined += (joined.empty() ? "" : ";") + line;
    return joined;
  }
  std::string Listing() {
    ctx.prn.Flush();
    return prn.str();
  }
  std::string NextSourceLine() {
    Str255 line;
    return ctx.source.ReadLine(line) ? line.str() : "<end>";
  }
};

// One case per line, fields separated by "|" and trimmed at both ends; lines
// that are empty or begin with ";" are skipped.
struct CaseLine {
  int number = 0;
  std::vector<std::string> fields;
};

inline std::string TrimBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

inline std::vector<CaseLine> ReadCases(const std::string& fileName, std::size_t fieldCount) {
  std::ifstream in(std::string(ZARVO_TEST_DATA_DIR) + "/" + fileName);
  EXPECT_TRUE(in.good()) << "cannot read " << fileName;
  std::vector<CaseLine> cases;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (TrimBlanks(line).empty() || line[0] == ';') continue;
    CaseLine c{number, {}};
    std::size_t start = 0;
    for (;;) {
      std::size_t bar = line.find('|', start);
      c.fields.push_back(TrimBlanks(line.substr(start, bar - start)));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    EXPECT_EQ(c.fields.size(), fieldCount) << fileName << ":" << number << ": " << line;
    if (c.fields.size() == fieldCount) cases.push_back(c);
  }
  return cases;
}
