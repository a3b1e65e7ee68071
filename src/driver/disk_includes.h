// The included files of a run on files: looked for in the core's search
// order (beside the including file, then each -I directory) and read
// through the run's file operations.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/include_files.h"
#include "driver/file_ops.h"

class DiskIncludeFiles : public IncludeFiles {
 public:
  DiskIncludeFiles(const FileOps& ops, std::vector<std::string> searchDirs)
      : ops_(ops), searchDirs_(std::move(searchDirs)) {}

  // A name that does not exist at a candidate (as written, nor in lower
  // case) is looked for at the next; a directory, a device or a pipe there
  // is the problem, and is never opened (a pipe would wait for a writer).
  IncludedText Read(std::string_view name, std::string_view includingPath, std::size_t maxBytes) const override;
  // The device and inode: every name of one file gives the same.
  std::string IdentityOf(std::string_view path) const override;

 private:
  const FileOps& ops_;
  std::vector<std::string> searchDirs_;
};
