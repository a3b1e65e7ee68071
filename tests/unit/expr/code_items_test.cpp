// Counting and rendering code items, driven by tests/data/code_items.txt
// (items in the tables' marked notation), plus the rules that need a context
// the table cannot express.
#include "expr/code_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assembly/context.h"
#include "case_table.h"
#include "common/hex_forms.h"
#include "item_notation.h"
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
    // Both outputs are flushed before their strings are read, so that no text is still held back.
    ctx.console.Flush();
    ctx.prn.Flush();
    std::string joined;
    std::string listing;
    std::istringstream in(console.str());
    // getline removes only the "\n", so the console must end its lines with "\n" and the listing
    // with "\r\n": "A\nB\n" gives "A; B" here and needs "A\r\nB\r\n" there. Neither stream is
    // cleared, so a later call returns the earlier errors again.
    for (std::string line; std::getline(in, line);) {
      joined += (joined.empty() ? "" : "; ") + line;
      listing += line + "\r\n";
    }
    EXPECT_EQ(prn.str(), listing);
    return joined;
  }
};

TargetLanguage LanguageOf(const std::string& field) {
  // Only the first character decides, which leaves the rest of the field free for flags such as
  // "first". Anything but 'P', an empty field included, means Modula-2.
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
    const bool first = f[1].find("first") != std::string::npos;
    const auto address = static_cast<std::int32_t>(std::stol(f[2], nullptr, 16));

    const CodeItems items = item_notation::Read(f[3], run.ctx.language);
    std::uint8_t count = items.ByteCount(run.ctx.language);
    EXPECT_EQ(std::to_string(count), f[4]);
    run.ctx.locationCounter = WrappingAdd(address, count);
    RenderedCode rendered;
    RenderItems(ItemRenderingOf(run.ctx, run.reports), address, run.ctx.locationCounter, items, first, rendered);
    EXPECT_EQ(rendered.view(), f[5]);
    EXPECT_EQ(run.ErrorLines(), f[6]);
    EXPECT_EQ(run.ctx.locationCounter, WrappingAdd(address, count));
    EXPECT_EQ(run.ctx.diagnostics.errorCount, f[6].empty() ? 0 : 1 + static_cast<int>(std::count(f[6].begin(), f[6].end(), ';')));
  }
  EXPECT_GT(cases, 40);
}

// The listing counts a rendered text by the shape of its pieces; where the
// pieces are known (the code sink's) and where only the text is (a cut
// inside a piece), the count is the same.
TEST(ListedBytes, CasesFromDataFile) {
  int cases = 0;
  for (const CaseRow& row : ReadDataTable("code_items.txt")) {
    const std::vector<std::string>& f = row.fields;
    if (f[0] != "shape") continue;
    ASSERT_EQ(f.size(), 4u) << row.where;
    ++cases;
    const TargetLanguage language = LanguageOf(f[1]);
    EXPECT_EQ(std::to_string(ListedBytesOfText(language, f[2])), f[3]) << "text [" << f[2] << "]";
    RenderedCode code;
    code.startsFile = true;
    std::memcpy(code.text, f[2].data(), f[2].size());
    code.size = f[2].size();
    code.pieceStart[code.pieces++] = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < code.size; ++i) {
      if (code.text[i] == '\'') quoted = !quoted;
      if (code.text[i] == ItemSeparator(language) && !quoted)
        code.pieceStart[code.pieces++] = static_cast<std::uint16_t>(i + 1);
    }
    EXPECT_EQ(std::to_string(code.ListedBytesFrom(language, 0)), f[3]) << "pieces of [" << f[2] << "]";
  }
  EXPECT_GT(cases, 10);
}

TEST(RenderItems, ConversionerrorWhenTheCountDiffers) {
  // The pass loop's location counter disagrees with the items.
  RenderRun run(TargetLanguage::Pascal);
  run.ctx.locationCounter = 0x102;
  RenderedCode rendered;
  CodeItems nop;
  nop.AddByte(0x90);
  RenderItems(ItemRenderingOf(run.ctx, run.reports), 0x100, run.ctx.locationCounter, nop, false, rendered);
  EXPECT_EQ(rendered.view(), "/$90");
  EXPECT_EQ(run.ErrorLines(), "Conversionerror:");
  EXPECT_EQ(run.ctx.locationCounter, 0x102);

  // 128 word items fill 255 characters and 256 bytes, which the 8-bit count
  // cannot hold.
  RenderRun full(TargetLanguage::Pascal);
  CodeItems words;
  for (int i = 0; i < 128; ++i) words.AddExpression(ItemKind::kWordExpression, "1");
  words.CutToWrittenLength(full.ctx.language, 255);
  std::uint8_t count = words.ByteCount(full.ctx.language);
  EXPECT_EQ(count, 0);
  full.ctx.locationCounter = 0x100 + count;
  RenderItems(ItemRenderingOf(full.ctx, full.reports), 0x100, full.ctx.locationCounter, words, false, rendered);
  EXPECT_EQ(rendered.size, 255u);
  EXPECT_TRUE(rendered.view().starts_with("/$01/$00/$01/$00"));
  EXPECT_EQ(full.ErrorLines(), "Conversionerror:");
}

