// The search order of included files and the provider over texts in memory.
#include "common/include_files.h"

#include <algorithm>

namespace {

// An empty directory leaves the name bare, and a slash is added only where one is missing: "lib"
// and "lib/" both give "lib/x.inc".
std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string path(dir);
  if (path.back() != '/') path += '/';
  path += name;
  return path;
}

// The directory part of a path, its last slash kept ("" for a bare name).
std::string_view DirectoryOf(std::string_view path) {
  // "src/a.asm" gives "src/", and "/a.asm" gives "/".
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

}  // namespace

std::string_view IncludeProblemText(IncludeProblem problem) {
  switch (problem) {
    case IncludeProblem::None:
      break;
    case IncludeProblem::NotFound:
      return "not found beside the including file nor in an -I directory";
    case IncludeProblem::Unreadable:
      return "cannot be read";
    case IncludeProblem::Directory:
      return "is a directory";
    case IncludeProblem::NotAFile:
      return "is a device or a pipe, not a file";
    case IncludeProblem::TooLarge:
      return "is larger than the run may hold";
    case IncludeProblem::NoFiles:
      return "files cannot be included here";
  }
  return {};
}

std::vector<std::string> IncludeCandidates(std::string_view name, std::string_view includingPath,
                                           const std::vector<std::string>& searchDirs) {
  // The empty test must come first, since front() is undefined on an empty string.
  if (!name.empty() && name.front() == '/') return {std::string(name)};
  std::vector<std::string> candidates;
  // For "x.inc" included from "src/a.asm" with the search directory "lib", the list is
  // "src/x.inc", "lib/x.inc"; duplicates stay in it.
  candidates.push_back(JoinPath(DirectoryOf(includingPath), name));
  for (const std::string& dir : searchDirs) candidates.push_back(JoinPath(dir, name));
  return candidates;
}

IncludedText MemoryIncludeFiles::Read(std::string_view name, std::string_view includingPath,
                                      std::size_t maxBytes) const {
  // The reference is not const so that a path can be moved into the result; each move returns at
  // once, so no moved-from path is looked up.
  for (std::string& path : IncludeCandidates(name, includingPath, searchDirs)) {
    // Paths are compared as plain text, without resolving "./" or "..", and a path listed both as
    // directory and as file counts as a directory.
    if (std::find(directories.begin(), directories.end(), path) != directories.end()) {
      return {IncludeProblem::Directory, std::move(path), {}, {}};
    }
    const auto found = files.find(path);
    if (found == files.end()) continue;
    // A text of exactly maxBytes is still accepted.
    if (found->second.size() > maxBytes) return {IncludeProblem::TooLarge, std::move(path), {}, {}};
    return {IncludeProblem::None, std::move(path), found->second, {}};
  }
  return {IncludeProblem::NotFound, {}, {}, {}};
}
