// The inline-code and listing files of a run. Each is written to a fresh
// temporary file beside its final path, and both are put into place
// together only when the run has completed, so a run that fails, or that a
// stop signal ends, leaves the previous outputs as they were and no
// temporary file behind.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>

#include "driver/file_ops.h"

// An unbuffered stream buffer over a file descriptor (the text sinks buffer
// already), holding the file to a size. A failed write, or one past the
// size, makes the stream bad.
class DescriptorBuffer : public std::streambuf {
 public:
  const FileOps* ops = &SystemFileOps();
  int fd = -1;
  std::uint64_t written = 0;
  std::uint64_t limit = UINT64_MAX;
  bool limitReached = false;
  int writeError = 0;  // the errno of a failed write

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int_type overflow(int_type c) override;
};

struct PendingOutput {
  std::string finalPath;
  std::string tempPath;  // empty when there is no temporary file (any more)
  // Where the previous output is kept, by a second link, while the outputs
  // are put in place on a file system that cannot exchange two files.
  std::string keptPath;
  DescriptorBuffer buffer;
  std::ostream stream{&buffer};
  // The step that failed when the outputs were put in place, for the report
  // that names this output.
  std::optional<FileStep> failedStep;

  PendingOutput() = default;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput();  // removes a temporary file that was not committed
};

// Creates the temporary file for finalPath in its directory, exclusively (an
// existing file or link is never opened), under a name whose length does not
// depend on finalPath's. The file grows to at most sizeLimit bytes. Throws
// RuntimeFailure with the number of the failure (RuntimeErrorFor), also
// rtAccessDenied when a directory stands at finalPath.
void CreatePendingOutput(PendingOutput& output, const std::string& finalPath, const FileOps& ops = SystemFileOps(),
                         std::uint64_t sizeLimit = UINT64_MAX);

// Puts the outputs into place together, or none of them. Each is closed and
// checked first (a failed write or close is rtWriteError); then, with the
// stop signals held back, each replaces the file at its final path:
// exchanged with it, which is then removed, or renamed to the final name.
// When one cannot be put in place, those already in place are put back
// where the system allows it. An output without a temporary file (one that
// was discarded) is left out. Throws RuntimeFailure; every temporary file is
// gone afterwards.
void CommitPendingOutputs(std::initializer_list<PendingOutput*> outputs);

// Closes and removes the temporary file, if any.
void DiscardPendingOutput(PendingOutput& output);

// The run-time error of the first of these outputs whose write failed, by
// the system's error; otherwise the given code.
int WriteFailureCode(std::initializer_list<const PendingOutput*> outputs, int otherwise);

// The output among these that reached its size limit, or nullptr.
const PendingOutput* OutputPastLimit(std::initializer_list<const PendingOutput*> outputs);
