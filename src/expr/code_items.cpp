// Typed code items: packing them, the written length that the 255-character
// cut measures, the byte count, and their final text in pass 2, where the
// symbolic forms of the host language are made.
#include "expr/code_items.h"

#include <cstring>
#include <string>

#include "common/diagnostics.h"
#include "common/hex_forms.h"
#include "common/str255.h"
#include "expr/evaluator.h"

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// A flag beside the kind in the packed form.
constexpr unsigned char kBlankFlag = 0x80;

constexpr std::size_t ByteLiteralLength(TargetLanguage language) { return language == TargetLanguage::Pascal ? 3 : 5; }

// The characters an item takes in the written item string: a byte literal,
// a mark ("<", "~", "`") and the expression, or a word expression alone.
std::size_t WrittenLength(const CodeItem& item, TargetLanguage language) {
  switch (item.kind) {
    case ItemKind::kByte: return ByteLiteralLength(language);
    case ItemKind::kByteExpression:
    case ItemKind::kByteDisplacement:
    case ItemKind::kShortRelative:
    case ItemKind::kNearRelative: return 1 + item.text.size();
    case ItemKind::kWordExpression: return (item.writtenWithBlank ? 1 : 0) + item.text.size();
    case ItemKind::kLiteralPiece: return item.text.size();
  }
  return 0;
}

// The item as the written item string holds it: a byte literal, with "b"
// for its first character, since a word the user wrote may look like one;
// the mark of an expression item and its text; a word expression's text.
void AppendWrittenForm(std::string& out, const CodeItem& item, TargetLanguage language) {
  switch (item.kind) {
    case ItemKind::kByte: {
      char literal[kMaxItemLength];
      const std::size_t n = PutByteItem(literal, language, item.value);
      out += 'b';
      out.append(literal + 1, n - 1);
      return;
    }
    case ItemKind::kByteExpression:
    case ItemKind::kByteDisplacement: out += '<'; break;
    case ItemKind::kShortRelative: out += '~'; break;
    case ItemKind::kNearRelative: out += '`'; break;
    case ItemKind::kWordExpression:
      if (item.writtenWithBlank) out += ' ';
      break;
    case ItemKind::kLiteralPiece:
      out += 'b';
      out += item.text.substr(1);
      return;
  }
  out += item.text;
}

// Where the written item that starts at from ends: at the next separator
// outside a character constant, npos when there is none.
std::size_t WrittenItemEnd(std::string_view text, std::size_t from, char separator) {
  bool inString = false;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\'') {
      inString = !inString;
    } else if (text[i] == separator && !inString) {
      return i;
    }
  }
  return std::string_view::npos;
}

bool IsHexDigitText(std::string_view digits) {
  for (char c : digits)
    if (!IsHexDigit(c)) return false;
  return true;
}

// Whether a text has the shape of a byte literal at its start: "$" and a
// hexadecimal digit (Pascal), "0", a digit and "H" as the fifth character
// (Modula-2). A short text is read on into what follows it.
bool HasByteLiteralShape(TargetLanguage language, std::string_view rest) {
  if (language == TargetLanguage::Pascal) return rest.size() >= 2 && rest[0] == '$' && IsHexDigit(rest[1]);
  return rest.size() >= 5 && rest[0] == '0' && IsHexDigit(rest[1]) && rest[4] == 'H';
}

// The bytes the listing counts for the text that starts at rest.
std::uint8_t ListedBytesAt(TargetLanguage language, std::string_view rest) {
  const bool oneByte = (!rest.empty() && (rest[0] == '<' || rest[0] == '~')) || HasByteLiteralShape(language, rest);
  return oneByte ? 1 : 2;
}

// A 32-bit distance between addresses, wrapping like all other arithmetic.
std::int32_t Distance(std::int32_t target, std::uint32_t from) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(target) - from);
}

// Every byte literal with the separator in front of it, padded to one piece
// of eight characters: most items are bytes, and each goes out as one move.
struct SeparatedByteItems {
  static constexpr std::size_t kPiece = 8;
  char text[256][kPiece];
  std::size_t length;  // of the separator and the literal
};

