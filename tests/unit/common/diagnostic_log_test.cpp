// The diagnostics log on its own: how the two passes merge, the order of
// the list, the bound on what it keeps, the place a report names, and how
// a diagnostic is written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/diagnostic_log.h"
#include "common/diagnostics.h"

namespace {

std::string Listed(const DiagnosticLog& log) {
  std::string text;
  for (const Diagnostic& d : log.Sorted()) text += FormatDiagnostic("f", d);
  return text;
}

void ErrorAt(DiagnosticLog& log, std::uint32_t line, std::uint32_t column, const char* text) {
  log.AddErrorAt(line, column, "E", text);
}

}  // namespace

// Pass 2 meets an error of pass 1 again as often as pass 1 made it; what
// either pass alone made stays.
TEST(DiagnosticLog, PassesMergeAsMultisets) {
  DiagnosticLog log;
  log.collectErrors = true;
  log.BeginPass(1);
  ErrorAt(log, 5, 1, "twice");
  ErrorAt(log, 5, 1, "twice");
  ErrorAt(log, 7, 1, "first pass only");
  log.BeginPass(2);
  ErrorAt(log, 5, 1, "twice");
  ErrorAt(log, 5, 1, "twice");
  ErrorAt(log, 5, 1, "twice");
  ErrorAt(log, 2, 4, "second pass only");
  EXPECT_EQ(Listed(log),
            "f:2:4: error: E: second pass only\n"
            "f:5:1: error: E: twice\nf:5:1: error: E: twice\nf:5:1: error: E: twice\n"
            "f:7:1: error: E: first pass only\n");
}

TEST(DiagnosticLog, NothingUnlessAskedAndBoundedWhenAsked) {
  DiagnosticLog quiet;
  ErrorAt(quiet, 1, 1, "x");
  quiet.AddWarning({}, 1, "w");
  EXPECT_EQ(Listed(quiet), "");

  DiagnosticLog log;
  log.collectErrors = true;
  log.maxDiagnostics = 2;
  log.BeginPass(1);
  for (std::uint32_t line = 3; line > 0; --line) ErrorAt(log, line, 1, "x");
  log.BeginPass(2);
  for (std::uint32_t line = 3; line > 0; --line) ErrorAt(log, line, 1, "x");
  EXPECT_EQ(Listed(log),
            "f:2:1: error: E: x\nf:3:1: error: E: x\n"
            "f: note: more diagnostics were found; only the first 2 are shown\n");
}

// A label made past the macro letter Z can hold a line feed: every
// diagnostic and note stays one line, its control characters shown as \xHH.
TEST(DiagnosticLog, ControlCharactersAreShownEscaped) {
  Diagnostic d;
  d.line = 2;
  d.column = 1;
  d.message = std::string("label L\n\x1b", 9) + "\t";
  d.text = std::string("L\r\0\x7f", 4);
  d.notes.push_back({3, 0, "in expansion of macro \x01"});
  EXPECT_EQ(FormatDiagnostic("a\nb", d),
            "a\\x0Ab:2:1: error: label L\\x0A\\x1B\t: L\\x0D\\x00\\x7F\n"
            "a\\x0Ab:3: note: in expansion of macro \\x01\n");
}

// A report names the place it is made with: a statement of an expansion
// keeps its own frames when a deeper expansion begins while it is
// assembled (the frames may move in memory), and two reporters of one run
// do not share where they look for a text among the operands.
TEST(DiagnosticLog, ReportsNameThePlaceTheyAreMadeWith) {
  Diagnostics run;
  run.log.collectErrors = true;
  std::vector<ExpansionFrame> frames;
  SourcePlace invocation;
  invocation.line = 9;
  invocation.columns.operation = 3;
  EnterExpansion(frames, invocation, "OUTER");
  SourcePlace bodyLine;
  bodyLine.line = 2;
  bodyLine.depth = 1;
  bodyLine.frames = &frames;
  bodyLine.lineText = " DB X,X";
  bodyLine.columns = {0, 2, 5, 0};
  Reporter inExpansion(run, bodyLine);
  for (int k = 0; k < 64; ++k) EnterExpansion(frames, {5, {}, {}, static_cast<std::uint32_t>(k + 1), nullptr, &frames}, "DEEP");
  ReportError(inExpansion, ecLabelNotDefined, "X");

  SourcePlace written = bodyLine;
  written.line = 12;
  written.depth = 0;
  Reporter first(run, written);
  Reporter second(run, written);
  ReportError(first, ecLabelNotDefined, "X");
  ReportError(first, ecLabelNotDefined, "X");
  ReportError(second, ecLabelNotDefined, "X");
  EXPECT_EQ(Listed(run.log),
            "f:9:3: error: Label not defined: X\n"
            "f:2: note: in expansion of macro OUTER\n"
            "f:12:5: error: Label not defined: X\n"
            "f:12:5: error: Label not defined: X\n"
            "f:12:7: error: Label not defined: X\n");
  EXPECT_EQ(run.errorCount, 4);
}

TEST(FormatDiagnostic, PlaceSeverityTextAndNotes) {
  Diagnostic d;
  d.line = 12;
  d.column = 7;
  d.message = "Label not defined";
  d.text = "X";
  EXPECT_EQ(FormatDiagnostic("a.src", d), "a.src:12:7: error: Label not defined: X\n");
  d.text.clear();
  d.column = 0;
  d.severity = Severity::Warning;
  d.notes = {{4, 0, "in expansion of macro M"}, {12, 3, "write JB"}};
  EXPECT_EQ(FormatDiagnostic("a.src", d),
            "a.src:12: warning: Label not defined\na.src:4: note: in expansion of macro M\n"
            "a.src:12:3: note: write JB\n");
}
