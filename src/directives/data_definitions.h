// The DB/DEFB and DW/DEFW directives.
#pragma once

#include <cstdint>

#include "common/str255.h"
#include "expr/code_items.h"

// What DB and DW need of the run: how items are rendered, the pass, and the
// address of the statement's first byte.
struct DataRun {
  ItemRendering rendering;
  int passNumber;
  std::int32_t address;
};

// Fills dataBytes (one character per byte) from the operand list and gives
// the byte count. Element errors are reported in pass 2 only.
std::uint8_t DefineBytes(const DataRun& run, const Str255& text, Str255& dataBytes);
// Gives the statement's item text (rendered in pass 2) and its byte count.
std::uint8_t DefineWords(const DataRun& run, const Str255& text, Str255& items);
// Takes one string element off the front of the list.
Str255 ReadStringElement(Str255& list);
// Takes one expression element off the front of the list and evaluates it.
std::int32_t ReadByteElement(const DataRun& run, Str255& list);
