// Reading source lines and writing buffered output text.
#include "common/text_io.h"

#include <ios>

#include "common/types.h"

namespace {
constexpr char kCtrlZ = 0x1A;
constexpr std::size_t kFlushThreshold = 64 * 1024;

// The source is read straight from its stream buffer, past the stream that
// would catch what the buffer throws; a buffer that fails by throwing (as a
// file buffer does on a failed read) is a read failure of the run.
template <typename Read>
auto ReadingSource(Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const std::ios_base::failure&) {
    throw RuntimeFailure{rtReadError};
  }
}

bool ReadLineFromBuffer(LineSource& source, Str255& line) {
  std::istream* in = source.in;
  bool& ended = source.ended;
  line.clear();
  if (ended || in == nullptr) return false;
  std::streambuf* buf = in->rdbuf();
  bool gotAny = false;
  for (;;) {
    int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      // A throwing or failing stream buffer shows as eof here; tell it apart.
      in->setstate(std::ios::eofbit);
      if (in->bad()) throw RuntimeFailure{rtReadError};
      ended = true;
      if (gotAny && !line.empty() && line.back() == '\r') line.truncate(line.size() - 1);
      return gotAny;
    }
    char ch = static_cast<char>(c);
    if (ch == kCtrlZ) {
      ended = true;
      if (!line.empty() && line.back() == '\r') line.truncate(line.size() - 1);
      return gotAny;
    }
    if (ch == '\n') {
      if (!line.empty() && line.back() == '\r') line.truncate(line.size() - 1);
      return true;
    }
    gotAny = true;
    // Characters past 255 are dropped: the line is cut when it is read.
    if (line.size() < Str255::kMax) line.push_back(ch);
  }
}

}  // namespace

bool LineSource::ReadLine(Str255& line) {
  return ReadingSource([&] { return ReadLineFromBuffer(*this, line); });
}

bool LineSource::AtEnd() {
  if (ended || in == nullptr) return true;
  int c = ReadingSource([&] { return in->rdbuf()->sgetc(); });
  if (c == std::char_traits<char>::eof()) {
    if (in->bad()) throw RuntimeFailure{rtReadError};
    return true;
  }
  return static_cast<char>(c) == kCtrlZ;
}

void LineSource::Rewind() {
  ended = false;
  if (in == nullptr) return;
  in->clear();
  in->seekg(0);
  if (in->fail()) throw RuntimeFailure{rtReadError};
}

void TextSink::Write(std::string_view text) {
  if (out == nullptr) return;
  buffer.append(text);
  if (buffer.size() >= kFlushThreshold) Flush();
}

void TextSink::WriteLine(std::string_view text) {
  Write(text);
  Write(lineEnd);
}

void TextSink::Flush() {
  if (out == nullptr) return;
  if (!buffer.empty()) out->write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  buffer.clear();
  out->flush();
  if (!out->good()) throw RuntimeFailure{rtWriteError};
}
