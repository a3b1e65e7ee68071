// The zarvo program: the command line and the process around the driver.
#include <signal.h>
#include <unistd.h>

#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "driver/driver.h"

int main(int argc, char** argv) {
  // A closed console shows as a write failure, which ends the run through
  // the driver and removes the unfinished outputs.
  signal(SIGPIPE, SIG_IGN);
  // So does an output that would grow past the file-size limit: the write
  // fails instead of the signal ending the program with its outputs half
  // written.
  signal(SIGXFSZ, SIG_IGN);
  try {
    std::vector<std::string> params(argv + (argc > 0 ? 1 : 0), argv + argc);
    DriverIo io;
    io.keyboard = STDIN_FILENO;
    io.keyboardEchoes = isatty(STDIN_FILENO) != 0 && isatty(STDOUT_FILENO) != 0;
    io.console = &std::cout;
    io.errors = &std::cerr;
    // A working directory too deep for the system to name stays unknown:
    // the names of the run stay relative to it.
    std::error_code ec;
    io.workingDir = std::filesystem::current_path(ec);
    if (ec) io.workingDir.clear();
    return RunDriver(params, io);
  } catch (const std::bad_alloc&) {
    // Memory ran out before the run began (the parameters, the directory).
    std::cerr << "Runtime error " << rtOutOfMemory << ": " << RuntimeErrorReason(rtOutOfMemory) << "\n";
    return rtOutOfMemory;
  } catch (const std::exception& fault) {
    std::cerr << "zarvo: internal failure: " << fault.what() << "\n";
    return kExitInternalFault;
  }
}
