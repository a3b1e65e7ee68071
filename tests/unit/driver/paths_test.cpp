// File names of a run, and the files the driver writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "common/types.h"
#include "driver/output_files.h"
#include "driver/paths.h"
#include "driver/terminal.h"
#include "temp_dir.h"

namespace {

std::string Untokened(const std::string& text, const TempDir& dir) {
  std::string_view view(text);
  return view.substr(0, 2) == "W/" ? dir.path.string() + text.substr(1) : text;
}

TEST(DerivePaths, NamesBesideTheSource) {
  struct Case {
    const char* name;
    const char* source;
    const char* inl;
    const char* prn;
  };
  // W/ stands for the working directory; W/low.src, W/BOTH.SRC and
  // W/BOTH.src exist.
  const Case cases[] = {
      {"PROG", "W/PROG.SRC", "W/PROG.INL", "W/PROG.PRN"},
      {"SUB\\PROG.ASM", "W/SUB/PROG.ASM", "W/SUB/PROG.INL", "W/SUB/PROG.PRN"},
      {"SUB/PROG.ASM", "W/SUB/PROG.ASM", "W/SUB/PROG.INL", "W/SUB/PROG.PRN"},
      {"PROG.", "W/PROG.", "W/PROG.INL", "W/PROG.PRN"},
      {"prog.src", "W/prog.src", "W/prog.INL", "W/prog.PRN"},
      {"low", "W/low.src", "W/low.INL", "W/low.PRN"},
      {"BOTH", "W/BOTH.SRC", "W/BOTH.INL", "W/BOTH.PRN"},
      {"MISSING", "W/MISSING.SRC", "W/MISSING.INL", "W/MISSING.PRN"},
      {"A.B/C", "W/A.B/C.SRC", "W/A.B/C.INL", "W/A.B/C.PRN"},
      {"./X/../Y/./Z.Q", "W/Y/Z.Q", "W/Y/Z.INL", "W/Y/Z.PRN"},
      {"/abs/dir/../P.X.Y", "/abs/P.X.Y", "/abs/P.X.INL", "/abs/P.X.PRN"},
      {".hidden", "W/.hidden", "W/.INL", "W/.PRN"},
      {"SUB/.", "W/SUB.SRC", "W/SUB.INL", "W/SUB.PRN"},
      {"SUB\\X\\..", "W/SUB.SRC", "W/SUB.INL", "W/SUB.PRN"},
      {"SUB/", "W/SUB/.SRC", "W/SUB/.INL", "W/SUB/.PRN"},
      {"/..", "/.SRC", "/.INL", "/.PRN"},
      {"", "W/.SRC", "W/.INL", "W/.PRN"},
  };
  TempDir dir;
  dir.Write("low.src", "");
  dir.Write("BOTH.SRC", "");
  dir.Write("BOTH.src", "");
  // Relative names are looked for from the working directory itself.
  WorkingDirectory inDir(dir.path);
  for (const Case& c : cases) {
    RunPaths paths = DerivePaths(c.name, dir.path);
    EXPECT_EQ(paths.source, Untokened(c.source, dir)) << "name " << c.name;
    EXPECT_EQ(paths.inl, Untokened(c.inl, dir)) << "name " << c.name;
    EXPECT_EQ(paths.prn, Untokened(c.prn, dir)) << "name " << c.name;
  }
}

// The files are opened by the names the user gave: a relative name stays
// relative (so a working directory deeper than a path may be long works),
// an absolute one stays absolute; only the report shows full paths. With
// the working directory unknown, every path stays as given.
TEST(DerivePaths, OpenedByTheNameGiven) {
  struct Case {
    const char* name;
    const char* workingDir;
    const char* source;      // as shown
    const char* openSource;  // as opened
    const char* openInl;
  };
  const Case cases[] = {
      {"PROG", "/w/d", "/w/d/PROG.SRC", "PROG.SRC", "PROG.INL"},
      {"SUB\\P.ASM", "/w/d", "/w/d/SUB/P.ASM", "SUB/P.ASM", "SUB/P.INL"},
      {"../up/P.X", "/w/d", "/w/up/P.X", "../up/P.X", "../up/P.INL"},
      {".", "/w/d", "/w/d.SRC", "../d.SRC", "../d.INL"},
      {"/abs/../P", "/w/d", "/P.SRC", "/P.SRC", "/P.INL"},
      {"./SUB/P", "", "SUB/P.SRC", "SUB/P.SRC", "SUB/P.INL"},
      {"../P", "", "../P.SRC", "../P.SRC", "../P.INL"},
  };
  for (const Case& c : cases) {
    RunPaths paths = DerivePaths(c.name, c.workingDir);
    EXPECT_EQ(paths.source, c.source) << c.name;
    EXPECT_EQ(paths.openSource, c.openSource) << c.name;
    EXPECT_EQ(paths.openInl, c.openInl) << c.name;
  }
}

TEST(SameFile, ByNameAndOnDisk) {
  TempDir dir;
  dir.Write("A.SRC", "x");
  dir.Write("B.SRC", "x");
  ASSERT_EQ(link((dir / "A.SRC").c_str(), (dir / "HARD.INL").c_str()), 0);
  std::filesystem::create_symlink(dir / "A.SRC", dir / "SOFT.PRN");
  auto p = [&](const char* name) { return (dir / name).string(); };
  EXPECT_TRUE(SameFile(p("A.SRC"), p("A.SRC")));
  EXPECT_TRUE(SameFile(p("NONE"), p("NONE")));
  EXPECT_TRUE(SameFile(p("A.SRC"), p("HARD.INL")));
  EXPECT_TRUE(SameFile(p("A.SRC"), p("SOFT.PRN")));
  EXPECT_FALSE(SameFile(p("A.SRC"), p("B.SRC")));
  EXPECT_FALSE(SameFile(p("A.SRC"), p("NONE")));
  // Names of a file that does not exist yet: a link (or a chain of them)
  // to it, and a name through a linked directory.
  std::filesystem::create_symlink("NEW.PRN", dir / "TO_NEW.INL");
  std::filesystem::create_symlink(dir / "TO_NEW.INL", dir / "TO_TO_NEW.INL");
  std::filesystem::create_directory(dir / "SUB");
  std::filesystem::create_directory_symlink("..", dir / "SUB" / "UP");
  EXPECT_TRUE(SameFile(p("NEW.PRN"), p("TO_NEW.INL")));
  EXPECT_TRUE(SameFile(p("TO_TO_NEW.INL"), p("NEW.PRN")));
  EXPECT_TRUE(SameFile(p("SUB/UP/NEW.PRN"), p("NEW.PRN")));
  EXPECT_FALSE(SameFile(p("TO_NEW.INL"), p("NEW.INL")));
  EXPECT_FALSE(SameFile(p("SUB/NEW.PRN"), p("NEW.PRN")));
}

TEST(PendingOutput, ReplacesTheOldFileOnlyWhenCommitted) {
  TempDir dir;
  dir.Write("P.INL", "old");
  {
    PendingOutput out;
    CreatePendingOutput(out, (dir / "P.INL").string());
    out.stream << "new";
    EXPECT_EQ(dir.Read("P.INL"), "old");
    EXPECT_EQ(dir.Names().size(), 2u);  // the old file and the temporary one
  }
  EXPECT_EQ(dir.Read("P.INL"), "old");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"P.INL"});
  {
    PendingOutput out;
    CreatePendingOutput(out, (dir / "P.INL").string());
    out.stream << "new";
    CommitPendingOutputs({&out});
  }
  EXPECT_EQ(dir.Read("P.INL"), "new");
  EXPECT_EQ(dir.Names(), std::set<std::string>{"P.INL"});
}

