// The writer plans the code as units (an instruction, or bytes written as
// data) whose borders fall on every place a jump or a pointer of the code
// names, so that each such place can carry a label; then it writes each unit
// as the line that ZARVO assembles back to its bytes.
#include "disasm/source_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "disasm/decoder.h"
#include "encoder/encoder.h"
#include "isa/operation_words.h"

namespace {

// Whether the language reads "[BP+<NAME]" (a one-byte displacement of a host
// name) and writes "<NAME" for DB of a host name; it does, so such bytes come
// back as instructions and DB of the name rather than as DB with the
// instruction in the comment.
constexpr bool kHostBytesWritable = true;

// Rounds of planning: each can find targets inside what the round before
// took as one instruction. Targets still inside one after the last are
// written relative to a label or to $.
constexpr int kMaxPlanRounds = 8;
// ZARVO cuts a source line at 255 characters.
constexpr std::size_t kMaxCommentOnLine = 120;
constexpr std::size_t kCommentColumn = 32;
constexpr std::size_t kBytesPerDataLine = 16;
constexpr std::size_t kBracketRoom = 20;
// Reencodings remembered; past that many a long statement of ever new
// instructions costs no more memory.
constexpr std::size_t kMaxRemembered = 1 << 16;
// Printable bytes in a row from which a string is written instead.
constexpr std::size_t kShortestString = 4;

bool Printable(std::uint8_t b) { return b >= 0x20 && b < 0x7F && b != '\''; }

enum class ItemKind : std::uint8_t {
  HostWord,       // a word of host names and constants: BUFFER+2
  HostByte,       // one byte of host names and constants: <COUNT
  LocalPointer,   // a word * + c: an address of the code
  HostDistance,   // NAME-*-2 and the like: the distance of a near call to a host routine
  FixedDistance,  // c-*: the distance of a near call to a fixed address
  Unwritable,
};

ItemKind KindOfItem(const SymbolicItem& item) {
  const HostElement& e = *item.element;
  bool names = !e.names.empty();
  if (item.width == 1) return names && e.locationCount == 0 ? ItemKind::HostByte : ItemKind::Unwritable;
  if (e.locationCount == 0) return ItemKind::HostWord;
  if (e.locationCount == 1 && !names) return ItemKind::LocalPointer;
  if (e.locationCount == -1 && !names) return ItemKind::FixedDistance;
  if (e.locationCount == -1 && e.names.size() == 1 && e.names[0].sign == 1) return ItemKind::HostDistance;
  return ItemKind::Unwritable;
}

// The host names and the constant of an element as a ZARVO expression; the
// constant in decimal, which the host reads alike in both languages.
std::string NameExpression(const HostElement& e, std::int64_t extra = 0) {
  std::string text;
  for (const HostName& name : e.names) {
    if (name.sign < 0) {
      text += '-';
    } else if (!text.empty()) {
      text += '+';
    }
    text += NameInCapitals(name.spelling);
  }
  std::int64_t constant = e.constant + extra;
  if (constant > 0) text += "+" + std::to_string(constant);
  if (constant < 0) text += std::to_string(constant);
  return text;
}

// A number as ZARVO reads it: decimal below 10, else hexadecimal with H and
// a leading 0 where the first digit is a letter.
// The hexadecimal digits of a value, at least minDigits of them (at most
// eight), written to end at end; returns where they begin.
char* HexDigits(std::uint32_t value, int minDigits, char* end) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  int count = 0;
  do {
    *--end = kDigits[value & 15];
    value >>= 4;
    ++count;
  } while (value != 0);
  for (; count < minDigits && count < 8; ++count) *--end = '0';
  return end;
}

std::string NumberText(std::uint32_t value, int minDigits = 1) {
  if (value < 10 && minDigits == 1) return std::to_string(value);
  char buffer[10];  // a 0, eight digits, the H
  char* end = buffer + sizeof buffer - 1;
  *end = 'H';
  char* first = HexDigits(value, minDigits, end);
  if (*first > '9') *--first = '0';
  return std::string(first, end + 1);
}

// The label of an address: L and its four or more hexadecimal digits.
std::string LabelName(std::uint32_t address) {
  char buffer[9];  // the L, eight digits
  char* end = buffer + sizeof buffer;
  char* first = HexDigits(address, 4, end);
  *--first = 'L';
  return std::string(first, end);
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// A byte as NumberText writes it with two digits: 0FFH, 7FH.
void AppendByteText(std::uint8_t value, std::string& text) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  if (value >= 0xA0) text += '0';
  text += kDigits[value >> 4];
  text += kDigits[value & 15];
  text += 'H';
}

// Bytes as DB operands: runs of printable characters as a string, the rest
// as numbers.
void DataOperands(std::span<const std::uint8_t> bytes, std::string& operands) {
  operands.clear();
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (!operands.empty()) operands += ',';
    std::size_t run = i;
    while (run < bytes.size() && Printable(bytes[run])) ++run;
    if (run - i >= kShortestString) {
      operands += '\'';
      operands.append(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(run));
      operands += '\'';
      i = run;
    } else {
      AppendByteText(bytes[i++], operands);
    }
  }
}

// The operation with its prefixes, for the comment of an instruction that
// ZARVO has no text for (a segment override on AAA, say).
std::string PrefixedMnemonic(const DecodedInstruction& d) {
  constexpr std::string_view kSegments[] = {"ES:", "CS:", "SS:", "DS:"};
  std::string text;
  if (d.prefixes.lock) text += "LOCK ";
  if (d.prefixes.repeat == RepeatPrefix::Rep) text += "REP ";
  if (d.prefixes.repeat == RepeatPrefix::RepNe) text += "REPNE ";
  if (d.prefixes.segment >= 0 && d.prefixes.segment < 4) {
    text += kSegments[d.prefixes.segment];
    text += ' ';
  }
  text += d.mnemonic;
  return text;
}

std::string LocationText(std::int64_t distance) {
  if (distance == 0) return "$";
  return distance > 0 ? "$+" + std::to_string(distance) : "$" + std::to_string(distance);
}

// A field of an instruction written as a name (a label, a host name)
// rather than a number.
struct NamedField {
  std::uint8_t offset;
  std::uint8_t width;
  char kind;  // n a name, b a host byte (<NAME), m a name taken away (-NAME)
};

// What decides how ZARVO writes an instruction's text back: its bytes with
// the fields written as names blanked out, and the kinds of those names. In
// sixteen bytes: an instruction has at most ten bytes and three fields.
struct ReencodingKey {
  std::array<std::uint8_t, 16> packed{};  // the length, the count of names, their kinds, the bytes

