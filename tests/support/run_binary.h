// Runs the built zarvo in a directory with the given parameters and standard
// input, and collects its console text, its error text and how it ended.
#pragma once

#include <string>
#include <vector>

struct BinaryRun {
  int exitCode = -1;  // -1 when it ended by a signal
  int signal = 0;
  std::string out;
  std::string err;
  long peakKiB = 0;  // the child's peak of resident memory
};

// fileSizeLimit > 0 limits the size of every file the run writes (writes past
// it fail instead of raising a signal).
BinaryRun RunBinary(const std::string& dir, const std::vector<std::string>& params, const std::string& input,
                    long fileSizeLimit = 0);
