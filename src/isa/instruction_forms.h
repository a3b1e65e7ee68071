// The one description of the 8086 instruction set that ZARVO writes: a table
// of instruction forms, one row per form, read by the encoder from text to
// bytes and by the decoder from bytes to text. It is pure data; the encoder
// maps each row's family to the routine that reads that family's operand
// texts, and the decoder reads the bytes by the opcode, the ModR/M reg field
// and the operand shapes of the rows.
//
// The rows stand in the order of the encoder's dispatch: the prefix words,
// the instructions without operands, the repeat prefixes, JMP and CALL, the
// shifts, the two-operand group, the one-operand group and the string
// instructions. Within a mnemonic the rows stand in the order its family
// tries them, and the first row of an opcode gives the spelling the decoder
// writes (JE rather than JZ, SHL rather than SAL, NOP rather than XCHG AX,AX).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace isa {

// Which routine of the encoder reads the operand texts of a row, and so which
// stage of the dispatch finds it.
enum class Family : std::uint8_t {
  Lock,            // LOCK in front of any instruction
  NoOperand,       // CLD, RET, XLAT: the opcode alone
  AsciiAdjust,     // AAM, AAD: the opcode and the base 10
  Repeat,          // REP and its variants in front of a string instruction
  Jump,            // JMP: short, near, far, direct and indirect
  Call,            // CALL: near, far, direct and indirect
  Shift,           // the shifts and rotates, with a count of 1 or CL
  In,
  Out,
  Escape,          // ESC number,r/m
  Mov,
  Xchg,
  LoadAddress,     // LEA
  LoadPointer,     // LDS, LES
  Arithmetic,      // ADD OR ADC SBB AND SUB XOR CMP
  Test,
  RelativeBranch,  // the conditional jumps, the loops and JCXZ: short only
  IncDec,
  Stack,           // PUSH, POP
  Unary,           // NOT NEG MUL IMUL DIV IDIV
  Return,          // RET n, RETF n
  Interrupt,       // INT n
  Xlat,            // XLAT with an operand that names the segment
  String,          // MOVS CMPS SCAS LODS STOS, the size from a suffix or an operand
};

// The stages of the dispatch, in its order. A mnemonic may stand in more
// than one (RET alone and RET n); a stage looks only at its own rows.
enum class Stage : std::uint8_t {
  Prefix,       // LOCK, before everything
  NoOperands,   // both operand fields empty
  Repeat,       // REP and its variants
  Transfer,     // JMP and CALL, whose operand keywords are their own
  Shift,        // the shifts, with one operand or two
  TwoOperands,  // IN OUT ESC MOV XCHG LEA LDS LES, the arithmetic group, TEST
  OneOperand,   // the relative branches, INC DEC PUSH POP, the F6 group, RET n, INT, XLAT
  Strings,      // what the other stages leave: MOVSB, STOS W, LODS ES:WORD PTR X
};

constexpr Stage StageOf(Family family) {
  switch (family) {
    case Family::Lock: return Stage::Prefix;
    case Family::NoOperand:
    case Family::AsciiAdjust: return Stage::NoOperands;
    case Family::Repeat: return Stage::Repeat;
    case Family::Jump:
    case Family::Call: return Stage::Transfer;
    case Family::Shift: return Stage::Shift;
    case Family::In:
    case Family::Out:
    case Family::Escape:
    case Family::Mov:
    case Family::Xchg:
    case Family::LoadAddress:
    case Family::LoadPointer:
    case Family::Arithmetic:
    case Family::Test: return Stage::TwoOperands;
    case Family::RelativeBranch:
    case Family::IncDec:
    case Family::Stack:
    case Family::Unary:
    case Family::Return:
    case Family::Interrupt:
    case Family::Xlat: return Stage::OneOperand;
    case Family::String: return Stage::Strings;
  }
  return Stage::Strings;
}

// What an operand of a form is, in the text and in the bytes.
enum class Shape : std::uint8_t {
  None,
  Accumulator,        // AL or AX, by the width
  AX,                 // AX itself (XCHG AX,reg)
  DX,                 // the port register of IN and OUT
  CL,                 // a shift count in CL
  One,                // a shift count of 1, written or left out; no bytes
  Three,              // INT 3; no bytes
  Register,           // in the ModR/M reg field, by the width
  Register16,         // in the ModR/M reg field, a word register
  RegisterInOpcode,   // in the low three bits of the opcode, by the width
  SegmentRegister,    // in the ModR/M reg field
  SegmentInOpcode,    // in bits 3 and 4 of the opcode
  RegisterOrMemory,   // the ModR/M r/m field, by the width
  RegisterInRm,       // the r/m field holding a register (mod 11)
  Memory,             // the r/m field holding memory (mod other than 11)
  DirectAddress,      // a word address after the opcode, no ModR/M
  Immediate,          // a byte or a word, by the width
  Immediate8,         // a byte: a port, an interrupt number
  Immediate16,        // a word: the stack adjustment of RET n
  SignedImmediate8,   // a byte that the processor widens to a word (83)
  Relative8,          // a short distance
  Relative16,         // a near distance
  FarPointer,         // an offset word and a segment word
  EscapeNumber,       // ESC 0-63: in the opcode's low three bits and the reg field
  SegmentNote,        // a direct address that only names the segment (XLAT ES:TABLE); no bytes
};

