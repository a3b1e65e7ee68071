// Transfers of control with a target operand: JMP (short, near, far,
// direct and indirect), CALL, the conditional jumps, the LOOP family and
// JCXZ. Targets stay expression texts in relative items; the distance is
// computed, and its range checked, when the items are rendered in pass 2.
// The encoder never picks a short form by distance: JMP is near unless the
// statement says SHORT, and the conditional jumps exist only short.
#include <cstdint>
#include <string_view>

#include "encoder/encoder_state.h"
#include "common/text.h"

namespace {

// A mnemonic whose second letter is N is looked up without it, with the
// lowest opcode bit inverted (JNE is 75, JNG 7E).
constexpr TableEntry ConditionalJumpTable[] = {
    {"JE", 0x74}, {"JZ", 0x74},  {"JL", 0x7C},  {"JB", 0x72},  {"JBE", 0x76},
    {"JP", 0x7A}, {"JPE", 0x7A}, {"JO", 0x70},  {"JS", 0x78},  {"JGE", 0x7D},
    {"JG", 0x7F}, {"JAE", 0x73}, {"JA", 0x77},  {"JPO", 0x7B}, {"JLE", 0x7E},
};

constexpr TableEntry LoopTable[] = {
    {"LOOP", 0xE2},   {"LOOPE", 0xE1},  {"LOOPZ", 0xE1},
    {"LOOPNE", 0xE0}, {"LOOPNZ", 0xE0}, {"JCXZ", 0xE3},
};

struct JumpOpcodes {
  std::uint8_t nearDirect;
  std::uint8_t farDirect;
  int nearIndirectField;  // the ModR/M reg field under opcode FF
  int farIndirectField;
};
constexpr JumpOpcodes JumpOpcodeTable[] = {
    {0xE8, 0x9A, 2, 3},  // jkCall
    {0xE9, 0xEA, 4, 5},  // jkJmp
};


}  // namespace

void EncodeShortJump(EncoderState& st) {
  DropFirstWord(st.operand1);
  if (!st.operand2.empty()) st.failed = true;
  SetByte(st, 0xEB);
  AppendOperandItem(st, st.operand1, ItemKind::kShortRelative);
}

void EncodeJumpOrCall(EncoderState& st, JumpKind kind) {
  const JumpOpcodes& op = JumpOpcodeTable[kind];
  if (!st.operand2.empty()) return;

  if (st.operand1.starts_with("F ") || st.operand1.starts_with("FAR ")) {
    DropFirstWord(st.operand1);
    ApplyPtrKeyword(st, st.operand1);
    ClassifyOperand(st, st.operand1, st.desc1);
    st.size = MergeSize(st, st.size, st.desc1.size);
    if (st.desc1.kind == okImmediate) {
      // A direct far target is written segment:offset; the offset word
      // comes first in the code.
      std::size_t colon = FindOutsideQuotes(":", st.operand1);
      if (colon == 0 || colon == 1 || colon == st.operand1.size()) return;
      SetByte(st, op.farDirect);
      AppendOperandItem(st, st.operand1.view().substr(colon));
      AppendOperandItem(st, st.operand1.view().substr(0, colon - 1));
      return;
    }
    // Far indirect: through a double word in memory.
    if (st.size == osByte || st.desc1.kind == okRegister) return;
    SetByte(st, 0xFF);
    AppendModRM(st, op.farIndirectField, st.operand1, st.desc1);
    return;
  }

  ApplyPtrKeyword(st, st.operand1);
  ClassifyOperand(st, st.operand1, st.desc1);
  st.size = MergeSize(st, st.size, st.desc1.size);
  if (st.desc1.kind == okImmediate) {
    SetByte(st, op.nearDirect);
    AppendOperandItem(st, st.operand1, ItemKind::kNearRelative);
    return;
  }
  // Near indirect: through a word register or a word in memory.
  if (st.size == osByte) return;
  SetByte(st, 0xFF);
  AppendModRM(st, op.nearIndirectField, st.operand1, st.desc1);
}

void EncodeRelativeBranch(EncoderState& st) {
  // The target must be a plain expression: no brackets, segment prefix, PTR
  // keyword or size word.
  if (st.desc1.kind != okImmediate || st.size != osUnknown) return;
  if (const TableEntry* loop = FindMnemonic(LoopTable, st.mnemonic)) {
    SetByte(st, loop->code);
  } else {
    Str255 name = st.mnemonic;
    int invert = 0;
    if (name.size() > 1 && name[1] == 'N') {
      name.erase(1, 1);
      invert = 1;
    }
    const TableEntry* jump = FindMnemonic(ConditionalJumpTable, name);
    if (jump == nullptr) {
      st.failed = true;
      return;
    }
    SetByte(st, jump->code ^ invert);
  }
  AppendOperandItem(st, st.operand1, ItemKind::kShortRelative);
}
