// The decoder of 8086 instructions. It finds the row of the table of forms
// that the bytes were written by (the first row whose fixed opcode bits, reg
// field and operand shapes fit), reads the operand fields in the order the
// encoder writes them, and writes the text back in ZARVO's spelling.
#include "disasm/decoder.h"

#include <string>
#include <vector>

#include "encoder/encoder.h"
#include "expr/evaluator.h"
#include "expr/code_items.h"
#include "statement/split_line.h"

namespace {

using isa::Family;
using isa::InstructionForm;
using isa::Shape;

// Opcodes that a later processor gave a meaning the 8086 does not have: the
// two-byte opcodes behind 0F (POP CS on the 8086), the 186 and 286
// instructions of 60 to 63 and 68 to 6F (on the 8086 aliases of the
// conditional jumps), the FS and GS overrides and the operand and address
// size prefixes (64 to 67), the shifts by an immediate (C0, C1), ENTER and
// LEAVE (C8, C9).
bool IsLaterProcessorOpcode(std::uint8_t b) {
  return b == 0x0F || (b >= 0x60 && b <= 0x6F) || b == 0xC0 || b == 0xC1 || b == 0xC8 || b == 0xC9;
}

bool IsModRMShape(Shape s) {
  switch (s) {
    case Shape::Register:
    case Shape::Register16:
    case Shape::SegmentRegister:
    case Shape::RegisterOrMemory:
    case Shape::RegisterInRm:
    case Shape::Memory:
    case Shape::EscapeNumber: return true;
    default: return false;
  }
}

bool HasModRM(const InstructionForm& form) {
  return form.regField != isa::kNoRegField || IsModRMShape(form.first) || IsModRMShape(form.second);
}

bool IsRmShape(Shape s) { return s == Shape::RegisterOrMemory || s == Shape::RegisterInRm || s == Shape::Memory; }

// Whether the opcode byte and what follows fit the row. more is set when they
// would, but the bytes end first.
bool FitsForm(const InstructionForm& form, std::span<const std::uint8_t> bytes, std::size_t at, bool& more) {
  const std::uint8_t b = bytes[at];
  if ((b & isa::FixedBitsOf(form.parts)) != form.opcode) return false;
  if (form.opcodeBytes == 2) {
    if (at + 1 >= bytes.size()) {
      more = true;
      return false;
    }
    if (bytes[at + 1] != form.secondByte) return false;
  }
  if (!HasModRM(form)) return true;
  if (at + 1 >= bytes.size()) {
    more = true;
    return false;
  }
  const std::uint8_t modrm = bytes[at + 1];
  const unsigned reg = isa::RegFieldOf(modrm);
  if (form.regField != isa::kNoRegField && reg != static_cast<unsigned>(form.regField)) return false;
  const bool registerInRm = isa::ModOf(modrm) == isa::Mod::Register;
  for (Shape s : {form.first, form.second}) {
    if (s == Shape::SegmentRegister && reg >= std::size(isa::kSegmentRegisterNames)) return false;
    if (s == Shape::RegisterInRm && !registerInRm) return false;
    if (s == Shape::Memory && registerInRm) return false;
  }
  return true;
}

// The first row that fits; with a segment override, the first one that can
// write it, if a later row of the same bytes can (XLAT ES:BX).
const InstructionForm* FindFittingForm(std::span<const std::uint8_t> bytes, std::size_t at, bool segmentOverride,
                                       bool& more) {
  const InstructionForm* first = nullptr;
  for (const InstructionForm* form : isa::FormsWithFirstByte(bytes[at])) {
    if (form->family == Family::Lock || form->family == Family::Repeat) continue;
    if (!FitsForm(*form, bytes, at, more)) continue;
    if (first == nullptr) first = form;
    if (!segmentOverride || form->segment == isa::SegmentRule::Written) return form;
  }
  return first;
}

// What a byte in front of the opcode is.
enum class PrefixKind : std::uint8_t { None, Segment, Lock, Rep, RepNe };

const InstructionForm& FirstRepeatPrefix() {
  for (const InstructionForm& form : isa::InstructionForms())
    if (form.family == Family::Repeat) return form;
  return isa::InstructionForms().front();
}

// The table walks of FindFittingForm and of the prefixes, done once for every
// opcode byte, reg field and kind of r/m: nearly every byte of a statement is
// read as the start of an instruction, some of them in several rounds.
class DecodeIndex {
 public:
  DecodeIndex() {
    const std::span<const InstructionForm> forms = isa::InstructionForms();
    registerFirstRow_.reserve(forms.size());
    for (const InstructionForm& form : forms)
      registerFirstRow_.push_back(isa::FindForm(isa::FormsOf(form.mnemonic, isa::StageOf(form.family)),
                                                Shape::Register, Shape::RegisterOrMemory) != nullptr);
    for (unsigned b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      prefix_[b] = PrefixOf(byte);
      for (const InstructionForm* form : isa::FormsWithFirstByte(byte))
        if (form->opcodeBytes == 2) twoByteOpcode_[b] = true;
      for (unsigned reg = 0; reg < 8; ++reg) {
        for (unsigned registerInRm = 0; registerInRm < 2; ++registerInRm) {
          const std::uint8_t modrm = static_cast<std::uint8_t>((registerInRm ? 0xC0 : 0) | reg << 3);
          const std::uint8_t code[2] = {byte, modrm};
          for (unsigned overridden = 0; overridden < 2; ++overridden) {
            bool more = false;
            const InstructionForm* form = FindFittingForm(code, 0, overridden != 0, more);
            fitting_[b][reg][registerInRm][overridden] =
                form == nullptr ? kNone : static_cast<std::uint16_t>(form - forms.data());
          }
        }
      }
    }
  }