// The operation's width: fixed, or from the width bit of the opcode.
// Far is a pointer of offset and segment: a far target, or the double word
// that a far indirect transfer goes through.
enum class Width : std::uint8_t { None, Byte, Word, ByWidthBit, Far };

// How the parts of an instruction stand inside its first opcode byte.
enum class OpcodeParts : std::uint8_t {
  Fixed,             // the byte as it is
  WidthBit,          // + 1 for word width
  WidthAndRegister,  // + 8 for word width, + the register (B0 to BF)
  Register,          // + the register (40 to 5F, 90 to 97)
  Segment,           // + 8 x the segment register (06 to 1F)
  Escape,            // + the ESC number divided by 8 (D8 to DF)
};

// The mask of the bits of the first byte that the parts leave fixed.
constexpr std::uint8_t FixedBitsOf(OpcodeParts parts) {
  switch (parts) {
    case OpcodeParts::Fixed: return 0xFF;
    case OpcodeParts::WidthBit: return 0xFE;
    case OpcodeParts::WidthAndRegister: return 0xF0;
    case OpcodeParts::Register:
    case OpcodeParts::Escape: return 0xF8;
    case OpcodeParts::Segment: return 0xE7;
  }
  return 0xFF;
}

// What a segment override on the operand of a form does.
enum class SegmentRule : std::uint8_t {
  Written,  // its prefix byte is written in front (unless the processor would use that segment anyway)
  Dropped,  // it is read and left out: LEA computes only an offset
  None,     // the form has no operand that could carry one
};

constexpr std::int8_t kNoRegField = -1;

struct InstructionForm {
  std::string_view mnemonic;
  Family family;
  Shape first;   // in the order of the text: destination first
  Shape second;
  std::uint8_t opcode;       // the first byte with every part zero
  std::uint8_t opcodeBytes;  // 1, or 2 when a fixed second byte follows (AAM, AAD)
  std::uint8_t secondByte;
  std::int8_t regField;      // the ModR/M reg field the form fixes, or kNoRegField
  OpcodeParts parts;
  Width width;
  SegmentRule segment;
  bool repeats;              // takes REP and its variants
  // LOCK is taken in front of every form.
};

// The whole table, in the dispatch's order.
std::span<const InstructionForm> InstructionForms();

// The rows of the mnemonic in one stage of the dispatch, in the table's
// order; empty when the stage has none.
std::span<const InstructionForm> FormsOf(std::string_view mnemonic, Stage stage);

// The rows of one mnemonic in all its stages, found by one search: the
// encoder asks for a statement's mnemonic in several stages in turn.
class MnemonicForms {
 public:
  static constexpr std::size_t kStageCount = static_cast<std::size_t>(Stage::Strings) + 1;
  using RowsByStage = std::array<std::span<const InstructionForm>, kStageCount>;

  explicit MnemonicForms(std::string_view mnemonic);
  // The rows in that stage, as FormsOf gives them.
  std::span<const InstructionForm> In(Stage stage) const { return (*rows_)[static_cast<std::size_t>(stage)]; }

 private:
  const RowsByStage* rows_;  // made with the table
};

// The rows whose first opcode byte can be this byte, in the table's order:
// where the decoder starts to read the table from the bytes.
std::span<const InstructionForm* const> FormsWithFirstByte(std::uint8_t byte);

// Whether any stage has rows of the mnemonic.
bool IsMnemonic(std::string_view mnemonic);

// The first row of the rows with these operand shapes, or nullptr.
constexpr const InstructionForm* FindForm(std::span<const InstructionForm> forms, Shape first,
                                          Shape second = Shape::None) {
  for (const InstructionForm& form : forms)
    if (form.first == first && form.second == second) return &form;
  return nullptr;
}

// The first opcode byte of a form with its parts: the width bit (0 or 1), a
// register number, a segment register number or an ESC number.
constexpr std::uint8_t OpcodeOf(const InstructionForm& form, unsigned widthBit = 0, unsigned part = 0) {
  switch (form.parts) {
    case OpcodeParts::Fixed: return form.opcode;
    case OpcodeParts::WidthBit: return static_cast<std::uint8_t>(form.opcode + widthBit);
    case OpcodeParts::WidthAndRegister: return static_cast<std::uint8_t>(form.opcode + 8 * widthBit + part);
    case OpcodeParts::Register: return static_cast<std::uint8_t>(form.opcode + part);
    case OpcodeParts::Segment: return static_cast<std::uint8_t>(form.opcode + 8 * part);
    case OpcodeParts::Escape: return static_cast<std::uint8_t>(form.opcode + part / 8);
  }
  return form.opcode;
}

