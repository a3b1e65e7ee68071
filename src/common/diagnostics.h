// The one way to report an assembly error: the error line goes to the console
// and to the listing, the error is counted, and when diagnostics are asked
// for it is kept in the run's log with the place its statement came from
// (file, line, columns, the expansions and includes it lies in). Error
// reporting sees only these sinks, the count and the log, never the rest of
// the run.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "common/diagnostic_log.h"
#include "common/text_io.h"
#include "common/types.h"

// Where the errors of one run go. The sinks belong to the run; a sink left
// out drops its error lines.
struct Diagnostics {
  TextSink* console = nullptr;
  TextSink* listing = nullptr;
  std::int32_t errorCount = 0;  // over the whole run
  // The diagnostics with a place collected over the run (when they are
  // asked for).
  DiagnosticLog log{};
};

// The reports of one statement: they go to the run's diagnostics and name
// the place the statement comes from, which whoever read the statement
// hands in. The parts that assemble a statement take its reporter.
class Reporter {
 public:
  Reporter(Diagnostics& run, const SourcePlace& place) : run_(&run), place_(place) {}

  Diagnostics& Run() const { return *run_; }
  const SourcePlace& Place() const { return place_; }
  bool Collecting() const { return run_->log.Collecting(); }
  bool CollectingWarnings() const { return run_->log.collectWarnings; }

  // The column of a field of the statement for an error that concerns it:
  // the label, the operation, and for the operands the place where the
  // text stands in the line as written (else the first operand, else the
  // operation).
  std::uint32_t ColumnOf(ErrorField field, std::string_view text);
  // Warns at a column of the statement; column 0: where the text stands
  // among the operands.
  void Warn(std::uint32_t column, std::string_view message, std::string_view text = {});
  // Warns when a plain number of an element or operand does not fit in the
  // 8 or 16 bits that are kept of it: -128 to 255 fit a byte (a signed or
  // an unsigned one), -32768 to 65535 a word.
  void WarnIfCut(std::int32_t value, unsigned bits, std::string_view text) {
    if (run_->log.collectWarnings) WarnOfCut(value, bits, text);
  }

 private:
  std::uint32_t OperandColumn(std::string_view text);
  void WarnOfCut(std::int32_t value, unsigned bits, std::string_view text);

  Diagnostics* run_;
  SourcePlace place_;
  // Texts of one statement are looked for from where the last one was
  // found, so that the second of two equal elements is found as the second.
  std::uint32_t searchFrom_ = 0;
};

// The message of an ErrorCode (IsErrorCode); empty for any other number.
std::string_view ErrorMessage(unsigned code);
// The run-time error numbers and their words, one table for every front
// end: the short reason shown beside the number (a run that ended early is
// reported with the same words everywhere), and the explanation in plain
// words that --diagnostics adds after what failed on which file.
struct RuntimeReason {
  int code;
  std::string_view reason;
  std::string_view explanation;
};
std::span<const RuntimeReason> RuntimeReasons();
// The words of one number; "run-time failure" for a number not in the table.
std::string_view RuntimeErrorReason(int code);
std::string_view RuntimeErrorExplanation(int code);
// Reports the ErrorCode in the low 8 bits of status when there is one, at
// the reporter's statement, and returns whether it reported one.
bool ReportError(Reporter& at, EvalStatus status, std::string_view text);
// Reports an error of the statement by its message: the console and
// listing line "MESSAGE:TEXT", counted and collected as every error is.
void ReportMessage(Reporter& at, std::string_view message, std::string_view text, ErrorField field);

// The error of an INCLUDE whose file cannot be read, or that stands where
// no file can be read in. It is no ErrorCode: no expression's status ever
// carries it.
constexpr std::string_view kIncludeError = "Include-Error";