  // False when the instruction does not fit (it is then not remembered).
  bool Fill(const std::vector<NamedField>& named, std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kKinds = 3;
    if (named.size() > kKinds || bytes.size() > packed.size() - 2 - kKinds) return false;
    packed[0] = static_cast<std::uint8_t>(bytes.size());
    packed[1] = static_cast<std::uint8_t>(named.size());
    for (std::size_t k = 0; k < named.size(); ++k) packed[2 + k] = static_cast<std::uint8_t>(named[k].kind);
    const std::size_t at = 2 + kKinds;
    std::copy(bytes.begin(), bytes.end(), packed.begin() + static_cast<std::ptrdiff_t>(at));
    for (const NamedField& field : named) {
      for (std::size_t b = field.offset; b < std::size_t{field.offset} + field.width && b < bytes.size(); ++b) {
        packed[at + b] = 0;
      }
    }
    return true;
  }
  // As two words: a look-up compares one key or two.
  std::uint64_t Word(std::size_t i) const {
    std::uint64_t word = 0;
    std::memcpy(&word, packed.data() + i * sizeof word, sizeof word);
    return word;
  }
  bool operator==(const ReencodingKey& other) const {
    return Word(0) == other.Word(0) && Word(1) == other.Word(1);
  }

  struct Hash {
    std::size_t operator()(const ReencodingKey& key) const {
      const std::uint64_t low = key.Word(0);
      const std::uint64_t high = key.Word(1);
      // Every bit of the key reaches the low bits, which pick the place.
      std::uint64_t mixed = low ^ (high * 0x9E3779B97F4A7C15u);
      mixed ^= mixed >> 33;
      mixed *= 0xFF51AFD7ED558CCDu;
      mixed ^= mixed >> 33;
      mixed *= 0xC4CEB9FE1A85EC53u;
      mixed ^= mixed >> 33;
      return static_cast<std::size_t>(mixed);
    }
  };
};

// How ZARVO writes an instruction's text back, remembered by its key; for a
// plain instruction written as its line (see PlaceReading), the line too.
struct Remembered {
  Reencoding how = Reencoding::NoText;
  std::uint8_t textLength = 0;  // 0: no line remembered
  bool prefixed = false;
  std::uint8_t mnemonicLength = 0;
  std::uint32_t textAt = 0;          // in the texts remembered
  const char* mnemonic = nullptr;    // in the table of forms
};

// The reencodings remembered, in one flat table (open addressing): a look-up
// is one place in memory rather than a bucket and a node, and an instruction
// written is one look-up.
class RememberedTable {
 public:
  std::size_t size() const { return used_; }

  const Remembered* Find(const ReencodingKey& key) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t at = Start(key);; at = (at + 1) & (slots_.size() - 1)) {
      const Slot& slot = slots_[at];
      if (!Used(slot)) return nullptr;
      if (slot.key == key) return &slot.value;
    }
  }
  Remembered* Find(const ReencodingKey& key) {
    return const_cast<Remembered*>(static_cast<const RememberedTable&>(*this).Find(key));
  }

  // The key is not in the table yet.
  Remembered& Add(const ReencodingKey& key) {
    if (4 * (used_ + 1) > 3 * slots_.size()) Grow();
    ++used_;
    return Place(key);
  }

 private:
  struct Slot {
    ReencodingKey key;  // an empty slot's key has length 0, which no instruction has
    Remembered value;
  };
  static bool Used(const Slot& slot) { return slot.key.packed[0] != 0; }
  std::size_t Start(const ReencodingKey& key) const { return ReencodingKey::Hash{}(key) & (slots_.size() - 1); }

  Remembered& Place(const ReencodingKey& key) {
    std::size_t at = Start(key);
    while (Used(slots_[at])) at = (at + 1) & (slots_.size() - 1);
    slots_[at].key = key;
    return slots_[at].value;
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{});
    for (const Slot& slot : old) {
      if (Used(slot)) Place(slot.key) = slot.value;
    }
  }

  std::vector<Slot> slots_;  // a power of two of them, at most three quarters used
  std::size_t used_ = 0;
};

// Offsets fit 32 bits: the input is bounded far below 4 GiB.
struct Unit {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
  bool instruction = false;
  bool data = false;     // taken as data without being decoded
  // Planned from the decoding at its offset (decoded again to be written,
  // unless its line is remembered).
  bool decoded = false;
};

// What the rounds of planning need of the instruction at a byte, kept for
// each byte read: a whole decoding is some hundred bytes, and keeping one
// for every place read would touch far more memory than decoding the
// written ones a second time costs.
struct PlaceReading {
  bool read : 1 = false;
  bool itemsFit : 1 = false;    // every host element inside fills a field of it whole
  bool endsTheWay : 1 = false;  // JMP, RET, RETF, IRET
  bool jumps : 1 = false;       // has a relative target that no host element stands in
  bool whole : 1 = false;       // a whole 8086 instruction (DecodeStatus::Decoded)
  // A whole instruction with no host element in its bytes and no relative
  // target: its text and how ZARVO writes it back follow from its bytes.
  bool plain : 1 = false;
  std::uint8_t length = 0;
  std::int16_t distance = 0;  // of that target, from the end of the instruction (8 or 16 bits)
};

class Writer {
 public:
  Writer(const CodeImage& image, const WriterSettings& settings) : image_(image), settings_(settings) {
    owner_.assign(image.bytes.size(), 0);
    for (std::size_t i = 0; i < image.symbols.size(); ++i) {
      const SymbolicItem& item = image.symbols[i];
      for (std::size_t b = 0; b < item.width && item.offset + b < owner_.size(); ++b) {
        owner_[item.offset + b] = static_cast<std::uint32_t>(i + 1);
      }
    }
    kinds_.reserve(image.symbols.size());
    for (const SymbolicItem& item : image.symbols) kinds_.push_back(KindOfItem(item));
    marks_.assign(image.bytes.size() + 1, 0);
    readings_.assign(image.bytes.size(), PlaceReading{});
    // At most one unit per byte: room for all of them up front spares the
    // copies of a growing store and costs address space only until used.
    units_.reserve(image.bytes.size());
    for (const CodeSegment& segment : image.segments) Mark(segment.offset, kBorder | kSegmentStart);
  }