  PrefixKind Prefix(std::uint8_t b) const { return prefix_[b]; }

  // Whether the form's mnemonic has a reg,r/m row.
  bool HasRegisterFirstRow(const InstructionForm& form) const {
    return registerFirstRow_[static_cast<std::size_t>(&form - isa::InstructionForms().data())];
  }

  // The row FindFittingForm finds.
  const InstructionForm* Fitting(std::span<const std::uint8_t> bytes, std::size_t at, bool segmentOverride,
                                 bool& more) const {
    const std::uint8_t b = bytes[at];
    // The rows then depend on more than the reg field and the kind of r/m.
    if (at + 1 >= bytes.size() || twoByteOpcode_[b]) return FindFittingForm(bytes, at, segmentOverride, more);
    const std::uint8_t modrm = bytes[at + 1];
    const std::uint16_t row = fitting_[b][isa::RegFieldOf(modrm)][isa::ModOf(modrm) == isa::Mod::Register ? 1 : 0]
                                      [segmentOverride ? 1 : 0];
    return row == kNone ? nullptr : &isa::InstructionForms()[row];
  }

 private:
  static constexpr std::uint16_t kNone = 0xFFFF;

  static PrefixKind PrefixOf(std::uint8_t b) {
    if (isa::SegmentOfPrefix(b) >= 0) return PrefixKind::Segment;
    for (const InstructionForm* form : isa::FormsWithFirstByte(b)) {
      if (form->family == Family::Lock) return PrefixKind::Lock;
      // The table's first repeat row is REP; the other byte repeats while not equal.
      if (form->family == Family::Repeat)
        return form->opcode == FirstRepeatPrefix().opcode ? PrefixKind::Rep : PrefixKind::RepNe;
    }
    return PrefixKind::None;
  }

  PrefixKind prefix_[256] = {};
  bool twoByteOpcode_[256] = {};
  std::uint16_t fitting_[256][8][2][2] = {};
  std::vector<bool> registerFirstRow_;  // by the index of the form
};

const DecodeIndex& TheDecodeIndex() {
  static const DecodeIndex index;
  return index;
}

std::uint8_t OperationWidth(const InstructionForm& form, std::uint8_t opcode) {
  switch (form.width) {
    case isa::Width::Byte: return 1;
    case isa::Width::Word: return 2;
    case isa::Width::ByWidthBit: return isa::WidthBitOf(form, opcode) ? 2 : 1;
    case isa::Width::None:
    case isa::Width::Far: return 0;
  }
  return 0;
}

// Reads the fields of the instruction in the order they stand in the bytes.
class FieldReader {
 public:
  FieldReader(std::span<const std::uint8_t> bytes, std::size_t position, std::size_t next)
      : bytes_(bytes), position_(position), next_(next) {}

