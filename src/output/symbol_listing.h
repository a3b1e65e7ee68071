// The symbol section at the end of the listing.
#pragma once

struct AsmContext;

// Writes every symbol in name order to the listing; macros with their body.
void ListSymbols(AsmContext& ctx);
