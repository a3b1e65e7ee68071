// The expression evaluator, driven by tests/data/expressions.txt, plus the
// cases whose texts are easier to build than to write down: stack bounds,
// full-length texts, character codes above 127 and the hidden symbol table.
#include "expr/evaluator.h"

#include <gtest/gtest.h>

#include <string>

#include "assembly/context.h"
#include "case_table.h"
#include "common/diagnostics.h"
#include "symbols/symbol_table.h"

namespace {

// Evaluates expression texts against a small fixed set of symbols and compares value and status as
// one string. DefineSymbols fills the context, ScopeOf turns it into the scope that
// EvaluateExpression reads, and Describe formats the result in the form the expected texts use.
// The location counter is 4 rather than 0, so that a "$" which ignored it would show.
void DefineSymbols(AsmContext& ctx) {
  InsertSymbol(ctx.symbols, "L", symLabel, 0x10);
  InsertSymbol(ctx.symbols, "K", symConstant, 5);
  InsertSymbol(ctx.symbols, "E", symExternal, 0);
  InsertSymbol(ctx.symbols, "M", symMacro, 0);
  InsertSymbol(ctx.symbols, "LO", symLabel, 1);
  InsertSymbol(ctx.symbols, "ANDX", symLabel, 7);
  InsertSymbol(ctx.symbols, "LOW", symConstant, 3);
  InsertSymbol(ctx.symbols, "W_1", symConstant, 9);
  ctx.locationCounter = 4;
}

// The two special statuses are tested before the message lookup. A status without a message is
// shown by its number, so a failed comparison still tells which one came back.
std::string StatusName(EvalStatus status) {
  if (status == 0) return "0";
  if (status == EvalRelocatable) return "reloc";
  if (status == EvalExternal) return "ext";
  std::string_view message = ErrorMessage(status);
  return message.empty() ? "status " + std::to_string(status) : std::string(message);
}

// The value is compared even when the status is an error, so the expected texts also fix what a
// rejected expression returns.
std::string Describe(const EvalResult& r) { return std::to_string(r.value) + " " + StatusName(r.status); }

}  // namespace

TEST(EvaluateExpression, CasesFromDataFile) {
  AsmContext ctx;
  DefineSymbols(ctx);
  auto rows = ReadDataTable("expressions.txt");
  ASSERT_GT(rows.size(), 100u);
  for (const CaseRow& row : rows) {
    // Stops the test before a short row is indexed past its end.
    ASSERT_EQ(row.size(), 3u) << row.where;
    const std::string& text = row[0];
    std::string expected = row[1] + " " + row[2];
    EXPECT_EQ(Describe(EvaluateExpression(ScopeOf(ctx), text)), expected) << "expression [" << text << "]";
  }
}

TEST(EvaluateExpression, BuiltTexts) {
  auto repeat = [](const std::string& part, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += part;
    return text;
  };
  // Starts from "1" so that no plus sign leads: n = 3 gives "1+1+1". With n = 100 there are 99
  // operators, far more than the stack's 21 entries, so earlier sums must be worked out along the
  // way.
  auto sumOfOnes = [](int n) {
    std::string text = "1";
    for (int i = 1; i < n; ++i) text += "+1";
    return text;
  };
  struct Case {
    std::string text;
    std::string expected;
  };
  // For codes 200 and 65, 200 * 256 + 65 = 51265, which is -14271 as a signed 16-bit number. Ten
  // "-(" take 20 entries and still fit; an odd number of NOTs turns 0 into -1. In the "(1" case
  // the 1 is already read when the closing bracket is lost, so the value is 1 and not 0.
  const Case cases[] = {
      {"   ", "0 Wrong characters"},
      // Two characters read as a signed 16-bit number: codes 200 and 65.
      {std::string{'\'', static_cast<char>(200), 'A', '\''}, "-14271 0"},
      {std::string{'\'', static_cast<char>(200), '\''}, "200 0"},
      // The operator stack holds 21 entries; an expression that needs more is
      // rejected rather than overflowing it.
      {repeat("(", 21) + "1" + repeat(")", 21), "1 0"},
      {repeat("(", 22) + "1" + repeat(")", 22), "0 Wrong characters"},
      {repeat("(", 100) + "1" + repeat(")", 100), "0 Wrong characters"},
      {repeat("NOT ", 21) + "0", "-1 0"},
      {repeat("NOT ", 22) + "0", "0 Wrong characters"},
      {repeat("-(", 10) + "1" + repeat(")", 10), "1 0"},
      {sumOfOnes(100), "100 0"},
      // A text of 255 characters gets no closing blank: its last token is
      // never completed.
      {std::string(253, ' ') + "7", "7 0"},
      {std::string(254, ' ') + "7", "0 Wrong characters"},
      {"(1" + std::string(252, ' ') + ")", "1 Wrong characters"},
      {std::string(254, ' ') + "'", "0 Wrong characters"},
  };
  AsmContext ctx;
  DefineSymbols(ctx);
  for (const Case& c : cases) {
    // The length is printed because blanks at the ends are hard to count in the message.
    EXPECT_EQ(Describe(EvaluateExpression(ScopeOf(ctx), c.text)), c.expected)
        << "expression [" << c.text << "] of " << c.text.size() << " characters";
  }
}

TEST(EvaluateExpression, WithoutSymbolTableEveryNameIsUndefined) {
  AsmContext ctx;
  DefineSymbols(ctx);
  // Only the table is missing; the location counter is still passed, so "$" keeps working.
  const Scope noSymbols{nullptr, ctx.locationCounter};
  EXPECT_EQ(Describe(EvaluateExpression(noSymbols, "K")), "0 Label not defined");
  EXPECT_EQ(Describe(EvaluateExpression(noSymbols, "E")), "0 Label not defined");
  EXPECT_EQ(Describe(EvaluateExpression(noSymbols, "M")), "0 Label not defined");
  EXPECT_EQ(Describe(EvaluateExpression(noSymbols, "2*3")), "6 0");
  EXPECT_EQ(Describe(EvaluateExpression(noSymbols, "$")), "4 reloc");
  // The same name is found through the full scope, so the failures above come from the null table
  // and not from the context.
  EXPECT_EQ(Describe(EvaluateExpression(ScopeOf(ctx), "K")), "5 0");
}
