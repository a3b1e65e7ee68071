// Hostile runs of the built program: bad sources and files that cannot be
// read or written. Whatever happens, the outputs are either complete (exit
// code 0) or, after a run-time error, exactly the outputs of the previous run;
// the exit code says which, and no temporary file is left behind.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "run_binary.h"
#include "temp_dir.h"

namespace {

using namespace std::string_literals;

const std::string kOldInline = "old inline\r\n";
const std::string kOldListing = "old listing\r\n";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A complete inline-code file closes its statement, then may name the errors.
bool InlineComplete(const std::string& inl) {
  std::size_t close = inl.rfind("\r\n);\r\n");
  if (close == std::string::npos || !inl.starts_with("INLINE(\r\n")) return false;
  std::string tail = inl.substr(close + 6);
  return tail.empty() || EndsWith(tail, " Errors occurred.\r\n");
}

// A complete listing has both passes, each closed by its total, and the
// symbol section after an empty line.
bool ListingComplete(const std::string& prn) {
  std::size_t pass2 = prn.find("\r\nPASS 2\r\n");
  return pass2 != std::string::npos && prn.find(" Errors occurred.\r\n\r\n", pass2) != std::string::npos &&
         EndsWith(prn, "\r\n");
}

struct Case {
  const char* title;
  std::function<void(const TempDir&)> setUp;  // makes the source (and any trap)
  std::string name;                           // the source name given to the program
  int exitCode;
  long fileSizeLimit;
};

std::vector<Case> Cases() {
  auto source = [](std::string text) { return [text](const TempDir& dir) { dir.Write("PROG.SRC", text); }; };
  std::string hostile = " DB 'A\0B'\n\xE4: NOP\n"s + std::string(10000, ';') + "\n" +
                        std::string(300, '\'') + "\n NOP\x1A ignored\n";
  return {
      {"hostile bytes, long lines, Ctrl-Z", source(hostile), "PROG", 0, 0},
      {"runaway macro", source("R MACRO\n NOP\n R\n ENDM\n R\n"), "PROG", 203, 0},
      {"mutually recursive macros", source("A MACRO\n B\n ENDM\nB MACRO\n A\n ENDM\n A\n"), "PROG", 203, 0},
      // A reservation of 2 GB meets the file-size limit long before the disk.
      {"outputs cannot be written", source(" DS 7FFFFFFFH\n"), "PROG", 101, 1 << 20},
      {"source is a directory", [](const TempDir& dir) { std::filesystem::create_directory(dir / "PROG.SRC"); },
       "PROG", 255, 0},
      // Reading a process's own memory at offset 0 fails with an I/O error.
      {"source read fails",
       [](const TempDir& dir) { std::filesystem::create_symlink("/proc/self/mem", dir / "PROG.SRC"); }, "PROG",
       100, 0},
      {"listing cannot be created",
       [](const TempDir& dir) {
         dir.Write("PROG.SRC", " NOP\n");
         std::filesystem::remove(dir / "PROG.PRN");
         std::filesystem::create_directory(dir / "PROG.PRN");
       },
       "PROG", 5, 0},
      // The name makes the listing or the inline file the source itself.
      {"source named as its own listing", [](const TempDir& dir) { dir.Write("PROG.SRC", " NOP\n"); }, "PROG.PRN",
       2, 0},
      {"source named as its own inline file", [](const TempDir& dir) { dir.Write("PROG.SRC", " NOP\n"); },
       "PROG.INL", 2, 0},
  };
}

TEST(HostileRun, OutputsAreCompleteOrThePreviousOnes) {
  for (const Case& c : Cases()) {
    TempDir dir;
    dir.Write("PROG.INL", kOldInline);
    dir.Write("PROG.PRN", kOldListing);
    c.setUp(dir);
    std::set<std::string> before = dir.Names();
    std::string sourceText = std::filesystem::is_regular_file(dir / c.name) ? dir.Read(c.name) : "";

    BinaryRun run = RunBinary(dir.path.string(), {c.name, "Y", "P"}, "", c.fileSizeLimit);
    EXPECT_EQ(run.signal, 0) << c.title;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.title << "\n" << run.err;
    // Nothing new beside the source and the outputs: no temporary file.
    EXPECT_EQ(dir.Names(), before) << c.title;
    if (c.exitCode == 0) {
      EXPECT_TRUE(InlineComplete(dir.Read("PROG.INL"))) << c.title;
      EXPECT_TRUE(ListingComplete(dir.Read("PROG.PRN"))) << c.title;
      EXPECT_NE(run.out.find(" Errors.\n"), std::string::npos) << c.title;
      continue;
    }
    EXPECT_EQ(dir.Read("PROG.INL"), kOldInline) << c.title;
    if (std::filesystem::is_regular_file(dir / "PROG.PRN")) {
      EXPECT_EQ(dir.Read("PROG.PRN"), kOldListing) << c.title;
    }
    EXPECT_EQ(sourceText.empty() ? "" : dir.Read(c.name), sourceText) << c.title;
    if (c.exitCode != 2 && c.exitCode != 255) {
      EXPECT_TRUE(run.err.starts_with("Runtime error " + std::to_string(c.exitCode))) << c.title << ": " << run.err;
    }
  }
}

// A file-size limit set the ordinary way leaves the program its default
// signal for it; the limit must still end the run as a write failure that
// removes the unfinished outputs, not as a signal that leaves them behind.
TEST(HostileRun, AFileSizeLimitIsAWriteFailureNotASignal) {
  TempDir dir;
  dir.Write("PROG.SRC", " DS 7FFFFFFFH\n");
  dir.Write("PROG.INL", kOldInline);
  std::set<std::string> before = dir.Names();
  // ulimit -f counts blocks of 512 bytes: a limit of 1 MB.
  std::string command = "cd '" + dir.path.string() + "' && ulimit -f 2048 && exec '" ZARVO_BINARY
                        "' PROG Y P >/dev/null 2>&1";
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_EQ(dir.Names(), before);
  EXPECT_EQ(dir.Read("PROG.INL"), kOldInline);
}

}  // namespace
