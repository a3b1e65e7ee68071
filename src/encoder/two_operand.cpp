// The two-operand instructions: IN, OUT, ESC, MOV, XCHG, LEA, LDS, LES, the
// eight arithmetic and logic operations and TEST. The short accumulator
// forms are taken wherever the processor has them; the sign-extended byte
// immediate (83) only for ADD, ADC, SBB, SUB and CMP with word size and a
// constant made of numbers alone.
#include <cstdint>
#include <string_view>

#include "encoder/encoder_state.h"

namespace {

void EncodeArithmetic(EncoderState& st, int group);
int ArithmeticImmediateOpcode(EncoderState& st, int group);
void EncodeTestImmediate(EncoderState& st, const OperandDescriptor& desc, const Str255& rmText,
                         const Str255& immediateText);

// The reg field of opcodes 80 to 83, and bits 3 to 5 of the others.
constexpr TableEntry ArithmeticGroupTable[] = {
    {"ADD", 0}, {"OR", 1}, {"ADC", 2}, {"SBB", 3}, {"AND", 4}, {"SUB", 5}, {"XOR", 6}, {"CMP", 7},
};

// OR, AND and XOR have no sign-extended immediate form.
bool IsLogicGroup(int group) { return group == 1 || group == 4 || group == 6; }

// LEA only computes an address: a segment prefix on its operand would change
// nothing and is dropped.
constexpr TableEntry LoadPointerTable[] = {{"LEA", 0x8D, false}, {"LDS", 0xC5}, {"LES", 0xC4}};

bool IsAccumulator(const OperandDescriptor& d) { return d.kind == okRegister && d.code == 0; }

void EncodeIn(EncoderState& st) {
  ClassifyOperand(st, st.operand1, st.desc1);
  st.size = MergeSize(st, st.size, st.desc1.size);
  if (!IsAccumulator(st.desc1)) return;
  // The port is never classified: every text but DX is the port number.
  if (st.operand2 == "DX") {
    SetByte(st, 0xEC + WidthBit(st, st.size));
  } else {
    SetByte(st, 0xE4 + WidthBit(st, st.size));
    AppendOperandItem(st, st.operand2, ItemKind::kByteExpression);
  }
}

void EncodeOut(EncoderState& st) {
  ClassifyOperand(st, st.operand2, st.desc2);
  st.size = MergeSize(st, st.size, st.desc2.size);
  if (!IsAccumulator(st.desc2)) return;
  if (st.operand1 == "DX") {
    SetByte(st, 0xEE + WidthBit(st, st.size));
  } else {
    SetByte(st, 0xE6 + WidthBit(st, st.size));
    AppendOperandItem(st, st.operand1, ItemKind::kByteExpression);
  }
}

void EncodeEsc(EncoderState& st) {
  // The escape number picks the opcode, so it must be a constant: a symbol
  // is not accepted.
  if (!IsConstant(st, st.operand1) || st.constantValue < 0 || st.constantValue > 63) return;
  int number = st.constantValue;
  ClassifyOperand(st, st.operand2, st.desc2);
  st.size = MergeSize(st, st.size, st.desc2.size);
  SetByte(st, 0xD8 + number / 8);
  AppendModRM(st, number % 8, st.operand2, st.desc2);
}

void EncodeMov(EncoderState& st) {
  const OperandDescriptor& d1 = st.desc1;
  const OperandDescriptor& d2 = st.desc2;
  if (d1.kind == okSegmentRegister) {
    SetByte(st, 0x8E);
    AppendModRM(st, d1.code, st.operand2, d2);
  } else if (d2.kind == okSegmentRegister) {
    SetByte(st, 0x8C);
    AppendModRM(st, d2.code, st.operand1, d1);
  } else if (d2.kind == okImmediate) {
    if (d1.kind == okRegister) {
      SetByte(st, 0xB0 + 8 * WidthBit(st, st.size) + d1.code);
    } else {
      SetByte(st, 0xC6 + WidthBit(st, st.size));
      AppendModRM(st, 0, st.operand1, d1);
    }
    AppendImmediate(st, st.operand2);
  } else if (d1.kind == okRegister) {
    if (d1.code == 0 && d2.kind == okDirectMemory) {
      SetByte(st, 0xA0 + WidthBit(st, st.size));
      AppendOperandItem(st, st.operand2);
    } else {
      SetByte(st, 0x8A + WidthBit(st, st.size));
      AppendModRM(st, d1.code, st.operand2, d2);
    }
  } else if (d2.kind == okRegister) {
    if (d2.code == 0 && d1.kind == okDirectMemory) {
      SetByte(st, 0xA2 + WidthBit(st, st.size));
      AppendOperandItem(st, st.operand1);
    } else {
      SetByte(st, 0x88 + WidthBit(st, st.size));
      AppendModRM(st, d2.code, st.operand1, d1);
    }
  }
}

void EncodeXchg(EncoderState& st) {
  const OperandDescriptor& d1 = st.desc1;
  const OperandDescriptor& d2 = st.desc2;
  if (d1.kind != okRegister) return;
  if (st.size == osWord && IsAccumulator(d2)) {
    SetByte(st, 0x90 + d1.code);
  } else if (st.size == osWord && d2.kind == okRegister && d1.code == 0) {
    SetByte(st, 0x90 + d2.code);
  } else {
    SetByte(st, 0x86 + WidthBit(st, st.size));
    if (d2.kind == okRegister)
      AppendModRM(st, d2.code, st.operand1, d1);
    else
      AppendModRM(st, d1.code, st.operand2, d2);
  }
}

void EncodeLoadPointer(EncoderState& st, const TableEntry& e) {
  if (st.desc1.kind != okRegister || st.size == osByte || st.desc2.kind == okRegister) return;
  SetByte(st, e.code);
  AppendModRM(st, st.desc1.code, st.operand2, st.desc2);
}

void EncodeTest(EncoderState& st) {
  if (st.desc2.kind == okImmediate) {
    EncodeTestImmediate(st, st.desc1, st.operand1, st.operand2);
  } else if (st.desc1.kind == okImmediate) {
    EncodeTestImmediate(st, st.desc2, st.operand2, st.operand1);
  } else if (st.desc1.kind == okRegister) {
    SetByte(st, 0x84 + WidthBit(st, st.size));
    if (st.desc2.kind == okRegister)
      AppendModRM(st, st.desc2.code, st.operand1, st.desc1);
    else
      AppendModRM(st, st.desc1.code, st.operand2, st.desc2);
  }
}

// The families of their own mnemonic. IN, OUT and ESC read their operands
// themselves (a port is never classified); IN and OUT never carry a segment
// prefix.
struct TwoOperandFamily {
  std::string_view mnemonic;
  void (*encode)(EncoderState& st);
  bool readsOwnOperands;
  bool takesSegmentOverride;
};
constexpr TwoOperandFamily TwoOperandFamilyTable[] = {
    {"IN", EncodeIn, true, false},    {"OUT", EncodeOut, true, false}, {"ESC", EncodeEsc, true, true},
    {"MOV", EncodeMov, false, true},  {"XCHG", EncodeXchg, false, true}, {"TEST", EncodeTest, false, true},
};

}  // namespace

