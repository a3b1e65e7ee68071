// STUB
#include "symbols/symbol_listing.h"
#include "common/context.h"
void ListSymbols(AsmContext&) {}
