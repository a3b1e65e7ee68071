// Macro definition, skipping, expansion and the bounds on runaway recursion.
#include "directives/macros.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "assembly/context.h"
#include "assembly/assemble.h"
#include "statement/split_line.h"
#include "symbols/symbol_memory.h"
#include "case_table.h"
#include "common/text.h"
#include "test_run.h"

namespace {

std::vector<std::string> QueueTexts(const AsmContext& ctx) {
  std::vector<std::string> texts;
  for (const QueuedLine& line : ctx.expansionQueue) texts.push_back(line.text.str());
  return texts;
}

std::vector<std::string> BodyOf(const AsmContext& ctx, const char* name) {
  const SymbolNode* node = FindSymbol(ctx.symbols, name);
  std::vector<std::string> body;
  if (node == nullptr || node->kind != symMacro || node->macro == nullptr) return {"<no macro>"};
  for (const Str255& line : node->macro->body) body.push_back(line.str());
  return body;
}

// Source lines define the macros in turn (each MACRO line read the way the
// pass loop would hand it on), then the queue is run the way the pass
// loop runs it: every queued line is split and invocations expand.
void DefineAll(TestRun& run) {
  for (;;) {
    Str255 line;
    if (!run.ctx.source.ReadLine(line)) break;
    SourceFields f = SplitLine(line, 'A');
    if (f.operation == "MACRO") DefineMacro(MacroDefinitionRunOf(run.ctx, run.reports), f.label, f.operand1);
  }
}

void RunQueue(AsmContext& ctx, const char* firstCall) {
  QueueInFront(ctx, QueuedLine{Str255(firstCall), 0});
  while (!ctx.expansionQueue.empty()) {
    QueuedLine queued = TakeQueuedLine(ctx.expansionQueue);
    SourcePlace invokedAt;
    invokedAt.depth = queued.depth;
    SourceFields f = SplitLine(queued.text, ctx.macroLetter);
    const SymbolNode* node = FindSymbol(ctx.symbols, f.operation);
    if (node != nullptr && node->kind == symMacro) ExpandMacro(ExpansionRunOf(ctx, invokedAt), *node->macro, f.operand1);
  }
}

}  // namespace

TEST(Macros, WorkedExampleStoresBodyAndQueuesSubstitutedCopy) {
  TestRun run("        MOV CX,COUNT\nL&:     LOOP L&\n        ENDM\n        DELAY 10\n");
  DefineMacro(MacroDefinitionRunOf(run.ctx, run.reports), "DELAY", "COUNT");
  EXPECT_EQ(run.Errors(), "");
  EXPECT_EQ(BodyOf(run.ctx, "DELAY"), (std::vector<std::string>{" MOV CX,COUNT", "L& LOOP L&"}));
  const SymbolNode* node = FindSymbol(run.ctx.symbols, "DELAY");
  EXPECT_EQ(node->macro->formals, "COUNT");
  EXPECT_EQ(node->macro->nextLetter, 'A');
  EXPECT_EQ(run.NextSourceLine(), "        DELAY 10");

  QueueInFront(run.ctx, QueuedLine{"PENDING", 0});
  SourcePlace fourDeep;
  fourDeep.depth = 4;
  ExpandMacro(ExpansionRunOf(run.ctx, fourDeep), *node->macro, "10");
  EXPECT_EQ(QueueTexts(run.ctx), (std::vector<std::string>{" MOV CX,10", "L& LOOP L&", "PENDING"}));
  EXPECT_EQ(run.ctx.expansionQueue[0].depth, 5u);
  EXPECT_EQ(run.ctx.expansionQueue[1].depth, 5u);
  EXPECT_EQ(BodyOf(run.ctx, "DELAY")[0], " MOV CX,COUNT") << "the stored body must stay unchanged";

  // An inner invocation stands in front of the rest of the outer one; an
  // empty body changes nothing.
  EXPECT_EQ(TakeQueuedLine(run.ctx.expansionQueue).text, " MOV CX,10");
  MacroDefinition inner{.formals = "", .nextLetter = 'A', .body = {" NOP "}};
  ExpandMacro(ExpansionRunOf(run.ctx, fourDeep), inner, "");
  MacroDefinition empty;
  ExpandMacro(ExpansionRunOf(run.ctx, fourDeep), empty, "1");
  EXPECT_EQ(QueueTexts(run.ctx), (std::vector<std::string>{" NOP ", "L& LOOP L&", "PENDING"}));
}

