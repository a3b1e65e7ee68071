// The one reader of the case tables (tests/data/*.txt and the emulator's
// resolver table): one case per line, fields separated by "|"; a line that is
// blank or whose first non-blank character is "#" is a comment. Blanks around
// each field are dropped, unless the table says its blanks count.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Drops the blanks (spaces only: a tab in a case is part of it) at both ends.
inline std::string TrimBlanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

struct CaseRow {
  std::string where;  // "file.txt:LINE", for failure messages
  std::vector<std::string> fields;

  std::size_t size() const { return fields.size(); }
  const std::string& operator[](std::size_t i) const { return fields[i]; }
};

enum class CaseBlanks { Trim, Keep };

inline std::vector<CaseRow> ReadCaseTable(const std::filesystem::path& path, CaseBlanks blanks = CaseBlanks::Trim) {
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::vector<CaseRow> rows;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string trimmed = TrimBlanks(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    CaseRow row{path.filename().string() + ":" + std::to_string(number), {}};
    for (std::size_t start = 0;;) {
      std::size_t bar = line.find('|', start);
      std::string field = line.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
      row.fields.push_back(blanks == CaseBlanks::Trim ? TrimBlanks(field) : field);
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    rows.push_back(row);
  }
  return rows;
}

// A table under tests/data.
#ifdef ZARVO_TEST_DATA_DIR
inline std::vector<CaseRow> ReadDataTable(const std::string& name, CaseBlanks blanks = CaseBlanks::Trim) {
  return ReadCaseTable(std::filesystem::path(ZARVO_TEST_DATA_DIR) / name, blanks);
}

// A table under tests/data whose rows all have fieldCount fields: a row with
// another count fails the test and is left out.
inline std::vector<CaseRow> ReadDataTable(const std::string& name, std::size_t fieldCount) {
  std::vector<CaseRow> rows;
  for (CaseRow& row : ReadDataTable(name)) {
    EXPECT_EQ(row.size(), fieldCount) << row.where;
    if (row.size() == fieldCount) rows.push_back(row);
  }
  return rows;
}
#endif
