// The entry of the instruction encoder: the prefixes LOCK and REP, the order
// in which an operation word is tried against the instruction families, the
// instructions that come straight from tables (no-operand and string
// instructions), and the segment override and LOCK bytes put in front.
#include "encoder/encoder.h"

#include <cstdint>
#include <string_view>

#include "encoder/encoder_state.h"
#include "encoder/encoding_cache.h"
#include "expr/code_items.h"
#include "common/text.h"

namespace {

// Searched from the first row to the last.
constexpr TableEntry NoOperandTable[] = {
    {"XLAT", 0xD7}, {"LAHF", 0x9F}, {"SAHF", 0x9E}, {"PUSHF", 0x9C}, {"POPF", 0x9D},
    {"AAA", 0x37},  {"DAA", 0x27},  {"AAS", 0x3F},  {"DAS", 0x2F},   {"CBW", 0x98},
    {"CWD", 0x99},  {"RET", 0xC3},  {"RETF", 0xCB}, {"INTO", 0xCE},  {"IRET", 0xCF},
    {"CLC", 0xF8},  {"CMC", 0xF5},  {"STC", 0xF9},  {"CLD", 0xFC},   {"STD", 0xFD},
    {"CLI", 0xFA},  {"STI", 0xFB},  {"HLT", 0xF4},  {"WAIT", 0x9B},  {"NOP", 0x90},
};

// The opcode of the byte form; the word form is the next one.
constexpr TableEntry StringInstructionTable[] = {
    {"MOVS", 0xA4}, {"CMPS", 0xA6}, {"SCAS", 0xAE}, {"LODS", 0xAC}, {"STOS", 0xAA},
};

constexpr TableEntry RepeatPrefixTable[] = {
    {"REP", 0xF3}, {"REPE", 0xF3}, {"REPZ", 0xF3}, {"REPNE", 0xF2}, {"REPNZ", 0xF2},
};

// AAM and AAD carry the base 10 as a second byte.
constexpr TableEntry AsciiAdjustTable[] = {{"AAM", 0xD4}, {"AAD", 0xD5}};


constexpr std::uint8_t kLockPrefix = 0xF0;

void EncodeNoOperand(EncoderState& st) {
  if (const TableEntry* e = FindMnemonic(NoOperandTable, st.mnemonic)) {
    SetByte(st, e->code);
  } else if (const TableEntry* a = FindMnemonic(AsciiAdjustTable, st.mnemonic)) {
    SetByte(st, a->code);
    AppendByte(st, 0x0A);
  } else {
    // MOVSB, STOSW and the like arrive here with their size in the name.
    EncodeStringInstruction(st);
  }
}

void PutPrefix(EncoderState& st, int prefix) { st.result.PrependByte(prefix); }

}  // namespace

void TakeMnemonicFromOperand(EncoderState& st) {
  if (FindOutsideQuotes(" ", st.operand1) == 0) {
    st.mnemonic = st.operand1;
    st.operand1.clear();
    return;
  }
  st.mnemonic = st.operand1.substr(0, FindOutsideQuotes(" ", st.operand1) - 1);
  DropFirstWord(st.operand1);
}

void EncodeStringInstruction(EncoderState& st) {
  if (!st.operand2.empty()) st.failed = true;
  if (st.mnemonic.size() > 4) {
    st.operand1 = st.mnemonic.substr(4);
    st.mnemonic.truncate(4);
  }
  if (st.operand1 == "B" || st.operand1 == "BYTE")
    st.size = MergeSize(st, st.size, osByte);
  else if (st.operand1 == "W" || st.operand1 == "WORD")
    st.size = MergeSize(st, st.size, osWord);
  const TableEntry* e = FindMnemonic(StringInstructionTable, st.mnemonic);
  if (e == nullptr) {
    st.failed = true;
    return;
  }
  // After a repeat prefix, which is already in the result.
  AppendByte(st, e->code + WidthBit(st, st.size));
}

