// The one-operand instructions (the relative branches, INC, DEC, PUSH, POP,
// the F6 group, RET and RETF with a stack adjustment, INT, XLAT and the
// string instructions with a memory operand) and the shifts and rotates,
// which take an optional count.
#include <cstdint>
#include <string_view>

#include "encoder/encoder_state.h"

using isa::Family;
using isa::Shape;

namespace {

// The shift count is read as text: only 1 written alone, CL, or no count.
constexpr std::string_view kCountOne = "1";
constexpr std::string_view kCountRegister = isa::kByteRegisterNames[isa::kCountRegister];

// A target, count or interrupt number must be a plain expression.
bool IsPlainImmediate(const EncoderState& st) { return st.desc1.kind == okImmediate && st.size == osUnknown; }

void EncodeIncDec(EncoderState& st) {
  if (st.desc1.kind == okRegister && st.size == osWord) {
    PutOpcode(st, FormOf(st, Shape::RegisterInOpcode), 0, st.desc1.code);
  } else {
    const isa::InstructionForm& form = FormOf(st, Shape::RegisterOrMemory);
    PutOpcode(st, form, WidthBit(st, st.size));
    AppendModRM(st, form.regField, st.operand1, st.desc1);
  }
}

void EncodeStack(EncoderState& st) {
  if (st.size == osByte) return;
  if (st.desc1.kind == okSegmentRegister) {
    PutOpcode(st, FormOf(st, Shape::SegmentInOpcode), 0, st.desc1.code);
  } else if (st.desc1.kind == okRegister) {
    PutOpcode(st, FormOf(st, Shape::RegisterInOpcode), 0, st.desc1.code);
  } else {
    const isa::InstructionForm& form = FormOf(st, Shape::RegisterOrMemory);
    PutOpcode(st, form);
    AppendModRM(st, form.regField, st.operand1, st.desc1);
  }
}

void EncodeUnary(EncoderState& st) {
  const isa::InstructionForm& form = FormOf(st, Shape::RegisterOrMemory);
  PutOpcode(st, form, WidthBit(st, st.size));
  AppendModRM(st, form.regField, st.operand1, st.desc1);
}

void EncodeReturn(EncoderState& st) {
  if (!IsPlainImmediate(st)) return;
  PutOpcode(st, FormOf(st, Shape::Immediate16));
  AppendOperandItem(st, st.operand1);
}

void EncodeInt(EncoderState& st) {
  if (!IsPlainImmediate(st)) return;
  // Only a constant 3 takes the one-byte breakpoint form; INT THREE stays
  // two bytes whatever THREE is.
  if (IsConstant(st, st.operand1) && st.constantValue == isa::kBreakpointInterrupt) {
    PutOpcode(st, FormOf(st, Shape::Three));
  } else {
    PutOpcode(st, FormOf(st, Shape::Immediate8));
    AppendOperandItem(st, st.operand1, ItemKind::kByteExpression);
  }
}

void EncodeXlat(EncoderState& st) {
  // The table operand only documents the segment; BX addresses it.
  if (st.desc1.kind == okDirectMemory && st.size != osWord) PutOpcode(st, FormOf(st, Shape::SegmentNote));
}

struct OneOperandFamily {
  Family family;
  void (*encode)(EncoderState& st);
};
constexpr OneOperandFamily kOneOperandFamilies[] = {
    {Family::RelativeBranch, EncodeRelativeBranch},
    {Family::IncDec, EncodeIncDec},
    {Family::Stack, EncodeStack},
    {Family::Unary, EncodeUnary},
    {Family::Return, EncodeReturn},
    {Family::Interrupt, EncodeInt},
    {Family::Xlat, EncodeXlat},
};

int ShiftCountWidthBit(EncoderState& st, Shape& count) {
  if (st.operand2.empty() || st.operand2 == kCountOne) {
    count = Shape::One;
  } else if (st.operand2 == kCountRegister) {
    count = Shape::CL;
  } else {
    st.failed = true;
    return -1;
  }
  return WidthBit(st, st.size);
}

}  // namespace

void EncodeShiftGroup(EncoderState& st) {
  ClassifyOperand(st, st.operand1, st.desc1);
  st.size = MergeSize(st, st.size, st.desc1.size);
  Shape count = Shape::One;
  const int widthBit = ShiftCountWidthBit(st, count);
  if (widthBit < 0) return;
  const isa::InstructionForm& form = FormOf(st, Shape::RegisterOrMemory, count);
  PutOpcode(st, form, static_cast<unsigned>(widthBit));
  AppendModRM(st, form.regField, st.operand1, st.desc1);
}

void EncodeOneOperandGroup(EncoderState& st) {
  ClassifyOperand(st, st.operand1, st.desc1);
  st.size = MergeSize(st, st.size, st.desc1.size);
  if (!st.forms.empty()) {
    for (const OneOperandFamily& f : kOneOperandFamilies) {
      if (f.family == st.forms.front().family) {
        f.encode(st);
        return;
      }
    }
    return;
  }
  if (st.desc1.kind == okImmediate || st.desc1.kind == okDirectMemory) EncodeStringInstruction(st);
}
