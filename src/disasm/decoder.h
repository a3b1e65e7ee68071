// Reading 8086 machine code back: one instruction at a position, its
// prefixes apart from it, its operands as fields of the bytes, the mnemonic
// as ZARVO spells it, and whether ZARVO writes the text back to the same
// bytes. The forms are read from the same table of instruction forms that the
// encoder writes from, so an instruction is described once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "isa/instruction_forms.h"

// Whether the bytes at the position are a whole 8086 instruction, or why not.
enum class DecodeStatus : std::uint8_t {
  Decoded,         // a whole 8086 instruction
  UnknownOpcode,   // no 8086 instruction of ZARVO's forms is made of these bytes
  LaterProcessor,  // a prefix or opcode of a later processor: 0F, 60-6F, C0, C1, C8, C9, 64-67
  Truncated,       // the bytes end inside the instruction
  StrayPrefix,     // a prefix of a kind the instruction already has (two segment overrides): the bytes up to it
};

// A few words for a comment beside the bytes that are not an instruction.
std::string_view DecodeStatusText(DecodeStatus status);

// A run of bytes inside the instruction that holds a number.
struct DecodedField {
  std::uint8_t offset = 0;  // of its first byte, from the first byte of the instruction (its prefixes included)
  std::uint8_t width = 0;   // 0 (the number is part of the opcode), 1 or 2
  std::uint16_t bits = 0;   // the bytes as stored, low byte first
  // The number the bytes stand for: sign-extended where the processor extends
  // them (an 8-bit displacement, the byte immediate of 83, a relative
  // distance), else the bits as they are.
  std::int32_t value = 0;
};

enum class DecodedOperandKind : std::uint8_t {
  None,
  Register,         // reg: 0-7, AL..BH for byte width, AX..DI for word width
  SegmentRegister,  // reg: 0 ES, 1 CS, 2 SS, 3 DS
  Memory,           // through base and index registers, or a direct address
  Immediate,        // a number in the code (or in the opcode: the ESC number, INT 3, a shift count of 1)
  Relative,         // a target as a distance from the end of the instruction
  FarPointer,       // an offset and a segment
};

// The register numbers of base and index (16-bit register numbers: BX 3, BP 5, SI 6, DI 7).
constexpr std::int8_t kNoRegister = -1;

struct DecodedOperand {
  DecodedOperandKind kind = DecodedOperandKind::None;
  std::uint8_t width = 0;  // 1 byte, 2 word, 0 none (a memory operand of LEA, a far pointer)
  std::uint8_t reg = 0;    // Register, SegmentRegister
  // Memory: the r/m number (0 BX+SI ... 7 BX) unless direct.
  bool direct = false;
  std::uint8_t rm = 0;
  std::int8_t base = kNoRegister;
  std::int8_t index = kNoRegister;
  // Memory: the displacement (width 0 for none) or the direct address.
  // Immediate: the number. Relative: the distance. FarPointer: the offset.
  DecodedField field;
  DecodedField segment;      // FarPointer: the segment
  bool signExtended = false; // Immediate: a byte that the processor widens to a word (83)
  std::uint16_t target = 0;  // Relative: the address after the instruction plus the distance
};

// The repeat prefix F3 (REP, REPE, REPZ) or F2 (REPNE, REPNZ).
enum class RepeatPrefix : std::uint8_t { None, Rep, RepNe };

struct DecodedPrefixes {
  std::uint8_t count = 0;                     // prefix bytes in front of the opcode
  std::int8_t segment = kNoRegister;          // override: 0 ES, 1 CS, 2 SS, 3 DS
  std::uint8_t segmentOffset = 0;             // where its byte stands
  bool lock = false;
  std::uint8_t lockOffset = 0;
  RepeatPrefix repeat = RepeatPrefix::None;
  std::uint8_t repeatOffset = 0;
};

// How ZARVO writes the text of the instruction (FormatInstruction) back.
enum class Reencoding : std::uint8_t {
  SameBytes,   // to these very bytes
  SameLength,  // to other bytes of the same length and effect: the second encoding of a register
               // pair, or the prefixes in another order
  OtherLength, // to a form of another length (A1 for 8B 06, 83 for 81 with a small constant), or to
               // other bytes that are no mere second encoding
  NoText,      // ZARVO has no text for it (AAM with a base other than 10, a prefix it cannot write there)
};

