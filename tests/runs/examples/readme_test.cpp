// The samples of README.md and doc/manual.md are real output. Every row of
// the manual's instruction tables is assembled again, in the small source
// the manual describes, and must give the Pascal and Modula-2 items it
// shows, or the message it shows. A code block marked <!-- source NAME -->
// is a sample source (equal to examples/NAME.src where that exists); a
// block marked <!-- output NAME LANGUAGE COMMENTS FILE --> shows lines of
// the .INL or .PRN that source gives, consecutive and exact; a block marked
// <!-- diagnostics NAME --> shows every diagnostic of that source, with
// warnings, as --diagnostics writes them for NAME.src.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/assemble.h"
#include "disasm/disassemble.h"
#include "read_file.h"

namespace {

namespace fs = std::filesystem;

// The documents with samples, in the order their sources are defined.
const char* const kDocuments[] = {"README.md", "doc/manual.md"};

std::string ReadDocument(const char* name) { return ReadFile(fs::path(ZARVO_SOURCE_DIR) / name); }

// The lines of the manual's section on instructions.
std::vector<std::string> InstructionSection() {
  std::istringstream readme(ReadDocument("doc/manual.md"));
  std::vector<std::string> lines;
  bool inside = false;
  for (std::string line; std::getline(readme, line);) {
    if (line.rfind("## ", 0) == 0) inside = line == "## Instructions";
    if (inside) lines.push_back(line);
  }
  return lines;
}

// AGAIN labels the statement itself, NEXT and TABLE follow it; the last two
// code lines of the inline-code file belong to them and are left out.
const char* const kBefore = "COUNT   EQU 5\nPUTCH   EXT\nBUFFER  EXT\nAGAIN:  ";
const char* const kAfter = "\nNEXT:   NOP\nTABLE:  DW 0\n";

std::string StatementItems(const AssemblyOutput& out) {
  std::istringstream inl(out.inl);
  std::vector<std::string> code;
  std::string line;
  std::getline(inl, line);  // the opening
  while (std::getline(inl, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == ");") break;
    code.push_back(line);
  }
  std::string items;
  for (std::size_t i = 0; i + 2 < code.size(); ++i) items += code[i];
  return items;
}

TEST(ReadmeTables, InstructionRowsAreRealOutput) {
  const std::regex encoded(R"(^\| `([^`]+)` \| `([^`]+)` \| `([^`]+)` \|$)");
  const std::regex rejected(R"(^\| `([^`]+)` \| `((?:Opcode-Error|Rangecheck-error):[^`]*)` \|$)");
  int rows = 0;
  for (const std::string& line : InstructionSection()) {
    std::smatch m;
    if (std::regex_match(line, m, encoded)) {
      ++rows;
      std::string source = kBefore + m[1].str() + kAfter;
      AssemblyOutput pascal = AssembleText(source, TargetLanguage::Pascal, false);
      AssemblyOutput modula = AssembleText(source, TargetLanguage::Modula2, false);
      EXPECT_EQ(pascal.errorCount, 0) << m[1] << "\n" << pascal.console;
      EXPECT_EQ(StatementItems(pascal), m[2].str()) << m[1];
      EXPECT_EQ(StatementItems(modula), m[3].str()) << m[1];
    } else if (std::regex_match(line, m, rejected)) {
      ++rows;
      std::string source = kBefore + m[1].str() + kAfter;
      AssemblyOutput out = AssembleText(source, TargetLanguage::Pascal, false);
      EXPECT_NE(out.console.find(m[2].str() + "\n"), std::string::npos) << m[1] << "\n" << out.console;
    }
  }
  EXPECT_GT(rows, 100) << "the instruction tables were not found in doc/manual.md";
}

struct MarkedBlock {
  std::vector<std::string> words;  // the words of the mark after "<!--"
  std::string text;                // the code block that follows, LF line ends
};

std::vector<MarkedBlock> MarkedBlocks() {
  std::vector<MarkedBlock> blocks;
  for (const char* document : kDocuments) {
    std::istringstream text(ReadDocument(document));
    std::vector<std::string> mark;
    bool inBlock = false;
    for (std::string line; std::getline(text, line);) {
      if (inBlock) {
        if (line == "```") {
          inBlock = false;
        } else {
          blocks.back().text += line + "\n";
        }
      } else if (line.rfind("<!-- ", 0) == 0) {
        std::istringstream words(line.substr(5));
        mark.clear();
        for (std::string word; words >> word && word != "-->";) mark.push_back(word);
      } else if (line.rfind("```", 0) == 0 && !mark.empty()) {
        blocks.push_back({mark, {}});
        mark.clear();
        inBlock = true;
      }
    }
  }
  return blocks;
}

TEST(ReadmeSamples, ShownOutputsAreWhatTheSourcesGive) {
  const fs::path examples = fs::path(ZARVO_SOURCE_DIR) / "examples";
  std::map<std::string, std::string> sources;
  std::map<std::string, std::string> hostTexts;  // the inputs of the way back
  int outputs = 0;
  for (const MarkedBlock& block : MarkedBlocks()) {
    const std::vector<std::string>& w = block.words;
    // "disassemble NAME input" gives the host text NAME.pas, "disassemble
    // NAME output" what zarvo -d NAME.pas writes for it.
    if (w.size() == 3 && w[0] == "disassemble") {
      if (w[2] == "input") {
        hostTexts[w[1]] = block.text;
        continue;
      }
      ASSERT_EQ(hostTexts.count(w[1]), 1u) << "no input for " << w[1];
      DisassembleOptions options;
      options.inputName = w[1] + ".pas";
      DisassembleResult result = DisassembleText(hostTexts[w[1]], options);
      EXPECT_TRUE(result.ok()) << w[1];
      EXPECT_EQ(result.source, block.text) << "the way back of " << w[1];
      ++outputs;
      continue;
    }
    if (w.size() == 2 && w[0] == "source") {
      sources[w[1]] = block.text;
      fs::path file = examples / (w[1] + ".src");
      if (fs::exists(file)) {
        std::string text = ReadFile(file);
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        EXPECT_EQ(block.text, text) << "the README copy of " << file;
      }
      continue;
    }
    ASSERT_TRUE((w.size() == 5 && w[0] == "output") || (w.size() == 2 && w[0] == "diagnostics"))
        << "unknown mark: " << (w.empty() ? "" : w[0]);
    ++outputs;
    std::string source = sources.count(w[1]) != 0 ? sources[w[1]] : ReadFile(examples / (w[1] + ".src"));
    ASSERT_FALSE(source.empty()) << "no source for " << w[1];
    if (w[0] == "diagnostics") {
      AssemblyOptions options;
      options.collectDiagnostics = true;
      options.warnings = true;
      AssemblyOutput out = AssembleText(source, options, DefaultRunLimits());
      std::string shown;
      for (const Diagnostic& d : out.diagnostics) shown += FormatDiagnostic(w[1] + ".src", d);
      EXPECT_EQ(block.text, shown) << "the diagnostics of " << w[1];
      continue;
    }
    TargetLanguage language = w[2] == "pascal" ? TargetLanguage::Pascal : TargetLanguage::Modula2;
    AssemblyOutput out = AssembleText(source, language, w[3] == "comments");
    std::string actual = w[4] == "inl" ? out.inl : out.prn;
    actual.erase(std::remove(actual.begin(), actual.end(), '\r'), actual.end());
    EXPECT_NE(("\n" + actual).find("\n" + block.text), std::string::npos)
        << "README sample of " << w[1] << " (" << w[2] << ", " << w[3] << ", " << w[4] << "):\n"
        << block.text << "real output:\n" << actual;
  }
  EXPECT_GE(outputs, 12) << "the marked samples were not found in README.md and doc/manual.md";
}

}  // namespace