// Every byte value as its literal, after its separator or first in the
// file, in the room of a DB statement and cut at the 255 characters of an
// instruction's text, where the cut falls inside a literal.
TEST(RenderItems, EveryByteIsItsLiteral) {
  for (TargetLanguage language : {TargetLanguage::Pascal, TargetLanguage::Modula2}) {
    for (bool first : {false, true}) {
      SCOPED_TRACE(std::string(language == TargetLanguage::Pascal ? "Pascal" : "Modula-2") + (first ? " first" : ""));
      RenderRun run(language);
      CodeItems bytes;
      std::string expected;
      for (int b = 0; b < 256; ++b) {
        bytes.AddByte(b);
        if (b > 0 || !first) expected += ItemSeparator(language);
        expected += ByteItem(language, b).str();
      }
      RenderedCode rendered;
      rendered.limit = RenderedCode::kRoom;
      RenderItems(ItemRenderingOf(run.ctx, run.reports), 0x100, 0x200, bytes, first, rendered);
      EXPECT_EQ(rendered.view(), expected);
      ASSERT_EQ(rendered.pieces, 256u);
      EXPECT_EQ(rendered.PieceWithSeparator(255), expected.substr(expected.size() - ByteItem(language, 255).size() - 1));
      rendered.limit = Str255::kMax;
      RenderItems(ItemRenderingOf(run.ctx, run.reports), 0x100, 0x200, bytes, first, rendered);
      EXPECT_EQ(rendered.view(), expected.substr(0, Str255::kMax));
      EXPECT_EQ(run.ErrorLines(), "");
    }
  }
}

// The written item string is cut at 255 characters: the item that reaches
// past the cut keeps what fits (a byte literal becomes a piece of its text),
// an item that only its separator reaches is dropped, and in a DW list, whose
// first separator is dropped after the cut, it stays as an empty word.
TEST(CodeItems, CutToTheWrittenLength) {
  struct Case {
    std::size_t wordLength;  // a word of this many characters, then a byte 90H
    bool leadingSeparator;
    const char* tail;        // what the cut leaves after the word
  };
  const Case cases[] = {
      {251, false, "/b90"}, {252, false, "/b9"}, {253, false, "/b"}, {254, false, ""},
      {250, true, "/b90"},  {251, true, "/b9"},  {252, true, "/b"},  {253, true, "/"}, {254, true, ""},
  };
  for (const Case& c : cases) {
    CodeItems items;
    const std::string word(c.wordLength, '1');
    items.AddExpression(ItemKind::kWordExpression, word);
    items.AddByte(0x90);
    items.CutToWrittenLength(TargetLanguage::Pascal, 255, c.leadingSeparator);
    const std::string marked = item_notation::Write(items, TargetLanguage::Pascal, true);
    EXPECT_EQ(marked.substr(std::min(marked.size(), c.wordLength)), c.tail) << c.wordLength << " " << c.leadingSeparator;
  }
}

// Items are read as their written string is: a separator in a name's text
// outside quotes makes more items, and a text that leaves a character
// constant open takes in the items after it as they are written.
TEST(CodeItems, ReadAsWritten) {
  struct Case {
    TargetLanguage language;
    std::vector<std::pair<ItemKind, std::string>> items;  // a kByte's text is its value in hexadecimal
    const char* read;                                    // kinds and texts after reading
    int bytes;
  };
  using K = ItemKind;
  const Case cases[] = {
      {TargetLanguage::Pascal, {{K::kByte, "E9"}, {K::kNearRelative, "L/"}}, "byte E9|near L|word ", 3},
      {TargetLanguage::Modula2, {{K::kByte, "B8"}, {K::kWordExpression, "1,2"}}, "byte B8|word 1|word 2", 5},
      {TargetLanguage::Pascal, {{K::kByte, "B8"}, {K::kWordExpression, "1,2"}}, "byte B8|word 1,2", 3},
      {TargetLanguage::Pascal, {{K::kByte, "B8"}, {K::kWordExpression, "V+'/'"}}, "byte B8|word V+'/'", 3},
      {TargetLanguage::Pascal,
       {{K::kByte, "83"}, {K::kByte, "87"}, {K::kWordExpression, "'ABC"}, {K::kByte, "05"}},
       "byte 83|byte 87|word 'ABC/b05",
       4},
      {TargetLanguage::Modula2,
       {{K::kByte, "C6"}, {K::kWordExpression, "'A"}, {K::kByteExpression, "5"}, {K::kByte, "90"}},
       "byte C6|word 'A,<5,b090H",
       3},
  };
  const char* kNames[] = {"byte", "<", "short", "near", "word", "piece", "disp"};
  for (const Case& c : cases) {
    CodeItems items;
    for (const auto& [kind, text] : c.items) {
      if (kind == K::kByte) {
        items.AddByte(std::stoi(text, nullptr, 16));
      } else {
        items.AddExpression(kind, text);
      }
    }
    items.ReadAsWritten(c.language);
    std::string read;
    for (const CodeItem item : items) {
      if (!read.empty()) read += '|';
      read += kNames[static_cast<int>(item.kind)];
      read += ' ';
      read += item.kind == K::kByte ? HexByte(item.value).str() : std::string(item.text);
    }
    EXPECT_EQ(read, c.read);
    EXPECT_EQ(items.ByteCount(c.language), c.bytes) << c.read;
  }
}
