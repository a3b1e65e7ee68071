// The working state of one instruction encoding, the operand model, and the
// operations that every instruction family shares: size keywords, operand
// classification, the constant test and the ModR/M byte with its
// displacement. Each operation acts on the state of the current call; none
// reports an error itself, a failing check sets Failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/str255.h"
#include "encoder/encoder.h"
#include "expr/code_items.h"

enum OperandSize : std::uint8_t { osByte = 0, osWord = 1, osUnknown = 2 };

enum OperandKind : std::uint8_t {
  okRegister = 0,
  okSegmentRegister = 1,
  okImmediate = 2,
  okIndexedMemory = 3,
  okDirectMemory = 4,
};

struct OperandDescriptor {
  OperandKind kind = okImmediate;
  OperandSize size = osUnknown;  // the register's width; unknown for all but registers
  std::uint8_t code = 0;         // register, segment register or r/m number
};

// A row of the encoder's tables: a mnemonic and the number it stands for.
struct TableEntry {
  std::string_view mnemonic;
  std::uint8_t code;               // the opcode, or the ModR/M reg field of a group
  bool takesSegmentOverride = true;  // false when a segment prefix would change nothing
};

// The first row of a table whose mnemonic is the word; tables are searched
// from the first row to the last.
template <typename Entry, std::size_t N>
const Entry* FindMnemonic(const Entry (&table)[N], std::string_view mnemonic) {
  for (const Entry& e : table)
    if (mnemonic == e.mnemonic) return &e;
  return nullptr;
}

// SegmentOverride values 0 to 3 are ES, CS, SS, DS; this one means none.
constexpr std::uint8_t kNoSegmentOverride = 4;

// Created afresh for every statement; nothing of it outlives the call.
struct EncoderState {
  const EncoderInput& input;
  Str255 mnemonic{};
  Str255 operand1{};
  Str255 operand2{};
  OperandSize size = osUnknown;
  std::uint8_t segmentOverride = kNoSegmentOverride;
  bool lockPrefix = false;
  bool failed = false;
  OperandDescriptor desc1{};
  OperandDescriptor desc2{};
  std::int32_t constantValue = 0;
  std::int32_t signExtendedImmediate = 0;  // the byte of the 83 form, kept from the opcode test
  CodeItems result{};
};

// Operand reading (operands.cpp).
void ApplyPtrKeyword(EncoderState& st, Str255& text);
void ApplySizeWord(EncoderState& st);
void ClassifyOperand(EncoderState& st, Str255& text, OperandDescriptor& desc);
Str255 NormaliseIndexText(std::string_view inner);
OperandSize MergeSize(EncoderState& st, OperandSize current, OperandSize next);
std::uint8_t WidthBit(EncoderState& st, OperandSize size);
bool IsConstant(EncoderState& st, std::string_view text);
void AppendModRM(EncoderState& st, int regField, const Str255& text, const OperandDescriptor& desc);
void DropFirstWord(Str255& text);

// Item writing shared by the families.
void SetByte(EncoderState& st, int value);     // the result becomes that byte
void AppendByte(EncoderState& st, int value);  // one more byte
// An item of an operand text, of the given kind. An operand text that
// begins like a mark (BeginsLikeAMark) fails the statement.
void AppendOperandItem(EncoderState& st, std::string_view text, ItemKind kind = ItemKind::kWordExpression);
// The immediate operand as an item of the instruction's size: a byte
// expression for byte size, a word item otherwise.
void AppendImmediate(EncoderState& st, std::string_view text);

// Dispatch helpers (encoder.cpp).
void TakeMnemonicFromOperand(EncoderState& st);
void EncodeStringInstruction(EncoderState& st);

// Jumps, calls and loops (jumps.cpp).
enum JumpKind : std::uint8_t { jkCall = 0, jkJmp = 1 };
void EncodeShortJump(EncoderState& st);
void EncodeJumpOrCall(EncoderState& st, JumpKind kind);
void EncodeRelativeBranch(EncoderState& st);

// Two-operand group (two_operand.cpp). Returns whether the statement may
// carry a segment override prefix (IN, OUT and LEA never do).
bool EncodeTwoOperandGroup(EncoderState& st);

// One-operand group, shifts and rotates (one_operand.cpp).
bool IsShiftShape(const Str255& mnemonic);
void EncodeShiftGroup(EncoderState& st);
// Returns whether the statement may carry a segment override prefix (the
// relative branches never do).
bool EncodeOneOperandGroup(EncoderState& st);
