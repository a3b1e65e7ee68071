// Conditional assembly: IF, ELSE and ENDIF choose the statements that are
// assembled. Blocks nest to any depth: the counters are 32-bit and the flags
// grow with the nesting, so no depth a source can reach overflows them.
#pragma once

#include <cstdint>
#include <vector>

#include "common/diagnostics.h"
#include "common/str255.h"
#include "expr/evaluator.h"

struct ConditionalState {
  std::uint32_t ifDepth = 0;      // IF blocks open, active or not
  std::uint32_t activeLevel = 0;  // IF blocks open that were opened while active
  std::vector<bool> levelFlags = {true};  // entry k: the k-th active-opened block assembles
  // Whether the next statement is assembled: the flag of the active level,
  // kept up to date by IF, ELSE and ENDIF, as every statement asks.
  bool active = true;
  // Where the outermost open block of the file being read began (line and
  // column of its IF, and its file), which an unclosed block's diagnostic
  // names.
  std::uint32_t openedAtLine = 0;
  std::uint32_t openedAtColumn = 0;
  const SourceFile* openedIn = nullptr;
  // The blocks open when the file being read began: a block may not span a
  // file boundary, so its ELSE and ENDIF close none of them.
  std::uint32_t fileFloor = 0;

  void Reset() {
    openedAtLine = 0;
    openedAtColumn = 0;
    openedIn = nullptr;
    fileFloor = 0;
    ifDepth = 0;
    activeLevel = 0;
    levelFlags.assign(1, true);
    active = true;
  }
  void Update() { active = activeLevel < levelFlags.size() && levelFlags[activeLevel]; }
};

// Whether the next statement is assembled (read before its own IF/ELSE/ENDIF).
bool IsActive(const ConditionalState& state);
// The handlers return whether the statement is listed.
bool HandleIf(ConditionalState& state, const Scope& scope, Reporter& diagnostics, const Str255& operand1,
              bool active);
bool HandleElse(ConditionalState& state, Reporter& diagnostics);
bool HandleEndIf(ConditionalState& state, Reporter& diagnostics);
// What an included file's blocks start from, kept while it is read.
struct ConditionalFileMark {
  std::uint32_t floor;
  std::uint32_t activeLevel;
  std::uint32_t openedAtLine;
  std::uint32_t openedAtColumn;
  const SourceFile* openedIn;
};
// An included file begins (while assembly is on, as an INCLUDE runs).
ConditionalFileMark EnterConditionalFile(ConditionalState& state);
// An included file ends: the blocks it left open are reported (at the IF
// of the outermost of them) and closed, and the state is the one of its
// INCLUDE again.
void LeaveConditionalFile(ConditionalState& state, const ConditionalFileMark& mark, Diagnostics& diagnostics);
// Reports "IF without ENDIF" when blocks are still open at the end of a pass,
// at the IF that opened the outermost of them.
void CheckConditionalsClosed(const ConditionalState& state, Diagnostics& diagnostics);
