// STUB
#include "expr/code_items.h"
#include "common/context.h"
std::uint8_t CountItemBytes(const AsmContext&, std::string_view) { return 0; }
std::uint8_t CountRenderedBytes(TargetLanguage, std::string_view) { return 0; }
Str255 RenderItems(AsmContext&, std::int32_t, const Str255& items) { return items; }
