// The source reader and the output sinks of one run. The core reads and writes
// through standard streams, so a run works on files and on text in memory
// alike; a stream failure becomes a run-time failure that ends the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/str255.h"

// Source text read by lines, rewound for every pass. Lines end with CR LF or
// LF; a Ctrl-Z (1AH) ends the text, as DOS editors wrote it. A line longer
// than 255 characters is cut.
struct LineSource {
  std::istream* in = nullptr;
  bool ended = false;  // Ctrl-Z seen or end of stream reached
  std::uint32_t lineNumber = 0;  // of the line read last, 1-based; 0 before the first
  // The characters of the line read last as written, its line end left
  // out: past Str255::kMax the line was cut.
  std::size_t writtenLength = 0;

  // Characters taken from the stream buffer but not yet read as lines. Only
  // what the buffer already holds is taken, so the buffer refills (and may
  // fail) exactly when reading character by character would make it.
  std::vector<char> block;  // with kMax characters of room past its end
  std::size_t blockPos = 0;
  std::size_t blockEnd = 0;
  bool blockHasCtrlZ = false;  // lines are searched for it only then

  // Reads the next line; false at the end of the text. A read failure throws
  // RuntimeFailure{rtReadError}.
  bool ReadLine(Str255& line) {
    // The usual line lies whole in the block: taken at once, without asking
    // the stream buffer anything, here where the pass loop reads it.
    if (!ended && blockPos < blockEnd && !blockHasCtrlZ) {
      const char* start = block.data() + blockPos;
      const auto* stop = static_cast<const char*>(std::memchr(start, '\n', blockEnd - blockPos));
      if (stop != nullptr) {
        const auto n = static_cast<std::size_t>(stop - start);
        line.AssignPadded(start, n);
        writtenLength = n;
        if (n > 0) {
          // A CR before the line feed is the line end's; one where a long
          // line is cut is dropped as well.
          if (stop[-1] == '\r') --writtenLength;
          if (line.back() == '\r') line.truncate(line.size() - 1);
        }
        blockPos += n + 1;
        ++lineNumber;
        return true;
      }
    }
    return ReadLineFromStream(line);
  }
  bool AtEnd();
  void Rewind();

 private:
  bool ReadLineFromStream(Str255& line);
};

// A buffered text output. Lines end with the sink's line end (CR LF for the
// output files). A write failure throws RuntimeFailure{rtWriteError}.
struct TextSink {
  static constexpr std::size_t kFlushThreshold = 64 * 1024;  // pending text that goes out
  static constexpr std::size_t kMaxRoom = 4 * 1024;          // the most Room may be asked for

  std::ostream* out = nullptr;  // none: the text is dropped
  std::string_view lineEnd = "\r\n";
  // The text written and not yet handed to the stream: the first `pending`
  // characters of the buffer, which has room beyond the flush threshold so
  // that the writers of statement lines can fill it in place.
  std::unique_ptr<char[]> buffer;
  std::size_t pending = 0;
  std::size_t flushed = 0;  // characters handed to the stream (or dropped) so far

  // For a stream into a file that nobody reads while it grows: as long as
  // no more than this many characters have been written, the text goes out
  // in whole blocks of kFlushThreshold characters, and what follows the last
  // whole block waits in the buffer (`kept`) for the next. A file system
  // keeps a file written at block boundaries in fewer, larger pieces of
  // memory, which take less time to fill and to free. The text goes out at
  // the same writes as without blocks (kept text does not count towards the
  // threshold), and all of it once more than this many characters have been
  // written, so that a stream that fails past a size, set here, fails at the
  // same write. 0: everything pending goes out at once, as a stream that is
  // read as it comes needs.
  std::uint64_t wholeBlocksUpTo = 0;
  std::size_t kept = 0;  // of the pending characters, those left by the last write of whole blocks

  // Characters written so far, whether handed on or still pending.
  std::size_t Written() const { return flushed + pending; }

  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  void Flush();
  // Drops the pending text.
  void Discard() {
    pending = 0;
    kept = 0;
  }

  // Room for n characters (n at most kMaxRoom) after the pending text, to be
  // filled and then added with Commit.
  char* Room(std::size_t n) {
    if (!buffer) buffer.reset(new char[kBufferSize]);
    if (n > kFlushThreshold + kMaxRoom - (pending - kept)) FlushFilled();
    return buffer.get() + pending;
  }
  void Commit(std::size_t n) {
    pending += n;
    if (pending - kept >= kFlushThreshold) FlushFilled();
  }

 private:
  // Kept text (less than a block) in front of a full buffer.
  static constexpr std::size_t kBufferSize = 2 * kFlushThreshold + kMaxRoom;
  // The flush that a filled buffer makes: in whole blocks where they are asked for.
  void FlushFilled();
  void HandOn(std::size_t n);
};
