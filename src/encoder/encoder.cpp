// STUB
#include "encoder/encoder.h"
#include "common/context.h"
Str255 EncodeInstruction(AsmContext&, const Str255&, const Str255&, const Str255&) { return {}; }