  // A field of width bytes; false when the bytes end first.
  bool Take(std::uint8_t width, bool signExtends, DecodedField& field) {
    field.offset = static_cast<std::uint8_t>(next_ - position_);
    field.width = width;
    if (next_ + width > bytes_.size()) {
      next_ = bytes_.size();
      return false;
    }
    field.bits = width == 2 ? static_cast<std::uint16_t>(bytes_[next_] | bytes_[next_ + 1] << 8) : bytes_[next_];
    if (width == 1)
      field.value = signExtends ? static_cast<std::int8_t>(field.bits) : field.bits;
    else
      field.value = signExtends ? static_cast<std::int16_t>(field.bits) : field.bits;
    next_ += width;
    return true;
  }
  std::size_t next() const { return next_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_;
  std::size_t next_;
};

// The operand set in its place, which is as default-made.
void SetRegister(DecodedOperand& op, unsigned reg, std::uint8_t width) {
  op.kind = DecodedOperandKind::Register;
  op.reg = static_cast<std::uint8_t>(reg);
  op.width = width;
}

void SetNumber(DecodedOperand& op, std::int32_t value) {
  op.kind = DecodedOperandKind::Immediate;
  op.field.value = value;
  op.field.bits = static_cast<std::uint16_t>(value);
}

// What the ModR/M byte's r/m field and its displacement say.
bool ReadRm(std::uint8_t modrm, std::uint8_t width, FieldReader& reader, DecodedOperand& op) {
  const isa::Mod mod = isa::ModOf(modrm);
  const unsigned rm = isa::RmOf(modrm);
  if (mod == isa::Mod::Register) {
    SetRegister(op, rm, width == 0 ? 2 : width);
    return true;
  }
  op.kind = DecodedOperandKind::Memory;
  op.width = width;
  if (mod == isa::Mod::NoDisplacement && rm == isa::kDirectAddressRm) {
    op.direct = true;
    return reader.Take(2, false, op.field);
  }
  const isa::IndexForm& form = isa::IndexFormOf(rm);
  op.rm = static_cast<std::uint8_t>(rm);
  op.base = form.base;
  op.index = form.index;
  if (mod == isa::Mod::NoDisplacement) return true;  // no displacement: a field of width 0
  return reader.Take(mod == isa::Mod::Displacement8 ? 1 : 2, true, op.field);
}

// The string instructions as ZARVO spells them without an operand: the
// mnemonic of the row with the size as a suffix.
struct SizedStringMnemonic {
  std::string_view mnemonic;
  std::string_view byteForm;
  std::string_view wordForm;
};
constexpr SizedStringMnemonic kSizedStringMnemonics[] = {
    {"MOVS", "MOVSB", "MOVSW"}, {"CMPS", "CMPSB", "CMPSW"}, {"SCAS", "SCASB", "SCASW"},
    {"LODS", "LODSB", "LODSW"}, {"STOS", "STOSB", "STOSW"},
};

std::string_view SpelledMnemonic(const InstructionForm& form, std::uint8_t size) {
  if (form.family != Family::String) return form.mnemonic;
  for (const SizedStringMnemonic& m : kSizedStringMnemonics)
    if (m.mnemonic == form.mnemonic) return size == 1 ? m.byteForm : m.wordForm;
  return form.mnemonic;
}

bool IsSizeGiving(const DecodedOperand& op, Shape shape) {
  // A shift count in CL and the port register DX are read as text, not as
  // registers: they give no size.
  return op.kind == DecodedOperandKind::Register && shape != Shape::CL && shape != Shape::DX;
}

}  // namespace

std::string_view DecodeStatusText(DecodeStatus status) {
  switch (status) {
    case DecodeStatus::Decoded: return "an instruction";
    case DecodeStatus::UnknownOpcode: return "no 8086 instruction that ZARVO writes";
    case DecodeStatus::LaterProcessor: return "an instruction of a later processor";
    case DecodeStatus::Truncated: return "an instruction cut off at the end";
    case DecodeStatus::StrayPrefix: return "a prefix repeated before its instruction";
  }
  return {};
}

namespace {

// Fills d, a new one, in place: one instruction is decoded for nearly every
// byte of a statement, and copies of it on every way out would cost a tenth
// of that.
void DecodeInto(DecodedInstruction& d, std::span<const std::uint8_t> bytes, std::size_t position,
                std::uint16_t address) {
  d.address = address;
  const auto endsAt = [&](std::size_t end, DecodeStatus status) {
    d.status = status;
    d.length = static_cast<std::uint8_t>(end - position);
  };
  if (position >= bytes.size()) return endsAt(position, DecodeStatus::Truncated);

  const DecodeIndex& index = TheDecodeIndex();
  // The prefixes: one of each kind at most.
  std::size_t at = position;
  for (;; ++at) {
    if (at >= bytes.size()) return endsAt(at, DecodeStatus::Truncated);
    const std::uint8_t b = bytes[at];
    const std::uint8_t offset = static_cast<std::uint8_t>(at - position);
    const PrefixKind kind = index.Prefix(b);
    if (kind == PrefixKind::None) break;
    if (kind == PrefixKind::Segment) {
      if (d.prefixes.segment != kNoRegister) return endsAt(at, DecodeStatus::StrayPrefix);
      d.prefixes.segment = static_cast<std::int8_t>(isa::SegmentOfPrefix(b));
      d.prefixes.segmentOffset = offset;
    } else if (kind == PrefixKind::Lock) {
      if (d.prefixes.lock) return endsAt(at, DecodeStatus::StrayPrefix);
      d.prefixes.lock = true;
      d.prefixes.lockOffset = offset;
    } else {
      if (d.prefixes.repeat != RepeatPrefix::None) return endsAt(at, DecodeStatus::StrayPrefix);
      d.prefixes.repeat = kind == PrefixKind::Rep ? RepeatPrefix::Rep : RepeatPrefix::RepNe;
      d.prefixes.repeatOffset = offset;
    }
  }
  d.prefixes.count = static_cast<std::uint8_t>(at - position);
  d.opcodeOffset = d.prefixes.count;

  const std::uint8_t opcode = bytes[at];
  if (IsLaterProcessorOpcode(opcode)) return endsAt(at + 1, DecodeStatus::LaterProcessor);
  bool more = false;
  const InstructionForm* form = index.Fitting(bytes, at, d.prefixes.segment != kNoRegister, more);
  if (form == nullptr)
    return more ? endsAt(bytes.size(), DecodeStatus::Truncated) : endsAt(at + 1, DecodeStatus::UnknownOpcode);

  d.form = form;
  d.shortJump = form->family == Family::Jump && form->first == Shape::Relative8;
  d.far = form->width == isa::Width::Far;
  d.size = OperationWidth(*form, opcode);
  d.mnemonic = SpelledMnemonic(*form, d.size);
  const bool hasModRM = HasModRM(*form);
  const std::uint8_t modrm = hasModRM ? bytes[at + 1] : 0;
  FieldReader reader(bytes, position, at + form->opcodeBytes + (hasModRM ? 1 : 0));

  // The memory operand's width: none where it holds an address or a pointer.
  const bool addressOnly = form->family == Family::LoadAddress || form->family == Family::LoadPointer;
  const std::uint8_t rmWidth = addressOnly || d.far ? 0 : d.size;
  bool whole = true;
  // The displacement stands before every other field, whichever operand
  // holds it.
  DecodedOperand rmOperand;
  if (hasModRM && (IsRmShape(form->first) || IsRmShape(form->second)))
    whole = ReadRm(modrm, rmWidth, reader, rmOperand);

  for (Shape shape : {form->first, form->second}) {
    if (!whole) break;
    if (shape == Shape::None || shape == Shape::SegmentNote) continue;
    // Built in its place: d is new, its operands as default-made.
    DecodedOperand& op = d.operands[d.operandCount++];
    switch (shape) {
      case Shape::None:
      case Shape::SegmentNote: break;
      case Shape::Accumulator: SetRegister(op, isa::kAccumulator, d.size); break;
      case Shape::AX: SetRegister(op, isa::kAccumulator, 2); break;
      case Shape::DX: SetRegister(op, isa::kDataRegister, 2); break;
      case Shape::CL: SetRegister(op, isa::kCountRegister, 1); break;
      case Shape::One: SetNumber(op, 1); break;
      case Shape::Three: SetNumber(op, isa::kBreakpointInterrupt); break;
      case Shape::Register: SetRegister(op, isa::RegFieldOf(modrm), d.size); break;
      case Shape::Register16: SetRegister(op, isa::RegFieldOf(modrm), 2); break;
      case Shape::RegisterInOpcode: SetRegister(op, isa::PartOf(*form, opcode), d.size == 0 ? 2 : d.size); break;
      case Shape::SegmentRegister:
        SetRegister(op, isa::RegFieldOf(modrm), 2);
        op.kind = DecodedOperandKind::SegmentRegister;
        break;
      case Shape::SegmentInOpcode:
        SetRegister(op, isa::PartOf(*form, opcode), 2);
        op.kind = DecodedOperandKind::SegmentRegister;
        break;
      case Shape::RegisterOrMemory:
      case Shape::RegisterInRm:
      case Shape::Memory: op = rmOperand; break;
      case Shape::DirectAddress:
        op.kind = DecodedOperandKind::Memory;
        op.direct = true;
        op.width = d.size;
        whole = reader.Take(2, false, op.field);
        break;
      case Shape::Immediate:
        op.kind = DecodedOperandKind::Immediate;
        op.width = d.size;
        whole = reader.Take(d.size, false, op.field);
        break;
      case Shape::Immediate8:
        op.kind = DecodedOperandKind::Immediate;
        op.width = 1;
        whole = reader.Take(1, false, op.field);
        break;
      case Shape::Immediate16:
        op.kind = DecodedOperandKind::Immediate;
        op.width = 2;
        whole = reader.Take(2, false, op.field);
        break;
      case Shape::SignedImmediate8:
        op.kind = DecodedOperandKind::Immediate;
        op.width = 2;
        op.signExtended = true;
        whole = reader.Take(1, true, op.field);
        break;
      case Shape::Relative8:
      case Shape::Relative16:
        op.kind = DecodedOperandKind::Relative;
        op.width = shape == Shape::Relative8 ? 1 : 2;
        whole = reader.Take(op.width, true, op.field);
        break;
      case Shape::FarPointer:
        op.kind = DecodedOperandKind::FarPointer;
        whole = reader.Take(2, false, op.field) && reader.Take(2, false, op.segment);
        break;
      case Shape::EscapeNumber:
        SetNumber(op, static_cast<std::int32_t>(isa::PartOf(*form, opcode) * 8 + isa::RegFieldOf(modrm)));
        break;
    }
  }
  if (!whole) return endsAt(bytes.size(), DecodeStatus::Truncated);

  d.status = DecodeStatus::Decoded;
  d.length = static_cast<std::uint8_t>(reader.next() - position);
  const std::uint16_t next = static_cast<std::uint16_t>(address + d.length);
  for (std::uint8_t k = 0; k < d.operandCount; ++k) {
    DecodedOperand& op = d.operands[k];
    if (op.kind == DecodedOperandKind::Relative) op.target = static_cast<std::uint16_t>(next + op.field.value);
  }

  // ZARVO takes the width from a register operand, else from a keyword.
  if (form->width == isa::Width::ByWidthBit || form->second == Shape::SignedImmediate8) {
    const Shape shapes[2] = {form->first, form->second};
    bool given = false;
    for (std::uint8_t k = 0, s = 0; s < 2; ++s) {
      if (shapes[s] == Shape::None || shapes[s] == Shape::SegmentNote) continue;
      if (IsSizeGiving(d.operands[k], shapes[s])) given = true;
      ++k;
    }
    d.needsSizeKeyword = !given && form->family != Family::String;
  }

  // Two registers in the order that ZARVO's own choice reverses: the
  // mnemonic has a reg,r/m row beside this r/m,reg one.
  if (form->first == Shape::RegisterOrMemory && form->second == Shape::Register &&
      isa::ModOf(modrm) == isa::Mod::Register && index.HasRegisterFirstRow(*form))
    d.reversedRegisters = true;
}

}  // namespace

DecodedInstruction DecodeInstruction(std::span<const std::uint8_t> bytes, std::size_t position,
                                     std::uint16_t address) {
  DecodedInstruction d;
  DecodeInto(d, bytes, position, address);
  return d;
}

// --- writing the text ---

namespace {

// Numbers below 10 as decimal digits, others in hexadecimal with H (and a 0
// before a first digit that is a letter).
std::string NumberText(std::int32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const bool negative = value < 0;
  std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
  char buffer[11];  // a sign, a 0, eight digits, the H
  char* end = buffer + sizeof buffer;
  char* first = end;
  if (magnitude < 10) {
    *--first = static_cast<char>('0' + magnitude);
  } else {
    *--first = 'H';
    do {
      *--first = kDigits[magnitude & 15];
      magnitude >>= 4;
    } while (magnitude != 0);
    if (*first > '9') *--first = '0';
  }
  if (negative) *--first = '-';
  return std::string(first, end);
}

std::string_view RegisterName(const DecodedOperand& op) {
  if (op.kind == DecodedOperandKind::SegmentRegister) return isa::kSegmentRegisterNames[op.reg & 3];
  return op.width == 1 ? isa::kByteRegisterNames[op.reg & 7] : isa::kWordRegisterNames[op.reg & 7];
}

std::string_view SizeKeyword(std::uint8_t width) { return width == 1 ? "BYTE PTR " : "WORD PTR "; }

// Writes into one text: an instruction is written for nearly every few bytes
// of a statement, and pieces put together would each be a string of its own.
class TextWriter {
 public:
  TextWriter(const DecodedInstruction& d, const FieldRenderer& render) : d_(d), render_(render) {}

