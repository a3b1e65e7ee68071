// The browser page's view of the assembler: one whole run on the text of the
// editor, packed into a byte string that the page's script unpacks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/types.h"

// Bits of the options word the page passes.
constexpr std::uint32_t kPageOptionPascal = 1;           // Pascal INLINE instead of Modula-2 CODE
constexpr std::uint32_t kPageOptionSourceAsComment = 2;  // the source as comments in the inline code
constexpr std::uint32_t kPageOptionWarnings = 4;         // warnings beside the errors

// Runs a whole assembly of the source within the bounds of a run in memory,
// collecting its diagnostics and what each line wrote, and packs what it
// produced. All numbers are 32-bit little-endian; a string is its byte
// length followed by its bytes:
//   error count, run-time error number (0 when the run completed),
//   run-time error reason, its explanation (the bound that ended the run),
//   inline code, listing, console,
//   diagnostic count, then for each: severity (0 error, 1 warning, 2 note),
//   line, column, message, text, note count, then for each note: line,
//   column, text;
//   written-span count, then for each: source line, inline-code begin and
//   end, listing begin and end (byte offsets into those outputs).
std::string AssembleForPage(std::string_view source, std::uint32_t options);

// What the page says after "Runtime error N: REASON": the bound that ended
// the run as the command line names it, or what the failure means in a
// browser. The first, for a run that left no result, ends in a zero byte.
std::string_view PageRuntimeExplanation(int code);
std::string PageRuntimeExplanation(int code, RunBound bound);
