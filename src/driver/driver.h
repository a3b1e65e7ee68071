// The program entry as a testable function: the banner, the command line or
// the prompts, the files of the run, the two passes through the core, the
// error total and the exit code.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostics.h"  // RuntimeErrorReason, for the callers of the driver
#include "driver/file_ops.h"

// Exit codes besides 0 and the run-time error numbers.
constexpr int kExitAborted = 1;           // the typed source name was empty
constexpr int kExitStrictErrors = 1;      // --strict: the run had assembly errors
constexpr int kExitSourceIsOutput = 2;    // an output would overwrite the source (or the other output)
constexpr int kExitUsage = 2;             // the command line is refused
constexpr int kExitSourceNotFound = 255;  // the source cannot be opened
constexpr int kExitInternalFault = 70;    // an unexpected failure inside the assembler

struct DriverIo {
  int keyboard = 0;              // descriptor the prompts read from
  bool keyboardEchoes = false;   // the typed name already shows on the console
  std::ostream* console = nullptr;
  std::ostream* errors = nullptr;
  // The console and standard error are terminals: control characters in the
  // text shown there are written as \xHH (an output sent to standard output
  // never changes).
  bool consoleIsTerminal = false;
  bool errorsIsTerminal = false;
  // Where an output sent to standard output goes; none: the console.
  std::ostream* standardOutput = nullptr;
  // The full path of the working directory, for the report; empty when the
  // system cannot name it (deeper than a path may be long). Relative names
  // are opened relative to the process's working directory either way.
  std::filesystem::path workingDir;
  const FileOps* files = nullptr;  // the file operations; none: the system's
};

// Runs the program with the parameters that follow the program name and
// returns the exit code.
int RunDriver(const std::vector<std::string>& params, const DriverIo& io);