constexpr SeparatedByteItems MakeSeparatedByteItems(TargetLanguage language) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  SeparatedByteItems items{};
  const bool pascal = language == TargetLanguage::Pascal;
  items.length = 1 + ByteLiteralLength(language);
  for (std::size_t b = 0; b < 256; ++b) {
    char* out = items.text[b];
    out[0] = ItemSeparator(language);
    std::size_t n = 1;
    if (pascal) {
      out[n++] = '$';
    } else {
      out[n++] = '0';
      out[n++] = '0';
    }
    out[n++] = kDigits[b >> 4];
    out[n++] = kDigits[b & 0x0F];
    if (!pascal) out[n++] = 'H';
  }
  return items;
}

constexpr SeparatedByteItems kPascalByteItems = MakeSeparatedByteItems(TargetLanguage::Pascal);
constexpr SeparatedByteItems kModula2ByteItems = MakeSeparatedByteItems(TargetLanguage::Modula2);
static_assert(kPascalByteItems.text[0xA5][3] == '5' && kModula2ByteItems.text[0x0F][4] == 'F' &&
              kModula2ByteItems.length == 6);

// Appends to the rendered text as far as its limit allows.
struct TextOut {
  RenderedCode& out;
  TargetLanguage language;
  char separator;

  void Put(std::string_view text) {
    const std::size_t room = out.limit - out.size;
    const std::size_t n = text.size() < room ? text.size() : room;
    std::memcpy(out.text + out.size, text.data(), n);
    out.size += n;
  }
  void Put(char c) {
    if (out.size < out.limit) out.text[out.size++] = c;
  }
  // A piece begins here (after its separator).
  void BeginPiece() {
    if (out.pieces < RenderedCode::kMaxPieces) out.pieceStart[out.pieces++] = static_cast<std::uint16_t>(out.size);
  }
  void PutByte(std::int32_t n) { Counted(PutByteItem(out.text + out.size, language, n)); }
  void PutWord(std::int32_t n) { Counted(PutWordItem(out.text + out.size, language, n)); }
  // n characters were put at the end; as many count as the limit allows.
  void Counted(std::size_t n) {
    const std::size_t room = out.limit - out.size;
    out.size += n < room ? n : room;
  }
  // Two byte literals, low byte first: two pieces.
  void PutBytePair(std::int32_t n) {
    PutByte(n);
    Put(separator);
    BeginPiece();
    PutByte(n >> 8);
  }
};

}  // namespace

CodeItem CodeItems::Iterator::operator*() const {
  CodeItem item;
  const auto tag = static_cast<unsigned char>(at_[0]);
  item.kind = static_cast<ItemKind>(tag & ~kBlankFlag);
  item.writtenWithBlank = (tag & kBlankFlag) != 0;
  if (item.kind == ItemKind::kByte) {
    item.value = static_cast<std::uint8_t>(at_[1]);
  } else {
    item.text = std::string_view(at_ + 2, static_cast<unsigned char>(at_[1]));
  }
  return item;
}

CodeItems::Iterator& CodeItems::Iterator::operator++() {
  const auto kind = static_cast<ItemKind>(static_cast<unsigned char>(at_[0]) & ~kBlankFlag);
  at_ += kind == ItemKind::kByte ? 2 : 2 + static_cast<unsigned char>(at_[1]);
  return *this;
}

void CodeItems::AddByte(int value) {
  if (size_ + 2 > kCapacity) return;
  data_[size_++] = static_cast<char>(ItemKind::kByte);
  data_[size_++] = static_cast<char>(value & 0xFF);
}

void CodeItems::AddExpression(ItemKind kind, std::string_view text, bool writtenWithBlank) {
  // A text is at most 255 characters: it comes from one operand or element.
  const std::size_t length = text.size() < 255 ? text.size() : 255;
  if (size_ + 2 + length > kCapacity) return;
  data_[size_++] = static_cast<char>(static_cast<unsigned char>(kind) | (writtenWithBlank ? kBlankFlag : 0));
  data_[size_++] = static_cast<char>(length);
  // The text may be the one of an item being cut in place.
  if (length != 0) std::memmove(data_ + size_, text.data(), length);
  size_ += length;
}

void CodeItems::PrependByte(int value) {
  if (size_ + 2 > kCapacity) return;
  std::memmove(data_ + 2, data_, size_);
  data_[0] = static_cast<char>(ItemKind::kByte);
  data_[1] = static_cast<char>(value & 0xFF);
  size_ += 2;
}

void CodeItems::Assign(std::string_view packed) {
  size_ = packed.size() < kCapacity ? packed.size() : kCapacity;
  std::memcpy(data_, packed.data(), size_);
}

