// The command around the core's DisassembleText: the input file or standard
// input, the diagnostics on standard error, the source to its place.
#include "driver/disassemble_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "common/diagnostics.h"
#include "disasm/disassemble.h"
#include "driver/output_files.h"
#include "driver/paths.h"

namespace {

// An input without end (a device, a runaway producer) would take all the
// machine's memory. What a host text costs beyond itself is bounded by its
// parts (ReadBounds); the text is held whole, and a comment inside a
// statement is held some four times more (read, as a line, in the source,
// written). Raw bytes are all code, at some hundred bytes each. The bounds
// leave room to spare: inline code of a 16-bit host is at most 64 KiB, and
// ZARVO's own commented statement of a program of 300,000 lines fits.
constexpr std::size_t kTextBound = std::size_t{32} << 20;
constexpr std::size_t kBinaryBound = std::size_t{1} << 20;

struct InputText {
  std::string text;
  int error = 0;  // errno of the failed open or read
  bool pastBound = false;
};

InputText ReadInput(const FileOps& ops, int fd, std::size_t bound) {
  InputText input;
  // Room for the largest input up front: pages that are not read into are
  // never touched, and the text is never copied to grow.
  input.text.reserve(bound);
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ops.read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (static_cast<std::size_t>(n) > bound - input.text.size()) {
        input.pastBound = true;
        return input;
      }
      input.text.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return input;
    } else if (errno != EINTR) {
      input.error = errno;
      return input;
    }
  }
}

void WriteOutput(const std::string& path, const std::string& text, const FileOps& ops) {
  PendingOutput output;
  CreatePendingOutput(output, path, ops);
  output.stream << text;
  CommitPendingOutputs({&output});
}

}  // namespace

int RunDisassemble(const CommandLine& line, const DriverIo& io) {
  const FileOps& ops = io.files != nullptr ? *io.files : SystemFileOps();
  if (line.positionals.size() != 1) {
    *io.errors << "zarvo: --disassemble takes one FILE\nTry 'zarvo --help' for more information.\n";
    return kExitUsage;
  }
  const std::string& path = line.positionals[0];
  const bool fromStandardInput = path == kStandardStream;
  DisassembleOptions options;
  options.binary = line.binary;
  options.origin = line.origin.value_or(0);
  options.exact = line.exact;
  options.statement = line.statement.value_or(0);
  options.inputName = fromStandardInput ? "<stdin>" : path;

  const std::size_t bound = line.binary ? kBinaryBound : kTextBound;
  InputText input;
  int fd = fromStandardInput ? io.keyboard : ops.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd < 0) {
    input.error = errno;
  } else {
    input = ReadInput(ops, fd, bound);
    if (!fromStandardInput) ops.close(fd);
  }
  if (input.error != 0 || input.pastBound) {
    std::string reason = input.pastBound ? "larger than the bound of " + std::to_string(bound >> 20) + " MiB"
                                         : std::strerror(input.error);
    *io.errors << "zarvo: cannot read " << options.inputName << ": " << reason << "\n";
    io.errors->flush();
    return input.pastBound ? rtOutOfMemory : kExitSourceNotFound;
  }

  // The source written over the host program would lose it.
  if (line.inlinePath && *line.inlinePath != kStandardStream && !fromStandardInput &&
      SameFile(path, *line.inlinePath)) {
    *io.errors << "zarvo: the output " << *line.inlinePath << " is the input file itself; nothing was written\n";
    io.errors->flush();
    return kExitSourceIsOutput;
  }
  DisassembleResult result = DisassembleText(input.text, options);
  if (result.pastBound) {
    *io.errors << "zarvo: cannot read " << options.inputName << ": " << result.diagnostics.front().message << "\n";
    io.errors->flush();
    return rtOutOfMemory;
  }
  if (!result.ok()) {
    for (const Diagnostic& d : result.diagnostics) *io.errors << FormatDiagnostic(options.inputName, d);
    io.errors->flush();
    return kExitUsage;
  }
  if (!line.inlinePath || *line.inlinePath == kStandardStream) {
    // The source is an output: written as it is, also to a terminal.
    std::ostream& out = io.standardOutput != nullptr ? *io.standardOutput : *io.console;
    out << result.source;
    out.flush();
    if (!out) {
      *io.errors << "Runtime error " << rtWriteError << ": " << RuntimeErrorReason(rtWriteError) << "\n";
      return rtWriteError;
    }
    return 0;
  }
  try {
    WriteOutput(*line.inlinePath, result.source, ops);
  } catch (const RuntimeFailure& failure) {
    *io.errors << "Runtime error " << failure.code << ": " << RuntimeErrorReason(failure.code) << "\n";
    io.errors->flush();
    return failure.code;
  }
  return 0;
}