namespace {

// The items go straight into the caller's result, which is large.
void EncodeStatement(const EncoderInput& input, const Str255& operation, const Str255& operand1,
                     const Str255& operand2, CodeItems& result) {
  EncoderState st{input, operation, operand1, operand2};
  bool mayOverride = false;

  if (st.mnemonic == "LOCK") {
    st.lockPrefix = true;
    TakeMnemonicFromOperand(st);
  }

  if (st.operand1.empty() && st.operand2.empty()) {
    EncodeNoOperand(st);
  } else if (const TableEntry* rep = FindMnemonic(RepeatPrefixTable, st.mnemonic)) {
    TakeMnemonicFromOperand(st);
    SetByte(st, rep->code);
    EncodeStringInstruction(st);
  } else if (st.mnemonic == "JMP") {
    if (st.operand1.starts_with("S ") || st.operand1.starts_with("SHORT ")) {
      EncodeShortJump(st);
    } else {
      EncodeJumpOrCall(st, jkJmp);
      mayOverride = true;
    }
  } else if (st.mnemonic == "CALL") {
    EncodeJumpOrCall(st, jkCall);
    mayOverride = true;
  } else {
    ApplyPtrKeyword(st, st.operand1);
    ApplyPtrKeyword(st, st.operand2);
    ApplySizeWord(st);
    if (IsShiftShape(st.mnemonic)) {
      EncodeShiftGroup(st);
      mayOverride = true;
    } else if (!st.operand2.empty()) {
      mayOverride = EncodeTwoOperandGroup(st);
    } else {
      mayOverride = EncodeOneOperandGroup(st);
    }
  }

  // LOCK stands before the segment override, which stands before the
  // instruction.
  if (mayOverride && st.segmentOverride != kNoSegmentOverride && !st.result.empty())
    PutPrefix(st, 0x26 + 8 * st.segmentOverride);
  if (st.lockPrefix && !st.result.empty()) PutPrefix(st, kLockPrefix);
  if (st.failed) st.result.clear();
  // The items keep what an item string of 255 characters holds of them, as
  // it is read.
  st.result.CutToWrittenLength(input.language, Str255::kMax);
  st.result.ReadAsWritten(input.language);
  result = st.result;
}

}  // namespace

std::uint8_t EncodeInstruction(const EncoderInput& input, const Str255& operation, const Str255& operand1,
                               const Str255& operand2, CodeItems& items) {
  EncodingKey key;
  if (input.cache == nullptr || !MakeEncodingKey(input.language, operation, operand1, operand2, key)) {
    EncodeStatement(input, operation, operand1, operand2, items);
    return items.ByteCount(input.language);
  }
  EncodingCache& cache = *input.cache;
  EncodingTrail& trail = cache.trail;
  if (trail.pass != input.passNumber) {
    trail.pass = input.passNumber;
    trail.next = 0;
  }
  std::uint8_t byteCount = 0;
  std::string_view known;
  if (input.passNumber == 2 && FollowEncoding(trail, key, known, byteCount)) {
    items.Assign(known);
    return byteCount;
  }
  if (const EncodingSlot* slot = FindEncoding(cache, key)) {
    byteCount = slot->byteCount;
    items.Assign(slot->items());
  } else {
    EncodeStatement(input, operation, operand1, operand2, items);
    byteCount = items.ByteCount(input.language);
    StoreEncoding(cache, key, items.packed(), byteCount);
  }
  // The trail keeps item lists of up to 255 packed bytes, nearly all.
  if (input.passNumber == 1 && items.packed().size() <= Str255::kMax)
    RecordEncoding(trail, key, items.packed(), byteCount);
  return byteCount;
}

bool IsRegisterName(std::string_view text) {
  const EncoderInput input{};
  EncoderState probe{input, "", text, ""};
  Str255 operand = text;
  OperandDescriptor desc{};
  ClassifyOperand(probe, operand, desc);
  return desc.kind == okRegister || desc.kind == okSegmentRegister;
}

bool IsPrefixWord(std::string_view word) {
  if (word == "LOCK") return true;
  for (const TableEntry& e : RepeatPrefixTable) {
    if (word == e.mnemonic) return true;
  }
  return false;
}
