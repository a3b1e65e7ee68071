// The system's file operations, the errno table and the source file buffer.
#include "driver/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ios>

#include "common/types.h"

namespace {

// Both names are taken relative to the working directory (AT_FDCWD), as rename does. Where the
// headers do not define RENAME_EXCHANGE the call fails with ENOSYS, one of the errors the exchange
// entry of FileOps announces.
int SystemExchange(const char* a, const char* b) {
#ifdef RENAME_EXCHANGE
  return renameat2(AT_FDCWD, a, AT_FDCWD, b, RENAME_EXCHANGE);
#else
  (void)a;
  (void)b;
  errno = ENOSYS;
  return -1;
#endif
}

struct ErrnoCode {
  int error;
  int code;
};

// Searched from the top whatever the step, so ENOSPC is a write error even when opening fails with
// it.
constexpr ErrnoCode kErrnoCodes[] = {
    // The path cannot lead to a file.
    {ENOENT, rtPathNotFound},
    {ENOTDIR, rtPathNotFound},
    {ENAMETOOLONG, rtPathNotFound},
    {ELOOP, rtPathNotFound},
    // The file may not be made or replaced there.
    {EACCES, rtAccessDenied},
    {EPERM, rtAccessDenied},
    {EROFS, rtAccessDenied},
    {EISDIR, rtAccessDenied},
    {EEXIST, rtAccessDenied},
    {ENOTEMPTY, rtAccessDenied},
    {ETXTBSY, rtAccessDenied},
    {EBUSY, rtAccessDenied},
    {EXDEV, rtAccessDenied},
    {EMLINK, rtAccessDenied},
    {EMFILE, rtAccessDenied},
    {ENFILE, rtAccessDenied},
    // The data cannot be stored.
    {ENOSPC, rtWriteError},
    {EDQUOT, rtWriteError},
    {EFBIG, rtWriteError},
    {EIO, rtWriteError},
    {ENOMEM, rtOutOfMemory},
};

constexpr std::size_t kSourceBlock = 64 * 1024;

}  // namespace

const FileOps& SystemFileOps() {
  // Built on the first call and kept until the program ends, so SourceFileBuffer may hold a
  // pointer to it.
  static const FileOps ops{
      [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
      [](int fd, void* data, std::size_t count) { return ::read(fd, data, count); },
      [](int fd, const void* data, std::size_t count) { return ::write(fd, data, count); },
      [](int fd) { return ::close(fd); },
      [](const char* from, const char* to) { return std::rename(from, to); },
      SystemExchange,
      [](const char* path) { return ::unlink(path); },
      [](const char* existing, const char* added) { return ::link(existing, added); },
  };
  return ops;
}

int RuntimeErrorFor(FileStep step, int error) {
  for (const ErrnoCode& entry : kErrnoCodes) {
    if (entry.error == error) return entry.code;
  }
  // An errno without a row is settled by the step: EPIPE gives rtWriteError from a write but
  // rtAccessDenied from an open.
  return step == FileStep::Write || step == FileStep::Close ? rtWriteError : rtAccessDenied;
}

SourceFileBuffer::~SourceFileBuffer() {
  // A descriptor of -1 means nothing is open, and ops_ may then still be null. Otherwise the table
  // given to Open must outlive the buffer.
  if (fd_ >= 0) ops_->close(fd_);
}

bool SourceFileBuffer::Open(const FileOps& ops, const std::string& path) {
  buffer_.reset(new char[kSourceBlock]);
  ops_ = &ops;
  fd_ = ops.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
  if (fd_ < 0) return false;
  struct stat status {};
  // Opening a directory for reading succeeds and only its reads fail, so it is turned away here. A
  // failed fstat lets the file through.
  if (fstat(fd_, &status) == 0 && S_ISDIR(status.st_mode)) {
    ops.close(fd_);
    // Keeps the destructor from closing the descriptor a second time.
    fd_ = -1;
    return false;
  }
  // An empty get area makes the first read call underflow.
  setg(buffer_.get(), buffer_.get(), buffer_.get());
  return true;
}

// Returns the next character without consuming it. to_int_type keeps a byte 0xFF (255) apart from
// the end of the file. A regular file of 150000 bytes typically arrives as 65536, 65536 and 18928
// bytes, then a read of 0.
SourceFileBuffer::int_type SourceFileBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd_ < 0) return traits_type::eof();
  for (;;) {
    ssize_t n = ops_->read(fd_, buffer_.get(), kSourceBlock);
    if (n > 0) {
      setg(buffer_.get(), buffer_.get(), buffer_.get() + n);
      return traits_type::to_int_type(*gptr());
    }
    if (n == 0) return traits_type::eof();
    // A read interrupted by a signal is simply tried again.
    if (errno != EINTR) throw std::ios_base::failure("the source cannot be read");
  }
}

SourceFileBuffer::pos_type SourceFileBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which) {
  // Only the rewinding of a pass is asked for.
  if (dir != std::ios_base::beg) return pos_type(off_type(-1));
  return seekpos(pos_type(offset), which);
}

SourceFileBuffer::pos_type SourceFileBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  if (fd_ < 0 || (which & std::ios_base::in) == 0) return pos_type(off_type(-1));
  off_t at = lseek(fd_, static_cast<off_t>(position), SEEK_SET);
  if (at < 0) return pos_type(off_type(-1));
  // Drops the buffered block, or the next pass would begin with leftover characters from the old
  // position. When lseek fails, as on a pipe, the block stays as it was.
  setg(buffer_.get(), buffer_.get(), buffer_.get());
  return pos_type(static_cast<off_type>(at));
}
