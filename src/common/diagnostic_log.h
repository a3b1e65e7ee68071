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
  std::string file;          // the included file the line is in; empty: the source
  // A note of an included file: it was included at this line of this file
  // (empty: the source), and the note reads "in file included from
  // FILE:LINE" in place of its text.
  std::uint32_t includedAtLine = 0;
  std::string includedFrom;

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
  // The included file the line is in (empty: the source), and the lines of
  // the INCLUDE statements that lead to it, from the source down, which
  // place it in source order.
  std::string file;
  std::vector<std::uint32_t> includedAt;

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

// A file the statements of a run are read from besides the source: one an
// INCLUDE read, with the place of that INCLUDE. A record lasts as long as
// the run, so a place may point at it after the file is read.
struct SourceFile {
  std::string name;                          // the path as found
  const SourceFile* includedFrom = nullptr;  // none: the source
  std::uint32_t includedAtLine = 0;
};

// One macro expansion that is still being read: the macro's name, where it
// was invoked (a source line for the outermost one, a body line of the
// enclosing macro for the others) and the file its body was read from.
struct ExpansionFrame {
  std::string_view macroName;  // the name lives as long as the run's macro definitions
  std::uint32_t line = 0;
  std::uint32_t column = 0;
  const SourceFile* invokedIn = nullptr;  // none: the source
  const SourceFile* bodyIn = nullptr;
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

// Where a statement comes from, as every report made of it names it: whoever
// reads the line makes its place and hands it on with the statement, so no
// report takes its place from state that someone else moved.
struct SourcePlace {
  std::uint32_t line = 0;     // its source line (a body line for an expansion line); 0: the command line
  std::string_view lineText;  // the line as split (case folded, tabs made blanks), when collected
  FieldColumns columns;       // when collected
  std::uint32_t depth = 0;    // macro nesting depth
  const SourceFile* file = nullptr;  // the included file the line is in; none: the source
  // The expansions being read, outermost first; the first depth of them are
  // the ones this statement comes from (later ones may begin while it is
  // assembled, which never moves these).
  const std::vector<ExpansionFrame>* frames = nullptr;

  bool InExpansion() const { return depth != 0 && frames != nullptr && frames->size() >= depth; }
  // The line and column of the operation as a diagnostic names them (the
  // outermost invocation for an expansion line).
  SourcePlace OfStatement() const;
};

// Records that an expansion one level deeper than the invoking statement
// begins, of a macro whose body was read from bodyIn; the frames deeper
// than it are over.
void EnterExpansion(std::vector<ExpansionFrame>& frames, const SourcePlace& invokedAt, std::string_view macroName,
                    const SourceFile* bodyIn = nullptr);

// The column of a text in a line at or after a column, 0 when it is not
// there.
std::uint32_t ColumnOfText(std::string_view lineText, std::string_view text, std::uint32_t from);

// The diagnostics collected over a run, each made at the place its caller
// names; the log keeps no place of its own.
class DiagnosticLog {
 public:
  // What is collected; nothing is by default.
  bool collectErrors = false;
  bool collectWarnings = false;
  // A source full of errors would otherwise keep them all in memory: past
  // this many the rest are left out, and a note at the end says so.
  std::size_t maxDiagnostics = 100000;

  bool Collecting() const { return collectErrors || collectWarnings; }

  // Pass 2 reports many errors of pass 1 again: from its start, an error
  // that pass 1 reported at the same place is not collected a second time.
  void BeginPass(int passNumber);

  // Records an error at a column of a place (when errors are collected),
  // with a hint when the text shows an alias the language lacks; column 0:
  // the first non-blank of the line. A statement of an expansion points at
  // the operation of the invocation.
  void AddError(const SourcePlace& place, std::uint32_t column, std::string_view message, std::string_view text);
  // The same at a given line and column, without the hints.
  void AddErrorAt(std::uint32_t atLine, std::uint32_t atColumn, std::string_view message, std::string_view text);
  // Records a warning at a column of a place (when warnings are collected);
  // column 0: the first non-blank of the line.
  void AddWarning(const SourcePlace& place, std::uint32_t column, std::string_view message,
                  std::string_view text = {});

  // Warns of a source line just read, at its place, when it was cut
  // (writtenLength: its characters as written, past 255), and, once a run,
  // when its text holds a CR: the sign of a source whose line ends are CR
  // alone, read as one long line.
  void WarnOfReadLine(const SourcePlace& place, std::size_t writtenLength, std::string_view kept) {
    if (collectWarnings && (writtenLength > Str255::kMax || (!crWarned_ && kept.find('\r') != kept.npos))) {
      WarnOfLineEnds(place, writtenLength, kept);
    }
  }

  // The diagnostics in source order: by line, then column, then the lines of
  // the expansion notes; diagnostics of one place keep the order they came in.
  // When some were left out, a note without a line follows them.
  std::vector<Diagnostic> Sorted() const;
  const std::vector<Diagnostic>& Collected() const { return collected_; }

 private:
  void WarnOfLineEnds(const SourcePlace& place, std::size_t writtenLength, std::string_view kept);
  void Add(Diagnostic diagnostic);

  std::vector<Diagnostic> collected_;
  // The diagnostics of pass 1 that pass 2 has not met again, by their place
  // and wording.
  std::unordered_map<std::string, std::size_t> unmatched_;
  int pass_ = 1;
  bool leftOut_ = false;
  bool crWarned_ = false;
};
