// Error lines: message, colon and the text that names what is wrong.
#include "common/diagnostics.h"

#include <array>
#include <string>

namespace {
constexpr std::array<std::string_view, 20> kMessages = {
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

struct RuntimeReason {
  int code;
  std::string_view reason;
};
constexpr RuntimeReason kRuntimeReasons[] = {
    {rtPathNotFound, "path not found"},   {rtAccessDenied, "file access denied"},
    {rtReadError, "disk read error"},     {rtWriteError, "disk write error"},
    {rtOutOfMemory, "heap overflow error"},
};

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

std::string_view RuntimeErrorReason(int code) {
  for (const RuntimeReason& entry : kRuntimeReasons) {
    if (entry.code == code) return entry.reason;
  }
  return "run-time failure";
}

bool ReportError(Diagnostics& diagnostics, EvalStatus status, std::string_view text) {
  unsigned code = status & 0xFF;  // the relocatable bit and EvalExternal are no errors
  if (code < 1 || code > 19) return false;
  std::string line(ErrorMessage(code));
  line += ':';
  line += text;
  if (diagnostics.console != nullptr) diagnostics.console->WriteLine(line);
  if (diagnostics.listing != nullptr) diagnostics.listing->WriteLine(line);
  ++diagnostics.errorCount;
  if (diagnostics.log.collectErrors) diagnostics.log.AddError(ErrorMessage(code), text, FieldOfError(code));
  return true;
}
