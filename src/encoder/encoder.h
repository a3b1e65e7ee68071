// The instruction encoder's single entry: one instruction statement in, its
// item string out.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/str255.h"

struct AsmContext;

// The statement's code items joined by the ItemSeparator, or the empty text
// when the statement is no valid instruction. Gives the same items in both
// passes: no encoding choice depends on a symbol's value.
Str255 EncodeInstruction(AsmContext& ctx, const Str255& operation, const Str255& operand1,
                         const Str255& operand2);
// The same, with the bytes of code the items stand for (their
// CountItemBytes), which the cache keeps beside them.
Str255 EncodeInstruction(AsmContext& ctx, const Str255& operation, const Str255& operand1, const Str255& operand2,
                         std::uint8_t& byteCount);

// Whether the word is a prefix of an instruction (a repeat prefix or LOCK),
// an instruction of its own only in front of another one.
bool IsPrefixWord(std::string_view word);
