// The files an INCLUDE statement reads, as the core sees them: a provider
// that the front end hands in (the file system for the program, a set of
// texts in memory for tests and fuzzing, none at all for the page), and the
// order in which a name is looked for. The core itself opens no file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Why an INCLUDE has no text to read.
enum class IncludeProblem : std::uint8_t {
  None,
  NotFound,    // in none of the places looked at
  Unreadable,  // found, but it cannot be opened or read
  Directory,   // the name found is a directory
  NotAFile,    // a device, a pipe or a socket: not a file that has an end
  TooLarge,    // longer than the run may hold
  NoFiles,     // this front end has no files to include
};

// What a provider found for a name: the path as found (the name a make rule
// and a diagnostic give it) and its bytes, or the problem; and what makes it
// the same file as another (empty: its path), since one file can be named
// in many ways (./x.inc, dir/../x.inc, a link to it).
struct IncludedText {
  IncludeProblem problem = IncludeProblem::None;
  std::string path;
  std::string text;
  std::string identity;
};

// The text after "name: " in the error of an INCLUDE that has no text.
std::string_view IncludeProblemText(IncludeProblem problem);

// The paths a name is looked for at, in order: beside the including file
// (whose path is as found; empty for a source read from standard input,
// which stands in the working directory), then in each search directory in
// order. An absolute name is looked for only as it is.
std::vector<std::string> IncludeCandidates(std::string_view name, std::string_view includingPath,
                                           const std::vector<std::string>& searchDirs);

// Where the included files come from. A provider looks for a name at the
// candidates in order; the first that exists is the one taken (a directory
// or a device there is the problem, not a reason to look further), so what
// is read never depends on what lies further down the search path.
class IncludeFiles {
 public:
  virtual ~IncludeFiles() = default;
  // The file for an INCLUDE of the name in the file at includingPath; a
  // text longer than maxBytes is TooLarge.
  virtual IncludedText Read(std::string_view name, std::string_view includingPath, std::size_t maxBytes) const = 0;
  // What makes the file at the path the same as an included one, for the
  // source, which the provider did not read: by default its path.
  virtual std::string IdentityOf(std::string_view path) const { return std::string(path); }
};

// Included files from a set of texts in memory, by path; a path listed as a
// directory exists but cannot be read.
class MemoryIncludeFiles : public IncludeFiles {
 public:
  std::map<std::string, std::string, std::less<>> files;
  std::vector<std::string> directories;
  std::vector<std::string> searchDirs;

  IncludedText Read(std::string_view name, std::string_view includingPath, std::size_t maxBytes) const override;
};

// A front end without files: every INCLUDE is NoFiles.
class NoIncludeFiles : public IncludeFiles {
 public:
  IncludedText Read(std::string_view, std::string_view, std::size_t) const override {
    return {IncludeProblem::NoFiles, {}, {}, {}};
  }
};
