// The two-operand instructions: IN, OUT, ESC, MOV, XCHG, LEA, LDS, LES, the
// eight arithmetic and logic operations and TEST. The short accumulator
// forms are taken wherever the processor has them; the sign-extended byte
// immediate (83) only where the mnemonic has that form (ADD, ADC, SBB, SUB
// and CMP), with word size and a constant made of numbers alone.
#include <cstdint>
#include <string_view>

#include "encoder/encoder_state.h"

using isa::Family;
using isa::Shape;

namespace {

void EncodeArithmetic(EncoderState& st);
const isa::InstructionForm& ArithmeticImmediateForm(EncoderState& st);
void EncodeTestImmediate(EncoderState& st, const OperandDescriptor& desc, const Str255& rmText,
                         const Str255& immediateText);

bool IsAccumulator(const OperandDescriptor& d) { return d.kind == okRegister && d.code == isa::kAccumulator; }

// The port register of IN and OUT; any other text is the port number.
constexpr std::string_view kPortRegister = isa::kWordRegisterNames[isa::kDataRegister];

void EncodeIn(EncoderState& st) {
  ClassifyOperand(st, st.operand1, st.desc1);
  st.size = MergeSize(st, st.size, st.desc1.size);
  if (!IsAccumulator(st.desc1)) return;
  // The port is never classified: every text but DX is the port number.
  if (st.operand2 == kPortRegister) {
    PutOpcode(st, FormOf(st, Shape::Accumulator, Shape::DX), WidthBit(st, st.size));
  } else {
    PutOpcode(st, FormOf(st, Shape::Accumulator, Shape::Immediate8), WidthBit(st, st.size));
    AppendOperandItem(st, st.operand2, ItemKind::kByteExpression);
  }
}

void EncodeOut(EncoderState& st) {
  ClassifyOperand(st, st.operand2, st.desc2);
  st.size = MergeSize(st, st.size, st.desc2.size);
  if (!IsAccumulator(st.desc2)) return;
  if (st.operand1 == kPortRegister) {
    PutOpcode(st, FormOf(st, Shape::DX, Shape::Accumulator), WidthBit(st, st.size));
  } else {
    PutOpcode(st, FormOf(st, Shape::Immediate8, Shape::Accumulator), WidthBit(st, st.size));
    AppendOperandItem(st, st.operand1, ItemKind::kByteExpression);
  }
}

void EncodeEsc(EncoderState& st) {
  // The escape number picks the opcode, so it must be a constant: a symbol
  // is not accepted.
  if (!IsConstant(st, st.operand1) || st.constantValue < 0 ||
      st.constantValue >= static_cast<std::int32_t>(isa::kEscapeNumbers))
    return;
  const unsigned number = static_cast<unsigned>(st.constantValue);
  ClassifyOperand(st, st.operand2, st.desc2);
  st.size = MergeSize(st, st.size, st.desc2.size);
  PutOpcode(st, FormOf(st, Shape::EscapeNumber, Shape::RegisterOrMemory), 0, number);
  AppendModRM(st, isa::EscapeRegField(number), st.operand2, st.desc2);
}

void EncodeMov(EncoderState& st) {
  const OperandDescriptor& d1 = st.desc1;
  const OperandDescriptor& d2 = st.desc2;
  if (d1.kind == okSegmentRegister) {
    PutOpcode(st, FormOf(st, Shape::SegmentRegister, Shape::RegisterOrMemory));
    AppendModRM(st, d1.code, st.operand2, d2);
  } else if (d2.kind == okSegmentRegister) {
    PutOpcode(st, FormOf(st, Shape::RegisterOrMemory, Shape::SegmentRegister));
    AppendModRM(st, d2.code, st.operand1, d1);
  } else if (d2.kind == okImmediate) {
    if (d1.kind == okRegister) {
      PutOpcode(st, FormOf(st, Shape::RegisterInOpcode, Shape::Immediate), WidthBit(st, st.size), d1.code);
    } else {
      const isa::InstructionForm& form = FormOf(st, Shape::RegisterOrMemory, Shape::Immediate);
      PutOpcode(st, form, WidthBit(st, st.size));
      AppendModRM(st, form.regField, st.operand1, d1);
    }
    AppendImmediate(st, st.operand2);
  } else if (d1.kind == okRegister) {
    if (d1.code == isa::kAccumulator && d2.kind == okDirectMemory) {
      PutOpcode(st, FormOf(st, Shape::Accumulator, Shape::DirectAddress), WidthBit(st, st.size));
      AppendOperandItem(st, st.operand2);
    } else {
      PutOpcode(st, FormOf(st, Shape::Register, Shape::RegisterOrMemory), WidthBit(st, st.size));
      AppendModRM(st, d1.code, st.operand2, d2);
    }
  } else if (d2.kind == okRegister) {
    if (d2.code == isa::kAccumulator && d1.kind == okDirectMemory) {
      PutOpcode(st, FormOf(st, Shape::DirectAddress, Shape::Accumulator), WidthBit(st, st.size));
      AppendOperandItem(st, st.operand1);
    } else {
      PutOpcode(st, FormOf(st, Shape::RegisterOrMemory, Shape::Register), WidthBit(st, st.size));
      AppendModRM(st, d2.code, st.operand1, d1);
    }
  }
}

void EncodeXchg(EncoderState& st) {
  const OperandDescriptor& d1 = st.desc1;
  const OperandDescriptor& d2 = st.desc2;
  if (d1.kind != okRegister) return;
  if (st.size == osWord && IsAccumulator(d2)) {
    PutOpcode(st, FormOf(st, Shape::RegisterInOpcode, Shape::AX), 0, d1.code);
  } else if (st.size == osWord && d2.kind == okRegister && d1.code == isa::kAccumulator) {
    PutOpcode(st, FormOf(st, Shape::AX, Shape::RegisterInOpcode), 0, d2.code);
  } else if (d2.kind == okRegister) {
    PutOpcode(st, FormOf(st, Shape::RegisterInRm, Shape::Register), WidthBit(st, st.size));
    AppendModRM(st, d2.code, st.operand1, d1);
  } else {
    PutOpcode(st, FormOf(st, Shape::Register, Shape::Memory), WidthBit(st, st.size));
    AppendModRM(st, d1.code, st.operand2, d2);
  }
}

// LEA, LDS and LES: a word register and a memory operand.
void EncodeLoadPointer(EncoderState& st) {
  if (st.desc1.kind != okRegister || st.size == osByte || st.desc2.kind == okRegister) return;
  PutOpcode(st, FormOf(st, Shape::Register16, Shape::Memory));
  AppendModRM(st, st.desc1.code, st.operand2, st.desc2);
}

void EncodeTest(EncoderState& st) {
  if (st.desc2.kind == okImmediate) {
    EncodeTestImmediate(st, st.desc1, st.operand1, st.operand2);
  } else if (st.desc1.kind == okImmediate) {
    EncodeTestImmediate(st, st.desc2, st.operand2, st.operand1);
  } else if (st.desc1.kind == okRegister) {
    if (st.desc2.kind == okRegister) {
      PutOpcode(st, FormOf(st, Shape::RegisterInRm, Shape::Register), WidthBit(st, st.size));
      AppendModRM(st, st.desc2.code, st.operand1, st.desc1);
    } else {
      PutOpcode(st, FormOf(st, Shape::Register, Shape::Memory), WidthBit(st, st.size));
      AppendModRM(st, st.desc1.code, st.operand2, st.desc2);
    }
  }
}

// The routine of each family of the two-operand stage. IN, OUT and ESC read
// their operands themselves (a port is never classified).
struct TwoOperandFamily {
  Family family;
  void (*encode)(EncoderState& st);
  bool readsOwnOperands;
};
constexpr TwoOperandFamily kTwoOperandFamilies[] = {
    {Family::In, EncodeIn, true},
    {Family::Out, EncodeOut, true},
    {Family::Escape, EncodeEsc, true},
    {Family::Mov, EncodeMov, false},
    {Family::Xchg, EncodeXchg, false},
    {Family::LoadAddress, EncodeLoadPointer, false},
    {Family::LoadPointer, EncodeLoadPointer, false},
    {Family::Arithmetic, EncodeArithmetic, false},
    {Family::Test, EncodeTest, false},
};

const TwoOperandFamily* FamilyRoutine(std::span<const isa::InstructionForm> forms) {
  if (forms.empty()) return nullptr;
  for (const TwoOperandFamily& f : kTwoOperandFamilies)
    if (f.family == forms.front().family) return &f;
  return nullptr;
}

}  // namespace

