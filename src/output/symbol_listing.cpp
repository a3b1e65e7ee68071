// The symbol section at the end of the listing: one line per symbol in name
// order, each macro followed by its stored body.
#include "output/symbol_listing.h"

#include <cstring>
#include <string>

#include "common/hex_forms.h"
#include "common/output_line.h"
#include "symbols/macro_definition.h"

namespace {

constexpr std::size_t kNameWidth = 8;
// A name field, a kind and a value, with the line end: most lines are one
// piece of this size at most.
constexpr std::size_t kSymbolLineRoom = kNameWidth + 16;

// The name cut to 8 characters or filled with blanks to 8; names that agree
// in their first 8 characters therefore show alike.
void PutNameField(char* out, const OrderedSymbol& symbol) {
  static_assert(OrderedSymbol::kShownRoom == kNameWidth, "the order keeps the characters the listing shows");
  char field[OrderedSymbol::kShownRoom];
  std::memset(field, ' ', sizeof field);
  symbol.NameStart(field);  // the rest of the field stays blank
  std::memcpy(out, field, kNameWidth);
}

// Puts a piece of text whose length the compiler knows.
template <std::size_t N>
char* PutText(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

}  // namespace

void ListSymbols(TextSink& prn, const SymbolTable& symbols) {
  // The lines are not cut at 255, as the name, the kind and a formal list of
  // 255 characters may be longer.
  OutputLine line(prn);
  // Each symbol's line from its place in the order; only a macro reads its
  // entry.
  for (const OrderedSymbol& symbol : SymbolsInNameOrder(symbols)) {
    char* const start = line.Room(kSymbolLineRoom);
    PutNameField(start, symbol);
    char* p = start + kNameWidth;
    switch (symbol.kind) {
      case symLabel:
        p = PutText(p, " * ");
        p += PutHexWord(p, symbol.value);
        break;
      case symConstant:
        p = PutText(p, " = ");
        p += PutHexWord(p, symbol.value);
        break;
      case symExternal:
        p = PutText(p, " : EXTERN");
        break;
      case symMacro:
        p = PutText(p, " : MACRO ");
        break;
    }
    if (symbol.kind != symMacro || symbol.entry->node.macro == nullptr) {
      line.EndFilled(start, p);
      continue;
    }
    line.Advance(static_cast<std::size_t>(p - start));
    line.Append(symbol.entry->node.macro->formals);
    line.End();
    for (std::string_view bodyLine : symbol.entry->node.macro->body) {
      line.Append(bodyLine);
      line.End();
    }
  }
}
