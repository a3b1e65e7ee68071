// STUB
#include "symbols/data_definitions.h"
#include "common/context.h"
// Both definers empty their output string and return zero; the element readers leave the text
// passed in untouched.
std::uint8_t DefineBytes(AsmContext&, const Str255&, Str255& d) { d.clear(); return 0; }
std::uint8_t DefineWords(AsmContext&, const Str255&, Str255& i) { i.clear(); return 0; }
Str255 ReadStringElement(Str255&) { return {}; }
std::int32_t ReadByteElement(AsmContext&, Str255&) { return 0; }
