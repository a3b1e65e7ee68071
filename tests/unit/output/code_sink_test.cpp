// The code sink: one owner of the first-item rule for every statement that
// writes code, and one rendering for both files.
#include "output/code_sink.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "statement/statement.h"
#include "test_run.h"

namespace {

struct SinkRun : TestRun {
  std::ostringstream inl;
  SinkRun(TargetLanguage language) : TestRun({}, 2, language) {
    ctx.inl.out = &inl;
    ctx.inl.lineEnd = "\n";
  }
  // Writes a statement of the given kind and code at the location counter
  // and moves it on by count.
  void Write(StatementKind kind, const CodeItems& code, std::int32_t count, std::int32_t reserve = 0) {
    Statement st(reports);
    st.kind = kind;
    st.code = code;
    st.reserveCount = reserve;
    st.startAddress = ctx.locationCounter;
    ctx.locationCounter += count;
    StatementHead head;
    PutStatementHead(st.fields, head);
    WriteStatement(CodeSinkRunOf(ctx, st.reports), st, ctx.locationCounter, head);
  }
  std::string Inline() {
    ctx.inl.Flush();
    return inl.str();
  }
};

CodeItems Bytes(std::initializer_list<int> values) {
  CodeItems items;
  for (int v : values) items.AddByte(v);
  return items;
}

}  // namespace

// The first item of the pass has no separator before it, whichever kind of
// statement writes it: an instruction, DB bytes or DS bytes.
TEST(CodeSink, OnlyTheFirstItemOfThePassOmitsTheSeparator) {
  struct Case {
    TargetLanguage language;
    StatementKind kind;
    const char* inl;
    const char* firstListingLine;
  };
  const Case cases[] = {
      {TargetLanguage::Pascal, skInstruction, "$90\n/$F8\n", "*0000 $90 "},
      {TargetLanguage::Modula2, skInstruction, "0090H\n,00F8H\n", "*0000 0090H "},
      {TargetLanguage::Pascal, skDefineBytes, "$90\n/$F8\n", "*0000 $90 "},
      {TargetLanguage::Modula2, skDefineBytes, "0090H\n,00F8H\n", "*0000 0090H "},
      {TargetLanguage::Pascal, skReserve, "$00\n/$F8\n", "*0000  "},
  };
  for (const Case& c : cases) {
    SinkRun run(c.language);
    if (c.kind == skReserve) {
      run.Write(skReserve, CodeItems(), 1, 1);
    } else {
      run.Write(c.kind, Bytes({0x90}), 1);
    }
    run.Write(skInstruction, Bytes({0xF8}), 1);
    EXPECT_EQ(run.Inline(), c.inl) << c.kind;
    EXPECT_EQ(run.Listing().substr(0, std::string(c.firstListingLine).size()), c.firstListingLine) << c.kind;
    EXPECT_EQ(run.Errors(), "");
  }
}
