// The zarvo program: the command line and the process around the driver.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "driver/driver.h"

namespace {

// A standard stream the program was started without would hand its number
// to the next file opened, an output among them, and what is written to the
// stream would land in that file. The number is taken by a file that can
// only be read: a write to the stream fails as on a closed one.
void HoldClosedStandardStreams() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int held = open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) close(held);
  }
}

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStandardStreams();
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
    io.consoleIsTerminal = isatty(STDOUT_FILENO) != 0;
    io.errorsIsTerminal = isatty(STDERR_FILENO) != 0;
    // A working directory too deep for the system to name stays unknown:
    // the names of the run stay relative to it.
    std::error_code ec;
    io.workingDir = std::filesystem::current_path(ec);
    // No memory to name it is no deep directory: the run ends with 203.
    if (ec == std::errc::not_enough_memory) throw std::bad_alloc();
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