// Whatever stood at the output's name is replaced by the new file, and no
// temporary file stays behind: no file at all, a file with another name
// linked to it (which keeps the old text), a symbolic link (which stays: its
// target is replaced), a file whose permissions the new one takes over (but
// not the set-user, set-group and sticky bits).
TEST(PendingOutput, CommitReplacesWhateverStoodThere) {
  TempDir dir;
  dir.Write("TARGET", "target");
  dir.Write("LINKED.PRN", "old");
  ASSERT_EQ(link((dir / "LINKED.PRN").c_str(), (dir / "OTHER").c_str()), 0);
  ASSERT_EQ(symlink("TARGET", (dir / "SYM.INL").c_str()), 0);
  dir.Write("MODE.INL", "old");
  ASSERT_EQ(chmod((dir / "MODE.INL").c_str(), 07640), 0);
  for (const char* name : {"FRESH.INL", "LINKED.PRN", "SYM.INL", "MODE.INL"}) {
    PendingOutput out;
    CreatePendingOutput(out, (dir / name).string());
    out.stream << "new " << name;
    CommitPendingOutputs({&out});
    EXPECT_EQ(dir.Read(name), std::string("new ") + name);
  }
  EXPECT_EQ(dir.Read("OTHER"), "old");
  EXPECT_EQ(dir.Read("TARGET"), "new SYM.INL");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "SYM.INL"));
  struct stat st {};
  ASSERT_EQ(stat((dir / "MODE.INL").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Names(), (std::set<std::string>{"FRESH.INL", "LINKED.PRN", "MODE.INL", "OTHER", "SYM.INL", "TARGET"}));
}

TEST(PendingOutput, CreateFailures) {
  TempDir dir;
  std::filesystem::create_directory(dir / "D.PRN");
  struct Case {
    std::string path;
    int code;
  };
  const Case cases[] = {
      {(dir / "NODIR" / "P.INL").string(), rtPathNotFound},
      {(dir / "D.PRN").string(), rtAccessDenied},
  };
  for (const Case& c : cases) {
    PendingOutput out;
    int code = 0;
    try {
      CreatePendingOutput(out, c.path);
    } catch (const RuntimeFailure& failure) {
      code = failure.code;
    }
    EXPECT_EQ(code, c.code) << c.path;
  }
  EXPECT_EQ(dir.Names(), std::set<std::string>{"D.PRN"});
}

TEST(Keyboard, ReadsTheNameLineThenSingleCharacters) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string longName(300, 'A');
  // Keys from a pipe skip line ends, before the key and at the end of input.
  std::string input = "PROG\r\nY" + longName + "\n\r\n\nP\r\n";
  ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  close(fds[1]);
  TypedLine name = ReadTypedLine(fds[0]);
  EXPECT_EQ(name.text, "PROG");
  EXPECT_TRUE(name.lineEnded);
  EXPECT_EQ(ReadKeyPress(fds[0]), 'Y');
  TypedLine cut = ReadTypedLine(fds[0]);
  EXPECT_EQ(cut.text, std::string(255, 'A'));
  EXPECT_EQ(ReadKeyPress(fds[0]), 'P');
  EXPECT_EQ(ReadKeyPress(fds[0]), kNoKey);
  TypedLine none = ReadTypedLine(fds[0]);
  EXPECT_TRUE(none.text.empty());
  EXPECT_FALSE(none.lineEnded);
  close(fds[0]);
}

}  // namespace
