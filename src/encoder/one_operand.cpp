// The one-operand instructions (INC, DEC, PUSH, POP, the F6 group, RET and
// RETF with a stack adjustment, INT, XLAT and the string instructions with a
// memory operand) and the shifts and rotates, which take an optional count.
#include <cstdint>
#include <string_view>

#include "encoder/encoder_state.h"

namespace {

void EncodeShift(EncoderState& st, int group);
int ShiftCountOpcode(EncoderState& st);
void EncodeIncDec(EncoderState& st, int n);

// The ModR/M reg field of opcodes D0 to D3; SAL is SHL.
constexpr TableEntry ShiftGroupTable[] = {
    {"ROL", 0}, {"ROR", 1}, {"RCL", 2}, {"RCR", 3}, {"SHL", 4}, {"SAL", 4}, {"SHR", 5}, {"SAR", 7},
};

// The ModR/M reg field under opcode FE or FF, and bit 3 of the register
// forms 40 to 4F.
constexpr TableEntry IncDecTable[] = {{"INC", 0}, {"DEC", 1}};

// The ModR/M reg field under opcode F6 or F7.
constexpr TableEntry UnaryGroupTable[] = {
    {"NOT", 2}, {"NEG", 3}, {"MUL", 4}, {"IMUL", 5}, {"DIV", 6}, {"IDIV", 7},
};

struct StackEntry {
  std::string_view mnemonic;
  std::uint8_t segmentBase;   // + 8 x segment register
  std::uint8_t registerBase;  // + register
  std::uint8_t memoryOpcode;
  std::uint8_t memoryField;
};
constexpr StackEntry StackTable[] = {
    {"PUSH", 0x06, 0x50, 0xFF, 6},
    {"POP", 0x07, 0x58, 0x8F, 0},
};

// With a stack adjustment; without one they come from the no-operand table.
constexpr TableEntry ReturnTable[] = {{"RET", 0xC2}, {"RETF", 0xCA}};


// A target, count or interrupt number must be a plain expression.
bool IsPlainImmediate(const EncoderState& st) { return st.desc1.kind == okImmediate && st.size == osUnknown; }

void EncodeStack(EncoderState& st, const StackEntry& e) {
  if (st.size == osByte) return;
  if (st.desc1.kind == okSegmentRegister) {
    SetByte(st, e.segmentBase + 8 * st.desc1.code);
  } else if (st.desc1.kind == okRegister) {
    SetByte(st, e.registerBase + st.desc1.code);
  } else {
    SetByte(st, e.memoryOpcode);
    AppendModRM(st, e.memoryField, st.operand1, st.desc1);
  }
}

void EncodeInt(EncoderState& st) {
  if (!IsPlainImmediate(st)) return;
  // Only a constant 3 takes the one-byte breakpoint form; INT THREE stays
  // two bytes whatever THREE is.
  if (IsConstant(st, st.operand1) && st.constantValue == 3) {
    SetByte(st, 0xCC);
  } else {
    SetByte(st, 0xCD);
    AppendOperandItem(st, st.operand1, ItemKind::kByteExpression);
  }
}

}  // namespace

bool IsShiftShape(const Str255& mnemonic) {
  return mnemonic.size() == 3 && (mnemonic[0] == 'R' || mnemonic[0] == 'S') &&
         (mnemonic[2] == 'L' || mnemonic[2] == 'R');
}

void EncodeShiftGroup(EncoderState& st) {
  ClassifyOperand(st, st.operand1, st.desc1);
  st.size = MergeSize(st, st.size, st.desc1.size);
  if (const TableEntry* e = FindMnemonic(ShiftGroupTable, st.mnemonic)) EncodeShift(st, e->code);
}

namespace {

void EncodeShift(EncoderState& st, int group) {
  SetByte(st, 0xD0 + ShiftCountOpcode(st));
  AppendModRM(st, group, st.operand1, st.desc1);
}

int ShiftCountOpcode(EncoderState& st) {
  // The count is read as text: only 1 written alone, CL, or no count.
  if (st.operand2.empty() || st.operand2 == "1") return WidthBit(st, st.size);
  if (st.operand2 == "CL") return WidthBit(st, st.size) + 2;
  st.failed = true;
  return 0;
}

void EncodeIncDec(EncoderState& st, int n) {
  if (st.desc1.kind == okRegister && st.size == osWord) {
    SetByte(st, 0x40 + 8 * n + st.desc1.code);
  } else {
    SetByte(st, 0xFE + WidthBit(st, st.size));
    AppendModRM(st, n, st.operand1, st.desc1);
  }
}

}  // namespace

bool EncodeOneOperandGroup(EncoderState& st) {
  ClassifyOperand(st, st.operand1, st.desc1);
  st.size = MergeSize(st, st.size, st.desc1.size);
  const Str255& m = st.mnemonic;

  if ((m.size() > 1 && m[0] == 'J') || m.starts_with("LOOP")) {
    EncodeRelativeBranch(st);
    return false;
  }
  if (const TableEntry* n = FindMnemonic(IncDecTable, m)) {
    EncodeIncDec(st, n->code);
  } else if (const StackEntry* s = FindMnemonic(StackTable, m)) {
    EncodeStack(st, *s);
  } else if (const TableEntry* u = FindMnemonic(UnaryGroupTable, m)) {
    SetByte(st, 0xF6 + WidthBit(st, st.size));
    AppendModRM(st, u->code, st.operand1, st.desc1);
  } else if (const TableEntry* r = FindMnemonic(ReturnTable, m)) {
    if (IsPlainImmediate(st)) {
      SetByte(st, r->code);
      AppendOperandItem(st, st.operand1);
    }
  } else if (m == "INT") {
    EncodeInt(st);
  } else if (m == "XLAT") {
    // The table operand only documents the segment; BX addresses it.
    if (st.desc1.kind == okDirectMemory && st.size != osWord) SetByte(st, 0xD7);
  } else if (st.desc1.kind == okImmediate || st.desc1.kind == okDirectMemory) {
    EncodeStringInstruction(st);
  }
  return true;
}
