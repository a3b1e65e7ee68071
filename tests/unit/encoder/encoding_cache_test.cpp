// The encoder's cache of items: a statement gives the items it would
// give in a fresh run, however often it has been encoded before, in either
// language, at any location counter, and after the cache has dropped it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/context.h"
#include "encoder/encoder.h"
#include "encoder_test_support.h"
#include "encoder/encoding_cache.h"
#include "expr/code_items.h"

namespace {

using encoder_test::Encode;

// The items in the tables' marked notation.
std::string Items(AsmContext& ctx, const std::string& statement) {
  return item_notation::Write(Encode(ctx, statement), ctx.language, true);
}

std::string Fresh(const std::string& statement, TargetLanguage language, std::int32_t locationCounter) {
  AsmContext ctx;
  ctx.language = language;
  ctx.locationCounter = locationCounter;
  return Items(ctx, statement);
}

}  // namespace

TEST(EncodingCache, RepeatedStatementsInBothLanguages) {
  const std::vector<std::string> statements = {
      "MOV AX,BX",       "MOV AL,[BX+SI+4]", "ADD BX,5",       "ADD BX,500",     "JMP LABEL",
      "CALL FAR [BX]",   "LOCK INC WORD PTR [SI]",            "REP MOVSB",      "INT 3",
      "INT 21H",         "MOV ES,5",         "ESC 9,[BX]",     "IN AL,DX",       "MOVS BYTE",
      "MOV AL,'A'",      "DB 1",             "NOP",            "AAM",            "XCHG AX,CX",
  };
  AsmContext ctx;
  for (int round = 0; round < 3; ++round) {
    for (TargetLanguage language : {TargetLanguage::Pascal, TargetLanguage::Modula2}) {
      ctx.language = language;
      for (const std::string& s : statements) {
        std::uint8_t count = 99;
        const CodeItems items = Encode(ctx, s, &count);
        EXPECT_EQ(item_notation::Write(items, language, true), Fresh(s, language, 0)) << s << " round " << round;
        // The byte count kept beside the items is theirs.
        EXPECT_EQ(count, items.ByteCount(ctx.language)) << s;
      }
    }
  }
}

// "$" is the location counter even inside the constant test: [BX+$+$] takes
// the short displacement only while the counter is small.
TEST(EncodingCache, LocationCounterInTheTextsIsReadEveryTime) {
  AsmContext ctx;
  ctx.language = TargetLanguage::Pascal;
  const std::string statement = "MOV AL,[BX+$+$]";
  for (std::int32_t lc : {0, 0x100, 0, 0x30, 0x40, 0}) {
    ctx.locationCounter = lc;
    EXPECT_EQ(Items(ctx, statement), Fresh(statement, TargetLanguage::Pascal, lc)) << "at " << lc;
  }
  ctx.locationCounter = 0;
  std::string small = Items(ctx, statement);
  ctx.locationCounter = 0x100;
  EXPECT_NE(Items(ctx, statement), small);
}

// More statements than the cache holds, encoded again after it has grown and
// dropped most of them.
TEST(EncodingCache, MoreStatementsThanItHolds) {
  AsmContext ctx;
  ctx.language = TargetLanguage::Modula2;
  std::vector<std::string> statements;
  for (int i = 0; i < 40000; ++i) statements.push_back("ADD WORD PTR [BX+" + std::to_string(i % 300) + "]," + std::to_string(i));
  std::vector<std::string> first;
  for (const std::string& s : statements) first.push_back(Items(ctx, s));
  for (std::size_t i = statements.size(); i-- > 0;) {
    EXPECT_EQ(Items(ctx, statements[i]), first[i]) << statements[i];
  }
  for (std::size_t i = 0; i < statements.size(); i += 997) {
    EXPECT_EQ(first[i], Fresh(statements[i], TargetLanguage::Modula2, 0)) << statements[i];
  }
  // Long texts are encoded without the cache.
  const std::string longStatement = "MOV AX,[BX+" + std::string(60, '1') + "]";
  EXPECT_EQ(Items(ctx, longStatement), Fresh(longStatement, TargetLanguage::Modula2, 0));
  EXPECT_EQ(Items(ctx, longStatement), Fresh(longStatement, TargetLanguage::Modula2, 0));
}

TEST(EncodingCache, KeysOfDifferentStatementsDiffer) {
  EncodingKey a, b;
  ASSERT_TRUE(MakeEncodingKey(TargetLanguage::Pascal, "MOV", "AX", "BX", a));
  ASSERT_TRUE(MakeEncodingKey(TargetLanguage::Pascal, "MOV", "AXB", "X", b));
  EXPECT_FALSE(a.length == b.length && std::string(a.text, a.length) == std::string(b.text, b.length));
  ASSERT_TRUE(MakeEncodingKey(TargetLanguage::Modula2, "MOV", "AX", "BX", b));
  EXPECT_NE(std::string(a.text, a.length), std::string(b.text, b.length));
  EXPECT_FALSE(MakeEncodingKey(TargetLanguage::Pascal, "JMP", "$+2", "", a));
  EXPECT_FALSE(MakeEncodingKey(TargetLanguage::Pascal, "MOV", "AL", "'$'", a));
}

