// The entry of the instruction encoder: the order in which an operation word
// is tried against the stages of the table of instruction forms, the
// prefixes LOCK and REP, the instructions without operands and the string
// instructions, and the segment override and LOCK bytes put in front.
#include "encoder/encoder.h"

#include <cstdint>
#include <string_view>

#include "encoder/encoder_state.h"
#include "encoder/encoding_cache.h"
#include "expr/code_items.h"
#include "common/text.h"
#include "isa/instruction_forms.h"

namespace {

using isa::Family;
using isa::Stage;

void EncodeNoOperand(EncoderState& st) {
  const isa::InstructionForm& form = st.forms.front();
  PutOpcode(st, form);
  // AAM and AAD carry the base of the adjustment.
  if (form.opcodeBytes == 2) AppendByte(st, form.secondByte);
}

void PutPrefix(EncoderState& st, int prefix) { st.result.PrependByte(prefix); }

bool IsOneOf(std::string_view text, std::span<const std::string_view> words) {
  for (std::string_view w : words)
    if (text == w) return true;
  return false;
}

}  // namespace

void TakeMnemonicFromOperand(EncoderState& st) {
  if (FindOutsideQuotes(" ", st.operand1) == 0) {
    st.mnemonic = st.operand1;
    st.operand1.clear();
  } else {
    st.mnemonic = st.operand1.substr(0, FindOutsideQuotes(" ", st.operand1) - 1);
    DropFirstWord(st.operand1);
  }
  st.mnemonicForms = isa::MnemonicForms(st.mnemonic);
}

void EncodeStringInstruction(EncoderState& st) {
  if (!st.operand2.empty()) st.failed = true;
  if (st.mnemonic.size() > isa::kStringMnemonicLength) {
    st.operand1 = st.mnemonic.substr(isa::kStringMnemonicLength);
    st.mnemonic.truncate(isa::kStringMnemonicLength);
    st.mnemonicForms = isa::MnemonicForms(st.mnemonic);
  }
  if (IsOneOf(st.operand1, isa::kByteSizeWords))
    st.size = MergeSize(st, st.size, osByte);
  else if (IsOneOf(st.operand1, isa::kWordSizeWords))
    st.size = MergeSize(st, st.size, osWord);
  const std::span<const isa::InstructionForm> forms = st.mnemonicForms.In(Stage::Strings);
  if (forms.empty()) {
    st.failed = true;
    return;
  }
  // After a repeat prefix, which is already in the result.
  const isa::InstructionForm& form = forms.front();
  AppendByte(st, isa::OpcodeOf(form, WidthBit(st, st.size)));
  st.form = &form;
}

namespace {

// The items go straight into the caller's result, which is large; returns
// the bytes they stand for.
std::uint8_t EncodeStatement(const EncoderInput& input, const Str255& operation, const Str255& operand1,
                     const Str255& operand2, CodeItems& result) {
  EncoderState st(input, operation, operand1, operand2, result);
  const isa::InstructionForm* lock = nullptr;

  if (const auto forms = st.mnemonicForms.In(Stage::Prefix); !forms.empty()) {
    lock = &forms.front();
    TakeMnemonicFromOperand(st);
  }

  if (st.operand1.empty() && st.operand2.empty()) {
    st.forms = st.mnemonicForms.In(Stage::NoOperands);
    // MOVSB, STOSW and the like arrive here with their size in the name.
    if (st.forms.empty())
      EncodeStringInstruction(st);
    else
      EncodeNoOperand(st);
  } else if (const auto repeat = st.mnemonicForms.In(Stage::Repeat); !repeat.empty()) {
    TakeMnemonicFromOperand(st);
    SetByte(st, repeat.front().opcode);
    EncodeStringInstruction(st);
  } else if (st.forms = st.mnemonicForms.In(Stage::Transfer); !st.forms.empty()) {
    // SHORT is the jump's own keyword, read before any PTR.
    if (st.forms.front().family == Family::Jump &&
        (st.operand1.starts_with("S ") || st.operand1.starts_with("SHORT ")))
      EncodeShortJump(st);
    else
      EncodeJumpOrCall(st);
  } else {
    // Both readings need a blank in the text, which most operands lack.
    const bool blankInFirst = st.operand1.find(' ') != Str255::npos;
    if (blankInFirst) ApplyPtrKeyword(st, st.operand1);
    if (st.operand2.find(' ') != Str255::npos) ApplyPtrKeyword(st, st.operand2);
    if (blankInFirst) ApplySizeWord(st);
    if (st.forms = st.mnemonicForms.In(Stage::Shift); !st.forms.empty()) {
      EncodeShiftGroup(st);
    } else if (!st.operand2.empty()) {
      st.forms = st.mnemonicForms.In(Stage::TwoOperands);
      EncodeTwoOperandGroup(st);
    } else {
      st.forms = st.mnemonicForms.In(Stage::OneOperand);
      EncodeOneOperandGroup(st);
    }
  }

  // LOCK stands before the segment override, which stands before the
  // instruction.
  if (st.form != nullptr && st.form->segment == isa::SegmentRule::Written &&
      st.segmentOverride != kNoSegmentOverride && !st.result.empty())
    PutPrefix(st, isa::SegmentPrefixOf(st.segmentOverride));
  if (lock != nullptr && !st.result.empty()) PutPrefix(st, lock->opcode);
  if (st.failed) st.result.clear();
  // The items keep what an item string of 255 characters holds of them, as
  // it is read.
  return st.result.KeepAsWritten(input.language, Str255::kMax);
}

}  // namespace

std::uint8_t EncodeInstruction(const EncoderInput& input, const Str255& operation, const Str255& operand1,
                               const Str255& operand2, CodeItems& items) {
  if (input.cache == nullptr) return EncodeStatement(input, operation, operand1, operand2, items);
  EncodingCache& cache = *input.cache;
  EncodingTrail& trail = cache.trail;
  if (trail.pass != input.passNumber) {
    trail.pass = input.passNumber;
    trail.next = 0;
  }
  std::uint8_t byteCount = 0;
  std::string_view known;
  if (input.passNumber == 2 && FollowEncoding(trail, input.language, operation, operand1, operand2, known, byteCount)) {
    items.Assign(known);
    return byteCount;
  }
  EncodingKey key;
  if (!MakeEncodingKey(input.language, operation, operand1, operand2, key)) {
    return EncodeStatement(input, operation, operand1, operand2, items);
  }
  const bool recording = input.passNumber == 1;
  if (EncodingSlot* slot = FindEncoding(cache, key)) {
    byteCount = slot->byteCount;
    items.Assign(slot->items());
    if (recording && (slot->recordAt == 0 || !RecordRepeatedEncoding(trail, slot->recordAt)))
      slot->recordAt = RecordEncoding(trail, key, items.packed(), byteCount);
  } else {
    byteCount = EncodeStatement(input, operation, operand1, operand2, items);
    const std::uint32_t recordAt = recording ? RecordEncoding(trail, key, items.packed(), byteCount) : 0;
    StoreEncoding(cache, key, items.packed(), byteCount, recordAt);
  }
  return byteCount;
}

bool IsRegisterName(std::string_view text) {
  const EncoderInput input{};
  CodeItems unused;
  EncoderState probe(input, "", text, "", unused);
  Str255 operand = text;
  OperandDescriptor desc{};
  ClassifyOperand(probe, operand, desc);
  return desc.kind == okRegister || desc.kind == okSegmentRegister;
}