  WrittenSource Write() {
    Plan();
    NameLabels();
    WrittenSource out;
    // About a dozen characters of source for each byte of code.
    out.text.reserve(std::min<std::size_t>(Size(), std::size_t{1} << 24) * 12 + 1024);
    WriteHeader(out.text);
    for (const Unit& unit : units_) WriteUnit(unit, out);
    // A label or a comment at the very end: after the last unit.
    WriteLeadIn(image_.bytes.size(), out.text);
    WriteFooterNotes(out.text);
    out.changed = std::move(changed_);
    out.errors = std::move(errors_);
    for (std::string_view mnemonic : mnemonics_) instructionWords_.insert(std::string(mnemonic));
    out.instructionWords = std::move(instructionWords_);
    if (!changeNotes_.empty()) {
      std::string notes = "; ZARVO writes these instructions with other bytes of the same length and effect\n"
                          "; (--exact keeps every byte):\n";
      for (const std::string& note : changeNotes_) notes += ";   " + note + "\n";
      out.text.insert(headerEnd_, notes);
    }
    return out;
  }

 private:
  std::size_t Size() const { return image_.bytes.size(); }

  ItemKind Kind(const SymbolicItem& item) const {
    return kinds_[static_cast<std::size_t>(&item - image_.symbols.data())];
  }

  const SymbolicItem* ItemAt(std::size_t offset) const {
    if (offset >= owner_.size() || owner_[offset] == 0) return nullptr;
    return &image_.symbols[owner_[offset] - 1];
  }

  std::int32_t AddressOf(std::size_t offset) const {
    // Most code has one origin: asked for every unit, and more than once.
    if (image_.segments.size() == 1 && image_.segments[0].offset == 0) {
      return WrappingAdd(image_.segments[0].address, static_cast<std::int32_t>(offset));
    }
    auto it = std::upper_bound(image_.segments.begin(), image_.segments.end(), offset,
                               [](std::size_t o, const CodeSegment& s) { return o < s.offset; });
    if (it == image_.segments.begin()) return static_cast<std::int32_t>(offset);
    --it;
    return WrappingAdd(it->address, static_cast<std::int32_t>(offset - it->offset));
  }

