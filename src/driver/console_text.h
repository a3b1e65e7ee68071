// The text the program shows on the console and on standard error. On a
// terminal, control characters in it are written as \xHH, as the
// diagnostics write them, so that a source or an argument cannot set the
// terminal's title or colours or clear its screen; the line ends the
// program writes stay. The console text of a run is held to a bound like the
// outputs: the text past it is counted and left out, and a closing line says
// how much.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>

#include "common/put_through_buffer.h"

class ShownTextBuffer : public PutThroughBuffer {
 public:
  // Hands the text on to `to`; a failed write there fails here too.
  ShownTextBuffer(std::ostream* to, bool escapeControls, std::uint64_t limit = UINT64_MAX)
      : to_(to), escapeControls_(escapeControls), limit_(limit) {}

  // The bytes offered past the bound and left out.
  std::uint64_t LeftOut() const { return leftOut_; }
  std::uint64_t Limit() const { return limit_; }
  // Whether the text shown so far ends at the end of a line (or is empty),
  // so that a closing line of its own can follow.
  bool EndsALine() const { return endsALine_; }

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  std::ostream* to_;
  bool escapeControls_;
  std::uint64_t limit_;
  std::uint64_t written_ = 0;
  std::uint64_t leftOut_ = 0;
  bool endsALine_ = true;
};

// A stream over a ShownTextBuffer.
struct ShownText {
  ShownTextBuffer buffer;
  std::ostream stream{&buffer};

  ShownText(std::ostream* to, bool escapeControls, std::uint64_t limit = UINT64_MAX)
      : buffer(to, escapeControls, limit) {}
  ShownText(const ShownText&) = delete;
  ShownText& operator=(const ShownText&) = delete;
};
