// zarvo --disassemble: a host text or a file of bytes in, ZARVO source out,
// to standard output or to the file of -o, which is written whole or not at
// all.
#pragma once

#include "driver/driver.h"
#include "driver/options.h"

// Runs the command of the line (its action is Run, with disassemble set) and
// returns the exit code: 0, kExitUsage when the input cannot be read as
// inline code (nothing is written then), kExitSourceNotFound when it cannot
// be opened, or a run-time error number.
int RunDisassemble(const CommandLine& line, const DriverIo& io);
