// The memory bound means what it says: a recursion that queues more and more
// lines ends with run-time error 203 at the bound, and the run's real peak
// of memory, measured in a child process, stays near the bound rather than
// far past it.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "assembly/assemble.h"
#include "peak_memory.h"

namespace {

std::string RecursionInFront(int bodyLines) {
  std::string source = "R MACRO\n R\n";
  for (int i = 1; i < bodyLines; ++i) source += " NOP ; a line that waits in the queue\n";
  return source + " ENDM\n R\n";
}

TEST(MemoryBound, ARecursionEndsAtTheBoundAndWithinIt) {
  constexpr std::size_t kBound = std::size_t{64} << 20;
  RunLimits limits = DefaultRunLimits();
  limits.memoryLimit = kBound;
  limits.maxExpandedLines = UINT64_MAX;
  for (int bodyLines : {20, 100, 400}) {
    const std::string source = RecursionInFront(bodyLines);
    const pid_t pid = fork();
    if (pid == 0) {
      AssemblyOutput out = AssembleText(source, TargetLanguage::Pascal, false, limits);
      _exit(out.runtimeError == 203 && out.bound == RunBound::Memory ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    rusage usage{};
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    ASSERT_TRUE(WIFEXITED(status)) << bodyLines;
    EXPECT_EQ(WEXITSTATUS(status), 0) << bodyLines << " body lines: not ended by the memory bound";
    // The peak (in KiB) holds the process this test began with besides the
    // run; the queue alone would reach more than 1.5 times the bound if its
    // block were not counted in full.
    const long peakMiB = usage.ru_maxrss / 1024;
    if (kPeakMeasurable) {
      EXPECT_LT(peakMiB, 64 + 24) << bodyLines << " body lines";
    }
  }
}

// Each definition is charged to the bound by its size, so the point where a
// run of many definitions ends, which the user sees as the errors shown
// before run-time error 203, moves when a definition grows. An error after
// every definition tells how many were made.
TEST(MemoryBound, DefinitionsEndTheRunWhereTheyAlwaysDid) {
  RunLimits limits = DefaultRunLimits();
  limits.memoryLimit = std::size_t{1} << 20;
  std::string source;
  for (int i = 0; i < 4000; ++i) source += "M" + std::to_string(i) + " MACRO\n ENDM\n FOO" + std::to_string(i) + "\n";
  const AssemblyOutput out = AssembleText(source, TargetLanguage::Pascal, false, limits);
  ASSERT_EQ(out.runtimeError, 203);
  ASSERT_EQ(out.bound, RunBound::Memory);
  const std::string_view console = out.console;
  const std::size_t last = console.rfind("Opcode-Error:FOO");
  ASSERT_NE(last, std::string_view::npos);
  EXPECT_EQ(console.substr(last, console.find('\n', last) - last), std::string_view("Opcode-Error:FOO2163 "));
}

}  // namespace