// Pass 2 follows the statements of pass 1 in order; where it takes others
// (conditional assembly may), or the same ones in another order, every
// statement still gets its own items.
TEST(EncodingCache, PassTwoFollowsPassOneOrNot) {
  const std::vector<std::string> first = {"MOV AX,BX", "ADD AX,5", "PUSH BP", "MOV [BX+SI+4],AL", "JMP LABEL",
                                          "INT 21H", "ADD AX,5", "XOR BX,BX"};
  const std::vector<std::vector<std::string>> seconds = {
      first,
      {"MOV AX,BX", "SUB CX,7", "ADD AX,5", "PUSH BP", "MOV [BX+SI+4],AL", "JMP LABEL", "INT 21H", "ADD AX,5",
       "XOR BX,BX"},
      {"MOV AX,BX", "PUSH BP", "INT 21H", "XOR BX,BX", "DEC CX"},
      {"XOR BX,BX", "ADD AX,5", "MOV AX,BX"},
      {},
  };
  for (TargetLanguage language : {TargetLanguage::Pascal, TargetLanguage::Modula2}) {
    for (const auto& second : seconds) {
      AsmContext ctx;
      ctx.language = language;
      ctx.passNumber = 1;
      for (const std::string& s : first) EXPECT_EQ(Items(ctx, s), Fresh(s, language, 0)) << s;
      ctx.passNumber = 2;
      for (const std::string& s : second) EXPECT_EQ(Items(ctx, s), Fresh(s, language, 0)) << s << " (pass 2)";
    }
  }
}

// A trail with too little room for all of pass 1 (a long source): pass 2
// follows it as far as it goes and takes the cache and the encoder after
// that, whether the trail ends in the middle of a repeated statement's
// reference or of a record.
TEST(EncodingCache, PassTwoPastAFullTrail) {
  std::vector<std::string> statements;
  for (int i = 0; i < 60; ++i) {
    statements.push_back("MOV AX,BX");
    statements.push_back("ADD WORD PTR [BX+" + std::to_string(i % 7) + "],5");
    statements.push_back("JMP L" + std::to_string(i));
  }
  for (std::size_t room : {1, 40, 41, 42, 43, 300, 1000}) {
    AsmContext ctx;
    ctx.language = TargetLanguage::Pascal;
    ctx.encodings.trail.maxBytes = room;
    ctx.passNumber = 1;
    for (const std::string& s : statements) Items(ctx, s);
    EXPECT_LE(ctx.encodings.trail.records.size(), room);
    ctx.passNumber = 2;
    for (const std::string& s : statements) EXPECT_EQ(Items(ctx, s), Fresh(s, TargetLanguage::Pascal, 0)) << s << " room " << room;
  }
}

// A statement met again is recorded as a reference to its first record;
// pass 2 takes a record or a reference only for the texts it holds, in the
// language it was made in, and moves on only then.
TEST(EncodingCache, TrailReferencesRepeatedStatements) {
  EncodingTrail trail;
  EncodingKey mov, add;
  ASSERT_TRUE(MakeEncodingKey(TargetLanguage::Pascal, "MOV", "AX", "BX", mov));
  ASSERT_TRUE(MakeEncodingKey(TargetLanguage::Pascal, "ADD", "AX", "5", add));
  const std::uint32_t movAt = RecordEncoding(trail, mov, "mov-items", 2);
  ASSERT_NE(movAt, 0u);
  ASSERT_NE(RecordEncoding(trail, add, "add-items", 3), 0u);
  const std::size_t twoRecords = trail.records.size();
  ASSERT_TRUE(RecordRepeatedEncoding(trail, movAt));
  EXPECT_LE(trail.records.size() - twoRecords, 3u);

  struct Step {
    TargetLanguage language;
    const char* operation;
    const char* operand1;
    const char* operand2;
    bool follows;
    const char* items;
  };
  const Step steps[] = {
      {TargetLanguage::Modula2, "MOV", "AX", "BX", false, ""},  // another language
      {TargetLanguage::Pascal, "MOV", "AXB", "X", false, ""},   // the same characters, cut elsewhere
      {TargetLanguage::Pascal, "MOV", "AX", "BX", true, "mov-items"},
      {TargetLanguage::Pascal, "MOV", "AX", "BX", false, ""},  // the next is ADD
      {TargetLanguage::Pascal, "ADD", "AX", "5", true, "add-items"},
      {TargetLanguage::Pascal, "ADD", "AX", "5", false, ""},  // the reference names MOV
      {TargetLanguage::Pascal, "MOV", "AX", "BX", true, "mov-items"},
      {TargetLanguage::Pascal, "MOV", "AX", "BX", false, ""},  // the trail has ended
  };
  for (const Step& step : steps) {
    std::string_view items;
    std::uint8_t count = 0;
    const bool follows = FollowEncoding(trail, step.language, step.operation, step.operand1, step.operand2, items, count);
    EXPECT_EQ(follows, step.follows) << step.operation << " " << step.operand1 << "," << step.operand2;
    if (follows) {
      EXPECT_EQ(items, step.items);
      EXPECT_EQ(count, std::string_view(step.items) == "mov-items" ? 2 : 3);
    }
  }
}
