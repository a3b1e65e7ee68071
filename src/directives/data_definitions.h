// The DB/DEFB and DW/DEFW directives.
#pragma once

#include <cstdint>

#include "common/str255.h"

struct AsmContext;

// Fills dataBytes (one character per byte) from the operand list and gives
// the byte count. Element errors are reported in pass 2 only.
std::uint8_t DefineBytes(AsmContext& ctx, const Str255& text, Str255& dataBytes);
// Gives the statement's item text (rendered in pass 2) and its byte count.
std::uint8_t DefineWords(AsmContext& ctx, const Str255& text, Str255& items);
// Takes one string element off the front of the list.
Str255 ReadStringElement(Str255& list);
// Takes one expression element off the front of the list and evaluates it.
std::int32_t ReadByteElement(AsmContext& ctx, Str255& list);
