// The run's console over a stream whose reader may go away: a console piped
// into a program that stops reading early (zarvo f.src | head -1) is no
// failure of the run, so what is written after the reader has gone is
// dropped, and the run completes as it would have.
#pragma once

#include <streambuf>

#include "common/put_through_buffer.h"

// Forwards to the stream buffer of the console. A write that fails because
// nobody reads any more (EPIPE) ends the forwarding and counts as written;
// any other failure is a failure of the stream, as it was.
class ConsoleBuffer : public PutThroughBuffer {
 public:
  explicit ConsoleBuffer(std::streambuf* target) : target_(target) {}
  bool ReaderGone() const { return readerGone_; }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  std::streambuf* target_;
  bool readerGone_ = false;
};
