// The output files of a run. Each is written to a fresh temporary file
// beside its final path, and all are put into place together only when the
// run has completed, so a run that fails, or that a stop signal ends, leaves
// the previous outputs as they were and no temporary file behind. An output
// that is a device or a FIFO is written where it is, as it must be.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <streambuf>

#include "common/put_through_buffer.h"
#include <string>

#include "common/types.h"
#include "driver/file_ops.h"

// An unbuffered stream buffer over a file descriptor (the text sinks buffer
// already), holding the file to a size. A failed write, or one past the
// size, makes the stream bad.
class DescriptorBuffer : public PutThroughBuffer {
 public:
  const FileOps* ops = &SystemFileOps();
  int fd = -1;
  std::uint64_t written = 0;
  std::uint64_t limit = UINT64_MAX;
  bool limitReached = false;
  int writeError = 0;  // the errno of a failed write

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override;
};

struct PendingOutput {
  std::string name;  // as reports name the output; none: its final path as given
  std::string finalPath;
  std::string tempPath;  // empty when there is no temporary file (any more)
  // Where the previous output is kept, by a second link, while the outputs
  // are put in place on a file system that cannot exchange two files.
  std::string keptPath;
  // An existing file that is no regular file (a device, a FIFO) is opened
  // and written where it is: replacing it would break every program that
  // uses it. It is no part of the all-or-nothing commit.
  bool inPlace = false;
  bool hadPrevious = false;  // a file stood at the final path when the output was made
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
// depend on finalPath's. A symbolic link at finalPath is followed: the file
// it leads to is the one replaced, in that file's directory, and the link
// stays. A device or FIFO there (also through links) is opened in place
// instead. The file grows to at most sizeLimit bytes. Throws RuntimeFailure
// with the number of the failure (RuntimeErrorFor), also rtAccessDenied when
// a directory stands at finalPath.
void CreatePendingOutput(PendingOutput& output, const std::string& finalPath, const FileOps& ops = SystemFileOps(),
                         std::uint64_t sizeLimit = UINT64_MAX);

// A commit that could not end with the outputs all new or all previous, or
// that left a file under a temporary name: the run ends with rtWriteError,
// and the report says by name what each output holds now and which file
// was left where (lines, each ending in a line end).
struct OutputsApart : RuntimeFailure {
  std::string report;
};

// Puts the outputs into place together, or none of them. Each is closed and
// checked first (a failed write or close is rtWriteError); then, with the
// stop signals held back, each replaces the file at its final path:
// exchanged with it, which is then removed, or renamed to the final name
// while the previous file is kept under a second name. When one cannot be
// put in place, those already in place are put back. An output without a
// temporary file (one that was discarded) is left out; one written in place
// is only closed. Throws RuntimeFailure when all are as before and no
// temporary file is left; OutputsApart when a step of the putting back, or
// the removal of a previous output, failed as well.
void CommitPendingOutputs(std::initializer_list<PendingOutput*> outputs);

// Closes and removes the temporary file, if any.
void DiscardPendingOutput(PendingOutput& output);

// The run-time error of the first of these outputs whose write failed, by
// the system's error; otherwise the given code.
int WriteFailureCode(std::initializer_list<const PendingOutput*> outputs, int otherwise);

// The output among these that reached its size limit, or nullptr.
const PendingOutput* OutputPastLimit(std::initializer_list<const PendingOutput*> outputs);
