// The instruction encoder's single entry: one instruction statement in, its
// code items out.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/str255.h"
#include "common/types.h"
#include "expr/code_items.h"

struct EncodingCache;

// All the encoder knows of the run. There is no symbol table here, so no
// symbol's value can choose an encoding: both passes give the same items.
struct EncoderInput {
  TargetLanguage language = TargetLanguage::Modula2;
  int passNumber = 1;
  std::int32_t locationCounter = 0;  // what "$" is in the constant test
  EncodingCache* cache = nullptr;    // none: every statement is encoded afresh
};

// The statement's code items, none when the statement is no valid
// instruction, and the bytes of code they stand for (which the cache keeps
// beside them). Gives the same items in both passes: no encoding choice
// depends on a symbol's value.
std::uint8_t EncodeInstruction(const EncoderInput& input, const Str255& operation, const Str255& operand1,
                               const Str255& operand2, CodeItems& items);

// Whether an operand of this text is read as a register or a segment
// register.
bool IsRegisterName(std::string_view text);
