// The symbol section at the end of the listing: one line per symbol in name
// order, each macro followed by its stored body.
#include "symbols/symbol_listing.h"

#include <string>

#include "common/context.h"
#include "expr/hex_forms.h"

namespace {

constexpr std::size_t kNameWidth = 8;

// The name cut to 8 characters or filled with blanks to 8; names that agree
// in their first 8 characters therefore show alike.
std::string NameField(const std::string& name) {
  std::string field = name.substr(0, kNameWidth);
  field.resize(kNameWidth, ' ');
  return field;
}

}  // namespace

void ListSymbols(AsmContext& ctx) {
  // The lines are not cut at 255, as the name, the kind and a formal list of
  // 255 characters may be longer.
  for (const SymbolTable::Entry* entry : SymbolsInNameOrder(ctx.symbols)) {
    const std::string& name = entry->name;
    const SymbolNode& node = entry->node;
    std::string line = NameField(name);
    switch (node.kind) {
      case symLabel:
        line += " * ";
        line += HexWord(node.value).view();
        break;
      case symConstant:
        line += " = ";
        line += HexWord(node.value).view();
        break;
      case symExternal:
        line += " : EXTERN";
        break;
      case symMacro:
        line += " : MACRO ";
        if (node.macro != nullptr) line += node.macro->formals.view();
        break;
    }
    ctx.prn.WriteLine(line);
    if (node.kind == symMacro && node.macro != nullptr) {
      for (std::string_view bodyLine : node.macro->body) ctx.prn.WriteLine(bodyLine);
    }
  }
}
