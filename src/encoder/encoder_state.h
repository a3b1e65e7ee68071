// The working state of one instruction encoding, the operand model, and the
// operations that every instruction family shares: size keywords, operand
// classification, the constant test and the ModR/M byte with its
// displacement. Each operation acts on the state of the current call; none
// reports an error itself, a failing check sets Failed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "common/str255.h"
#include "encoder/encoder.h"
#include "expr/code_items.h"
#include "isa/instruction_forms.h"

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
  // Memory whose displacement is written [BP+<NAME]: one byte, whatever its
  // value, which the host fills in for a name as it does for its own "<".
  bool byteDisplacement = false;
};

// SegmentOverride values 0 to 3 are ES, CS, SS, DS; this one means none.
constexpr std::uint8_t kNoSegmentOverride = 4;

// Created afresh for every statement; nothing of it outlives the call but
// the items, which go straight into the caller's list.
struct EncoderState {
  // Only the members that have an initialiser are set: the operand texts are
  // copied as far as they are long, and no room of the state is cleared.
  EncoderState(const EncoderInput& input, const Str255& mnemonic, const Str255& operand1, const Str255& operand2,
               CodeItems& result)
      : input(input),
        mnemonic(mnemonic),
        mnemonicForms(mnemonic),
        operand1(operand1),
        operand2(operand2),
        result(result) {
    result.clear();
  }

  const EncoderInput& input;
  Str255 mnemonic;
  isa::MnemonicForms mnemonicForms;  // of the mnemonic as it is now
  Str255 operand1;
  Str255 operand2;
  OperandSize size = osUnknown;
  std::uint8_t segmentOverride = kNoSegmentOverride;
  bool lockPrefix = false;
  bool failed = false;
  OperandDescriptor desc1{};
  OperandDescriptor desc2{};
  std::int32_t constantValue = 0;
  std::int32_t signExtendedImmediate = 0;  // the byte of the 83 form, kept from the form test
  CodeItems& result;
  // The rows of the mnemonic in the stage of the dispatch that handles it.
  std::span<const isa::InstructionForm> forms{};
  // The form whose opcode the result holds: its rule decides whether a
  // segment override is written in front.
  const isa::InstructionForm* form = nullptr;
};

// Operand reading (operands.cpp).
void ApplyPtrKeyword(EncoderState& st, Str255& text);
void ApplySizeWord(EncoderState& st);
// A register of two letters, or an immediate for any other pair.
OperandDescriptor ClassifyTwoLetters(char first, char second);
// Every operand that may hold a segment prefix or brackets (a text of three
// characters or more with ":" third or "]" last); the others are read inline.
void ClassifyPrefixedOrIndexed(EncoderState& st, Str255& text, OperandDescriptor& desc);
// The operand's kind: a register, a segment register, memory with its r/m
// number, or an immediate. A segment prefix or brackets are taken off the
// text, which keeps the displacement or the immediate expression.
inline void ClassifyOperand(EncoderState& st, Str255& text, OperandDescriptor& desc) {
  desc = {okImmediate, osUnknown, 0};
  if (text.size() < 2) return;
  if (text.size() == 2) {
    desc = ClassifyTwoLetters(text[0], text[1]);
    return;
  }
  if (text[2] == ':' || text.back() == ']') ClassifyPrefixedOrIndexed(st, text, desc);
}
Str255 NormaliseIndexText(std::string_view inner);
// The sizes of two operands together: one unknown takes the other; two that
// differ fail the statement.
inline OperandSize MergeSize(EncoderState& st, OperandSize current, OperandSize next) {
  if (current == osUnknown) return next;
  if (next == osUnknown || next == current) return current;
  st.failed = true;
  return osUnknown;
}
// The width bit of the size; an unknown size fails the statement.
inline std::uint8_t WidthBit(EncoderState& st, OperandSize size) {
  if (size == osWord) return 1;
  if (size != osByte) st.failed = true;
  return 0;
}
bool IsConstant(EncoderState& st, std::string_view text);
void AppendModRM(EncoderState& st, int regField, const Str255& text, const OperandDescriptor& desc);
void DropFirstWord(Str255& text);

// The small operations below are inline: every family calls them, from
// files of its own.

// The row of the mnemonic's forms with these operand shapes; the table has
// one for every form a family writes, and every family asks only for shapes
// its rows have.
inline const isa::InstructionForm& FormOf(const EncoderState& st, isa::Shape first,
                                          isa::Shape second = isa::Shape::None) {
  const isa::InstructionForm* form = isa::FindForm(st.forms, first, second);
  return form != nullptr ? *form : st.forms.front();
}

// Item writing shared by the families.
inline void SetByte(EncoderState& st, int value) {  // the result becomes that byte
  st.result.clear();
  st.result.AddByte(value);
}
inline void AppendByte(EncoderState& st, int value) { st.result.AddByte(value); }  // one more byte

// The result becomes the opcode of the form with its parts (the width bit, a
// register, a segment register or an ESC number), and the form is the one the
// statement takes.
inline void PutOpcode(EncoderState& st, const isa::InstructionForm& form, unsigned widthBit = 0, unsigned part = 0) {
  SetByte(st, isa::OpcodeOf(form, widthBit, part));
  st.form = &form;
}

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
void EncodeShortJump(EncoderState& st);
void EncodeJumpOrCall(EncoderState& st);
void EncodeRelativeBranch(EncoderState& st);

// The two-operand group (two_operand.cpp): the families of the rows in
// st.forms.
void EncodeTwoOperandGroup(EncoderState& st);

// The shifts and rotates, and the one-operand group (one_operand.cpp).
void EncodeShiftGroup(EncoderState& st);
// The one-operand group; a mnemonic without rows there may still be a string
// instruction with a memory operand.
void EncodeOneOperandGroup(EncoderState& st);
