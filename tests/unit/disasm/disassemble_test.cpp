// What DisassembleText writes and refuses: the names it cannot write, the
// elements no line writes, the statements it is asked for, and the lines a
// user reads (labels, EXT names, comments, origins, DB for what is kept).
#include "disasm/disassemble.h"

#include <gtest/gtest.h>

#include <string>


namespace {

std::string Diagnostics(const DisassembleResult& result) {
  std::string out;
  for (const Diagnostic& d : result.diagnostics) out += FormatDiagnostic("in", d);
  return out;
}

struct RefusalCase {
  const char* text;
  const char* diagnostics;
};

TEST(Disassemble, RefusesWhatNoSourceWrites) {
  const RefusalCase cases[] = {
      {"inline($B8/Ax);", "in:1:12: error: the host name Ax cannot be written: ZARVO reads it as a register: Ax\n"},
      {"inline($B8/_Count);",
       "in:1:12: error: the host name _Count cannot be written: a ZARVO name begins with a letter: _Count\n"},
      {"inline($B8/Ptr);",
       "in:1:12: error: the host name Ptr cannot be written: ZARVO reads it as an operator or keyword: Ptr\n"},
      {"inline($B8/<*);", "in:1:12: error: no ZARVO source writes this element here: <*\n"},
      {"inline($B8/*+*);", "in:1:12: error: no ZARVO source writes this element here: *+*\n"},
      {"x := 1;", "in: error: no INLINE( or CODE ( statement found\n"},
      // A comment left open hides the statements after it.
      {"x := 1; {\ninline($90);",
       "in:1:9: error: no INLINE( or CODE ( statement found before this comment, which is not closed: {\n"},
      {"{ a } (* b\ninline($90); { c }",
       "in:1:7: error: no INLINE( or CODE ( statement found before this comment, which is not closed: (*\n"},
      {"MODULE M; (* a (* b *) CODE (1) END M.",
       "in:1:11: error: no INLINE( or CODE ( statement found before this comment, which is not closed: (*\n"},
  };
  for (const RefusalCase& c : cases) {
    DisassembleResult result = DisassembleText(c.text, {});
    EXPECT_EQ(Diagnostics(result), c.diagnostics) << c.text;
    EXPECT_EQ(result.source, "") << c.text;
  }
  // A host name that is an instruction of the source would turn its lines
  // into Macro-Errors; one that is not stays a name.
  EXPECT_EQ(Diagnostics(DisassembleText("inline($B8/Mov);", {})),
            "in:1:12: error: the host name Mov cannot be written: an instruction of the source has that name: Mov\n");
  EXPECT_TRUE(DisassembleText("inline($B8/Loop/$E8/End-*-2);", {}).ok());
}

// The lines of a source, without the header comment.
std::string Body(const std::string& source) {
  std::size_t at = 0;
  while (source.compare(at, 1, ";") == 0) at = source.find('\n', at) + 1;
  return source.substr(at);
}

struct SourceCase {
  const char* text;
  bool exact;
  const char* body;
};

TEST(Disassemble, WritesLabelsNamesCommentsAndKeptBytes) {
  const SourceCase cases[] = {
      // A loop back, a jump out of the statement, a comment on its own line.
      {"inline($B9/>10/  { count }\n"
       "       { the loop }\n"
       "       $E2/$FE/$E9/$00/$01);",
       false,
       "        MOV     CX,0AH          ; count\n"
       "; the loop\n"
       "L0003:  LOOP    L0003\n"
       "        JMP     $+259\n"},
      // A host name spelled twice, a pointer into the code, the origin mark.
      {"INLINE(\n{*=256}\n$BE/*$0002/$A1/>count/$8B/$1E/COUNT);", false,
       "COUNT   EXT                     ; count, COUNT\n"
       "\n"
       "        ORG     256\n"
       "        MOV     SI,L0103\n"
       "L0103:  MOV     AX,DS:COUNT\n"
       "        MOV     BX,DS:COUNT\n"},
      // Bytes behind a jump that only a pointer names are data; a jump into
      // an instruction leaves the bytes before its target as DB.
      {"inline($EB/$05/$48/$65/$6C/$6C/$6F/$BE/*$FFFA/$74/$01/$B8/$90/$90);", false,
       "        JMP     SHORT L0007\n"
       "L0002:  DB      'Hello'\n"
       "L0007:  MOV     SI,L0002\n"
       "        JE      L000D\n"
       "        DB      0B8H            ; part of an instruction: a jump or pointer names a byte inside it\n"
       "L000D:  NOP\n"
       "        NOP\n"},
      {"inline($89/$C1);", false, "        MOV     CX,AX\n"},
      {"inline($89/$C1);", true,
       "        DB      89H,0C1H        ; MOV CX,AX (kept as bytes: ZARVO writes other bytes of the same length)\n"},
      // Bytes met again are written alike, with the label and the comment of
      // their place; the same bytes with a host name in them are not.
      {"inline($8B/$C3/$EB/$00/\n$8B/$C3 {again}/\n$A1/>Count/$A1/$00/$00/$89/$C1/$A1/$00/$00/$89/$C1);", false,
       "COUNT   EXT                     ; Count\n"
       "\n"
       "        MOV     AX,BX\n"
       "        JMP     SHORT L0004\n"
       "L0004:  MOV     AX,BX           ; again\n"
       "        MOV     AX,DS:COUNT\n"
       "        MOV     AX,DS:0\n"
       "        MOV     CX,AX\n"
       "        MOV     AX,DS:0\n"
       "        MOV     CX,AX\n"},
      {"inline($89/$C1/$89/$C1);", true,
       "        DB      89H,0C1H        ; MOV CX,AX (kept as bytes: ZARVO writes other bytes of the same length)\n"
       "        DB      89H,0C1H        ; MOV CX,AX (kept as bytes: ZARVO writes other bytes of the same length)\n"},
      // A label that would be a host name's: the label gives way.
      {"inline($EB/$00/$B8/L0002);", false,
       "L0002   EXT                     ; L0002\n"
       "\n"
       "        JMP     SHORT L0002_2\n"
       "L0002_2:\n"
       "        MOV     AX,L0002\n"},
  };
  for (const SourceCase& c : cases) {
    DisassembleOptions options;
    options.exact = c.exact;
    DisassembleResult result = DisassembleText(c.text, options);
    EXPECT_EQ(Diagnostics(result), "") << c.text;
    EXPECT_EQ(Body(result.source), c.body) << c.text << "\n" << result.source;
  }
}

// The header lists where the bytes will differ, at the addresses the
// listing shows: 16-bit offsets that wrap past 0FFFFH.
TEST(Disassemble, ListsWhereTheBytesWillDiffer) {
  struct Case {
    std::string text;
    bool binary;
    std::int32_t origin;
    const char* notes;
  };
  const Case cases[] = {
      {"inline($90/$89/$C1/$90/$01/$D8);", false, 0, ";   0001H: 89 C1 is MOV CX,AX\n;   0004H: 01 D8 is ADD AX,BX\n"},
      {"inline({*=256}$89/$C1);", false, 0, ";   0100H: 89 C1 is MOV CX,AX\n"},
      {"inline({*=65534}$90/$90/$89/$C1/{*=-1}$90/$01/$D8);", false, 0,
       ";   0000H: 89 C1 is MOV CX,AX\n;   0000H: 01 D8 is ADD AX,BX\n"},
      {"\x89\xC1\x89\xC1", true, 0xFFFE, ";   0FFFEH: 89 C1 is MOV CX,AX\n;   0000H: 89 C1 is MOV CX,AX\n"},
  };
  for (const Case& c : cases) {
    DisassembleOptions options;
    options.binary = c.binary;
    options.origin = c.origin;
    DisassembleResult result = DisassembleText(c.text, options);
    EXPECT_EQ(Diagnostics(result), "") << c.text;
    const std::string intro = "; (--exact keeps every byte):\n";
    std::size_t at = result.source.find(intro);
    ASSERT_NE(at, std::string::npos) << result.source;
    std::string notes;
    for (at += intro.size(); result.source.compare(at, 4, ";   ") == 0; at = result.source.find('\n', at) + 1) {
      notes += result.source.substr(at, result.source.find('\n', at) + 1 - at);
    }
    EXPECT_EQ(notes, c.notes) << c.text << "\n" << result.source;
  }
}

TEST(Disassemble, TakesOneStatementOrAll) {
  const char* text = "inline($90); inline($F8);\ninline($FA);";
  DisassembleResult all = DisassembleText(text, {});
  EXPECT_EQ(all.statementCount, 3u);
  EXPECT_NE(all.source.find("; ==== statement 3 of 3, <stdin> line 2 ====\n"), std::string::npos) << all.source;
  DisassembleOptions second;
  second.statement = 2;
  DisassembleResult one = DisassembleText(text, second);
  EXPECT_EQ(one.source.find("===="), std::string::npos);
  EXPECT_NE(one.source.find("column 14"), std::string::npos) << one.source;
  second.statement = 4;
  EXPECT_EQ(Diagnostics(DisassembleText(text, second)),
            "in: error: there is no statement 4: the input holds 3 statements\n");
}

}  // namespace
