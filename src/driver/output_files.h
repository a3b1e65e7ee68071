// The inline-code and listing files of a run. Each is written to a fresh
// temporary file beside its final path and renamed into place only when the
// run has completed, so a run that fails, or that a stop signal ends, leaves
// the previous outputs as they were and no temporary file behind.
#pragma once

#include <ostream>
#include <streambuf>
#include <string>

// An unbuffered stream buffer over a file descriptor (the text sinks buffer
// already). A failed write makes the stream bad.
class DescriptorBuffer : public std::streambuf {
 public:
  int fd = -1;

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int_type overflow(int_type c) override;
};

struct PendingOutput {
  std::string finalPath;
  std::string tempPath;  // empty once renamed into place or removed
  DescriptorBuffer buffer;
  std::ostream stream{&buffer};

  PendingOutput() = default;
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  ~PendingOutput();  // removes a temporary file that was not committed
};

// Creates the temporary file for finalPath, exclusively (an existing file or
// link is never opened). Throws RuntimeFailure: rtPathNotFound when the
// directory is missing, rtAccessDenied when the file cannot be created or a
// directory stands at finalPath.
void CreatePendingOutput(PendingOutput& output, const std::string& finalPath);

// Closes the temporary file and puts it into place: exchanged with the file
// already there, which is then removed, or renamed to the final name. Throws
// RuntimeFailure: rtWriteError when closing reports a failed write,
// rtAccessDenied when the rename fails.
void CommitPendingOutput(PendingOutput& output);

// Closes and removes the temporary file, if any.
void DiscardPendingOutput(PendingOutput& output);
