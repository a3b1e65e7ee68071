// The pass engine's own rules: statement classification, the rebuilt
// statement text, reports of errors, and whole small runs for what only
// shows across statements (nesting, counting, the 19 and 6 rules).
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "assembly/context.h"
#include "assembly/assemble.h"
#include "common/diagnostics.h"
#include "output/inline_output.h"
#include "output/listing.h"
#include "statement_text.h"
#include "assembly/run_pass.h"
#include "assembly/directive_table.h"

namespace {

std::size_t CountOf(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

}  // namespace

TEST(ClassifyOperation, KeywordsAndEverythingElse) {
  struct Case {
    const char* word;
    StatementKind kind;
  };
  const Case cases[] = {
      {"ORG", skOrg},       {"DS", skReserve},       {"DEFS", skReserve},    {"DL", skDefineConstant},
      {"DEFL", skDefineConstant}, {"DB", skDefineBytes}, {"DEFB", skDefineBytes}, {"DW", skDefineWords},
      {"DEFW", skDefineWords}, {"EXT", skExternal},  {"EQU", skEquate},      {"SET", skSet},
      {"IF", skIf},         {"ELSE", skElse},        {"ENDIF", skEndIf},     {"END", skEnd},
      {"MACRO", skMacro},   {"ENDM", skInstruction}, {"", skInstruction},    {"org", skInstruction},
      {"ORG2", skInstruction}, {"EN", skInstruction}, {"MOV", skInstruction},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyOperation(c.word), c.kind) << "[" << c.word << "]";
}

TEST(StatementText, LabelFieldOperandsAndComment) {
  struct Case {
    SourceFields fields;
    const char* text;
  };
  const Case cases[] = {
      {{"", "NOP", "", "", ""}, "          NOP "},
      {{"START", "NOP", "", "", "do nothing"}, "START     NOP  ;do nothing"},
      {{"L", "MOV", "AX", "BX", ""}, "L         MOV AX,BX"},
      {{"ABCDEFGHI", "NOP", "", "", ""}, "ABCDEFGH NOP "},      // 9: cut to 8, one blank
      {{"ABCDEFGHIJ", "NOP", "", "", ""}, "ABCDEFGHNOP "},      // 10: no blank
      {{"ABCDEFGHIJKL", "NOP", "", "", ""}, "ABCDEFGHNOP "},
      {{"", "", "", "", ""}, "           "},
      {{"", "", "", "", " c"}, "            ; c"},
      {{"", "DB", "", "2", ""}, "          DB ,2"},
  };
  for (const Case& c : cases) EXPECT_EQ(StatementText(c.fields).str(), c.text);
  SourceFields full{"", "DB", Str255(std::string(250, '1')), "2", "x"};
  EXPECT_EQ(StatementText(full).size(), 255u);

  // The head the outputs show is the start of the text, whatever the lengths.
  std::vector<SourceFields> heads;
  for (const Case& c : cases) heads.push_back(c.fields);
  heads.push_back(full);
  for (std::size_t n : {0, 1, 7, 8, 9, 10, 11, 30, 36, 37, 46, 47, 48, 100, 255}) {
    const std::string piece(n, 'Q');
    heads.push_back({Str255(piece), "MOV", "AX", "BX", "note"});
    heads.push_back({"L", Str255(piece), Str255(piece), "", ""});
    heads.push_back({"", "DW", "1", Str255(piece), Str255(piece)});
    heads.push_back({"LBL", "OP", "", "", Str255(piece)});
  }
  for (const SourceFields& f : heads) {
    StatementHead head;
    PutStatementHead(f, head);
    EXPECT_EQ(std::string(head.text, head.size), StatementText(f).str().substr(0, kStatementTextShown))
        << "[" << f.label.str() << "|" << f.operation.str() << "|" << f.operand1.str() << "]";
  }
}

// Only the low 8 bits of a status name an error; the relocatable bit and the
// external mark are none. Each report is one line, message and colon and
// text, on the console and in the listing alike, and is counted.
TEST(ReportError, LowEightBitsDecideAndEachReportIsOneCountedLine) {
  struct Case {
    EvalStatus status;
    const char* text;
    const char* line;  // empty: nothing reported
  };
  const Case cases[] = {
      {0, "X", ""},
      {EvalExternal, "X", ""},
      {EvalRelocatable, "X", ""},
      {EvalRelocatable | EvalExternal, "X", ""},
      {20, "X", ""},
      {0x114, "X", ""},
      {0xFF, "X", ""},
      {0xFFFFFF00u, "X", ""},
      {ecIllegalDigits, "12Q", "Illegal Digits:12Q"},
      {EvalRelocatable | ecLabelNotDefined, "UNDEF", "Label not defined:UNDEF"},
      {0x100 | ecDivisionByZero, "1\\0", "Division by zero:1\\0"},
      {ecIllegalString, "S", "Illegal string:S"},
      {ecOpcodeError, "FOO ", "Opcode-Error:FOO "},
      {ecElseWithoutIf, "", "ELSE without IF:"},
      {ecMacroWithoutEndm, "", "MACRO without ENDM:"},
  };
  for (const Case& c : cases) {
    std::ostringstream console;
    std::ostringstream prn;
    AsmContext ctx;
    ctx.console.out = &console;
    ctx.console.lineEnd = "\n";
    ctx.prn.out = &prn;
    ctx.diagnostics.errorCount = 65535;  // the count is not limited to 16 bits
    Reporter reports(ctx.diagnostics, {});
    const bool reported = ReportError(reports, c.status, c.text);
    ctx.console.Flush();
    ctx.prn.Flush();
    const std::string line = c.line;
    EXPECT_EQ(reported, !line.empty()) << c.status;
    EXPECT_EQ(ctx.diagnostics.errorCount, line.empty() ? 65535 : 65536) << c.status;
    EXPECT_EQ(console.str(), line.empty() ? "" : line + "\n") << c.status;
    EXPECT_EQ(prn.str(), line.empty() ? "" : line + "\r\n") << c.status;
  }
}

TEST(ConditionalAssembly, TenThousandNestedBlocks) {
  const int depth = 10000;
  std::string active;
  std::string skipped = " IF 0\n";
  for (int i = 0; i < depth; ++i) active += " IF 1\n";
  active += " DB 7\n";
  for (int i = 0; i < depth; ++i) active += " ENDIF\n";
  skipped += active + " ELSE\n DB 8\n ENDIF\n";

  AssemblyOutput a = AssembleText(active, TargetLanguage::Pascal, false);
  EXPECT_EQ(a.errorCount, 0);
  EXPECT_EQ(a.inl, "INLINE(\r\n$07\r\n);\r\n");

  // Inside a skipped block the inner blocks are only counted.
  AssemblyOutput s = AssembleText(skipped, TargetLanguage::Pascal, false);
  EXPECT_EQ(s.errorCount, 0);
  EXPECT_EQ(s.inl, "INLINE(\r\n$08\r\n);\r\n");

  AssemblyOutput open = AssembleText(" IF 1\n IF 1\n IF 0\n", TargetLanguage::Pascal, false);
  EXPECT_EQ(open.console, "PASS 1\nIF without ENDIF:\nPASS 2\nIF without ENDIF:\n");
}

// A skipped block still finds the IF, ELSE and ENDIF inside it however they
// are written: in lower case, after a label, or made by the macro letter
// (the ninth invocation of M leaves the letter I, so "&F" reads as IF); a
// word or comment that only holds one of them changes nothing.
TEST(ConditionalAssembly, SkippedBlocksFindTheirDirectivesHoweverWritten) {
  const std::string nineInvocations = "M MACRO\n ENDM\n M\n M\n M\n M\n M\n M\n M\n M\n M\n";
  struct Case {
    std::string source;
    std::string inl;
  };
  const Case cases[] = {
      {" IF 0\n if 1\n DB 1\n endif\n DB 2\nL1: else\n DB 3\n ENDIF\n", "INLINE(\r\n$03\r\n);\r\n"},
      {" IF 0\n\tIf\t1\n DB 1\n\tElse\n DB 2\n\teNdIf\n DB 3\n ENDIF\n DB 4\n", "INLINE(\r\n$04\r\n);\r\n"},
      {nineInvocations + " IF 0\n &F 0\n DB 1\n ENDIF\n DB 2\n ENDIF\n DB 3\n", "INLINE(\r\n$03\r\n);\r\n"},
      {"ELSEWHERE EQU 5\n IF 0\n MOV AX,ELSEWHERE ; endif\n DB 1\n ENDIF\n DB 2\n", "INLINE(\r\n$02\r\n);\r\n"},
  };
  for (const Case& c : cases) {
    const AssemblyOutput out = AssembleText(c.source, TargetLanguage::Pascal, false);
    EXPECT_EQ(out.errorCount, 0) << c.source;
    EXPECT_EQ(out.inl, c.inl) << c.source;
  }
}

TEST(InlineFile, NineteenItemsPerLinePerStatement) {
  struct Case {
    const char* source;
    const char* inl;
  };
  const Case cases[] = {
      {" DS 20\n", "CODE (\r\n"
                   "0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,"
                   "0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H,0000H\r\n"
                   ",0000H\r\n);\r\n"},
      {" DB 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19\n DB 20\n",
       "CODE (\r\n"
       "0001H,0002H,0003H,0004H,0005H,0006H,0007H,0008H,0009H,000AH,"
       "000BH,000CH,000DH,000EH,000FH,0010H,0011H,0012H,0013H\r\n"
       ",0014H\r\n);\r\n"},
      {" DS 0\n DS -3\n DB ''\n", "CODE (\r\n);\r\n"},
  };
  for (const Case& c : cases) {
    AssemblyOutput out = AssembleText(c.source, TargetLanguage::Modula2, false);
    EXPECT_EQ(out.inl, c.inl) << c.source;
    EXPECT_EQ(out.errorCount, 0) << out.console;
  }
}

TEST(PassLoop, ErrorsOfBothPassesAreCountedAndTotalled) {
  // A forward reference in EQU is an error in pass 1 only; Opcode-Error in both.
  AssemblyOutput out = AssembleText("Y EQU Z\nZ EQU 5\n FOO 1,2\n", TargetLanguage::Pascal, false);
  EXPECT_EQ(out.console, "PASS 1\nLabel not defined:Z\nOpcode-Error:FOO 1,2\nPASS 2\nOpcode-Error:FOO 1,2\n");
  EXPECT_EQ(out.errorCount, 3);
  EXPECT_NE(out.prn.find("\r\n2 Errors occurred.\r\nPASS 2\r\n"), std::string::npos);
  EXPECT_NE(out.prn.find("\r\n3 Errors occurred.\r\n\r\nZ        = 0005\r\n"), std::string::npos) << out.prn;
  EXPECT_EQ(out.inl, "INLINE(\r\n);\r\n3 Errors occurred.\r\n");
}

// Pass 2 may define other labels than pass 1 (a block that a later EQU
// switches on): a label new in pass 2 is no symbol, and the labels after it
// are checked against their own values.
TEST(PassLoop, LabelsThatOnlyPassTwoMeets) {
  AssemblyOutput out = AssembleText(
      " IF LATE\nB1: NOP\nB2: NOP\n ENDIF\nC1: NOP\nC2: NOP\n IF NOT LATE\nD1: NOP\n ENDIF\nE1: NOP\nLATE EQU 1\n",
      TargetLanguage::Pascal, false);
  EXPECT_EQ(out.console,
            "PASS 1\nLabel not defined:LATE\nLabel not defined:NOT LATE\nPASS 2\nPhase-Error:C1\nPhase-Error:C2\n"
            "Phase-Error:E1\n");
}

TEST(PassLoop, LinesAfterEndAreNotRead) {
  AssemblyOutput out = AssembleText(" DB 1\n END\n FOO\n", TargetLanguage::Pascal, false);
  EXPECT_EQ(out.errorCount, 0);
  EXPECT_EQ(CountOf(out.prn, "FOO"), 0u);
  EXPECT_NE(out.prn.find("*0001" + std::string(36, ' ') + "END \r\n"), std::string::npos) << out.prn;
}

TEST(AssembleText, OutputInMemoryIsBoundedLikeADisk) {
  AssemblyOutput out = AssembleText(" DS 7FFFFFFFH\n", TargetLanguage::Pascal, false);
  EXPECT_EQ(out.runtimeError, 101);
  EXPECT_EQ(out.inl.substr(0, 12), "INLINE(\r\n$00");
}

// An operand that begins like an item of the encoder's own ("<" byte, "~"
// and backquote distances) is refused in both passes, so that no statement
// after it moves: the label behind it keeps the address of the code before.
TEST(PassLoop, OperandsThatBeginWithAnItemMarkAreRefused) {
  struct Case {
    const char* statement;
    const char* error;
  };
  const Case cases[] = {
      {" MOV AX,<5", "Opcode-Error:MOV AX,<5"},
      {" RET <4", "Opcode-Error:RET <4"},
      {" MOV AX,~5", "Opcode-Error:MOV AX,~5"},
      {" JMP `5", "Opcode-Error:JMP `5"},
  };
  for (const Case& c : cases) {
    AssemblyOutput out = AssembleText(std::string(c.statement) + "\nL: NOP\n MOV AX,L\n", TargetLanguage::Pascal, false);
    const std::string error = c.error;
    EXPECT_EQ(out.console, "PASS 1\n" + error + "\nPASS 2\n" + error + "\n") << c.statement;
    EXPECT_EQ(out.inl, "INLINE(\r\n$90\r\n/$B8/*$FFFE\r\n);\r\n2 Errors occurred.\r\n") << c.statement;
  }
}

// What each source line wrote, for a front end that links lines to their
// code: a line writes its listing lines (and error lines) and its items; an
// expansion's lines count for the invocation; a line skipped by IF, a macro
// body being defined and the lines after END write nothing.
TEST(WrittenSpans, EachSourceLineOwnsWhatItWrote) {
  const std::string source =
      "; note\r\n"         // 1: a listing line, no code
      "\tMOV\tAX,1\r\n"    // 2
      "M\tMACRO\r\n"       // 3: the definition writes nothing
      "\tNOP\r\n"          // 4
      "\tENDM\r\n"         // 5
      "\tIF\t0\r\n"        // 6
      "\tRET\r\n"          // 7: skipped
      "\tENDIF\r\n"        // 8
      "\tM\r\n"            // 9: the invocation and its NOP
      "\tJMP\tNOWHERE\r\n" // 10: an error line and the code
      "\tEND\r\n"          // 11
      "\tNOP\r\n";         // 12: after END
  AssemblyOptions options;
  options.language = TargetLanguage::Pascal;
  options.recordWrittenSpans = true;
  const AssemblyOutput output = AssembleText(source, options, DefaultRunLimits());
  std::vector<std::uint32_t> lines;
  for (const WrittenSpan& span : output.writtenSpans) {
    lines.push_back(span.line);
    ASSERT_LE(span.inlBegin, span.inlEnd);
    ASSERT_LE(span.prnBegin, span.prnEnd);
  }
  EXPECT_EQ(lines, (std::vector<std::uint32_t>{1, 2, 9, 10, 11}));
  const auto inlOf = [&](const WrittenSpan& s) { return output.inl.substr(s.inlBegin, s.inlEnd - s.inlBegin); };
  const auto prnOf = [&](const WrittenSpan& s) { return output.prn.substr(s.prnBegin, s.prnEnd - s.prnBegin); };
  const std::vector<WrittenSpan>& spans = output.writtenSpans;
  EXPECT_EQ(inlOf(spans[0]), "");
  EXPECT_EQ(inlOf(spans[1]), "$B8/$01/$00\r\n");
  EXPECT_EQ(inlOf(spans[2]), "/$90\r\n");
  EXPECT_NE(prnOf(spans[2]).find("M"), std::string::npos);
  EXPECT_NE(prnOf(spans[2]).find("NOP"), std::string::npos);
  EXPECT_NE(prnOf(spans[3]).find("Label not defined:NOWHERE"), std::string::npos);
  EXPECT_NE(prnOf(spans[3]).find("JMP NOWHERE"), std::string::npos);
  for (std::size_t i = 1; i < spans.size(); ++i) {
    EXPECT_EQ(spans[i].inlBegin, spans[i - 1].inlEnd) << "spans follow each other in the inline code";
    EXPECT_EQ(spans[i].addressBegin, spans[i - 1].addressEnd) << "and in the code";
  }
  // The addresses: MOV 3 bytes, the expansion's NOP 1, JMP NOWHERE 3.
  EXPECT_EQ(spans[1].addressBegin, 0);
  EXPECT_EQ(spans[1].addressEnd, 3);
  EXPECT_EQ(spans[2].addressEnd, 4);
  EXPECT_EQ(spans[3].addressEnd, 7);

  // Without asking, nothing is recorded and the outputs are the same.
  const AssemblyOutput plain = AssembleText(source, TargetLanguage::Pascal, false);
  EXPECT_TRUE(plain.writtenSpans.empty());
  EXPECT_EQ(plain.inl, output.inl);
  EXPECT_EQ(plain.prn, output.prn);
}
