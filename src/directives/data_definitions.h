// The DB/DEFB and DW/DEFW directives.
#pragma once

#include <cstdint>

#include "common/str255.h"
#include "expr/code_items.h"

// What DB and DW need of the run: the language, names and diagnostics, the
// pass, and the address of the statement's first byte.
struct DataRun {
  ItemRendering rendering;
  int passNumber;
  std::int32_t address;
};

// The statement's data bytes from the operand list, one byte item each, and
// their count. Element errors are reported in pass 2 only.
std::uint8_t DefineBytes(const DataRun& run, const Str255& text, CodeItems& items);
// The statement's items (words and the bytes of two-character strings) and
// their byte count; they are rendered with the instructions' items.
std::uint8_t DefineWords(const DataRun& run, const Str255& text, CodeItems& items);
// Takes one string element off the front of the list.
Str255 ReadStringElement(Str255& list);
// Takes one expression element off the front of the list and evaluates it;
// gives the element as written (trimmed) and its value.
EvalResult ReadByteElement(const DataRun& run, Str255& list, Str255& element);
