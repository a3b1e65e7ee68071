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

using isa::Shape;

void EncodeShortJump(EncoderState& st) {
  DropFirstWord(st.operand1);
  if (!st.operand2.empty()) st.failed = true;
  PutOpcode(st, FormOf(st, Shape::Relative8));
  AppendOperandItem(st, st.operand1, ItemKind::kShortRelative);
}

void EncodeJumpOrCall(EncoderState& st) {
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
      PutOpcode(st, FormOf(st, Shape::FarPointer));
      AppendOperandItem(st, st.operand1.view().substr(colon));
      AppendOperandItem(st, st.operand1.view().substr(0, colon - 1));
      return;
    }
    // Far indirect: through a double word in memory.
    if (st.size == osByte || st.desc1.kind == okRegister) return;
    const isa::InstructionForm& form = FormOf(st, Shape::Memory);
    PutOpcode(st, form);
    AppendModRM(st, form.regField, st.operand1, st.desc1);
    return;
  }

  ApplyPtrKeyword(st, st.operand1);
  ClassifyOperand(st, st.operand1, st.desc1);
  st.size = MergeSize(st, st.size, st.desc1.size);
  if (st.desc1.kind == okImmediate) {
    PutOpcode(st, FormOf(st, Shape::Relative16));
    AppendOperandItem(st, st.operand1, ItemKind::kNearRelative);
    return;
  }
  // Near indirect: through a word register or a word in memory.
  if (st.size == osByte) return;
  const isa::InstructionForm& form = FormOf(st, Shape::RegisterOrMemory);
  PutOpcode(st, form);
  AppendModRM(st, form.regField, st.operand1, st.desc1);
}

void EncodeRelativeBranch(EncoderState& st) {
  // The target must be a plain expression: no brackets, segment prefix, PTR
  // keyword or size word.
  if (st.desc1.kind != okImmediate || st.size != osUnknown) return;
  PutOpcode(st, FormOf(st, Shape::Relative8));
  AppendOperandItem(st, st.operand1, ItemKind::kShortRelative);
}
