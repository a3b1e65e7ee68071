// DB and DW, case by case from tests/data/data_definitions.txt.
#include "directives/data_definitions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "case_table.h"
#include "item_notation.h"
#include "test_run.h"

namespace {

// The data bytes in hexadecimal; an item of any other kind in the tables'
// notation.
std::string HexBytes(const CodeItems& items, TargetLanguage language) {
  std::string text;
  for (const CodeItem item : items) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", item.value);
    text += text.empty() ? "" : " ";
    if (item.kind == ItemKind::kByte) {
      text += digits;
    } else {
      CodeItems one;
      one.AddExpression(item.kind, item.text);
      text += item_notation::Write(one, language);
    }
  }
  return text;
}

// DW items as the pass leaves them: in the marked notation in pass 1, and
// rendered at address 0 as the first items of the file in pass 2.
std::string ShownWords(AsmContext& ctx, Reporter& reports, const CodeItems& items, std::uint8_t count) {
  if (ctx.passNumber == 1 || items.empty()) return item_notation::Write(items, ctx.language, true);
  RenderedCode rendered;
  RenderItems(ItemRenderingOf(ctx, reports), 0, count, items, true, rendered);
  return std::string(rendered.view());
}

}  // namespace

TEST(DataDefinitions, CaseTable) {
  for (const CaseRow& c : ReadDataTable("data_definitions.txt", 7)) {
    const int pass = std::stoi(c.fields[1]);
    const TargetLanguage language = c.fields[2] == "M" ? TargetLanguage::Modula2 : TargetLanguage::Pascal;
    TestRun run({}, pass, language);
    InsertSymbol(run.ctx.symbols, "VAR1", symExternal, 0);
    CodeItems result;
    int count = 0;
    std::string shown;
    if (c.fields[0] == "DB") {
      count = DefineBytes(DataRunOf(run.ctx, run.reports), Str255(c.fields[3]), result);
      shown = HexBytes(result, language);
    } else {
      count = DefineWords(DataRunOf(run.ctx, run.reports), Str255(c.fields[3]), result);
      shown = ShownWords(run.ctx, run.reports, result, static_cast<std::uint8_t>(count));
    }
    const std::string where = c.where + ": " + c.fields[0] + " " +
                              c.fields[3] + " (pass " + c.fields[1] + ")";
    EXPECT_EQ(count, std::stoi(c.fields[4])) << where;
    EXPECT_EQ(shown, c.fields[5]) << where;
    EXPECT_EQ(run.Errors(), c.fields[6]) << where;
    EXPECT_EQ(run.ctx.locationCounter, 0) << where << ": the location counter is the driver's to advance";
  }
}

// The list is consumed in place: a doubled quote gives one quote, and the comma after the string
// goes with the blanks around it. Anything else after the string, such as "+1,", stays for the
// caller.
TEST(DataDefinitions, StringElementLeavesTheRestOfTheList) {
  Str255 list("'IT''S' , 'B',");
  EXPECT_EQ(ReadStringElement(list), "IT'S");
  EXPECT_EQ(list, "'B',");
  EXPECT_EQ(ReadStringElement(list), "B");
  EXPECT_EQ(list, "");
  Str255 tail("'A'+1,");
  EXPECT_EQ(ReadStringElement(tail), "A");
  EXPECT_EQ(tail, "+1,");
}

TEST(DataDefinitions, WordsRenderAtTheStatementAddress) {
  // In pass 2 "$" in a DW element is the first byte of the statement, and a
  // label renders relative to the item it fills.
  TestRun run({}, 2);
  InsertSymbol(run.ctx.symbols, "L", symLabel, 0x120);
  run.ctx.locationCounter = 0x100;
  CodeItems items;
  EXPECT_EQ(DefineWords(DataRunOf(run.ctx, run.reports), "$,L", items), 4);
  RenderedCode rendered;
  RenderItems(ItemRenderingOf(run.ctx, run.reports), 0x100, 0x104, items, false, rendered);
  EXPECT_EQ(rendered.view(), "/*$0000/*$001E");
  EXPECT_EQ(run.ctx.locationCounter, 0x100);
  EXPECT_EQ(run.Errors(), "");
}
