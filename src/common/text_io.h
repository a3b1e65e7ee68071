// The source reader and the output sinks of one run. The core reads and writes
// through standard streams, so a run works on files and on text in memory
// alike; a stream failure becomes a run-time failure that ends the run.
#pragma once

#include <cstddef>
#include <istream>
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

  // Characters taken from the stream buffer but not yet read as lines. Only
  // what the buffer already holds is taken, so the buffer refills (and may
  // fail) exactly when reading character by character would make it.
  std::vector<char> block;
  std::size_t blockPos = 0;
  std::size_t blockEnd = 0;

  // Reads the next line; false at the end of the text. A read failure throws
  // RuntimeFailure{rtReadError}.
  bool ReadLine(Str255& line);
  bool AtEnd();
  void Rewind();
};

// A buffered text output. Lines end with the sink's line end (CR LF for the
// output files). A write failure throws RuntimeFailure{rtWriteError}.
struct TextSink {
  std::ostream* out = nullptr;  // none: the text is dropped
  std::string_view lineEnd = "\r\n";
  std::string buffer;

  void Write(std::string_view text);
  void WriteLine(std::string_view text = {});
  void Flush();
};
