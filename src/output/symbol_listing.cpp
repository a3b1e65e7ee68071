// The symbol section at the end of the listing: one line per symbol in name
// order, each macro followed by its stored body.
#include "output/symbol_listing.h"

#include <string>

#include "common/hex_forms.h"
#include "common/output_line.h"
#include "symbols/macro_definition.h"

namespace {

constexpr std::size_t kNameWidth = 8;

// The name cut to 8 characters or filled with blanks to 8; names that agree
// in their first 8 characters therefore show alike.
void AppendNameField(OutputLine& line, const OrderedSymbol& symbol) {
  static_assert(OrderedSymbol::kShownRoom == kNameWidth, "the order keeps the characters the listing shows");
  char room[OrderedSymbol::kShownRoom];
  const std::string_view shown = symbol.NameStart(room);
  line.Append(shown);
  line.AppendBlanks(kNameWidth - shown.size());
}

}  // namespace

void ListSymbols(TextSink& prn, const SymbolTable& symbols) {
  // The lines are not cut at 255, as the name, the kind and a formal list of
  // 255 characters may be longer.
  OutputLine line(prn);
  // Each symbol's line from its place in the order; only a macro reads its
  // entry.
  for (const OrderedSymbol& symbol : SymbolsInNameOrder(symbols)) {
    AppendNameField(line, symbol);
    switch (symbol.kind) {
      case symLabel:
        line.Append(std::string_view(" * "));
        line.AppendHexWord(symbol.value);
        break;
      case symConstant:
        line.Append(std::string_view(" = "));
        line.AppendHexWord(symbol.value);
        break;
      case symExternal:
        line.Append(std::string_view(" : EXTERN"));
        break;
      case symMacro:
        line.Append(std::string_view(" : MACRO "));
        if (symbol.entry->node.macro != nullptr) line.Append(symbol.entry->node.macro->formals);
        break;
    }
    line.End();
    if (symbol.kind == symMacro && symbol.entry->node.macro != nullptr) {
      for (std::string_view bodyLine : symbol.entry->node.macro->body) {
        line.Append(bodyLine);
        line.End();
      }
    }
  }
}