  // The byte that holds an address of the code, if one does (the end of the
  // code counts: a label there names the address after the last byte). The
  // end of a part before an origin mark does not: a label there stands
  // after the ORG and names the new origin.
  std::optional<std::size_t> OffsetOf(std::int64_t address) const {
    const auto& segments = image_.segments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const bool last = i + 1 == segments.size();
      std::size_t end = last ? Size() : segments[i + 1].offset;
      std::int64_t from = segments[i].address;
      std::int64_t past = from + static_cast<std::int64_t>(end - segments[i].offset);
      if (address >= from && (address < past || (address == past && (last || segments[i + 1].address == past)))) {
        return segments[i].offset + static_cast<std::size_t>(address - from);
      }
    }
    return std::nullopt;
  }

  // The address a word * + c names. The host adds c to its location counter
  // in 16 bits, so c is a distance either way: the nearer reading that lands
  // in the code, if one does.
  std::int64_t PointerTarget(const SymbolicItem& item) const {
    std::int64_t at = AddressOf(item.offset);
    auto distance = static_cast<std::int64_t>(static_cast<std::int16_t>(item.element->constant & 0xFFFF));
    std::int64_t other = distance < 0 ? distance + 0x10000 : distance - 0x10000;
    if (!OffsetOf(at + distance) && OffsetOf(at + other)) return at + other;
    return at + distance;
  }

  bool Marked(std::size_t offset, std::uint8_t marks) const { return (marks_[offset] & marks) != 0; }
  void Mark(std::size_t offset, std::uint8_t marks) { marks_[offset] |= marks; }
  void Unmark(std::size_t offset, std::uint8_t marks) { marks_[offset] &= static_cast<std::uint8_t>(~marks); }

  // A place named by a jump or a pointer.
  void MarkTarget(std::size_t offset, std::uint8_t more) {
    if (!Marked(offset, kTarget)) targets_.push_back(static_cast<std::uint32_t>(offset));
    Mark(offset, kTarget | more);
  }

  // The first border behind the byte, or the end. A round of planning asks
  // for ever later bytes, so the search goes on from the border found last.
  std::size_t NextForced(std::size_t after) {
    if (nextBorder_ <= after) {
      nextBorder_ = after + 1;
      while (nextBorder_ < Size() && !Marked(nextBorder_, kBorder)) ++nextBorder_;
    }
    return nextBorder_;
  }

  DecodedInstruction DecodeAt(std::size_t pos) const {
    return DecodeInstruction(image_.bytes, pos, static_cast<std::uint16_t>(AddressOf(pos)));
  }

  // The instruction at a byte as planning sees it, read once over all the
  // rounds (the host elements, and so whether they fit, stay the same).
  const PlaceReading& ReadingAt(std::size_t pos) {
    PlaceReading& reading = readings_[pos];
    if (reading.read) return reading;
    DecodedInstruction d = DecodeAt(pos);
    reading.read = true;
    reading.whole = d.status == DecodeStatus::Decoded;
    bool itemInside = false;
    for (std::size_t b = pos; b < pos + d.length && !itemInside; ++b) itemInside = ItemAt(b) != nullptr;
    bool relative = false;
    reading.length = d.length;
    reading.itemsFit = !itemInside || ItemsFit(d, pos);
    reading.endsTheWay = EndsTheWay(d);
    for (std::uint8_t k = 0; k < d.operandCount; ++k) {
      const DecodedOperand& op = d.operands[k];
      if (op.kind != DecodedOperandKind::Relative) continue;
      relative = true;
      if (ItemAt(pos + op.field.offset) != nullptr) continue;
      reading.jumps = true;
      reading.distance = static_cast<std::int16_t>(op.field.value);
    }
    reading.plain = reading.whole && !itemInside && !relative;
    return reading;
  }

  // Whether a host element can stand in this field of the instruction.
  static bool FieldTakes(const DecodedOperand& operand, const DecodedField& field, bool isSegment, ItemKind kind) {
    if (kind == ItemKind::Unwritable) return false;
    switch (operand.kind) {
      case DecodedOperandKind::Memory:
        if (field.width == 2) return kind == ItemKind::HostWord || kind == ItemKind::LocalPointer;
        return field.width == 1 && !operand.direct && kind == ItemKind::HostByte && kHostBytesWritable;
      case DecodedOperandKind::Immediate:
        if (field.width == 2) return kind == ItemKind::HostWord || kind == ItemKind::LocalPointer;
        return field.width == 1 && !operand.signExtended && kind == ItemKind::HostByte;
      case DecodedOperandKind::Relative:
        return field.width == 2 && (kind == ItemKind::HostDistance || kind == ItemKind::FixedDistance);
      case DecodedOperandKind::FarPointer:
        (void)isSegment;
        return kind == ItemKind::HostWord;
      default:
        return false;
    }
  }

  // Every host element inside the instruction fills one field of it whole.
  bool ItemsFit(const DecodedInstruction& d, std::size_t pos) const {
    for (std::size_t b = pos; b < pos + d.length; ++b) {
      const SymbolicItem* item = ItemAt(b);
      if (item == nullptr) continue;
      if (item->offset < pos || item->offset + item->width > pos + d.length) return false;
      bool fits = false;
      for (std::uint8_t k = 0; k < d.operandCount && !fits; ++k) {
        const DecodedOperand& op = d.operands[k];
        auto matches = [&](const DecodedField& f, bool isSegment) {
          return f.width == item->width && pos + f.offset == item->offset &&
                 FieldTakes(op, f, isSegment, Kind(*item));
        };
        fits = matches(op.field, false) || (op.kind == DecodedOperandKind::FarPointer && matches(op.segment, true));
      }
      if (!fits) return false;
      b = item->offset + item->width - 1;
    }
    return true;
  }

  // Whether a host element between the offsets is written as part of an
  // instruction (a near distance, a host byte), so that the bytes there are
  // taken as code.
  bool NeedsCode(std::size_t from, std::size_t to) const {
    for (std::size_t b = from; b < to; ++b) {
      const SymbolicItem* item = ItemAt(b);
      if (item == nullptr) continue;
      ItemKind kind = Kind(*item);
      // A host byte is far more often the offset of a parameter ([BP+<N])
      // than a byte of data: it makes the bytes around it code too.
      if (kind != ItemKind::HostWord && kind != ItemKind::LocalPointer) return true;
      b = item->offset + item->width - 1;
    }
    return false;
  }

  static bool EndsTheWay(const DecodedInstruction& d) {
    return d.mnemonic == "JMP" || d.mnemonic == "RET" || d.mnemonic == "RETF" || d.mnemonic == "IRET";
  }

  // Bytes behind a jump or return that no jump of the code lands on are
  // taken as data (a table, a message), up to the next place named.
  void PlanRound(bool dataBehindJumps) {
    units_.clear();
    nextBorder_ = 0;
    std::size_t pos = 0;
    bool unreached = false;
    std::size_t checkedUpTo = 0;  // the region behind a jump looked through for host elements
    while (pos < Size()) {
      std::size_t limit = NextForced(pos);
      if (Marked(pos, kJumpTarget | kSegmentStart)) unreached = false;
      if (unreached && pos >= checkedUpTo) {
        checkedUpTo = limit;
        unreached = !NeedsCode(pos, limit);
      }
      Unit unit;
      unit.offset = static_cast<std::uint32_t>(pos);
      if (const SymbolicItem* item = ItemAt(pos)) {
        unit.length = static_cast<std::uint32_t>(item->offset + item->width - pos);
      } else if (unreached) {
        std::size_t end = pos + 1;
        while (end < limit && ItemAt(end) == nullptr) ++end;
        unit.length = static_cast<std::uint32_t>(end - pos);
        unit.data = true;
      } else {
        const PlaceReading& reading = ReadingAt(pos);
        unit.decoded = true;
        std::size_t length = std::max<std::size_t>(reading.length, 1);
        unit.instruction = reading.whole && pos + length <= limit && reading.itemsFit;
        if (!unit.instruction) {
          // Data up to the next border, never into a host element.
          length = std::min(length, limit - pos);
          for (std::size_t b = pos + 1; b < pos + length; ++b) {
            if (ItemAt(b) != nullptr) {
              length = b - pos;
              break;
            }
          }
          length = std::max<std::size_t>(length, 1);
        }
        unit.length = static_cast<std::uint32_t>(length);
        if (unit.instruction && dataBehindJumps && reading.endsTheWay) {
          unreached = true;
          checkedUpTo = 0;
        }
      }
      pos += unit.length;
      units_.push_back(std::move(unit));
    }
  }

  // The places of the code that jumps and pointers name.
  void CollectTargets() {
    for (const Unit& unit : units_) {
      if (!unit.instruction) continue;
      const PlaceReading& reading = readings_[unit.offset];
      if (!reading.jumps) continue;
      std::int64_t target = static_cast<std::int64_t>(AddressOf(unit.offset)) + unit.length + reading.distance;
      if (auto offset = OffsetOf(target)) MarkTarget(*offset, kJumpTarget);
    }
  }

  // Whether a line may begin at a place a jump or pointer names. Not inside
  // a host element, nor at one that only an instruction writes (a near
  // distance): a jump read from bytes that turn out to be data can name such
  // a place, and a line there would leave the element no line to stand in.
  // Such a place is named from a label or from $, which gives the same bytes.
  bool MayBeginALine(std::size_t offset) const {
    const SymbolicItem* item = ItemAt(offset);
    if (Marked(offset, kDropped)) return false;
    if (item == nullptr) return true;
    if (item->offset != offset) return false;
    const ItemKind kind = Kind(*item);
    return kind != ItemKind::HostDistance && kind != ItemKind::FixedDistance;
  }

  void PlanRounds() {
    for (int round = 0; round < kMaxPlanRounds; ++round) {
      // The first round reads everything as code, to learn the targets.
      PlanRound(round > 0);
      CollectTargets();
      bool added = false;
      for (std::uint32_t target : targets_) {
        if (target < Size() && !Marked(target, kBorder) && MayBeginALine(target)) {
          Mark(target, kBorder);
          added = true;
        }
      }
      if (!added && round > 0) return;
    }
  }

  // A near distance left outside an instruction has no line to stand in.
  // The bytes before it were read from a border that a jump named (a jump
  // read from data, as a rule) and, out of step with the instructions, took
  // the call's opcode; that border is dropped and the planning runs again.
  // The place is then named from a label or $, which gives the same bytes.
  bool DropBordersThatStrandDistances() {
    constexpr std::size_t kLongestChain = 64;
    bool dropped = false;
    for (const Unit& unit : units_) {
      const SymbolicItem* item = unit.instruction ? nullptr : ItemAt(unit.offset);
      if (item == nullptr || item->offset != unit.offset || item->offset == 0) continue;
      const ItemKind kind = Kind(*item);
      if (kind != ItemKind::HostDistance && kind != ItemKind::FixedDistance) continue;
      const std::size_t opcode = item->offset - 1;
      for (std::size_t b = opcode + 1; b-- > 0 && opcode - b < kLongestChain;) {
        if (!Marked(b, kBorder)) continue;
        if (b != opcode && !Marked(b, kPointerTarget | kSegmentStart)) {
          Unmark(b, kBorder);
          Mark(b, kDropped);
          dropped = true;
        }
        break;
      }
    }
    return dropped;
  }

  void Plan() {
    // Pointers into the code name the same places whatever is code.
    for (const SymbolicItem& item : image_.symbols) {
      if (Kind(item) != ItemKind::LocalPointer) continue;
      if (auto offset = OffsetOf(PointerTarget(item))) MarkTarget(*offset, kPointerTarget);
    }
    constexpr int kMaxReplans = 8;
    PlanRounds();
    for (int replan = 0; replan < kMaxReplans && DropBordersThatStrandDistances(); ++replan) PlanRounds();
  }

  void NameLabels() {
    std::unordered_set<std::string> taken;
    // Only a name like a label's can clash with one.
    for (const SymbolicItem& item : image_.symbols) {
      for (const HostName& name : item.element->names) {
        if (name.spelling[0] == 'L' || name.spelling[0] == 'l') taken.insert(NameInCapitals(name.spelling));
      }
    }
    // Under one origin every place has its own address and so its own name:
    // only a host name can take one, and none does when no host name begins
    // with L.
    const bool mayClash = !taken.empty() || image_.segments.size() > 1;
    labels_.reserve(targets_.size());
    for (const Unit& unit : units_) Mark(unit.offset, kUnitStart);
    Mark(Size(), kUnitStart);
    // The places named, in their order.
    std::vector<std::uint32_t> places = targets_;
    std::sort(places.begin(), places.end());
    for (const std::uint32_t target : places) {
      if (!Marked(target, kUnitStart)) continue;
      std::string name = LabelName(static_cast<std::uint32_t>(AddressOf(target)));
      if (mayClash) {
        std::string unique = name;
        for (int n = 2; taken.count(unique); ++n) unique = name + "_" + std::to_string(n);
        taken.insert(unique);
        name = std::move(unique);
      }
      labels_.push_back(Label{target, std::move(name), false});
      Mark(target, kLabelled);
    }
  }

  // A place of the code as the operand of an instruction (or DW) at from: its
  // label, a label and a distance, or $ and a distance.
  std::string TargetText(std::int64_t target, std::size_t from) const {
    if (auto offset = OffsetOf(target)) {
      auto below = std::upper_bound(labels_.begin(), labels_.end(), *offset,
                                    [](std::size_t o, const Label& label) { return o < label.offset; });
      if (below != labels_.begin()) {
        --below;
        if (below->offset == *offset) return below->name;
        std::int64_t distance = target - AddressOf(below->offset);
        if (distance > 0 && distance < 16) return below->name + "+" + std::to_string(distance);
      }
    }
    return LocationText(target - AddressOf(from));
  }

  std::string ItemText(const SymbolicItem& item, std::size_t from, FieldRole role) const {
    const HostElement& e = *item.element;
    switch (Kind(item)) {
      case ItemKind::HostWord:
        return NameExpression(e);
      case ItemKind::HostByte:
        return role == FieldRole::Displacement ? "<" + NameExpression(e) : NameExpression(e);
      case ItemKind::LocalPointer:
        return TargetText(PointerTarget(item), from);
      case ItemKind::HostDistance:
        return NameExpression(e, 2);
      case ItemKind::FixedDistance:
        return NumberText(static_cast<std::uint32_t>((e.constant + 2) & 0xFFFF));
      case ItemKind::Unwritable:
        break;
    }
    return "0";
  }

  FieldRenderer RendererFor(const Unit& unit) const {
    return [this, &unit](const DecodedInstruction& d, const DecodedOperand& op, FieldRole role) {
      const DecodedField& field = role == FieldRole::FarSegment ? op.segment : op.field;
      std::string text;
      if (const SymbolicItem* item = ItemAt(unit.offset + field.offset); item != nullptr && field.width != 0) {
        text = ItemText(*item, unit.offset, role);
      } else if (role == FieldRole::Target) {
        std::int64_t target = static_cast<std::int64_t>(AddressOf(unit.offset)) + unit.length + field.value;
        text = TargetText(target, unit.offset);
      } else {
        return DefaultFieldText(d, op, role);
      }
      NoteNamedField(field, text);
      if (role == FieldRole::Displacement) CheckBracketRoom(op, text);
      return text;
    };
  }

  void WriteHeader(std::string& text) {
    for (const std::string& line : settings_.header) text += line.empty() ? ";\n" : "; " + line + "\n";
    headerEnd_ = text.size();
    // The host names, in the order of their first use.
    std::vector<std::string> order;
    std::map<std::string, std::vector<std::string>> spellings;
    for (const SymbolicItem& item : image_.symbols) {
      for (const HostName& name : item.element->names) {
        std::string upper = NameInCapitals(name.spelling);
        auto& list = spellings[upper];
        if (list.empty()) order.push_back(upper);
        if (std::find(list.begin(), list.end(), name.spelling) == list.end()) list.push_back(name.spelling);
      }
    }
    bool mixedCase = false;
    for (const std::string& name : order) {
      std::string spelled;
      for (const std::string& s : spellings[name]) {
        spelled += (spelled.empty() ? "" : ", ") + s;
        mixedCase |= s != name;
      }
      std::string line = name;
      line.resize(std::max<std::size_t>(line.size() + 1, 8), ' ');
      line += "EXT";
      Pad(line);
      text += line + "; " + spelled + "\n";
    }
    if (mixedCase && settings_.language == TargetLanguage::Modula2 && settings_.hostLanguage) {
      text += "; ZARVO writes host names in capitals: declare them so in the Modula-2 program\n";
    }
    if (!order.empty()) text += "\n";
  }

  static void Pad(std::string& line) { line.resize(std::max(line.size() + 1, kCommentColumn), ' '); }

  // Comments on lines of their own, the origin and the label of the place.
  void WriteLeadIn(std::size_t offset, std::string& text) {
    for (; nextNote_ < image_.notes.size() && image_.notes[nextNote_].offset <= offset; ++nextNote_) {
      const CodeNote& note = image_.notes[nextNote_];
      if (note.ownLine) {
        WriteCommentLines(note.text, text);
      } else {
        pendingNotes_.push_back(note.text);
      }
    }
    for (; nextSegment_ < image_.segments.size() && image_.segments[nextSegment_].offset <= offset; ++nextSegment_) {
      const CodeSegment& segment = image_.segments[nextSegment_];
      if (segment.offset == 0 && segment.address == 0) continue;
      text += "        ORG     " + std::to_string(segment.address) + "\n";
    }
    if (!Marked(offset, kLabelled)) return;
    Label& label = *std::lower_bound(labels_.begin(), labels_.end(), offset,
                                     [](const Label& l, std::size_t o) { return l.offset < o; });
    if (!label.written) {
      label.written = true;
      pendingLabel_.assign(label.name);
      pendingLabel_ += ':';
    }
  }

  void WriteFooterNotes(std::string& text) {
    if (!pendingLabel_.empty()) text += pendingLabel_ + "\n";
    pendingLabel_.clear();
    for (const std::string& note : pendingNotes_) WriteCommentLines(note, text);
    pendingNotes_.clear();
  }

  static void WriteCommentLines(std::string_view comment, std::string& text) {
    do {
      std::size_t take = std::min(comment.size(), kMaxCommentOnLine);
      text += "; ";
      text += comment.substr(0, take);
      text += '\n';
      comment.remove_prefix(take);
    } while (!comment.empty());
  }

  // One statement line with the comments of the unit: the first part beside
  // it, what does not fit on lines after it. The label of the place goes in
  // front of the first line written there, in the room of the indentation
  // where it fits. Written straight into the text: a megabyte of code is some
  // hundred thousand lines.
  void WriteLine(std::string_view operation, std::string_view operands, const std::vector<std::string>& comments,
                 std::string& text) {
    constexpr std::size_t kIndent = 8;
    constexpr std::size_t kOperandColumn = 16;
    std::size_t parts = 0;
    for (const std::string& c : comments) parts += c.empty() ? 0 : 1;
    // The line is put together in its place in one step.
    const std::string_view label = pendingLabel_;
    const bool labelApart = label.size() >= kIndent;  // on a line of its own
    const std::size_t operationEnd = kIndent + operation.size();
    const std::size_t gap =
        operands.empty() ? 0 : operationEnd + 1 < kOperandColumn ? kOperandColumn - operationEnd : 1;
    const std::size_t codeSize = operationEnd + gap + operands.size();
    const std::size_t at = text.size();
    text.resize(at + (labelApart ? label.size() + 1 : 0) + codeSize + (parts == 0 ? 1 : 0));
    char* out = text.data() + at;
    if (labelApart) {
      out = std::copy(label.begin(), label.end(), out);
      *out++ = '\n';
    }
    std::fill(out, out + kIndent, ' ');
    if (!labelApart) std::copy(label.begin(), label.end(), out);
    out = std::copy(operation.begin(), operation.end(), out + kIndent);
    out = std::fill_n(out, gap, ' ');
    out = std::copy(operands.begin(), operands.end(), out);
    pendingLabel_.clear();
    if (parts == 0) {
      *out = '\n';
      return;
    }
    std::string comment;
    for (const std::string& c : comments) {
      if (c.empty()) continue;
      if (!comment.empty()) comment += "; ";
      comment += c;
    }
    text.append(codeSize < kCommentColumn ? kCommentColumn - codeSize : 1, ' ');
    std::size_t take = std::min(comment.size(), kMaxCommentOnLine);
    text += "; ";
    text.append(comment, 0, take);
    text += '\n';
    if (take < comment.size()) WriteCommentLines(std::string_view(comment).substr(take), text);
  }

  // The formatted instruction's operation word (with its prefixes, REP MOVSB)
  // and its operands.
  void WriteInstructionLine(std::string_view formatted, const std::vector<std::string>& comments,
                            std::string& text) {
    std::size_t blank = formatted.find(' ');
    if (blank == std::string_view::npos) return WriteLine(formatted, {}, comments, text);
    WriteLine(formatted.substr(0, blank), formatted.substr(blank + 1), comments, text);
  }

  // How ZARVO writes the text back, remembered by the text and the bytes:
  // the same instruction recurs all over a routine.
  // ZARVO reads 20 characters between the brackets of a memory operand; a
  // longer displacement would lose its end there.
  void CheckBracketRoom(const DecodedOperand& op, std::string_view text) const {
    std::size_t registers = op.base != kNoRegister && op.index != kNoRegister ? 5 : 2;
    std::size_t inner = registers + (text.starts_with("-") ? 0 : 1) + text.size();
    if (inner > kBracketRoom) bracketsOverflow_ = true;
  }

  // A field written as a name (a label, a host name) rather than a number:
  // how ZARVO writes the instruction back does not depend on which name or
  // on the bytes it stands in, only on the kind of name.
  void NoteNamedField(const DecodedField& field, std::string_view text) const {
    if (text.empty() || field.width == 0) return;
    char kind = text[0] == '<' ? 'b' : text[0] == '-' ? 'm' : 'n';
    if (kind == 'n' && !((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'))) return;
    namedFields_.push_back(NamedField{field.offset, field.width, kind});
  }

  // Remembered by the bytes, the fields written as names blanked out and
  // their kinds beside them: every JNE to a label is one look-up.
  // The entry is set to where it is remembered, if it is.
  Reencoding Reencode(const Unit& unit, const DecodedInstruction& decoded, const std::string& formatted,
                      Remembered*& entry) {
    entry = nullptr;
    ReencodingKey key;
    if (!key.Fill(namedFields_, std::span(image_.bytes).subspan(unit.offset, unit.length))) {
      return CompareReencodingOfText(decoded, formatted, image_.bytes, unit.offset);
    }
    if (Remembered* known = reencodings_.Find(key)) {
      entry = known;
      return entry->how;
    }
    Reencoding how = CompareReencodingOfText(decoded, formatted, image_.bytes, unit.offset);
    if (reencodings_.size() < kMaxRemembered) {
      entry = &reencodings_.Add(key);
      entry->how = how;
    }
    return how;
  }

  // The line of a plain instruction written before with these bytes.
  const Remembered* RememberedLine(const Unit& unit) const {
    ReencodingKey key;
    if (!key.Fill({}, std::span(image_.bytes).subspan(unit.offset, unit.length))) return nullptr;
    const Remembered* known = reencodings_.Find(key);
    return known != nullptr && known->textLength != 0 ? known : nullptr;
  }

  std::string_view RememberedText(const Remembered& entry) const {
    return std::string_view(rememberedTexts_).substr(entry.textAt, entry.textLength);
  }

  // What a plain instruction written as its line leaves to be written again.
  void RememberLine(Remembered& entry, const DecodedInstruction& d, std::string_view formatted) {
    if (formatted.size() > 0xFF) return;
    entry.textAt = static_cast<std::uint32_t>(rememberedTexts_.size());
    entry.textLength = static_cast<std::uint8_t>(formatted.size());
    entry.prefixed = d.prefixes.count != 0;
    entry.mnemonic = d.mnemonic.data();
    entry.mnemonicLength = static_cast<std::uint8_t>(d.mnemonic.size());
    rememberedTexts_ += formatted;
  }

  // The instruction as its line, and what the header says of it.
  void WriteInstruction(const Unit& unit, Reencoding how, std::string_view formatted, bool prefixed,
                        std::string_view mnemonic, const std::vector<std::string>& comments, std::string& text) {
    if (how == Reencoding::SameLength) {
      changed_.push_back(ChangedBytes{unit.offset, unit.length});
      // The address as the 8086 and the listing count it: an offset
      // of 16 bits, past 0FFFFH from 0 again. (A label keeps the whole
      // count: its name must not clash with one a wrap reaches again.)
      changeNotes_.push_back(NumberText(static_cast<std::uint32_t>(AddressOf(unit.offset)) & 0xFFFFu, 4) + ": " +
                             HexBytes(std::span(image_.bytes).subspan(unit.offset, unit.length)) + " is " +
                             std::string(formatted));
    }
    NoteInstructionWords(prefixed, mnemonic, formatted);
    WriteInstructionLine(formatted, comments, text);
  }

  void NoteInstructionWords(bool prefixed, std::string_view mnemonic, std::string_view formatted) {
    // Most instructions have no prefix: their one word is the mnemonic.
    if (!prefixed) {
      // The spellings are views into the table: looked up by where they
      // stand, first among the few met lately (a place each, by its address).
      const char*& recent = recentMnemonics_[reinterpret_cast<std::uintptr_t>(mnemonic.data()) % kRecentMnemonics];
      if (recent == mnemonic.data()) return;
      recent = mnemonic.data();
      if (seenMnemonics_.insert(mnemonic.data()).second) mnemonics_.insert(mnemonic);
      return;
    }
    while (!formatted.empty()) {
      std::size_t blank = formatted.find(' ');
      std::string_view word = formatted.substr(0, blank);
      if (!isa::IsOperationWord(word)) return;
      instructionWords_.insert(std::string(word));
      if (blank == std::string_view::npos || !isa::IsPrefixWord(word)) return;
      formatted.remove_prefix(blank + 1);
    }
  }

  void Unwritable(const SymbolicItem& item) {
    Diagnostic d;
    d.line = item.element->line;
    d.column = item.element->column;
    d.message = "no ZARVO source writes this element here";
    d.text = item.element->text;
    errors_.push_back(std::move(d));
  }

  // Bytes as DB and DW lines; the comments go beside the first line.
  void WriteData(const Unit& unit, std::vector<std::string> comments, std::string& text) {
    std::size_t pos = unit.offset;
    std::size_t end = unit.offset + unit.length;
    while (pos < end) {
      if (const SymbolicItem* item = ItemAt(pos)) {
        ItemKind kind = Kind(*item);
        if (kind == ItemKind::HostWord || kind == ItemKind::LocalPointer) {
          WriteLine("DW", ItemText(*item, pos, FieldRole::Immediate), comments, text);
        } else if (kind == ItemKind::HostByte && kHostBytesWritable) {
          WriteLine("DB", ItemText(*item, pos, FieldRole::Immediate), comments, text);
        } else {
          Unwritable(*item);
          comments.push_back("not written: " + std::string(item->element->text));
          WriteLine(item->width == 1 ? "DB" : "DW", "0", comments, text);
        }
        pos = item->offset + item->width;
      } else {
        std::size_t stop = pos;
        while (stop < end && stop - pos < kBytesPerDataLine && ItemAt(stop) == nullptr) ++stop;
        DataOperands(std::span(image_.bytes).subspan(pos, stop - pos), dataOperands_);
        WriteLine("DB", dataOperands_, comments, text);
        pos = stop;
      }
      comments.clear();
    }
  }

  void WriteUnit(const Unit& unit, WrittenSource& out) {
    std::string& text = out.text;
    WriteLeadIn(unit.offset, text);
    // Comments of elements inside the unit go beside its line.
    for (; nextNote_ < image_.notes.size() && image_.notes[nextNote_].offset < unit.offset + unit.length;
         ++nextNote_) {
      const CodeNote& note = image_.notes[nextNote_];
      if (note.ownLine) {
        WriteCommentLines(note.text, text);
      } else {
        pendingNotes_.push_back(note.text);
      }
    }
    std::vector<std::string> comments = std::move(pendingNotes_);
    pendingNotes_.clear();
    const bool plain = unit.instruction && readings_[unit.offset].plain;
    if (plain) {
      // Written before: the same line again, without decoding.
      if (const Remembered* line = RememberedLine(unit)) {
        WriteInstruction(unit, line->how, RememberedText(*line), line->prefixed,
                         std::string_view(line->mnemonic, line->mnemonicLength), comments, text);
        return;
      }
    }
    const DecodedInstruction decoded = unit.decoded ? DecodeAt(unit.offset) : DecodedInstruction{};
    if (unit.instruction) {
      FieldRenderer render = RendererFor(unit);
      namedFields_.clear();
      bracketsOverflow_ = false;
      std::string formatted = FormatInstruction(decoded, render);
      Remembered* entry = nullptr;
      Reencoding how =
          formatted.empty() || bracketsOverflow_ ? Reencoding::NoText : Reencode(unit, decoded, formatted, entry);
      if (how == Reencoding::SameBytes || (how == Reencoding::SameLength && !settings_.exact)) {
        if (plain && entry != nullptr && entry->textLength == 0) RememberLine(*entry, decoded, formatted);
        WriteInstruction(unit, how, formatted, decoded.prefixes.count != 0, decoded.mnemonic, comments, text);
        return;
      }
      std::string what = formatted.empty() ? "no ZARVO form: " + PrefixedMnemonic(decoded)
                                           : formatted;
      if (how == Reencoding::SameLength) what += " (kept as bytes: ZARVO writes other bytes of the same length)";
      if (how == Reencoding::OtherLength) what += " (kept as bytes: ZARVO writes a form of another length)";
      if (bracketsOverflow_) what += " (kept as bytes: ZARVO reads 20 characters between brackets)";
      comments.insert(comments.begin(), what);
      WriteData(unit, std::move(comments), text);
      return;
    }
    if (unit.data) {
      WriteData(unit, std::move(comments), text);
      return;
    }
    if (ItemAt(unit.offset) == nullptr) {
      if (decoded.status != DecodeStatus::Decoded) {
        comments.insert(comments.begin(), std::string(DecodeStatusText(decoded.status)));
      } else if (decoded.length > unit.length) {
        comments.insert(comments.begin(), "part of an instruction: a jump or pointer names a byte inside it");
      } else {
        std::string formatted = FormatInstruction(decoded, RendererFor(unit));
        comments.insert(comments.begin(), (formatted.empty() ? std::string(decoded.mnemonic) : formatted) +
                                              " (kept as bytes: a host element stands in it)");
      }
    }
    WriteData(unit, std::move(comments), text);
  }

  const CodeImage& image_;
  const WriterSettings& settings_;
  std::vector<std::uint32_t> owner_;  // per byte: 1 + the index of its symbolic item, or 0
  // What each byte (and the end) is, as bits: one byte for all, as the
  // rounds of planning walk them together.
  static constexpr std::uint8_t kBorder = 1;          // no unit may cross it
  static constexpr std::uint8_t kTarget = 2;          // named by a jump or a pointer, over the rounds
  static constexpr std::uint8_t kJumpTarget = 4;      // a jump lands on it
  static constexpr std::uint8_t kPointerTarget = 8;   // a pointer names it
  static constexpr std::uint8_t kDropped = 16;        // a border dropped: it stranded a near distance
  static constexpr std::uint8_t kSegmentStart = 32;   // an origin mark's first byte
  static constexpr std::uint8_t kUnitStart = 64;      // of the units written
  static constexpr std::uint8_t kLabelled = 128;      // has its label
  std::vector<std::uint8_t> marks_;
  std::vector<std::uint32_t> targets_;  // the places marked kTarget
  std::size_t nextBorder_ = 0;  // of the round of planning: the first border behind the bytes planned
  std::vector<PlaceReading> readings_;  // per byte
  std::vector<Unit> units_;
  struct Label {
    std::size_t offset;
    std::string name;
    bool written;
  };
  std::vector<Label> labels_;  // by offset
  std::size_t nextNote_ = 0;
  std::size_t nextSegment_ = 0;
  std::vector<std::string> pendingNotes_;
  std::string pendingLabel_;
  std::size_t headerEnd_ = 0;
  std::vector<ChangedBytes> changed_;
  std::vector<std::string> changeNotes_;
  std::vector<Diagnostic> errors_;
  std::set<std::string> instructionWords_;
  static constexpr std::size_t kRecentMnemonics = 61;
  std::array<const char*, kRecentMnemonics> recentMnemonics_{};
  std::set<std::string_view> mnemonics_;  // views into the table of forms
  std::unordered_set<const char*> seenMnemonics_;
  std::vector<ItemKind> kinds_;           // of each symbolic item, by its index
  RememberedTable reencodings_;
  std::string rememberedTexts_;  // the texts of the lines remembered, one after the other
  std::string dataOperands_;   // of the DB line being written, kept likewise
  mutable std::vector<NamedField> namedFields_;  // of the instruction being written
  mutable bool bracketsOverflow_ = false;        // its displacement is too long for ZARVO's brackets
};

}  // namespace

CodeImage ImageOfStatement(const HostStatement& statement) {
  CodeImage image;
  image.segments.push_back(CodeSegment{0, 0});
  std::size_t nextOrigin = 0;
  // Where each element begins, for the comments tied to elements (offsets
  // fit 32 bits: the input is bounded far below 4 GiB); kept only when there
  // are comments.
  const bool commented = !statement.comments.empty();
  std::vector<std::uint32_t> elementOffsets;
  if (commented) elementOffsets.reserve(statement.elements.size() + 1);
  image.bytes.reserve(statement.elements.size() * 2);
  for (std::size_t i = 0; i < statement.elements.size(); ++i) {
    for (; nextOrigin < statement.origins.size() && statement.origins[nextOrigin].element <= i; ++nextOrigin) {
      CodeSegment segment{image.bytes.size(), statement.origins[nextOrigin].address};
      if (image.segments.back().offset == segment.offset) {
        image.segments.back() = segment;
      } else {
        image.segments.push_back(segment);
      }
    }
    const HostElement* whole = statement.elements.WholeAt(i);
    const std::uint8_t width = statement.elements.WidthOf(i);
    std::size_t offset = image.bytes.size();
    if (commented) elementOffsets.push_back(static_cast<std::uint32_t>(offset));
    std::int32_t value = whole != nullptr ? whole->constant : statement.elements.ConstantOf(i);
    if (whole != nullptr && (!whole->names.empty() || whole->locationCount != 0)) {
      const HostElement& e = *whole;
      image.symbols.push_back(SymbolicItem{offset, width, &e});
      // What the assembler computes for a pointer into the code; a host name
      // is not known.
      const CodeSegment& segment = image.segments.back();
      std::int32_t address = WrappingAdd(segment.address, static_cast<std::int32_t>(offset - segment.offset));
      value = e.names.empty() ? WrappingAdd(e.constant, e.locationCount * address) : 0;
    }
    image.bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    if (width == 2) image.bytes.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
  }
  if (commented) elementOffsets.push_back(static_cast<std::uint32_t>(image.bytes.size()));
  for (; nextOrigin < statement.origins.size(); ++nextOrigin) {
    CodeSegment segment{image.bytes.size(), statement.origins[nextOrigin].address};
    if (image.segments.back().offset == segment.offset) {
      image.segments.back() = segment;
    } else {
      image.segments.push_back(segment);
    }
  }
  for (const HostComment& comment : statement.comments) {
    image.notes.push_back(CodeNote{elementOffsets[std::min(comment.element, statement.elements.size())],
                                   comment.ownLine, comment.text});
  }
  std::stable_sort(image.notes.begin(), image.notes.end(),
                   [](const CodeNote& a, const CodeNote& b) { return a.offset < b.offset; });
  return image;
}

CodeImage ImageOfBytes(std::string_view bytes, std::int32_t origin) {
  CodeImage image;
  image.bytes.assign(bytes.begin(), bytes.end());
  image.segments.push_back(CodeSegment{0, origin});
  return image;
}

WrittenSource WriteSource(const CodeImage& image, const WriterSettings& settings) {
  return Writer(image, settings).Write();
}