// The other way: the width bit and the part (register, segment register, the
// ESC number's high three bits) that a first byte of the form holds.
constexpr unsigned WidthBitOf(const InstructionForm& form, std::uint8_t opcode) {
  switch (form.parts) {
    case OpcodeParts::WidthBit: return opcode & 1;
    case OpcodeParts::WidthAndRegister: return (opcode >> 3) & 1;
    default: return 0;
  }
}
constexpr unsigned PartOf(const InstructionForm& form, std::uint8_t opcode) {
  switch (form.parts) {
    case OpcodeParts::WidthAndRegister:
    case OpcodeParts::Register:
    case OpcodeParts::Escape: return opcode & 7;
    case OpcodeParts::Segment: return (opcode >> 3) & 3;
    default: return 0;
  }
}

// The ModR/M reg field of an ESC number.
constexpr int EscapeRegField(unsigned number) { return static_cast<int>(number % 8); }
constexpr unsigned kEscapeNumbers = 64;

// The segment override prefixes: ES 26, CS 2E, SS 36, DS 3E.
constexpr std::uint8_t kSegmentPrefixBase = 0x26;
constexpr std::uint8_t SegmentPrefixOf(unsigned segmentRegister) {
  return static_cast<std::uint8_t>(kSegmentPrefixBase + 8 * segmentRegister);
}
constexpr int SegmentOfPrefix(std::uint8_t byte) {
  return (byte & 0xE7) == kSegmentPrefixBase ? (byte >> 3) & 3 : -1;
}

// The string instructions take their size from a suffix of the mnemonic
// (MOVSB) as from an operand (MOVS B): the base names have this length.
constexpr std::size_t kStringMnemonicLength = 4;

// The size words: before the first operand (INC BYTE [BX]), and as the
// operand or suffix of a string instruction (MOVS W, MOVSB).
constexpr std::string_view kByteSizeWords[] = {"B", "BYTE"};
constexpr std::string_view kWordSizeWords[] = {"W", "WORD"};

// The ModR/M byte: mod in bits 6 and 7, the reg field in bits 3 to 5, r/m in
// bits 0 to 2.
enum class Mod : std::uint8_t { NoDisplacement = 0, Displacement8 = 1, Displacement16 = 2, Register = 3 };
constexpr std::uint8_t ModRMByte(Mod mod, unsigned regField, unsigned rm) {
  return static_cast<std::uint8_t>(static_cast<unsigned>(mod) << 6 | (regField & 7) << 3 | (rm & 7));
}
constexpr Mod ModOf(std::uint8_t modrm) { return static_cast<Mod>(modrm >> 6); }
constexpr unsigned RegFieldOf(std::uint8_t modrm) { return (modrm >> 3) & 7; }
constexpr unsigned RmOf(std::uint8_t modrm) { return modrm & 7; }

// With mod 00, r/m 6 is a direct address; [BP] alone is written with an
// 8-bit displacement of zero.
constexpr unsigned kDirectAddressRm = 6;

// The register numbers of the processor, in the order of its encodings.
constexpr std::string_view kByteRegisterNames[] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};
constexpr std::string_view kWordRegisterNames[] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};
constexpr std::string_view kSegmentRegisterNames[] = {"ES", "CS", "SS", "DS"};
constexpr unsigned kAccumulator = 0;  // AL, AX
constexpr unsigned kCountRegister = 1;  // CL
constexpr unsigned kDataRegister = 2;   // DX
constexpr unsigned kBaseRegister = 3;   // BX
constexpr unsigned kBasePointer = 5;    // BP
constexpr unsigned kSourceIndex = 6;    // SI
constexpr unsigned kDestinationIndex = 7;  // DI
constexpr unsigned kStackSegment = 2;
constexpr unsigned kDataSegment = 3;

// The memory forms of the r/m field, as written inside brackets (the pairs
// first, so that BX+SI is not read as BX with the displacement +SI), with the
// segment the processor takes without an override.
struct IndexForm {
  std::string_view text;
  std::uint8_t rm;
  std::int8_t base;   // a word register number, or -1
  std::int8_t index;  // a word register number, or -1
  std::uint8_t defaultSegment;
};
constexpr IndexForm kIndexForms[] = {
    {"BX+SI", 0, 3, 6, kDataSegment},  {"BX+DI", 1, 3, 7, kDataSegment}, {"BP+SI", 2, 5, 6, kStackSegment},
    {"BP+DI", 3, 5, 7, kStackSegment}, {"SI", 4, -1, 6, kDataSegment},   {"DI", 5, -1, 7, kDataSegment},
    {"BP", 6, 5, -1, kStackSegment},   {"BX", 7, 3, -1, kDataSegment},
};
// The text between the brackets is read from a field of this many
// characters: a longer displacement is written before the bracket
// (NAME[BP]).
constexpr std::size_t kIndexTextLimit = 20;

constexpr const IndexForm& IndexFormOf(unsigned rm) {
  for (const IndexForm& form : kIndexForms)
    if (form.rm == rm) return form;
  return kIndexForms[0];
}

// INT 3 has its own opcode.
constexpr int kBreakpointInterrupt = 3;

}  // namespace isa
