// Counting and rendering item strings, driven by tests/data/code_items.txt,
// plus the rendering rules that need a context the table cannot express.
#include "expr/code_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "assembly/context.h"
#include "case_table.h"
#include "common/hex_forms.h"
#include "expr/item_marks.h"
#include "symbols/symbol_table.h"

namespace {

struct RenderRun {
  AsmContext ctx;
  std::ostringstream console;
  std::ostringstream prn;
  Reporter reports{ctx.diagnostics, {}};

  explicit RenderRun(TargetLanguage language) {
    ctx.language = language;
    ctx.console.out = &console;
    ctx.prn.out = &prn;
    ctx.firstItemPending = false;
    InsertSymbol(ctx.symbols, "LABEL1", symLabel, 0x120);
    InsertSymbol(ctx.symbols, "TARGET", symLabel, 0x110);
    InsertSymbol(ctx.symbols, "SUB1", symLabel, 0x200);
    InsertSymbol(ctx.symbols, "COUNT", symConstant, 5);
    InsertSymbol(ctx.symbols, "PROC1", symExternal, 0);
    InsertSymbol(ctx.symbols, "VAR1", symExternal, 0);
    InsertSymbol(ctx.symbols, "MAC", symMacro, 0);
  }

  // The error lines written so far, joined by "; "; checks that the listing
  // got the same lines as the console.
  std::string ErrorLines() {
    ctx.console.Flush();
    ctx.prn.Flush();
    std::string joined;
    std::string listing;
    std::istringstream in(console.str());
    for (std::string line; std::getline(in, line);) {
      joined += (joined.empty() ? "" : "; ") + line;
      listing += line + "\r\n";
    }
    EXPECT_EQ(prn.str(), listing);
    return joined;
  }
};

TargetLanguage LanguageOf(const std::string& field) {
  return field[0] == 'P' ? TargetLanguage::Pascal : TargetLanguage::Modula2;
}

}  // namespace

TEST(RenderItems, CasesFromDataFile) {
  int cases = 0;
  for (const CaseRow& row : ReadDataTable("code_items.txt")) {
    const std::vector<std::string>& f = row.fields;
    if (f[0] != "render") continue;
    ASSERT_EQ(f.size(), 7u) << row.where;
    ++cases;
    SCOPED_TRACE("items [" + f[3] + "] " + f[1]);
    RenderRun run(LanguageOf(f[1]));
    run.ctx.firstItemPending = f[1].find("first") != std::string::npos;
    const auto address = static_cast<std::int32_t>(std::stol(f[2], nullptr, 16));

    std::uint8_t count = CountItemBytes(run.ctx.language, f[3]);
    EXPECT_EQ(std::to_string(count), f[4]);
    run.ctx.locationCounter = WrappingAdd(address, count);
    Str255 rendered = RenderItems(ItemRenderingOf(run.ctx, run.reports), address, run.ctx.locationCounter, Str255(f[3]));
    EXPECT_EQ(rendered.str(), f[5]);
    EXPECT_EQ(run.ErrorLines(), f[6]);
    EXPECT_EQ(run.ctx.locationCounter, WrappingAdd(address, count));
    EXPECT_FALSE(run.ctx.firstItemPending);
    EXPECT_EQ(run.ctx.diagnostics.errorCount, f[6].empty() ? 0 : 1 + static_cast<int>(std::count(f[6].begin(), f[6].end(), ';')));
  }
  EXPECT_GT(cases, 40);
}

TEST(CountRenderedBytes, CasesFromDataFile) {
  int cases = 0;
  for (const CaseRow& row : ReadDataTable("code_items.txt")) {
    const std::vector<std::string>& f = row.fields;
    if (f[0] != "shape") continue;
    ASSERT_EQ(f.size(), 4u) << row.where;
    ++cases;
    EXPECT_EQ(std::to_string(CountRenderedBytes(LanguageOf(f[1]), f[2])), f[3]) << "text [" << f[2] << "]";
  }
  EXPECT_GT(cases, 10);
}

