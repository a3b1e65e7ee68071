// Reading the answers to the prompts: one typed line for the source name and
// single key presses for the two options.
#pragma once

#include "common/str255.h"

constexpr int kNoKey = -1;  // end of input: counts as "any other key"

// The result of reading the typed source name.
struct TypedLine {
  Str255 text;            // at most 255 characters; the rest of a longer line is dropped
  bool lineEnded = false;  // false when the input ended before a line end
};

// Reads one line from the file descriptor, byte by byte, so that nothing
// after the line end is taken from the input (the key presses that follow are
// read from the same descriptor). A CR before the LF is dropped.
TypedLine ReadTypedLine(int fd);

// Reads one key press. On a terminal the key is taken without echo and
// without waiting for Enter (the terminal mode is restored before returning,
// also when a stop signal arrives while waiting); otherwise the next
// character that is no CR or LF is read. kNoKey at end of input.
int ReadKeyPress(int fd);