  // The operand as ZARVO reads it; segment is the override's register or -1.
  void Operand(const DecodedOperand& op, int segment, bool sizeKeyword, std::string& text) const {
    switch (op.kind) {
      case DecodedOperandKind::None: return;
      case DecodedOperandKind::Register:
      case DecodedOperandKind::SegmentRegister: text += RegisterName(op); return;
      case DecodedOperandKind::Immediate:
        // The numbers in the opcode are written as ZARVO wants them: the
        // count 1 and the ESC number as digits, INT 3 as 3.
        if (op.field.width == 0) {
          text += std::to_string(op.field.value);
          return;
        }
        text += render_(d_, op, FieldRole::Immediate);
        return;
      case DecodedOperandKind::Relative: text += render_(d_, op, FieldRole::Target); return;
      case DecodedOperandKind::FarPointer:
        text += render_(d_, op, FieldRole::FarSegment);
        text += ':';
        text += render_(d_, op, FieldRole::FarOffset);
        return;
      case DecodedOperandKind::Memory: Memory(op, segment, sizeKeyword, text); return;
    }
  }

 private:
  void Memory(const DecodedOperand& op, int segment, bool sizeKeyword, std::string& text) const {
    if (sizeKeyword) text += d_.far ? "DWORD PTR " : SizeKeyword(d_.size);
    if (op.direct) {
      // A direct address is written with a segment (DS: where there is no
      // override) or after a PTR keyword, which supplies DS:.
      if (segment >= 0) {
        text += isa::kSegmentRegisterNames[segment];
        text += ':';
      } else if (!sizeKeyword) {
        text += isa::kSegmentRegisterNames[isa::kDataSegment];
        text += ':';
      }
      text += render_(d_, op, FieldRole::Address);
      return;
    }
    if (segment >= 0) {
      text += isa::kSegmentRegisterNames[segment];
      text += ':';
    }
    const std::string_view registers = isa::IndexFormOf(op.rm).text;
    if (op.field.width == 0) {
      text += '[';
      text += registers;
      text += ']';
      return;
    }
    const std::string displacement = render_(d_, op, FieldRole::Displacement);
    // ZARVO reads only so much of the text between the brackets: a longer
    // displacement stands before them.
    if (registers.size() + 1 + displacement.size() > isa::kIndexTextLimit) {
      text += displacement;
      text += '[';
      text += registers;
      text += ']';
      return;
    }
    text += '[';
    text += registers;
    if (!displacement.starts_with("-")) text += '+';
    text += displacement;
    text += ']';
  }