void CodeItems::CutToWrittenLength(TargetLanguage language, std::size_t limit, bool leadingSeparator) {
  std::size_t written = 0;
  bool first = true;
  for (Iterator it = begin(); it != end(); ++it) {
    const CodeItem item = *it;
    const std::size_t separator = first && !leadingSeparator ? 0 : 1;
    const std::size_t length = WrittenLength(item, language);
    first = false;
    if (written + separator + length <= limit) {
      written += separator + length;
      continue;
    }
    size_ = static_cast<std::size_t>(it.where() - data_);
    const std::size_t room = limit - written;
    if (room == 0) return;
    if (room == separator) {
      // The string ends with a separator. One of 255 characters has no item
      // after it; a shorter one (DW, whose first separator is dropped) ends
      // with an empty item.
      if (leadingSeparator) AddExpression(ItemKind::kWordExpression, {});
      return;
    }
    const std::size_t kept = room - separator;  // at least 1, less than length
    switch (item.kind) {
      case ItemKind::kByte: {
        char literal[kMaxItemLength];
        PutByteItem(literal, language, item.value);
        AddExpression(ItemKind::kLiteralPiece, std::string_view(literal, kept));
        break;
      }
      case ItemKind::kByteExpression:
      case ItemKind::kByteDisplacement:
      case ItemKind::kShortRelative:
      case ItemKind::kNearRelative: AddExpression(item.kind, item.text.substr(0, kept - 1)); break;
      case ItemKind::kWordExpression:
        AddExpression(item.kind, item.text.substr(0, item.writtenWithBlank ? kept - 1 : kept), item.writtenWithBlank);
        break;
      case ItemKind::kLiteralPiece: AddExpression(item.kind, item.text.substr(0, kept)); break;
    }
    return;
  }
  // Nothing written is no item at all: a DW of one empty element.
  if (written == (leadingSeparator ? 1u : 0u)) clear();
}

void CodeItems::ReadAsWritten(TargetLanguage language) {
  const char separator = ItemSeparator(language);
  // Nearly every text is one item: no separator in it, no quote.
  bool rereads = false;
  for (const CodeItem item : *this) {
    if (item.kind == ItemKind::kByte) continue;
    const std::size_t end = WrittenItemEnd(item.text, 0, separator);
    bool open = false;
    for (char c : item.text) open ^= c == '\'';
    if (end != std::string_view::npos || open) rereads = true;
  }
  if (!rereads) return;

  std::string written;
  bool first = true;
  for (const CodeItem item : *this) {
    if (!first) written += separator;
    first = false;
    AppendWrittenForm(written, item, language);
  }
  clear();
  const bool pascal = language == TargetLanguage::Pascal;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = WrittenItemEnd(written, at, separator);
    const std::string_view item =
        std::string_view(written).substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    const char mark = item.empty() ? '\0' : item[0];
    if (mark == 'b') {
      std::string restored(1, pascal ? '$' : '0');
      restored += item.substr(1);
      const std::string_view digits = std::string_view(restored).substr(pascal ? 1 : 2, 2);
      const bool whole = pascal ? item.size() == 3 : item.size() == 5 && item[4] == 'H';
      if (whole && IsHexDigitText(digits)) {
        AddByte(static_cast<int>(std::stoul(std::string(digits), nullptr, 16)));
      } else {
        AddExpression(ItemKind::kLiteralPiece, restored);
      }
    } else if (mark == '<') {
      AddExpression(ItemKind::kByteExpression, item.substr(1));
    } else if (mark == '~') {
      AddExpression(ItemKind::kShortRelative, item.substr(1));
    } else if (mark == '`') {
      AddExpression(ItemKind::kNearRelative, item.substr(1));
    } else if (mark == ' ' && BeginsLikeAMark(item.substr(1))) {
      AddExpression(ItemKind::kWordExpression, item.substr(1), true);
    } else {
      AddExpression(ItemKind::kWordExpression, item);
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
    if (at == written.size()) {
      // A separator at the very end: an empty item after it, unless the
      // string is full.
      if (written.size() < Str255::kMax) AddExpression(ItemKind::kWordExpression, {});
      break;
    }
  }
}

