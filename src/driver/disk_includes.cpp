// Reading an included file from disk: what stands at a path decides, before
// anything is opened, whether it can be read at all.
#include "driver/disk_includes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <string>

namespace {

// Whether nothing is at the path, so that the search goes on.
bool Absent(int error) { return error == ENOENT || error == ENOTDIR || error == ENAMETOOLONG || error == ELOOP; }

IncludeProblem KindProblem(mode_t mode) {
  if (S_ISDIR(mode)) return IncludeProblem::Directory;
  if (!S_ISREG(mode)) return IncludeProblem::NotAFile;
  return IncludeProblem::None;
}

std::string FileIdentity(const struct stat& status) {
  return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

}  // namespace

std::string DiskIncludeFiles::IdentityOf(std::string_view path) const {
  struct stat status {};
  if (::stat(std::string(path).c_str(), &status) != 0) return std::string(path);
  return FileIdentity(status);
}

IncludedText DiskIncludeFiles::Read(std::string_view written, std::string_view includingPath,
                                    std::size_t maxBytes) const {
  // "\" separates directories as "/" does, as in the name of the source, so
  // that DOS-style names work; and where the name as written does not
  // exist, the name in lower case is tried at the same place, as sources
  // copied from DOS arrive with lower-case names.
  // No file has a name with a NUL in it; the system would read the name
  // only up to it.
  if (written.find('\0') != std::string_view::npos) return {IncludeProblem::NotFound, {}, {}, {}};
  std::string name(written);
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::vector<std::string> candidates;
  const std::vector<std::string> asWritten = IncludeCandidates(name, includingPath, searchDirs_);
  const std::vector<std::string> lowered = IncludeCandidates(lower, includingPath, searchDirs_);
  for (std::size_t k = 0; k < asWritten.size(); ++k) {
    candidates.push_back(asWritten[k]);
    if (lower != name) candidates.push_back(lowered[k]);
  }
  for (std::string& path : candidates) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      if (Absent(errno)) continue;
      return {IncludeProblem::Unreadable, std::move(path), {}, {}};
    }
    IncludedText found{KindProblem(status.st_mode), std::move(path), {}, {}};
    if (found.problem != IncludeProblem::None) return found;
    if (static_cast<std::size_t>(status.st_size) > maxBytes) {
      found.problem = IncludeProblem::TooLarge;
      return found;
    }
    // Without blocking: a file replaced by a pipe since it was looked at
    // must not hold the run.
    const int fd = ops_.open(found.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
      found.problem = IncludeProblem::Unreadable;
      return found;
    }
    struct stat opened {};
    found.problem = ::fstat(fd, &opened) != 0 ? IncludeProblem::Unreadable : KindProblem(opened.st_mode);
    if (found.problem != IncludeProblem::None) {
      ops_.close(fd);
      return found;
    }
    found.identity = FileIdentity(opened);
    char block[64 * 1024];
    for (;;) {
      const ssize_t got = ops_.read(fd, block, sizeof block);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        found.problem = IncludeProblem::Unreadable;
        break;
      }
      if (got == 0) break;
      // A file that grows while it is read is held to the bound as well.
      if (found.text.size() + static_cast<std::size_t>(got) > maxBytes) {
        found.problem = IncludeProblem::TooLarge;
        break;
      }
      found.text.append(block, static_cast<std::size_t>(got));
    }
    ops_.close(fd);
    if (found.problem != IncludeProblem::None) found.text.clear();
    return found;
  }
  return {IncludeProblem::NotFound, {}, {}, {}};
}