  const DecodedInstruction& d_;
  const FieldRenderer& render_;
};

bool HasMemoryOperand(const DecodedInstruction& d) {
  for (std::uint8_t k = 0; k < d.operandCount; ++k)
    if (d.operands[k].kind == DecodedOperandKind::Memory) return true;
  return false;
}

// The register a string instruction's segment override applies to, named in
// the operand that carries the override (LODS ES:WORD PTR SI).
std::string_view StringOperandRegister(const InstructionForm& form) {
  const bool readsSource = form.mnemonic != "SCAS" && form.mnemonic != "STOS";
  return isa::kWordRegisterNames[readsSource ? isa::kSourceIndex : isa::kDestinationIndex];
}

}  // namespace

std::string DefaultFieldText(const DecodedInstruction& instruction, const DecodedOperand& operand, FieldRole role) {
  switch (role) {
    case FieldRole::Target: {
      // From the first byte of the instruction, which is what $ stands for.
      const std::int32_t distance = instruction.length + operand.field.value;
      if (distance == 0) return "$";
      return distance > 0 ? "$+" + NumberText(distance) : "$-" + NumberText(-distance);
    }
    case FieldRole::FarSegment: return NumberText(operand.segment.bits);
    case FieldRole::Displacement:
      // A negative number from -128 on would take the 8-bit form: a 16-bit
      // displacement of that value is written as its bits.
      if (operand.field.width == 2 && operand.field.value < 0 && operand.field.value >= -128)
        return NumberText(operand.field.bits);
      return NumberText(operand.field.value);
    case FieldRole::Immediate: return NumberText(operand.signExtended ? operand.field.value : operand.field.bits);
    case FieldRole::Address:
    case FieldRole::FarOffset: return NumberText(operand.field.bits);
  }
  return {};
}

std::string FormatInstruction(const DecodedInstruction& d, const FieldRenderer& render) {
  if (d.status != DecodeStatus::Decoded || d.form == nullptr) return {};
  const InstructionForm& form = *d.form;
  const DecodedPrefixes& p = d.prefixes;
  const bool isString = form.family == Family::String;

  std::string text;
  if (p.lock) {
    for (const InstructionForm& row : isa::InstructionForms())
      if (row.family == Family::Lock) text += std::string(row.mnemonic) + " ";
  }
  if (p.repeat != RepeatPrefix::None) {
    // A repeat prefix is written only before a string instruction, and not
    // beside a segment override.
    if (!form.repeats || p.segment != kNoRegister) return {};
    const bool comparing = form.mnemonic == "CMPS" || form.mnemonic == "SCAS";
    text += p.repeat == RepeatPrefix::RepNe ? "REPNE " : comparing ? "REPE " : "REP ";
  }
  int segment = p.segment;
  if (segment >= 0) {
    // The override needs an operand to stand on, and a form that writes it.
    const bool carried = HasMemoryOperand(d) || isString || form.first == Shape::SegmentNote;
    if (form.segment != isa::SegmentRule::Written || !carried) return {};
  }

  const TextWriter writer(d, render);
  if (isString) {
    if (segment < 0) {
      text += d.mnemonic;
      return text;
    }
    text += form.mnemonic;
    text += ' ';
    text += isa::kSegmentRegisterNames[segment];
    text += ':';
    text += SizeKeyword(d.size);
    text += StringOperandRegister(form);
    return text;
  }
  text += form.mnemonic;
  if (form.first == Shape::SegmentNote) {
    if (segment >= 0) {
      text += ' ';
      text += isa::kSegmentRegisterNames[segment];
      text += ':';
      text += isa::kWordRegisterNames[isa::kBaseRegister];
    }
    return text;
  }
  if (d.shortJump) text += " SHORT";
  if (d.far) text += " FAR";
  // The indirect transfers name the width of what they jump through.
  const bool transfer = form.family == Family::Jump || form.family == Family::Call;
  for (std::uint8_t k = 0; k < d.operandCount; ++k) {
    const DecodedOperand& op = d.operands[k];
    const bool keyword = op.kind == DecodedOperandKind::Memory && (d.needsSizeKeyword || transfer);
    text += k == 0 ? ' ' : ',';
    writer.Operand(op, segment, keyword, text);
  }
  return text;
}

// --- comparing with ZARVO's own encoding ---

namespace {

// One item of the encoder's code: a fixed byte, or an expression of one or
// two bytes, absolute or relative to the end of its bytes.
struct EncodedItem {
  enum Kind { Byte, ByteExpression, WordExpression, ShortRelative, NearRelative } kind = Byte;
  std::uint8_t value = 0;
  std::string_view text;  // a view into the encoder's items
  std::uint8_t Width() const { return kind == WordExpression || kind == NearRelative ? 2 : 1; }
};

// The encoder's items of the statement text, kept in code.
std::vector<EncodedItem> EncodeText(const std::string& statement, std::uint16_t address, CodeItems& code) {
  std::vector<EncodedItem> items;
  if (statement.size() + 1 > Str255::kMax) return items;
  items.reserve(8);  // an instruction's prefixes, opcode, ModR/M byte and fields
  // The statement as a line with a blank where a label would stand.
  char text[Str255::kMax];
  text[0] = ' ';
  std::copy(statement.begin(), statement.end(), text + 1);
  Str255 line(std::string_view(text, statement.size() + 1));
  const SourceFields fields = SplitLine(line, 'A');
  EncoderInput input;
  input.language = TargetLanguage::Pascal;
  input.locationCounter = address;
  EncodeInstruction(input, fields.operation, fields.operand1, fields.operand2, code);
  for (const CodeItem item : code) {
    EncodedItem e;
    e.text = item.text;
    switch (item.kind) {
      case ItemKind::kByte:
        e.kind = EncodedItem::Byte;
        e.value = item.value;
        break;
      case ItemKind::kByteExpression:
      case ItemKind::kByteDisplacement: e.kind = EncodedItem::ByteExpression; break;
      case ItemKind::kShortRelative: e.kind = EncodedItem::ShortRelative; break;
      case ItemKind::kNearRelative: e.kind = EncodedItem::NearRelative; break;
      case ItemKind::kWordExpression:
      case ItemKind::kLiteralPiece: e.kind = EncodedItem::WordExpression; break;
    }
    items.push_back(e);
  }
  return items;
}

// Whether a decoded field of the width starts at the offset.
bool FieldStandsAt(const DecodedInstruction& d, std::uint8_t offset, std::uint8_t width) {
  for (std::uint8_t k = 0; k < d.operandCount; ++k) {
    const DecodedOperand& op = d.operands[k];
    if (op.field.width == width && op.field.offset == offset && op.field.width != 0) return true;
    if (op.kind == DecodedOperandKind::FarPointer && op.segment.width == width && op.segment.offset == offset)
      return true;
  }
  return false;
}

}  // namespace

Reencoding CompareReencoding(const DecodedInstruction& d, std::span<const std::uint8_t> bytes, std::size_t position,
                             const FieldRenderer& render) {
  return CompareReencodingOfText(d, FormatInstruction(d, render), bytes, position);
}

Reencoding CompareReencodingOfText(const DecodedInstruction& d, const std::string& text,
                                   std::span<const std::uint8_t> bytes, std::size_t position) {
  if (text.empty()) return Reencoding::NoText;
  CodeItems code;
  const std::vector<EncodedItem> items = EncodeText(text, d.address, code);
  if (items.empty()) return Reencoding::NoText;
  std::size_t length = 0;
  for (const EncodedItem& item : items) length += item.Width();
  if (length != d.length || position + length > bytes.size()) return Reencoding::OtherLength;

  bool same = true;
  bool prefixesPermuted = false;
  std::uint8_t offset = 0;
  for (const EncodedItem& item : items) {
    const std::uint8_t width = item.Width();
    std::uint32_t expected = bytes[position + offset];
    if (width == 2) expected |= static_cast<std::uint32_t>(bytes[position + offset + 1]) << 8;
    if (item.kind == EncodedItem::Byte) {
      if (item.value != expected) {
        // LOCK, a repeat prefix and a segment override in another order
        // than ZARVO writes them: the same prefixes.
        const bool amongPrefixes =
            offset < d.prefixes.count &&
            (item.value == bytes[position + d.prefixes.segmentOffset] ||
             item.value == bytes[position + d.prefixes.lockOffset] ||
             item.value == bytes[position + d.prefixes.repeatOffset]);
        if (amongPrefixes)
          prefixesPermuted = true;
        else
          same = false;
      }
    } else {
      // A number must give these bytes; a name stands for the field there.
      const EvalResult r = EvaluateExpression(Scope{nullptr, d.address}, item.text);
      if (r.status == 0 || r.status == EvalRelocatable) {
        std::int32_t value = r.value;
        if (item.kind == EncodedItem::ShortRelative || item.kind == EncodedItem::NearRelative)
          value -= d.address + offset + width;
        const std::uint32_t mask = width == 2 ? 0xFFFF : 0xFF;
        if ((static_cast<std::uint32_t>(value) & mask) != expected) same = false;
      } else if (!FieldStandsAt(d, offset, width)) {
        same = false;
      }
    }
    offset = static_cast<std::uint8_t>(offset + width);
  }
  if (!same) return d.reversedRegisters ? Reencoding::SameLength : Reencoding::OtherLength;
  if (prefixesPermuted) return Reencoding::SameLength;
  return Reencoding::SameBytes;
}
