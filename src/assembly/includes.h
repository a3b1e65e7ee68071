// INCLUDE: a statement that reads the lines of another file in its place,
// in both passes, from the provider the front end handed in. The files
// being read form a stack over the source; the pass loop takes its lines
// from the innermost one.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct AsmContext;
struct Statement;

// Files that include each other deeper than this are an error: a file that
// includes itself by another name ends there instead of filling the memory.
constexpr std::size_t kMaxIncludeDepth = 64;

// The file name of an INCLUDE statement as written (before case folding):
// its operands, a quoted name without its quotes (a doubled quote inside
// stands for one).
std::string IncludeName(std::string_view written, char macroLetter);

// The INCLUDE directive: begins reading the named file, or reports why it
// cannot (Include-Error at the statement).
void IncludeFile(AsmContext& ctx, Statement& st);

// Ends the innermost included file, whose reader has come to its end: the
// blocks it left open are reported and closed. False when no file is
// included (the source itself has ended).
bool EndInnermostInclude(AsmContext& ctx);

// Drops the included files still open (a pass that begins, or one that
// ended at an END inside one).
void DropIncludes(AsmContext& ctx);
