// The instruction encoder against the reference tables in
// tests/data/instructions*.txt: one statement per line, the Pascal items
// beside it and optionally the Modula-2 items (derived from the Pascal items
// when absent), or "error" for a statement that is no valid instruction.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/context.h"
#include "encoder/encoder.h"
#include "encoder/encoder_state.h"
#include "symbols/symbol_table.h"

namespace {

struct Case {
  std::string where;
  std::string statement;
  std::string pascal;  // "error" for an empty result
  std::string modula;  // empty: derived from pascal
};

std::string Trim(const std::string& s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// Splits at every occurrence of sep that lies outside single quotes.
std::vector<std::string> SplitOutsideQuotes(const std::string& s, char sep, std::size_t maxParts = 99) {
  std::vector<std::string> parts(1);
  bool quoted = false;
  for (char c : s) {
    if (c == '\'') quoted = !quoted;
    if (c == sep && !quoted && parts.size() < maxParts) {
      parts.emplace_back();
      continue;
    }
    parts.back() += c;
  }
  return parts;
}

std::vector<Case> ReadCases() {
  std::vector<Case> cases;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(ZARVO_TEST_DATA_DIR)) {
    std::string name = entry.path().filename().string();
    if (name.rfind("instructions", 0) == 0 && entry.path().extension() == ".txt") files.push_back(entry.path());
  }
  for (const auto& path : files) {
    std::ifstream in(path);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
      if (Trim(line).empty() || Trim(line)[0] == '#') continue;
      auto fields = SplitOutsideQuotes(line, ';');
      Case c{path.filename().string() + ":" + std::to_string(n), Trim(fields[0]),
             fields.size() > 1 ? Trim(fields[1]) : "", fields.size() > 2 ? Trim(fields[2]) : ""};
      cases.push_back(c);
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

// Items as the user sees them: the generated-byte mark at the start of an
// item becomes the literal's first character again.
std::string Shown(const Str255& items, TargetLanguage language) {
  char sep = language == TargetLanguage::Pascal ? '/' : ',';
  char first = language == TargetLanguage::Pascal ? '$' : '0';
  std::string out;
  bool quoted = false;
  bool itemStart = true;
  for (char c : items.view()) {
    if (itemStart && c == kGeneratedByteMark) c = first;
    itemStart = false;
    if (c == '\'') quoted = !quoted;
    if (c == sep && !quoted) itemStart = true;
    out += c;
  }
  return out.empty() ? "error" : out;
}

Str255 Encode(AsmContext& ctx, const std::string& statement) {
  std::size_t blank = statement.find(' ');
  std::string operation = statement.substr(0, blank);
  std::string operands = blank == std::string::npos ? "" : Trim(statement.substr(blank));
  auto parts = SplitOutsideQuotes(operands, ',', 2);
  return EncodeInstruction(ctx, Str255(operation), Str255(Trim(parts[0])),
                           Str255(parts.size() > 1 ? Trim(parts[1]) : ""));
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
      EXPECT_EQ(Shown(Encode(ctx, c.statement), language), expected)
          << c.where << ": " << c.statement << (language == TargetLanguage::Pascal ? " (Pascal)" : " (Modula-2)");
      EXPECT_FALSE(ctx.symbolsHidden) << c.where << ": symbol table left hidden";
    }
  }
}

// Pass 1 sees forward references as undefined, pass 2 sees them defined:
// every statement must give the same items either way.
TEST(EncodeInstruction, SameItemsWithAndWithoutSymbols) {
  AsmContext empty;
  AsmContext defined;
  DefineSymbols(defined);
  empty.language = defined.language = TargetLanguage::Pascal;
  for (const Case& c : ReadCases())
    EXPECT_EQ(Encode(empty, c.statement).str(), Encode(defined, c.statement).str()) << c.where << ": " << c.statement;
}

TEST(IsConstant, HidesTheSymbolTableAndRestoresIt) {
  AsmContext ctx;
  DefineSymbols(ctx);
  EncoderState st{ctx};
  EXPECT_TRUE(IsConstant(st, "2*3+1"));
  EXPECT_EQ(st.constantValue, 7);
  EXPECT_FALSE(ctx.symbolsHidden);
  EXPECT_FALSE(IsConstant(st, "COUNT"));  // defined, but hidden while tested
  EXPECT_FALSE(ctx.symbolsHidden);
  EXPECT_FALSE(IsConstant(st, "$+1"));
  EXPECT_FALSE(IsConstant(st, "1+"));
  EXPECT_FALSE(ctx.symbolsHidden);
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