std::uint8_t CodeItems::KeepAsWritten(TargetLanguage language, std::size_t limit, bool leadingSeparator) {
  const char separator = ItemSeparator(language);
  std::size_t written = 0;
  std::size_t items = 0;
  bool plain = true;
  std::uint8_t count = 0;
  bool endsEmpty = false;
  for (const CodeItem item : *this) {
    written += (items > 0 || leadingSeparator ? 1 : 0) + WrittenLength(item, language);
    ++items;
    if (item.kind == ItemKind::kByte) {
      count = static_cast<std::uint8_t>(count + 1);
      endsEmpty = false;
      continue;
    }
    for (std::size_t i = 0; plain && i < item.text.size(); ++i)
      plain = item.text[i] != '\'' && item.text[i] != separator;
    const bool oneByte = item.kind == ItemKind::kByteExpression || item.kind == ItemKind::kByteDisplacement ||
                         item.kind == ItemKind::kShortRelative;
    count = static_cast<std::uint8_t>(count + (oneByte ? 1 : 2));
    endsEmpty = item.kind == ItemKind::kWordExpression && item.text.empty() && !item.writtenWithBlank;
  }
  if (items == 0) return 0;
  if (plain && written <= limit && written > (leadingSeparator ? 1u : 0u))
    return static_cast<std::uint8_t>(count - (endsEmpty ? 2 : 0));
  CutToWrittenLength(language, limit, leadingSeparator);
  ReadAsWritten(language);
  return ByteCount(language);
}

std::uint8_t CodeItems::ByteCount(TargetLanguage language) const {
  std::uint8_t count = 0;
  for (Iterator it = begin(); it != end();) {
    const CodeItem item = *it;
    ++it;
    std::uint8_t n = 2;
    switch (item.kind) {
      case ItemKind::kByte:
      case ItemKind::kByteExpression:
      case ItemKind::kByteDisplacement:
      case ItemKind::kShortRelative: n = 1; break;
      case ItemKind::kNearRelative: n = 2; break;
      case ItemKind::kWordExpression:
        // The string ended with its separator: nothing after it is counted.
        if (!(it != end()) && item.text.empty() && !item.writtenWithBlank) n = 0;
        break;
      case ItemKind::kLiteralPiece: n = HasByteLiteralShape(language, item.text) ? 1 : 2; break;
    }
    count = static_cast<std::uint8_t>(count + n);
  }
  return count;
}

std::uint8_t RenderedCode::ListedBytesFrom(TargetLanguage language, std::size_t piece) const {
  std::uint8_t count = 0;
  for (std::size_t i = piece; i < pieces; ++i) {
    const std::size_t start = pieceStart[i];
    // An empty piece at the end is no item.
    if (start >= size) break;
    count = static_cast<std::uint8_t>(count + ListedBytesAt(language, view().substr(start)));
  }
  return count;
}

std::string_view RenderedCode::PieceWithSeparator(std::size_t piece) const {
  const std::size_t from = piece == 0 && startsFile ? 0 : pieceStart[piece] - 1;
  const std::size_t to = piece + 1 < pieces ? pieceStart[piece + 1] - 1 : size;
  return view().substr(from, to - from);
}

std::uint8_t ListedBytesOfText(TargetLanguage language, std::string_view text) {
  const char separator = ItemSeparator(language);
  std::uint8_t count = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    count = static_cast<std::uint8_t>(count + ListedBytesAt(language, text.substr(at)));
    bool inString = false;
    std::size_t i = at;
    for (; i < text.size(); ++i) {
      if (text[i] == '\'') {
        inString = !inString;
      } else if (text[i] == separator && !inString) {
        break;
      }
    }
    at = i + 1;
  }
  return count;
}

