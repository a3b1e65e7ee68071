// Error lines: message, colon and the text that names what is wrong.
#include "common/diagnostics.h"

#include <array>
#include <string>

namespace {
// Turns error codes and run-time numbers into words and delivers each assembly error to the
// console, the listing, the count and the log. ReportError reduces a status to its code, looks up
// message and field, and passes them to ReportMessage, which writes the line and asks the Reporter
// for a column. The Reporter remembers where it last found an operand text, so the columns depend
// on the order of a statement's reports. This table is indexed by the code itself: each message
// must stand at its code's position, and a missing last entry would read as an empty text.
constexpr std::array<std::string_view, ecMacroWithoutEndm + 1> kMessages = {
    "",
    "Illegal Digits",
    "Error in strings",
    "Wrong characters",
    "Label not defined",
    "Illegal string",
    "Division by zero",
    "Label double defined",
    "Rangecheck-error",
    "Conversionerror",
    "Variable double defined",
    "Phase-Error",
    "Macro-Error",
    "Bracket-error",
    "Opcode-Error",
    "Different Macros",
    "ELSE without IF",
    "ENDIF without IF",
    "IF without ENDIF",
    "MACRO without ENDM",
};

constexpr RuntimeReason kRuntimeReasons[] = {
    {rtPathNotFound, "path not found", "its directory does not exist"},
    {rtAccessDenied, "file access denied", "access denied"},
    {rtReadError, "disk read error", "a read error"},
    {rtWriteError, "disk write error", "the data cannot be stored (a full disk, a file size limit)"},
    {rtOutOfMemory, "heap overflow error", "the system has no more memory for the run"},
};
// Stands outside the table, so RuntimeReasons does not list it; static storage keeps the reference
// returned for an unlisted number valid.
constexpr RuntimeReason kUnknownRuntimeReason = {0, "run-time failure", "run-time failure"};

const RuntimeReason& RuntimeReasonOf(int code) {
  for (const RuntimeReason& entry : kRuntimeReasons) {
    if (entry.code == code) return entry;
  }
  return kUnknownRuntimeReason;
}

// The field whose column a diagnostic names: the name being defined, the
// operation word, or the operands (an expression error, a bad element).
ErrorField FieldOfError(unsigned code) {
  switch (code) {
    case ecLabelDoubleDefined:
    case ecVariableDoubleDefined:
    case ecPhaseError:
    case ecDifferentMacros:
      return ErrorField::Label;
    case ecMacroError:
    case ecOpcodeError:
    case ecElseWithoutIf:
    case ecEndifWithoutIf:
    case ecIfWithoutEndif:
    case ecMacroWithoutEndm:
      return ErrorField::Operation;
    default:
      return ErrorField::Operand;
  }
}
}  // namespace

std::string_view ErrorMessage(unsigned code) { return code < kMessages.size() ? kMessages[code] : ""; }

std::string_view RuntimeErrorReason(int code) { return RuntimeReasonOf(code).reason; }

std::string_view RuntimeErrorExplanation(int code) { return RuntimeReasonOf(code).explanation; }

std::span<const RuntimeReason> RuntimeReasons() { return kRuntimeReasons; }

std::uint32_t Reporter::OperandColumn(std::string_view text) {
  const FieldColumns& columns = place_.columns;
  if (columns.operand1 == 0) return columns.operation;
  // Starts the search no earlier than the operands, so that the same text in the label or
  // operation is not matched.
  if (searchFrom_ < columns.operand1) searchFrom_ = columns.operand1;
  std::uint32_t column = ColumnOfText(place_.lineText, text, searchFrom_);
  // A text reported out of order may stand before the last match, so the operands are searched
  // once more from their start.
  if (column == 0) column = ColumnOfText(place_.lineText, text, columns.operand1);
  if (column == 0) return columns.operand1;
  // With operands 5,5 from column 10, the first 5 is found at 10 and moves the search to 11; the
  // second is then found at 12.
  searchFrom_ = column + static_cast<std::uint32_t>(text.size());
  return column;
}

std::uint32_t Reporter::ColumnOf(ErrorField field, std::string_view text) {
  switch (field) {
    case ErrorField::Label:
      return place_.columns.label;
    case ErrorField::Operation:
      return place_.columns.operation;
    case ErrorField::Operand:
      return OperandColumn(text);
  }
  return 0;
}

void Reporter::Warn(std::uint32_t column, std::string_view message, std::string_view text) {
  // Leaves before OperandColumn, which would move the search position for a warning that is not
  // kept.
  if (!run_->log.collectWarnings) return;
  if (column == 0) column = OperandColumn(text);
  run_->log.AddWarning(place_, column, message, text);
}

void Reporter::WarnOfCut(std::int32_t value, unsigned bits, std::string_view text) {
  const bool byte = bits == 8;
  const std::int32_t low = byte ? -128 : -32768;
  const std::int32_t high = byte ? 255 : 65535;
  // For a byte, 255 and -128 pass, while 300 is reported: its low 8 bits are 44.
  if (value >= low && value <= high) return;
  Warn(0,
       "value " + std::to_string(value) + (byte ? " does not fit in a byte (-128 to 255)"
                                                : " does not fit in a word (-32768 to 65535)") +
           "; only its low " + std::to_string(bits) + " bits are kept",
       text);
}

bool ReportError(Reporter& at, EvalStatus status, std::string_view text) {
  unsigned code = status & 0xFF;  // the relocatable bit and EvalExternal are no errors
  if (!IsErrorCode(code)) return false;
  ReportMessage(at, ErrorMessage(code), text, FieldOfError(code));
  return true;
}

void ReportMessage(Reporter& at, std::string_view message, std::string_view text, ErrorField field) {
  Diagnostics& diagnostics = at.Run();
  std::string line(message);
  line += ':';
  line += text;
  if (diagnostics.console != nullptr) diagnostics.console->WriteLine(line);
  if (diagnostics.listing != nullptr) diagnostics.listing->WriteLine(line);
  ++diagnostics.errorCount;
  // The column is looked up only when errors are collected; the lines and the count above do not
  // depend on it.
  if (diagnostics.log.collectErrors) diagnostics.log.AddError(at.Place(), at.ColumnOf(field, text), message, text);
}
