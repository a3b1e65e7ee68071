// The instruction encoder against the reference tables in
// tests/data/instructions*.txt: one statement per line, the Pascal items
// beside it and optionally the Modula-2 items (derived from the Pascal items
// when absent), or "error" for a statement that is no valid instruction.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assembly/assemble.h"
#include "assembly/context.h"
#include "case_table.h"
#include "encoder/encoder.h"
#include "encoder/encoder_state.h"
#include "encoder_test_support.h"
#include "symbols/symbol_table.h"

namespace {

using encoder_test::Encode;
using encoder_test::SplitOutsideQuotes;

struct Case {
  std::string where;
  std::string statement;
  std::string pascal;  // "error" for an empty result
  std::string modula;  // empty: derived from pascal
};

std::vector<Case> ReadCases() {
  std::vector<Case> cases;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(ZARVO_TEST_DATA_DIR)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("instructions", 0) == 0 && entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  for (const auto& path : files) {
    for (const CaseRow& row : ReadCaseTable(path)) {
      EXPECT_LE(row.size(), 3u) << row.where;
      cases.push_back({row.where, row[0], row.size() > 1 ? row[1] : "", row.size() > 2 ? row[2] : ""});
    }
  }
  return cases;
}

// The Modula-2 form of Pascal items: byte literals $XX become 00XXH, the
// separator becomes ",", expression items stay as written.
std::string ModulaFromPascal(const std::string& pascal) {
  std::string out;
  for (const std::string& item : SplitOutsideQuotes(pascal, '/')) {
    if (!out.empty()) out += ',';
    out += (item.size() == 3 && item[0] == '$') ? "00" + item.substr(1) + "H" : item;
  }
  return out;
}

// A label TABLE at 2, constants COUNT = 1 and THREE = 3, and an external
// name: all small values that must never select a short form.
void DefineSymbols(AsmContext& ctx) {
  InsertSymbol(ctx.symbols, "TABLE", symLabel, 2);
  InsertSymbol(ctx.symbols, "COUNT", symConstant, 1);
  InsertSymbol(ctx.symbols, "THREE", symConstant, 3);
  InsertSymbol(ctx.symbols, "VAR1", symExternal, 0);
}

}  // namespace

TEST(EncodeInstruction, ReferenceTables) {
  auto cases = ReadCases();
  ASSERT_GT(cases.size(), 300u);
  for (TargetLanguage language : {TargetLanguage::Pascal, TargetLanguage::Modula2}) {
    AsmContext ctx;
    ctx.language = language;
    ctx.locationCounter = 0x100;
    DefineSymbols(ctx);
    for (const Case& c : cases) {
      std::string expected = c.pascal;
      if (language == TargetLanguage::Modula2) expected = c.modula.empty() ? ModulaFromPascal(c.pascal) : c.modula;
      std::string shown = encoder_test::Shown(Encode(ctx, c.statement), language);
      EXPECT_EQ(shown.empty() ? "error" : shown, expected)
          << c.where << ": " << c.statement << (language == TargetLanguage::Pascal ? " (Pascal)" : " (Modula-2)");
    }
  }
}

// Pass 1 sees a forward reference as undefined and pass 2 sees it defined:
// every statement of the tables gives the same code and the same errors
// whether its symbols are defined after it or before it, so no choice of
// an encoding can follow a symbol's value.
TEST(EncodeInstruction, SameCodeWithSymbolsDefinedAfterOrBefore) {
  const std::string symbols = "TABLE EQU 2\r\nCOUNT EQU 1\r\nTHREE EQU 3\r\nVAR1 EXT\r\n";
  for (const Case& c : ReadCases()) {
    const std::string statement = " " + c.statement + "\r\n";
    for (TargetLanguage language : {TargetLanguage::Pascal, TargetLanguage::Modula2}) {
      const AssemblyOutput after = AssembleText(statement + symbols, language, false);
      const AssemblyOutput before = AssembleText(symbols + statement, language, false);
      EXPECT_EQ(after.inl, before.inl) << c.where << ": " << c.statement;
      EXPECT_EQ(after.errorCount, before.errorCount) << c.where << ": " << c.statement;
    }
  }
}

TEST(IsConstant, OnlyPlainNumbersAreConstant) {
  AsmContext ctx;
  DefineSymbols(ctx);
  const EncoderInput input = EncoderInputOf(ctx);
  CodeItems items;
  EncoderState st(input, "", "", "", items);
  EXPECT_TRUE(IsConstant(st, "2*3+1"));
  EXPECT_EQ(st.constantValue, 7);
  EXPECT_FALSE(IsConstant(st, "COUNT"));  // defined, but the encoder sees no symbols
  EXPECT_FALSE(IsConstant(st, "$+1"));
  EXPECT_FALSE(IsConstant(st, "1+"));
}

TEST(NormaliseIndexText, CanonicalForms) {
  struct Row {
    const char* inner;
    const char* normalised;
  };
  const Row rows[] = {
      {"BX][SI", "BX+SI"},       {"SI][BX", "BX+SI"},       {"SI+BX", "BX+SI"},
      {"BX + SI", "BX+SI"},      {"DI+BP+6", "BP+DI+6"},    {"DI][BP+6", "BP+DI+6"},
      {"SI+BUFFER", "SI+BUFFER"}, {"SI+BXY", "SI+BXY"},     {"SI+BP_2", "SI+BP_2"},
      {"BX+' '", "BX+' '"},      {"SI+BX+123456789012345", "BX+SI+12345678901234"},
  };
  for (const Row& r : rows) EXPECT_EQ(NormaliseIndexText(r.inner).str(), r.normalised) << r.inner;
}
