// The instruction encoder's single entry: one instruction statement in, its
// item string out.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/str255.h"
#include "common/types.h"

struct EncodingCache;

// All the encoder knows of the run. There is no symbol table here, so no
// symbol's value can choose an encoding: both passes give the same items.
struct EncoderInput {
  TargetLanguage language = TargetLanguage::Modula2;
  int passNumber = 1;
  std::int32_t locationCounter = 0;  // what "$" is in the constant test
  EncodingCache* cache = nullptr;    // none: every statement is encoded afresh
};

// The statement's code items joined by the ItemSeparator, or the empty text
// when the statement is no valid instruction. Gives the same items in both
// passes: no encoding choice depends on a symbol's value.
// byteCount is the bytes of code the items stand for (their CountItemBytes),
// which the cache keeps beside them.
Str255 EncodeInstruction(const EncoderInput& input, const Str255& operation, const Str255& operand1,
                         const Str255& operand2, std::uint8_t& byteCount);

// Whether an operand of this text is read as a register or a segment
// register.
bool IsRegisterName(std::string_view text);
