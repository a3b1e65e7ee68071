// Reading source lines and writing buffered output text.
#include "common/text_io.h"

#include <cstring>
#include <ios>

#include "common/types.h"

namespace {
constexpr char kCtrlZ = 0x1A;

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

constexpr std::size_t kBlockSize = 8 * 1024;

// Takes the characters the stream buffer holds into the block, refilling the
// buffer first when it is empty; false at the end of the stream.
bool FillBlock(LineSource& source) {
  std::streambuf* buf = source.in->rdbuf();
  if (std::char_traits<char>::eq_int_type(buf->sgetc(), std::char_traits<char>::eof())) return false;
  if (source.block.size() < kBlockSize + Str255::kMax) source.block.resize(kBlockSize + Str255::kMax);
  std::streamsize held = buf->in_avail();
  std::size_t take = held > 0 ? static_cast<std::size_t>(held) : 1;
  if (take > kBlockSize) take = kBlockSize;
  source.blockPos = 0;
  if (held > 0) {
    source.blockEnd = static_cast<std::size_t>(buf->sgetn(source.block.data(), static_cast<std::streamsize>(take)));
  } else {
    // A buffer without a get area hands out one character at a time.
    source.block[0] = std::char_traits<char>::to_char_type(buf->sbumpc());
    source.blockEnd = 1;
  }
  source.blockHasCtrlZ = std::memchr(source.block.data(), kCtrlZ, source.blockEnd) != nullptr;
  return source.blockEnd > 0;
}

void DropTrailingReturn(Str255& line) {
  if (!line.empty() && line.back() == '\r') line.truncate(line.size() - 1);
}

bool ReadLineFromBuffer(LineSource& source, Str255& line) {
  line.clear();
  source.writtenLength = 0;
  if (source.ended || source.in == nullptr) return false;
  bool gotAny = false;
  // A CR that ends the text taken is the line end's, not the line's.
  char lastTaken = 0;
  const auto endLength = [&] {
    if (lastTaken == '\r') --source.writtenLength;
  };
  for (;;) {
    if (source.blockPos == source.blockEnd && !FillBlock(source)) {
      // A throwing or failing stream buffer shows as eof here; tell it apart.
      source.in->setstate(std::ios::eofbit);
      if (source.in->bad()) throw RuntimeFailure{rtReadError};
      source.ended = true;
      if (gotAny) {
        DropTrailingReturn(line);
        endLength();
      }
      return gotAny;
    }
    const char* start = source.block.data() + source.blockPos;
    const char* end = source.block.data() + source.blockEnd;
    // The line ends at the first line feed or Ctrl-Z.
    const char* stop = static_cast<const char*>(std::memchr(start, '\n', static_cast<std::size_t>(end - start)));
    if (stop == nullptr) stop = end;
    if (source.blockHasCtrlZ) {
      if (const void* z = std::memchr(start, kCtrlZ, static_cast<std::size_t>(stop - start))) {
        stop = static_cast<const char*>(z);
      }
    }
    if (stop != start) {
      // Characters past 255 are dropped: the line is cut when it is read.
      const auto n = static_cast<std::size_t>(stop - start);
      if (gotAny) {
        line.append(std::string_view(start, n));
      } else {
        line.AssignPadded(start, n);
      }
      gotAny = true;
      source.writtenLength += n;
      lastTaken = stop[-1];
    }
    if (stop == end) {
      source.blockPos = source.blockEnd;
      continue;
    }
    source.blockPos = static_cast<std::size_t>(stop - source.block.data()) + 1;
    DropTrailingReturn(line);
    if (gotAny) endLength();
    if (*stop == kCtrlZ) {
      source.ended = true;
      return gotAny;
    }
    return true;
  }
}

}  // namespace

bool LineSource::ReadLineFromStream(Str255& line) {
  const bool read = ReadingSource([&] { return ReadLineFromBuffer(*this, line); });
  if (read) ++lineNumber;
  return read;
}

bool LineSource::AtEnd() {
  if (ended || in == nullptr) return true;
  if (blockPos < blockEnd) return block[blockPos] == kCtrlZ;
  int c = ReadingSource([&] { return in->rdbuf()->sgetc(); });
  if (c == std::char_traits<char>::eof()) {
    if (in->bad()) throw RuntimeFailure{rtReadError};
    return true;
  }
  return static_cast<char>(c) == kCtrlZ;
}

void LineSource::Rewind() {
  ended = false;
  lineNumber = 0;
  blockPos = 0;
  blockEnd = 0;
  blockHasCtrlZ = false;
  if (in == nullptr) return;
  in->clear();
  in->seekg(0);
  if (in->fail()) throw RuntimeFailure{rtReadError};
}

void TextSink::Write(std::string_view text) {
  if (out == nullptr) return;
  while (!text.empty()) {
    const std::size_t n = text.size() < kMaxRoom ? text.size() : kMaxRoom;
    std::memcpy(Room(n), text.data(), n);
    pending += n;
    text.remove_prefix(n);
  }
  if (pending - kept >= kFlushThreshold) FlushFilled();
}

void TextSink::WriteLine(std::string_view text) {
  Write(text);
  Write(lineEnd);
}

void TextSink::Flush() { HandOn(pending); }

void TextSink::FlushFilled() {
  if (out == nullptr || Written() > wholeBlocksUpTo) {
    Flush();
    return;
  }
  // At least one block: the text since the last write fills one.
  HandOn(pending / kFlushThreshold * kFlushThreshold);
}

void TextSink::HandOn(std::size_t n) {
  flushed += n;
  pending -= n;
  kept = pending;
  if (out == nullptr) return;
  if (n > 0) out->write(buffer.get(), static_cast<std::streamsize>(n));
  if (pending > 0) std::memmove(buffer.get(), buffer.get() + n, pending);
  out->flush();
  if (!out->good()) throw RuntimeFailure{rtWriteError};
}
