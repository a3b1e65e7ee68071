// Diagnostics with a place in the source: what a run found (errors, and
// warnings when they are asked for), each with the line and column a user
// can jump to, and the log that collects them over both passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/str255.h"

enum class Severity : std::uint8_t { Error, Warning, Note };

struct DiagnosticNote {
  std::uint32_t line = 0;    // 1-based source line, 0 when the note has no line
  std::uint32_t column = 0;  // 1-based, 0 when none
  std::string text;          // "in expansion of macro NAME", "write JB"

  friend bool operator==(const DiagnosticNote&, const DiagnosticNote&) = default;
};

struct Diagnostic {
  Severity severity = Severity::Error;
  // 1-based line in the source as written; for a statement that comes from
  // a macro expansion, the line of the outermost invocation.
  std::uint32_t line = 0;
  std::uint32_t column = 0;  // 1-based column in that line, 0 when none
  std::string message;       // "Label not defined", or the warning's text
  std::string text;          // what the console error line shows after the colon (may be empty)
  std::vector<DiagnosticNote> notes;

  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

// Whether a byte of a text shown to a user is written as \xHH: a control
// character (but a tab) or DEL, which could split a line or move a
// terminal's cursor.
constexpr bool ShownAsEscape(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

// "FILE:LINE:COLUMN: error: MESSAGE: TEXT" and one line per note, each line
// ending in LF; control characters (but a tab) are written as \xHH, so that
// every diagnostic stays one line.
std::string FormatDiagnostic(std::string_view fileName, const Diagnostic& diagnostic);

// One macro expansion that is still being read: the macro's name and where
// it was invoked (a source line for the outermost one, a body line of the
// enclosing macro for the others).
struct ExpansionFrame {
  std::string_view macroName;  // the name lives as long as the run's macro definitions
  std::uint32_t line = 0;
  std::uint32_t column = 0;
};

// Which field of a statement an error concerns; its column is the one the
// diagnostic names.
enum class ErrorField : std::uint8_t { Label, Operation, Operand };

// The columns of the fields of the statement being assembled, 1-based, 0 for
// an empty field.
struct FieldColumns {
  std::uint8_t label = 0;
  std::uint8_t operation = 0;
  std::uint8_t operand1 = 0;
  std::uint8_t operand2 = 0;
};

// The position of the statement being assembled and the diagnostics
// collected so far. The pass driver keeps the line and the depth up to date
// for every statement (a few stores, no allocation), and the text and the
// columns while diagnostics are collected; the rest only works when a
// diagnostic is made.
class DiagnosticLog {
 public:
  // What is collected; nothing is by default.
  bool collectErrors = false;
  bool collectWarnings = false;
  // A source full of errors would otherwise keep them all in memory: past
  // this many the rest are left out, and a note at the end says so.
  std::size_t maxDiagnostics = 100000;

  // Where the statement being assembled comes from.
  std::uint32_t line = 0;         // its source line (a body line for an expansion line)
  std::uint32_t depth = 0;        // macro nesting depth; the frames below it are live
  std::string_view lineText;      // the line as split (case folded, tabs made blanks)
  FieldColumns columns;
  std::vector<ExpansionFrame> frames;  // entry k: the expansion at depth k + 1

  bool Collecting() const { return collectErrors || collectWarnings; }

  // A place a diagnostic can point at.
  struct Place {
    std::uint32_t line = 0;
    std::string_view lineText;
    FieldColumns columns;
    std::uint32_t depth = 0;
  };
  Place Here() const { return {line, lineText, columns, depth}; }
  void MoveTo(const Place& place) {
    line = place.line;
    lineText = place.lineText;
    columns = place.columns;
    depth = place.depth;
  }
  // The line and column of the current statement's operation as a
  // diagnostic names them (the outermost invocation for an expansion line).
  Place StatementPlace() const;
  // An expansion at the given depth begins, invoked by the current
  // statement; the frames deeper than it are over.
  void EnterExpansion(std::uint32_t atDepth, std::string_view macroName) {
    frames.resize(atDepth);
    frames[atDepth - 1] = {macroName, line, atDepth == 1 ? columns.operation : 0u};
  }
  // Pass 2 reports many errors of pass 1 again: from its start, an error
  // that pass 1 reported at the same place is not collected a second time.
  void BeginPass(int passNumber);

  // Records an error of the current statement (when errors are collected),
  // with a hint when the text shows an alias the language lacks. Its column
  // is that of the field: the label for a name defined twice or differently,
  // the operation for a bad instruction or block, and for an error of the
  // operands the place where its text stands in the line as written (else
  // the first operand, else the operation, else the first non-blank). A
  // statement of an expansion points at the operation of the invocation.
  void AddError(std::string_view message, std::string_view text, ErrorField field);
  // The same at a given line and column, without the hints.
  void AddErrorAt(std::uint32_t atLine, std::uint32_t atColumn, std::string_view message, std::string_view text);
  // Records a warning at a column of the current statement (when warnings
  // are collected); column 0: where the text stands among the operands.
  void AddWarning(std::uint32_t column, std::string_view message, std::string_view text = {});
  // Warns when a plain number of an element or operand does not fit in the
  // 8 or 16 bits that are kept of it: -128 to 255 fit a byte (a signed or
  // an unsigned one), -32768 to 65535 a word.
  void WarnIfCut(std::int32_t value, unsigned bits, std::string_view text) {
    if (collectWarnings) WarnOfCut(value, bits, text);
  }

  // Warns of the source line just read (at the current line) when it was
  // cut (writtenLength: its characters as written, past 255), and, once a
  // run, when its text holds a CR: the sign of a source whose line ends are
  // CR alone, read as one long line.
  void WarnOfReadLine(std::size_t writtenLength, std::string_view kept) {
    if (collectWarnings && (writtenLength > Str255::kMax || (!crWarned_ && kept.find('\r') != kept.npos))) {
      WarnOfLineEnds(writtenLength, kept);
    }
  }

  // The diagnostics in source order: by line, then column, then the lines of
  // the expansion notes; diagnostics of one place keep the order they came in.
  // When some were left out, a note without a line follows them.
  std::vector<Diagnostic> Sorted() const;
  const std::vector<Diagnostic>& Collected() const { return collected_; }

  // The column of a text in the current line at or after a column, 0 when
  // it is not there.
  std::uint32_t ColumnOf(std::string_view text, std::uint32_t from) const;

 private:
  Diagnostic MakeAtStatement(Severity severity, std::uint32_t column) const;
  std::uint32_t OperandColumn(std::string_view text);
  void WarnOfCut(std::int32_t value, unsigned bits, std::string_view text);
  void WarnOfLineEnds(std::size_t writtenLength, std::string_view kept);
  void Add(Diagnostic diagnostic);

  std::vector<Diagnostic> collected_;
  // The diagnostics of pass 1 that pass 2 has not met again, by their place
  // and wording.
  std::unordered_map<std::string, std::size_t> unmatched_;
  int pass_ = 1;
  bool leftOut_ = false;
  bool crWarned_ = false;
  // Texts of one statement are looked for from where the last one was found,
  // so that the second of two equal elements is found as the second.
  std::uint32_t searchLine_ = 0;
  std::uint32_t searchFrom_ = 0;
};
