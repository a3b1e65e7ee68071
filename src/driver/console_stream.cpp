// The console that drops its text once its reader has gone.
#include "driver/console_stream.h"

#include <cerrno>

std::streamsize ConsoleBuffer::xsputn(const char* text, std::streamsize count) {
  if (readerGone_ || target_ == nullptr) return count;
  errno = 0;
  const std::streamsize written = target_->sputn(text, count);
  if (written < count && errno == EPIPE) {
    readerGone_ = true;
    return count;
  }
  return written;
}

int ConsoleBuffer::sync() {
  if (readerGone_ || target_ == nullptr) return 0;
  errno = 0;
  // The text may wait in the target's buffer until now, so the reader's
  // going shows here.
  if (target_->pubsync() == 0) return 0;
  if (errno != EPIPE) return -1;
  readerGone_ = true;
  return 0;
}
