// Deriving the source, inline-code and listing paths, and reading the options.
#include "driver/paths.h"

#include <algorithm>
#include <new>
#include <system_error>

namespace {

struct PathParts {
  std::string dir;        // up to and including the last separator
  std::string base;
  std::string extension;  // from the last dot of the file name, the dot included
};

PathParts SplitPath(const std::string& full) {
  PathParts parts;
  std::size_t slash = full.rfind('/');
  std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  parts.dir = full.substr(0, nameStart);
  std::string name = full.substr(nameStart);
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) {
    parts.base = name;
  } else {
    parts.base = name.substr(0, dot);
    parts.extension = name.substr(dot);
  }
  return parts;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(path), ec);
}

}  // namespace

std::string ExpandPath(std::string_view name, const std::filesystem::path& workingDir) {
  std::string text(name);
  std::replace(text.begin(), text.end(), '\\', '/');
  std::filesystem::path path(text);
  if (!path.is_absolute()) path = workingDir / path;
  std::string full = path.lexically_normal().string();
  // A name whose last part is "." or ".." names a directory itself, whose
  // full path ends in its own name, not in a separator.
  std::filesystem::path last = std::filesystem::path(text).filename();
  if ((last == "." || last == "..") && full.size() > 1 && full.back() == '/') full.pop_back();
  return full;
}

std::string OpenPath(std::string_view name, const std::string& full, const std::filesystem::path& workingDir) {
  if (workingDir.empty() || name.empty() || name.front() == '/' || name.front() == '\\') return full;
  std::string relative = std::filesystem::path(full).lexically_relative(workingDir).string();
  return relative.empty() ? full : relative;
}

RunPaths DerivePaths(std::string_view name, const std::filesystem::path& workingDir) {
  PathParts parts = SplitPath(ExpandPath(name, workingDir));
  std::string stem = parts.dir + parts.base;
  RunPaths paths;
  auto opened = [&](const std::string& full) { return OpenPath(name, full, workingDir); };
  if (parts.extension.empty()) {
    paths.source = stem + ".SRC";
    // Sources copied from DOS often arrive with lower-case names.
    if (!Exists(opened(paths.source)) && Exists(opened(stem + ".src"))) paths.source = stem + ".src";
  } else {
    paths.source = stem + parts.extension;
  }
  paths.inl = stem + ".INL";
  paths.prn = stem + ".PRN";
  paths.openSource = opened(paths.source);
  paths.openInl = opened(paths.inl);
  paths.openPrn = opened(paths.prn);
  return paths;
}

bool NamesExistingFile(std::string_view name, const std::filesystem::path& workingDir) {
  if (name.empty()) return false;
  const std::string full = ExpandPath(name, workingDir);
  return Exists(OpenPath(name, full, workingDir)) || Exists(DerivePaths(name, workingDir).openSource);
}

namespace {

// Where a file written at the path would stand: its directory as the system
// finds it, and a chain of symbolic links followed to its end, whether or not
// the file at the end exists yet (the outputs are written through a link).
// A name that cannot be looked up is taken as it is written; a lookup that
// ran out of memory is a memory failure like any other.
std::filesystem::path WrittenAt(const std::string& path) {
  constexpr int kMaxLinkHops = 40;
  std::error_code ec;
  auto looked = [&ec] {
    if (ec == std::errc::not_enough_memory) throw std::bad_alloc();
    return !ec;
  };
  std::filesystem::path at = std::filesystem::absolute(path, ec).lexically_normal();
  for (int hop = 0; hop < kMaxLinkHops && looked(); ++hop) {
    std::filesystem::path dir = std::filesystem::weakly_canonical(at.parent_path(), ec);
    if (!looked()) break;
    at = dir / at.filename();
    const std::filesystem::file_status status = std::filesystem::symlink_status(at, ec);
    if (!looked() || !std::filesystem::is_symlink(status)) break;
    const std::filesystem::path target = std::filesystem::read_symlink(at, ec);
    if (!looked()) break;
    at = (target.is_absolute() ? target : at.parent_path() / target).lexically_normal();
  }
  return at;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  std::error_code ec;
  bool same = std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), ec);
  if (!ec && same) return true;
  // Two names of a file that does not exist yet: a link to it, or a name
  // through a linked directory.
  return WrittenAt(a) == WrittenAt(b);
}