TEST(Macros, SubstitutionTable) {
  for (const CaseRow& c : ReadDataTable("macro_substitution.txt", 4)) {
    TestRun run;
    MacroDefinition definition{.formals = Str255(c.fields[0]), .nextLetter = 'A', .body = {Str255(c.fields[2])}};
    ExpandMacro(ExpansionRunOf(run.ctx, run.reports.Place()), definition, Str255(c.fields[1]));
    ASSERT_EQ(run.ctx.expansionQueue.size(), 1u);
    EXPECT_EQ(run.ctx.expansionQueue[0].text.str(), c.fields[3])
        << c.where << ": formals " << c.fields[0] << ", actuals " << c.fields[1]
        << ", line " << c.fields[2];
  }
}

// Pass 2 repeats every invocation, and a source repeats some: the lines of
// an expansion are kept and given again for the same definition and the
// same actuals, and must be what substitution makes.
TEST(Macros, KeptExpansionsAreThoseOfTheirDefinitionAndActuals) {
  TestRun run(" MOV A,B\n DB 'A',B,'&'\n ENDM\n DW A\n ENDM\n");
  DefineMacro(MacroDefinitionRunOf(run.ctx, run.reports), "TWO", "A,B");
  DefineMacro(MacroDefinitionRunOf(run.ctx, run.reports), "ONE", "A");
  const MacroDefinition& two = *FindSymbol(run.ctx.symbols, "TWO")->macro;
  const MacroDefinition& one = *FindSymbol(run.ctx.symbols, "ONE")->macro;
  std::vector<std::pair<const MacroDefinition*, std::string>> invocations = {
      {&two, "1,2"}, {&two, "1,2"}, {&two, "2,1"}, {&one, "1,2"}, {&two, "1,2"}, {&one, "1,2"}, {&one, "1"}};
  // Enough different actuals that the kept expansions outgrow their first
  // table, each asked for again after it grew.
  for (int n = 0; n < 300; ++n) invocations.push_back({n % 2 == 0 ? &one : &two, std::to_string(n % 150) + ",7"});
  for (const auto& [definition, actuals] : invocations) {
    ExpandMacro(ExpansionRunOf(run.ctx, run.reports.Place()), *definition, Str255(actuals));
    const std::vector<std::string> reused = QueueTexts(run.ctx);
    DropQueuedLines(run.ctx.expansionQueue, run.ctx.memory);
    ExpansionRun substituted = ExpansionRunOf(run.ctx, run.reports.Place());
    substituted.memo = nullptr;
    ExpandMacro(substituted, *definition, Str255(actuals));
    EXPECT_EQ(reused, QueueTexts(run.ctx)) << definition->name << " " << actuals;
    DropQueuedLines(run.ctx.expansionQueue, run.ctx.memory);
  }
}

TEST(Macros, EachPairRunsOverAllLinesAndLinesStayWithin255) {
  TestRun run;
  MacroDefinition definition{
      .formals = "A,B", .nextLetter = 'A', .body = {" MOV A,B", " DW B", Str255("X" + std::string(250, 'A'))}};
  ExpandMacro(ExpansionRunOf(run.ctx, run.reports.Place()), definition, "BB,22");
  std::vector<std::string> texts = QueueTexts(run.ctx);
  EXPECT_EQ(texts[0], " MOV 2222,22");
  EXPECT_EQ(texts[1], " DW 22");
  EXPECT_EQ(texts[2], "X" + std::string(254, '2'));
}

namespace {

// Substitution written out as rounds on plain strings: the first occurrence
// outside quotes gets the replacement put in front of it, the line is cut
// at 255, and the occurrence is deleted, until none is left (at most 256
// rounds); first the formal becomes the mark, then the mark the actual.
std::string ReplaceInRounds(std::string line, const std::string& pattern, const std::string& replacement) {
  if (pattern.empty()) return line;
  for (int round = 0; round <= 255; ++round) {
    const std::size_t at = FindOutsideQuotes(pattern, line);
    if (at == 0) break;
    line.insert(at - 1, replacement);
    if (line.size() > 255) line.resize(255);
    const std::size_t from = at - 1 + replacement.size();
    if (from < line.size()) line.erase(from, pattern.size());
  }
  return line;
}

std::string SubstituteInRounds(const std::string& line, const std::string& formal, const std::string& actual) {
  const std::string mark(1, ParameterMark);
  return ReplaceInRounds(ReplaceInRounds(line, formal, mark), mark, actual);
}

}  // namespace