struct DecodedInstruction {
  DecodeStatus status = DecodeStatus::UnknownOpcode;
  // The bytes taken: for a status other than Decoded, the bytes to write as
  // data (up to and including the byte that is not understood; all that is
  // left when Truncated).
  std::uint8_t length = 0;
  std::uint16_t address = 0;  // of the first byte
  DecodedPrefixes prefixes;
  std::uint8_t opcodeOffset = 0;  // where the opcode stands, behind the prefixes
  const isa::InstructionForm* form = nullptr;  // the row of the table the bytes were read by
  std::string_view mnemonic;      // as ZARVO spells it: MOVSB, JNE, RETF, JMP (with SHORT or FAR below)
  bool shortJump = false;         // JMP SHORT
  bool far = false;               // CALL FAR, JMP FAR
  std::uint8_t operandCount = 0;
  DecodedOperand operands[2];     // in ZARVO's order: destination first
  // ZARVO takes the operand size from a register or a size keyword; true when
  // no operand gives it and BYTE PTR or WORD PTR is written.
  bool needsSizeKeyword = false;
  std::uint8_t size = 0;          // the operation's width: 1 byte, 2 word, 0 none
  // The second encoding of a register-to-register instruction: the direction
  // bit reversed against ZARVO's choice (89 C1 for MOV CX,AX, which ZARVO
  // writes 8B C8; likewise ADD ADC SUB SBB AND OR XOR CMP).
  bool reversedRegisters = false;
};

// Decodes the instruction that starts at bytes[position]; address is the
// address of that byte (relative targets are counted from it). Never reads
// past the end of bytes.
DecodedInstruction DecodeInstruction(std::span<const std::uint8_t> bytes, std::size_t position,
                                     std::uint16_t address);

// The part of an operand that a field renderer is asked for.
enum class FieldRole : std::uint8_t {
  // Inside the brackets after the base and index, [BP+text] ("-" takes no
  // "+"); before them, text[BP], when the brackets would hold more than the
  // 20 characters ZARVO reads there.
  Displacement,
  Address,       // a direct address: DS:text
  Immediate,     // a number operand: MOV AX,text
  Target,        // a relative target: JNE text
  FarOffset,     // CALL FAR segment:text
  FarSegment,    // CALL FAR text:offset
};

// The source text of one field: a number, a host name, a label. The default
// writes numbers (hexadecimal with H from 10 on, signed where the field is
// signed) and a relative target as $ plus or minus its distance from the
// instruction's first byte.
using FieldRenderer =
    std::function<std::string(const DecodedInstruction& instruction, const DecodedOperand& operand, FieldRole role)>;
std::string DefaultFieldText(const DecodedInstruction& instruction, const DecodedOperand& operand, FieldRole role);

// The instruction as a ZARVO statement without label or comment ("MOV
// CX,[BP+6]", "REP MOVSB", "LOCK INC WORD PTR ES:[BX]"), its fields written
// by the renderer; empty when the status is not Decoded or ZARVO has no text
// for it.
std::string FormatInstruction(const DecodedInstruction& instruction,
                              const FieldRenderer& render = DefaultFieldText);

// Encodes FormatInstruction(instruction, render) with ZARVO's own encoder and
// compares the code with bytes[position ...]: the bytes it fixes must be
// these, and each field must stand at the same place with the same width. A
// field whose text is a number must give the same bytes; one that names
// something (a host name, a label) is taken to stand for the field's value,
// but ZARVO chooses the long forms for it.
Reencoding CompareReencoding(const DecodedInstruction& instruction, std::span<const std::uint8_t> bytes,
                             std::size_t position, const FieldRenderer& render = DefaultFieldText);
// The same for the text FormatInstruction wrote with the renderer, when the
// caller has it already.
Reencoding CompareReencodingOfText(const DecodedInstruction& instruction, const std::string& text,
                                   std::span<const std::uint8_t> bytes, std::size_t position);