void EncodeTwoOperandGroup(EncoderState& st) {
  const TwoOperandFamily* family = FamilyRoutine(st.forms);
  if (family != nullptr && family->readsOwnOperands) {
    family->encode(st);
    return;
  }
  ClassifyOperand(st, st.operand1, st.desc1);
  ClassifyOperand(st, st.operand2, st.desc2);
  st.size = MergeSize(st, MergeSize(st, st.size, st.desc1.size), st.desc2.size);
  if (family != nullptr) family->encode(st);
}

namespace {

void EncodeArithmetic(EncoderState& st) {
  const OperandDescriptor& d1 = st.desc1;
  const OperandDescriptor& d2 = st.desc2;
  if (d2.kind == okImmediate) {
    if (IsAccumulator(d1)) {
      // AL or AX with an immediate always takes the accumulator form.
      PutOpcode(st, FormOf(st, Shape::Accumulator, Shape::Immediate), WidthBit(st, st.size));
      AppendImmediate(st, st.operand2);
      return;
    }
    const isa::InstructionForm& form = ArithmeticImmediateForm(st);
    AppendModRM(st, form.regField, st.operand1, d1);
    // The 83 form carries the byte the form test found.
    if (form.second == Shape::SignedImmediate8) {
      AppendByte(st, st.signExtendedImmediate);
    } else {
      AppendImmediate(st, st.operand2);
    }
  } else if (d1.kind == okRegister) {
    PutOpcode(st, FormOf(st, Shape::Register, Shape::RegisterOrMemory), WidthBit(st, st.size));
    AppendModRM(st, d1.code, st.operand2, d2);
  } else if (d2.kind == okRegister) {
    PutOpcode(st, FormOf(st, Shape::RegisterOrMemory, Shape::Register), WidthBit(st, st.size));
    AppendModRM(st, d2.code, st.operand1, d1);
  }
}

// The sign-extended form when the mnemonic has it, the size is a word and the
// immediate a constant from -128 to 127 (its byte is then kept for the item);
// otherwise the full immediate. Puts the opcode.
const isa::InstructionForm& ArithmeticImmediateForm(EncoderState& st) {
  const isa::InstructionForm* signExtended = isa::FindForm(st.forms, Shape::RegisterOrMemory, Shape::SignedImmediate8);
  if (signExtended != nullptr && st.size == osWord && IsConstant(st, st.operand2) && st.constantValue >= -128 &&
      st.constantValue <= 127) {
    st.signExtendedImmediate = st.constantValue;
    PutOpcode(st, *signExtended);
    return *signExtended;
  }
  const isa::InstructionForm& form = FormOf(st, Shape::RegisterOrMemory, Shape::Immediate);
  PutOpcode(st, form, WidthBit(st, st.size));
  return form;
}

void EncodeTestImmediate(EncoderState& st, const OperandDescriptor& desc, const Str255& rmText,
                         const Str255& immediateText) {
  if (IsAccumulator(desc)) {
    PutOpcode(st, FormOf(st, Shape::Accumulator, Shape::Immediate), WidthBit(st, st.size));
  } else {
    const isa::InstructionForm& form = FormOf(st, Shape::RegisterOrMemory, Shape::Immediate);
    PutOpcode(st, form, WidthBit(st, st.size));
    AppendModRM(st, form.regField, rmText, desc);
  }
  AppendImmediate(st, immediateText);
}

}  // namespace