TEST(RenderItems, ConversionerrorWhenTheCountDiffers) {
  // The pass driver's location counter disagrees with the items.
  RenderRun run(TargetLanguage::Pascal);
  run.ctx.locationCounter = 0x102;
  EXPECT_EQ(RenderItems(ItemRenderingOf(run.ctx, run.reports), 0x100, run.ctx.locationCounter, Str255("b90")).str(), "/$90");
  EXPECT_EQ(run.ErrorLines(), "Conversionerror:");
  EXPECT_EQ(run.ctx.locationCounter, 0x102);

  // 128 word items fill 255 characters and 256 bytes, which the 8-bit count
  // cannot hold.
  RenderRun full(TargetLanguage::Pascal);
  std::string items = "1";
  for (int i = 1; i < 128; ++i) items += "/1";
  ASSERT_EQ(items.size(), 255u);
  std::uint8_t count = CountItemBytes(full.ctx.language, items);
  EXPECT_EQ(count, 0);
  full.ctx.locationCounter = 0x100 + count;
  Str255 rendered = RenderItems(ItemRenderingOf(full.ctx, full.reports), 0x100, full.ctx.locationCounter, Str255(items));
  EXPECT_EQ(rendered.size(), 255u);
  EXPECT_TRUE(rendered.starts_with("/$01/$00/$01/$00"));
  EXPECT_EQ(full.ErrorLines(), "Conversionerror:");
}

TEST(RenderItems, OnlyTheFirstCallOfThePassOmitsTheSeparator) {
  RenderRun run(TargetLanguage::Modula2);
  run.ctx.firstItemPending = true;
  run.ctx.locationCounter = 1;
  EXPECT_EQ(RenderItems(ItemRenderingOf(run.ctx, run.reports), 0, run.ctx.locationCounter, GeneratedByteItem(TargetLanguage::Modula2, 0x90)).str(), "0090H");
  run.ctx.locationCounter = 2;
  EXPECT_EQ(RenderItems(ItemRenderingOf(run.ctx, run.reports), 1, run.ctx.locationCounter, GeneratedByteItem(TargetLanguage::Modula2, 0xF8)).str(), ",00F8H");
  EXPECT_EQ(run.ErrorLines(), "");
}

TEST(HexForms, BothLanguages) {
  struct Case {
    std::int32_t n;
    const char* hexByte;
    const char* hexWord;
    const char* pascalByte;
    const char* pascalWord;
    const char* modulaByte;
    const char* modulaWord;
  };
  const Case cases[] = {
      {10, "0A", "000A", "$0A", "$000A", "000AH", "0000AH"},
      {184, "B8", "00B8", "$B8", "$00B8", "00B8H", "000B8H"},
      {300, "2C", "012C", "$2C", "$012C", "002CH", "0012CH"},
      {4660, "34", "1234", "$34", "$1234", "0034H", "01234H"},
      {-1, "FF", "FFFF", "$FF", "$FFFF", "00FFH", "0FFFFH"},
      {-2, "FE", "FFFE", "$FE", "$FFFE", "00FEH", "0FFFEH"},
      {65536, "00", "0000", "$00", "$0000", "0000H", "00000H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(HexByte(c.n).str(), c.hexByte);
    EXPECT_EQ(HexWord(c.n).str(), c.hexWord);
    EXPECT_EQ(ByteItem(TargetLanguage::Pascal, c.n).str(), c.pascalByte);
    EXPECT_EQ(WordItem(TargetLanguage::Pascal, c.n).str(), c.pascalWord);
    EXPECT_EQ(ByteItem(TargetLanguage::Modula2, c.n).str(), c.modulaByte);
    EXPECT_EQ(WordItem(TargetLanguage::Modula2, c.n).str(), c.modulaWord);
  }
  EXPECT_EQ(GeneratedByteItem(TargetLanguage::Pascal, 0xB8).str(), "bB8");
  EXPECT_EQ(GeneratedByteItem(TargetLanguage::Modula2, 0xB8).str(), "b0B8H");
}
