// Console text shown safely on a terminal and held to its bound.
#include "driver/console_text.h"

#include <string_view>

#include "common/diagnostic_log.h"

// Cuts text at the bound, escapes control characters if asked, and hands the rest on. Text left
// out still counts as taken, so only a failed target makes the caller's write fail.
std::streamsize ShownTextBuffer::xsputn(const char* text, std::streamsize count) {
  if (count <= 0 || to_ == nullptr) return count;
  auto take = static_cast<std::uint64_t>(count);
  // With a limit of 10 and 8 written, 5 more bytes find room for 2, and 3 are left out.
  const std::uint64_t room = written_ < limit_ ? limit_ - written_ : 0;
  if (take > room) {
    // Left out, not failed: the run goes on, and its end says how much.
    leftOut_ += take - room;
    take = room;
  }
  // Counted before escaping: an escaped byte uses one byte of the bound, not four.
  written_ += take;
  const std::string_view shown(text, static_cast<std::size_t>(take));
  if (!shown.empty()) endsALine_ = shown.back() == '\n';
  if (!escapeControls_) {
    to_->write(shown.data(), static_cast<std::streamsize>(shown.size()));
  } else {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t from = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const char c = shown[i];
      if (c == '\n' || !ShownAsEscape(c)) continue;
      to_->write(shown.data() + from, static_cast<std::streamsize>(i - from));
      // Unsigned, as a negative char would give a negative index; 0x1B becomes \x1B.
      const auto byte = static_cast<unsigned char>(c);
      const char escape[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
      to_->write(escape, sizeof escape);
      from = i + 1;
    }
    to_->write(shown.data() + from, static_cast<std::streamsize>(shown.size() - from));
  }
  return to_->good() ? count : 0;
}

int ShownTextBuffer::sync() {
  if (to_ == nullptr) return 0;
  to_->flush();
  return to_->good() ? 0 : -1;
}