// Lines, formals and actuals made of the pieces that decide a substitution
// (quotes, marks, the formal itself and its parts, lengths around 255).
TEST(Macros, SubstitutesLikeTheRoundsOnGeneratedLines) {
  const char* pieces[] = {"X", "XY", "Y", "'", "''", "\x01", " ", ",", "A", "MOV AX,", "XYX"};
  const char* parameters[] = {"X", "XY", "YX", "XYX", "Y", "'", "X'", "\x01", "X\x01", "", "ABC", "'A'", "XX"};
  std::mt19937 random(20270104);
  int mismatches = 0;
  for (int n = 0; n < 200000 && mismatches < 5; ++n) {
    const std::size_t length = random() % 3 == 0 ? 230 + random() % 30 : random() % 40;
    std::string text;
    while (text.size() < length) text += pieces[random() % std::size(pieces)];
    if (text.size() > 255) text.resize(255);
    const std::string formal = parameters[random() % std::size(parameters)];
    std::string actual = parameters[random() % std::size(parameters)];
    if (random() % 4 == 0) actual = std::string(random() % 20, 'Z');
    Str255 line(text);
    SubstituteParameter(line, Str255(formal), Str255(actual));
    const std::string expected = SubstituteInRounds(text, formal, actual);
    if (line.str() != expected) {
      ++mismatches;
      ADD_FAILURE() << "[" << text << "] " << formal << " -> " << actual << ": [" << line.str() << "], expected ["
                    << expected << "]";
    }
  }
}

TEST(Macros, ListElementsAreTakenOffTheFront) {
  Str255 list(" 'A,B' , C ");
  EXPECT_EQ(NextListElement(list), "'A,B'");
  EXPECT_EQ(NextListElement(list), "C");
  EXPECT_EQ(NextListElement(list), "");
  EXPECT_EQ(NextListElement(list), "");
  Str255 empty;
  EXPECT_EQ(NextListElement(empty), "");
}

TEST(Macros, StoredFormOfBodyLines) {
  TestRun run(
      "        mov ax , 'a'  ; comment\n"
      "\n"
      "   ; only a comment\n"
      "LBL     NOP\n"
      "1X:     DEC AX\n"
      "INNER   MACRO P\n"
      "        NOP\n"
      "        ENDM\n"
      "        INC AX\n"
      "        ENDM  AFTER\n"
      "NEXT\n");
  DefineMacro(MacroDefinitionRunOf(run.ctx, run.reports), "M", "");
  EXPECT_EQ(BodyOf(run.ctx, "M"), (std::vector<std::string>{" MOV AX,'a'", "  ", "  ", "LBL NOP ", "1X DEC AX",
                                                            " ENDM ", " INC AX"}));
  EXPECT_EQ(run.Errors(), "Different Macros:INNER");
  EXPECT_EQ(run.NextSourceLine(), "NEXT");
  EXPECT_EQ(FindSymbol(run.ctx.symbols, "INNER"), nullptr);
}

TEST(Macros, DefinitionErrors) {
  {  // The source ends inside the body: the macro keeps the lines read.
    TestRun run(" NOP\n");
    DefineMacro(MacroDefinitionRunOf(run.ctx, run.reports), "M", "A");
    EXPECT_EQ(run.Errors(), "MACRO without ENDM:");
    EXPECT_EQ(BodyOf(run.ctx, "M"), (std::vector<std::string>{" NOP "}));
  }
  {  // No name: nothing stored, no line read.
    TestRun run(" NOP\n ENDM\n");
    DefineMacro(MacroDefinitionRunOf(run.ctx, run.reports), "", "A");
    EXPECT_EQ(run.Errors(), "Macro-Error:");
    EXPECT_TRUE(run.ctx.symbols.nodes.empty());
    EXPECT_EQ(run.NextSourceLine(), " NOP");
  }
  {  // A later definition replaces a label of the same name.
    TestRun run(" ENDM\n");
    InsertSymbol(run.ctx.symbols, "M", symLabel, 5);
    DefineMacro(MacroDefinitionRunOf(run.ctx, run.reports), "M", "");
    EXPECT_EQ(FindSymbol(run.ctx.symbols, "M")->kind, symMacro);
    EXPECT_TRUE(BodyOf(run.ctx, "M").empty());
  }
}