void RenderItems(const ItemRendering& run, std::int32_t address, std::int32_t endAddress, const CodeItems& items,
                 bool firstOfFile, RenderedCode& out) {
  const TargetLanguage language = run.language;
  Reporter& diagnostics = run.diagnostics;
  // "$" in any item means the statement's first byte.
  const Scope scope{run.symbols, address};
  auto itemAddress = static_cast<std::uint32_t>(address);
  TextOut put{out, language, ItemSeparator(language)};
  out.size = 0;
  out.pieces = 0;
  out.startsFile = firstOfFile;

  const SeparatedByteItems& byteItems = language == TargetLanguage::Pascal ? kPascalByteItems : kModula2ByteItems;
  // A byte whose literal fits whole, the usual item.
  const auto byteFits = [&out](const CodeItem& item, std::size_t size, std::size_t pieces) {
    return item.kind == ItemKind::kByte && size + SeparatedByteItems::kPiece <= out.limit &&
           pieces < RenderedCode::kMaxPieces;
  };
  const CodeItems::Iterator end = items.end();
  bool first = true;
  for (CodeItems::Iterator it = items.begin(); it != end;) {
    const CodeItem item = *it;
    ++it;
    // The output continues the items already in the inline-code file.
    const bool separated = !first || !firstOfFile;
    first = false;
    if (separated && byteFits(item, out.size, out.pieces)) {
      // Such bytes in a row, each in one move, with the counts kept apart
      // from the text while it is written.
      std::size_t size = out.size;
      std::size_t pieces = out.pieces;
      const std::size_t length = byteItems.length;
      std::uint8_t value = item.value;
      for (;;) {
        std::memcpy(out.text + size, byteItems.text[value], SeparatedByteItems::kPiece);
        out.pieceStart[pieces++] = static_cast<std::uint16_t>(size + 1);
        size += length;
        itemAddress += 1;
        if (!(it != end)) break;
        const CodeItem next = *it;
        if (!byteFits(next, size, pieces)) break;
        value = next.value;
        ++it;
      }
      out.size = size;
      out.pieces = pieces;
      continue;
    }
    if (separated) put.Put(put.separator);
    put.BeginPiece();
    const std::string_view e = item.text;
    switch (item.kind) {
      case ItemKind::kByte:
        put.PutByte(item.value);
        itemAddress += 1;
        break;
      case ItemKind::kShortRelative: {
        // The distance from the end of this byte. When it cannot be written
        // nothing is, and the separators around it stay.
        const EvalResult r = EvaluateExpression(scope, e);
        itemAddress += 1;
        const std::int32_t d = Distance(r.value, itemAddress);
        ReportError(diagnostics, r.status, e);
        if (d < -128 || d > 127 || r.status != EvalRelocatable) {
          ReportError(diagnostics, ecRangecheckError, e);
        } else {
          put.PutByte(d);
        }
        break;
      }
      case ItemKind::kNearRelative: {
        // The distance from the end of these two bytes. A host routine and a
        // fixed address stay symbolic, relative to the host compiler's "*".
        const EvalResult r = EvaluateExpression(scope, e);
        itemAddress += 2;
        ReportError(diagnostics, r.status, e);
        if (r.status == EvalExternal) {
          put.Put(e);
          put.Put("-*-2");
        } else if (r.status & EvalRelocatable) {
          put.PutBytePair(Distance(r.value, itemAddress));
        } else {
          put.PutWord(static_cast<std::int32_t>(static_cast<std::uint32_t>(r.value) - 2));
          put.Put("-*");
        }
        break;
      }
      case ItemKind::kByteExpression:
      case ItemKind::kByteDisplacement: {
        // A name of the host program is handed on with the host's "<", one
        // byte for the host compiler to resolve, as is an expression with an
        // error. A displacement is signed: a value that needs more than one
        // byte is none, and nothing is written for it, as for a short jump
        // too far.
        const EvalResult r = EvaluateExpression(scope, e);
        itemAddress += 1;
        if (ReportError(diagnostics, r.status, e) || r.status == EvalExternal) {
          put.Put('<');
          put.Put(e);
        } else if (item.kind == ItemKind::kByteDisplacement && (r.value < -128 || r.value > 127)) {
          ReportError(diagnostics, ecRangecheckError, e);
        } else {
          if (r.status == 0 && item.kind == ItemKind::kByteExpression) diagnostics.WarnIfCut(r.value, 8, e);
          put.PutByte(r.value);
        }
        break;
      }
      case ItemKind::kWordExpression:
      case ItemKind::kLiteralPiece: {
        // Low byte first; an address of the assembled code is written as its
        // distance from the item, after "*".
        const EvalResult r = EvaluateExpression(scope, e);
        // A DW element keeps the blanks before its comma; the message shows
        // the element as written.
        std::string_view written = e;
        while (!written.empty() && written.front() == ' ') written.remove_prefix(1);
        if (r.status != EvalExternal) ReportError(diagnostics, r.status, written);
        if (r.status == EvalRelocatable) {
          put.Put('*');
          put.PutWord(Distance(r.value, itemAddress));
        } else if (r.status == 0) {
          diagnostics.WarnIfCut(r.value, 16, e);
          put.PutBytePair(r.value);
        } else if (r.status == EvalExternal) {
          put.Put(e);
        } else {
          put.Put("????");
        }
        itemAddress += 2;
        break;
      }
    }
  }

  if (itemAddress != static_cast<std::uint32_t>(endAddress)) ReportError(diagnostics, ecConversionError, "");
}
