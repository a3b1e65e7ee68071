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
void AppendNameField(OutputLine& line, const std::string& name) {
  const std::size_t shown = name.size() < kNameWidth ? name.size() : kNameWidth;
  line.Append(std::string_view(name.data(), shown));
  line.AppendBlanks(kNameWidth - shown);
}

}  // namespace

void ListSymbols(TextSink& prn, const SymbolTable& symbols) {
  // The lines are not cut at 255, as the name, the kind and a formal list of
  // 255 characters may be longer.
  OutputLine line(prn);
  for (const OrderedSymbol& symbol : SymbolsInNameOrder(symbols)) {
    const SymbolNode& node = symbol.entry->node;
    AppendNameField(line, symbol.entry->name);
    switch (node.kind) {
      case symLabel:
        line.Append(std::string_view(" * "));
        line.AppendHexWord(node.value);
        break;
      case symConstant:
        line.Append(std::string_view(" = "));
        line.AppendHexWord(node.value);
        break;
      case symExternal:
        line.Append(std::string_view(" : EXTERN"));
        break;
      case symMacro:
        line.Append(std::string_view(" : MACRO "));
        if (node.macro != nullptr) line.Append(node.macro->formals);
        break;
    }
    line.End();
    if (node.kind == symMacro && node.macro != nullptr) {
      for (std::string_view bodyLine : node.macro->body) {
        line.Append(bodyLine);
        line.End();
      }
    }
  }
}