TEST(Macros, PassTwoSkipsTheDefinitionAndRestartsTheLetters) {
  TestRun run("X MACRO\n NOP\n ENDM\n ENDM\nNEXT\n");
  MacroDefinition definition;
  definition.nextLetter = 'C';
  InsertSymbol(run.ctx.symbols, "M", symMacro, 0, &definition);
  run.ctx.passNumber = 2;
  SkipMacroDefinition(run.ctx.source, run.ctx.symbols, "M");
  EXPECT_EQ(definition.nextLetter, 'A');
  EXPECT_EQ(run.NextSourceLine(), "NEXT");
  EXPECT_EQ(run.Errors(), "");

  TestRun unnamed(" NOP\n ENDM\nNEXT\n");
  SkipMacroDefinition(unnamed.ctx.source, unnamed.ctx.symbols, "");
  EXPECT_EQ(unnamed.NextSourceLine(), "NEXT");
}

// Each invocation of this macro queues two more, so its queue grows while it
// nests; the depth bound ends it before the memory budget does.
TEST(Macros, BranchingRecursionEndsAtTheDepthBound) {
  TestRun run("D MACRO\n D\n D\n ENDM\n");
  DefineAll(run);
  try {
    RunQueue(run.ctx, " D");
    ADD_FAILURE() << "the recursion did not end";
  } catch (const RuntimeFailure& failure) {
    EXPECT_EQ(failure.code, rtOutOfMemory);
  }
  EXPECT_EQ(run.ctx.expansionQueue.size(), run.ctx.maxMacroDepth);
}

// The queue's block is charged as a whole, kept while lines are taken (the
// block stays), and given back when the queue is emptied.
TEST(Macros, TheQueuedLinesBlockIsChargedAndReleased) {
  TestRun run("W MACRO\n" + std::string(" NOP\n") + " NOP\n NOP\n ENDM\n");
  DefineAll(run);
  std::size_t afterDefinition = run.ctx.memory.used;
  const MacroBody& body = FindSymbol(run.ctx.symbols, "W")->macro->body;
  EXPECT_GE(body.ReservedBytes(), 3 * 6u);
  EXPECT_EQ(afterDefinition, kMacroDefinitionBytes + body.ReservedBytes() + SymbolNodeBytes(1));
  ExpandMacro(ExpansionRunOf(run.ctx, run.reports.Place()), *FindSymbol(run.ctx.symbols, "W")->macro, "");
  // The expansion's frame is paid for as well, and stays for the next one.
  const std::size_t frames = run.ctx.expansionFrames.capacity() * sizeof(ExpansionFrame);
  EXPECT_GE(frames, sizeof(ExpansionFrame));
  const std::size_t block = run.ctx.memory.used - afterDefinition - frames;
  EXPECT_GE(block, 3 * sizeof(QueuedLine));
  EXPECT_EQ(block, run.ctx.expansionQueue.ChargedBytes());
  TakeQueuedLine(run.ctx.expansionQueue);
  EXPECT_EQ(run.ctx.memory.used, afterDefinition + frames + block);
  DropQueuedLines(run.ctx.expansionQueue, run.ctx.memory);
  EXPECT_TRUE(run.ctx.expansionQueue.empty());
  EXPECT_EQ(run.ctx.memory.used, afterDefinition + frames);

  // A wide expansion that would pass the budget ends the run before it is queued.
  run.ctx.memory.limit = run.ctx.memory.used + 2 * sizeof(QueuedLine);
  EXPECT_THROW(ExpandMacro(ExpansionRunOf(run.ctx, run.reports.Place()), *FindSymbol(run.ctx.symbols, "W")->macro, ""), RuntimeFailure);
}

TEST(Macros, RunawayRecursionEndsTheWholeRunWithError203) {
  const char* sources[] = {
      "R MACRO\n R\n ENDM\n R\n NOP\n",
      "T MACRO N\n MOV AX,N\n T N\n ENDM\n T 1\n",
      "A MACRO\n B\n NOP\n ENDM\nB MACRO\n NOP\n A\n ENDM\n A\n",
  };
  for (const char* source : sources) {
    AssemblyOutput out = AssembleText(source, TargetLanguage::Pascal, false);
    EXPECT_EQ(out.runtimeError, rtOutOfMemory) << source;
    EXPECT_EQ(out.console, "PASS 1\n") << source;
  }
}
