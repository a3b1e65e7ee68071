// The symbol section at the end of the listing.
#pragma once

#include "common/text_io.h"
#include "symbols/symbol_table.h"

// Writes every symbol in name order to the listing; macros with their body.
void ListSymbols(TextSink& prn, const SymbolTable& symbols);
