// The file operations of a run on files, taken through one table so that a
// test can make any of them fail, the one mapping of their failures to
// run-time error numbers, and the source file read through them.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <streambuf>
#include <string>

// The system calls behind the files of a run. They report failures as the
// system calls do: -1 with errno set.
struct FileOps {
  std::function<int(const char* path, int flags, mode_t mode)> open;
  std::function<ssize_t(int fd, void* data, std::size_t count)> read;
  std::function<ssize_t(int fd, const void* data, std::size_t count)> write;
  std::function<int(int fd)> close;
  std::function<int(const char* from, const char* to)> rename;
  // Swaps the files of two names in one step; fails with EINVAL or ENOSYS
  // where the file system cannot, with ENOENT when one name is missing.
  std::function<int(const char* a, const char* b)> exchange;
  std::function<int(const char* path)> unlink;
  std::function<int(const char* existing, const char* added)> link;
};

// The operations of the system itself.
const FileOps& SystemFileOps();

// The step of a run whose failure is reported; it settles the number of an
// errno the table does not name.
enum class FileStep : std::uint8_t { Open, Write, Close, Rename };

// The run-time error number for an errno of a file step: 3 when the path
// cannot lead to a file (ENOENT, ENOTDIR, ENAMETOOLONG, ELOOP), 5 when the
// file may not be made or replaced (EACCES, EPERM, EROFS, EISDIR, EEXIST,
// ...), 101 when the data cannot be stored (ENOSPC, EDQUOT, EFBIG, EIO), 203
// when the system is out of memory; otherwise 5 for opening and renaming and
// 101 for writing and closing.
int RuntimeErrorFor(FileStep step, int error);

// The source of a run on files, read through the operations in blocks. A
// read failure throws as a file stream buffer does, which the core reports
// as a read failure of the run; the buffer rewinds for the second pass.
class SourceFileBuffer : public std::streambuf {
 public:
  SourceFileBuffer() = default;
  SourceFileBuffer(const SourceFileBuffer&) = delete;
  SourceFileBuffer& operator=(const SourceFileBuffer&) = delete;
  ~SourceFileBuffer() override;

  // Opens the file for reading. Its buffer is made first, so that a lack of
  // memory is told apart from a file that cannot be opened (it throws
  // std::bad_alloc). False when the file cannot be opened or is a directory.
  bool Open(const FileOps& ops, const std::string& path);

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  const FileOps* ops_ = nullptr;
  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;
};
