// Shared vocabulary of the assembler: target languages, evaluation status,
// error codes, symbol kinds and the run-time failure that ends a run.
#pragma once

#include <cstdint>

enum class TargetLanguage : std::uint8_t { Pascal = 0, Modula2 = 1 };

// Status of one expression evaluation: 0 plain number, EvalRelocatable for an
// address inside the assembled code, EvalExternal for an expression naming an
// EXT symbol, or an ErrorCode alone.
using EvalStatus = std::uint32_t;
constexpr EvalStatus EvalRelocatable = 0x8000;
constexpr EvalStatus EvalExternal = 32;

struct EvalResult {
  std::int32_t value = 0;
  EvalStatus status = 0;
};

// Addresses wrap like every value of the assembler: 32-bit two's complement,
// without a message (and without the undefined overflow of signed addition).
constexpr std::int32_t WrappingAdd(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

// Whether the status holds an error code or the external mark: anything in
// bits 0 to 14, that is anything but the relocatable bit.
constexpr bool HoldsErrorOrExternal(EvalStatus status) { return (status & 0x7FFF) != 0; }

enum ErrorCode : std::uint8_t {
  ecIllegalDigits = 1,
  ecErrorInStrings = 2,
  ecWrongCharacters = 3,
  ecLabelNotDefined = 4,
  ecIllegalString = 5,
  ecDivisionByZero = 6,
  ecLabelDoubleDefined = 7,
  ecRangecheckError = 8,
  ecConversionError = 9,
  ecVariableDoubleDefined = 10,
  ecPhaseError = 11,
  ecMacroError = 12,
  ecBracketError = 13,
  ecOpcodeError = 14,
  ecDifferentMacros = 15,
  ecElseWithoutIf = 16,
  ecEndifWithoutIf = 17,
  ecIfWithoutEndif = 18,
  ecMacroWithoutEndm = 19,
};

// Whether the number is one of the error codes, the first to the last.
constexpr bool IsErrorCode(unsigned code) { return code >= ecIllegalDigits && code <= ecMacroWithoutEndm; }

enum SymbolKind : std::uint8_t { symExternal = 0, symLabel = 1, symConstant = 2, symMacro = 3 };

// Run-time error numbers. A run-time failure (file or memory) ends the run at
// once; it unwinds to the driver as a RuntimeFailure, which owns the exit code.
constexpr int rtPathNotFound = 3;
constexpr int rtAccessDenied = 5;
constexpr int rtReadError = 100;
constexpr int rtWriteError = 101;
constexpr int rtOutOfMemory = 203;

// The bound of a run that a failure reached, when it was one: a source that
// would run without end stops at a bound, and the report names it.
enum class RunBound : std::uint8_t { None, Memory, MacroDepth, MacroLines, OutputSize };

// What the statements of pass 2 from one source line wrote: the line (for a
// line of a macro expansion, that of the outermost invocation), the byte
// ranges they added to the inline-code file and the listing, and the
// location counter before and after them. A front end links a source line
// to its code with it.
struct WrittenSpan {
  std::uint32_t line = 0;
  std::uint32_t inlBegin = 0;
  std::uint32_t inlEnd = 0;
  std::uint32_t prnBegin = 0;
  std::uint32_t prnEnd = 0;
  std::int32_t addressBegin = 0;
  std::int32_t addressEnd = 0;
};

struct RuntimeFailure {
  int code;
  RunBound bound = RunBound::None;
};
