// DB and DW, case by case from tests/data/data_definitions.txt.
#include "directives/data_definitions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "case_table.h"
#include "symbols_test_support.h"

namespace {

std::string HexBytes(const Str255& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(bytes[i]));
    text += (text.empty() ? "" : " ") + std::string(digits);
  }
  return text;
}

}  // namespace

TEST(DataDefinitions, CaseTable) {
  for (const CaseRow& c : ReadDataTable("data_definitions.txt", 7)) {
    const int pass = std::stoi(c.fields[1]);
    const TargetLanguage language = c.fields[2] == "M" ? TargetLanguage::Modula2 : TargetLanguage::Pascal;
    TestRun run({}, pass, language);
    Str255 result;
    int count = 0;
    std::string shown;
    if (c.fields[0] == "DB") {
      count = DefineBytes(DataRunOf(run.ctx, run.reports), Str255(c.fields[3]), result);
      shown = HexBytes(result);
    } else {
      count = DefineWords(DataRunOf(run.ctx, run.reports), Str255(c.fields[3]), result);
      shown = result.str();
    }
    const std::string where = c.where + ": " + c.fields[0] + " " +
                              c.fields[3] + " (pass " + c.fields[1] + ")";
    EXPECT_EQ(count, std::stoi(c.fields[4])) << where;
    EXPECT_EQ(shown, c.fields[5]) << where;
    EXPECT_EQ(run.Errors(), c.fields[6]) << where;
    EXPECT_EQ(run.ctx.locationCounter, 0) << where << ": the location counter is the driver's to advance";
  }
}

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
  run.ctx.firstItemPending = false;
  Str255 items;
  EXPECT_EQ(DefineWords(DataRunOf(run.ctx, run.reports), "$,L", items), 4);
  EXPECT_EQ(items, "/*$0000/*$001E");
  EXPECT_EQ(run.ctx.locationCounter, 0x100);
  EXPECT_EQ(run.Errors(), "");
}