bool EncodeTwoOperandGroup(EncoderState& st) {
  const TwoOperandFamily* family = FindMnemonic(TwoOperandFamilyTable, st.mnemonic);
  if (family != nullptr && family->readsOwnOperands) {
    family->encode(st);
    return family->takesSegmentOverride;
  }

  ClassifyOperand(st, st.operand1, st.desc1);
  ClassifyOperand(st, st.operand2, st.desc2);
  st.size = MergeSize(st, MergeSize(st, st.size, st.desc1.size), st.desc2.size);

  if (family != nullptr) {
    family->encode(st);
    return family->takesSegmentOverride;
  }
  if (const TableEntry* e = FindMnemonic(LoadPointerTable, st.mnemonic)) {
    EncodeLoadPointer(st, *e);
    return e->takesSegmentOverride;
  }
  if (const TableEntry* e = FindMnemonic(ArithmeticGroupTable, st.mnemonic)) EncodeArithmetic(st, e->code);
  return true;
}

namespace {

void EncodeArithmetic(EncoderState& st, int group) {
  const OperandDescriptor& d1 = st.desc1;
  const OperandDescriptor& d2 = st.desc2;
  if (d2.kind == okImmediate) {
    if (IsAccumulator(d1)) {
      // AL or AX with an immediate always takes the accumulator form.
      SetByte(st, 8 * group + 4 + WidthBit(st, st.size));
      AppendImmediate(st, st.operand2);
      return;
    }
    int opcode = ArithmeticImmediateOpcode(st, group);
    SetByte(st, opcode);
    AppendModRM(st, group, st.operand1, d1);
    // The 83 form carries the byte the opcode test found.
    if (opcode == 0x83) {
      AppendByte(st, st.signExtendedImmediate);
    } else {
      AppendImmediate(st, st.operand2);
    }
  } else if (d1.kind == okRegister) {
    SetByte(st, 8 * group + 2 + WidthBit(st, st.size));
    AppendModRM(st, d1.code, st.operand2, d2);
  } else if (d2.kind == okRegister) {
    SetByte(st, 8 * group + WidthBit(st, st.size));
    AppendModRM(st, d2.code, st.operand1, d1);
  }
}

int ArithmeticImmediateOpcode(EncoderState& st, int group) {
  if (!IsLogicGroup(group) && st.size == osWord && IsConstant(st, st.operand2) &&
      st.constantValue >= -128 && st.constantValue <= 127) {
    st.signExtendedImmediate = st.constantValue;
    return 0x83;
  }
  return 0x80 + WidthBit(st, st.size);
}

void EncodeTestImmediate(EncoderState& st, const OperandDescriptor& desc, const Str255& rmText,
                         const Str255& immediateText) {
  if (IsAccumulator(desc)) {
    SetByte(st, 0xA8 + WidthBit(st, st.size));
  } else {
    SetByte(st, 0xF6 + WidthBit(st, st.size));
    AppendModRM(st, 0, rmText, desc);
  }
  AppendImmediate(st, immediateText);
}

}  // namespace
