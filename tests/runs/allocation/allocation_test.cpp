// Out of memory wherever it happens: the program is run with its n-th
// allocation failing, for every n of a small run. Each run ends with 0 (a
// failure the program could do without) or with run-time error 203, never
// otherwise; no temporary file is left, and after 203 the outputs of the
// previous run are as they were.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "read_file.h"

namespace {

struct FailingRun {
  int exitCode = -1;  // -1 when it ended by a signal
  std::string out;
  std::string err;
};

// Runs the program in the directory with standard input and output on files
// there (removed again), and standard error collected.
FailingRun RunFailing(const TempDir& dir, unsigned long failAt, const std::vector<std::string>& params,
               const std::string& input) {
  int err[2];
  if (pipe(err) != 0) return {};
  const std::string inputFile = (dir.path.parent_path() / (dir.path.filename().string() + ".in")).string();
  const std::string outputFile = (dir.path.parent_path() / (dir.path.filename().string() + ".out")).string();
  { std::ofstream(inputFile, std::ios::binary) << input; }
  std::vector<std::string> argv = {ZARVO_FAILING_BINARY};
  argv.insert(argv.end(), params.begin(), params.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const std::string setting = std::to_string(failAt);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(inputFile.c_str(), "rb", stdin) || !freopen(outputFile.c_str(), "wb", stdout)) _exit(126);
    dup2(err[1], 2);
    close(err[0]);
    close(err[1]);
    if (chdir(dir.path.c_str()) != 0) _exit(126);
    setenv("ZARVO_FAIL_ALLOCATION", setting.c_str(), 1);
    execv(args[0], args.data());
    _exit(127);
  }
  close(err[1]);
  FailingRun run;
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) run.err.append(buffer, static_cast<std::size_t>(n));
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = ReadFile(outputFile);
  unlink(inputFile.c_str());
  unlink(outputFile.c_str());
  return run;
}

// The count the allocator reports at the end of a run.
unsigned long Allocations(const std::string& err) {
  const std::string mark = "[allocations: ";
  std::size_t at = err.rfind(mark);
  return at == std::string::npos ? 0 : std::stoul(err.substr(at + mark.size()));
}

const std::string kSource =
    "N EQU 3\n"
    "M MACRO X\n"
    "L&: DB X,'text'\n"
    " JNZ L&\n"
    " ENDM\n"
    "START: MOV AX,N\n"
    " M 1\n"
    " M 2\n"
    " IF N\n"
    " CALL FAR\n"
    " ENDIF\n"
    " FOO\n"
    " END\n";
// The text with the directory's path written as DIR.
std::string InDirectory(std::string text, const TempDir& dir) {
  const std::string path = dir.path.string();
  for (std::size_t at; (at = text.find(path)) != std::string::npos;) text.replace(at, path.size(), "DIR");
  return text;
}

const std::string kOldInline = "old inline\r\n";
const std::string kOldListing = "old listing\r\n";

TEST(AllocationFailures, EveryAllocationEndsWith0Or203) {
  struct Case {
    const char* title;
    std::vector<std::string> params;
    std::string input;
    bool inlineToFile = true;  // else the inline code goes to standard output
  };
  // The filters hold what goes to standard output in memory; the report and
  // the error lines go to standard error there.
  const Case cases[] = {
      {"parameters", {"PROG", "Y", "P"}, ""},
      {"prompts", {}, "PROG\nY\nP\n"},
      {"filter", {"-q", "-p", "-"}, kSource, false},
      {"inline code to standard output", {"-q", "-o", "-", "--no-listing", "PROG"}, "", false},
      {"listing to standard output", {"-q", "-l", "-", "-o", "PROG.INL", "PROG"}, ""},
  };
  for (const Case& c : cases) {
    unsigned long total = 0;
    std::string cleanOutput;
    {
      TempDir dir;
      dir.Write("PROG.SRC", kSource);
      FailingRun clean = RunFailing(dir, 0, c.params, c.input);
      ASSERT_EQ(clean.exitCode, 0) << c.title << clean.err;
      total = Allocations(clean.err);
      cleanOutput = InDirectory(clean.out, dir);
      ASSERT_GT(total, 10u) << c.title;
    }
    int failures = 0;
    for (unsigned long n = 1; n <= total; ++n) {
      TempDir dir;
      dir.Write("PROG.SRC", kSource);
      dir.Write("PROG.INL", kOldInline);
      dir.Write("PROG.PRN", kOldListing);
      const std::set<std::string> before = dir.Names();
      FailingRun run = RunFailing(dir, n, c.params, c.input);
      const std::string where = std::string(c.title) + ", allocation " + std::to_string(n) + " of " +
                                std::to_string(total) + "\n" + run.err;
      ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 203) << where;
      EXPECT_EQ(dir.Names(), before) << where;
      if (run.exitCode == 203) {
        ++failures;
        EXPECT_NE(run.err.find("Runtime error 203: heap overflow error\n"), std::string::npos) << where;
        EXPECT_EQ(dir.Read("PROG.INL"), kOldInline) << where;
        EXPECT_EQ(dir.Read("PROG.PRN"), kOldListing) << where;
      } else {
        // A failure the run could do without changes nothing it shows: the
        // report names the files by their full paths as ever.
        EXPECT_EQ(InDirectory(run.out, dir), cleanOutput) << where;
        if (c.inlineToFile) {
          EXPECT_TRUE(dir.Read("PROG.INL").starts_with("INLINE(")) << where;
        }
      }
    }
    // Most allocations are needed: the run cannot do without them.
    EXPECT_GT(failures, 0) << c.title;
  }
}

}  // namespace
