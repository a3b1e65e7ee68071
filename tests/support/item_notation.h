// The case tables' notation of code items: one line of text per statement,
// items joined by the language's separator, a byte as its literal (or with
// "b" in place of the literal's first character in the tables that tell a
// fixed byte from a word written like one), "<", "~" and "`" before the
// expression of a byte, short and near item, and a word expression bare.
// The tests write items in it and read it back into items; the program
// itself never does either.
#pragma once

#include <string>
#include <string_view>

#include "common/hex_forms.h"
#include "expr/code_items.h"

namespace item_notation {

// The items in the notation; fixed bytes marked with "b" when marked.
inline std::string Write(const CodeItems& items, TargetLanguage language, bool marked = false) {
  // By ItemKind: what stands before an expression's text.
  constexpr std::string_view kMarkOfKind[] = {"", "<", "~", "`", "", "", "<"};
  std::string out;
  bool first = true;
  for (const CodeItem item : items) {
    if (!first) out += ItemSeparator(language);
    first = false;
    std::string text = item.kind == ItemKind::kByte ? ByteItem(language, item.value).str() : std::string(item.text);
    const bool literal = item.kind == ItemKind::kByte || item.kind == ItemKind::kLiteralPiece;
    if (marked && literal) text[0] = 'b';
    out += item.writtenWithBlank ? " " : kMarkOfKind[static_cast<int>(item.kind)];
    out += text;
  }
  return out;
}

// The items of a marked line: cut at separators outside character
// constants; "b" and a whole literal is a byte, "b" and less of one what
// the cut at 255 characters leaves of a literal; a blank before a marked
// word is a DW element written after a blank.
inline CodeItems Read(std::string_view text, TargetLanguage language) {
  CodeItems items;
  if (text.empty()) return items;
  const char separator = ItemSeparator(language);
  const std::size_t literalLength = language == TargetLanguage::Pascal ? 3 : 5;
  std::size_t at = 0;
  while (at <= text.size()) {
    bool quoted = false;
    std::size_t end = at;
    while (end < text.size() && (quoted || text[end] != separator)) {
      if (text[end] == '\'') quoted = !quoted;
      ++end;
    }
    std::string_view item = text.substr(at, end - at);
    if (!item.empty() && item[0] == 'b') {
      std::string restored = (language == TargetLanguage::Pascal ? "$" : "0") + std::string(item.substr(1));
      if (item.size() == literalLength) {
        items.AddByte(std::stoi(restored.substr(language == TargetLanguage::Pascal ? 1 : 2, 2), nullptr, 16));
      } else {
        items.AddExpression(ItemKind::kLiteralPiece, restored);
      }
    } else if (!item.empty() && item[0] == '<') {
      items.AddExpression(ItemKind::kByteExpression, item.substr(1));
    } else if (!item.empty() && item[0] == '~') {
      items.AddExpression(ItemKind::kShortRelative, item.substr(1));
    } else if (!item.empty() && item[0] == '`') {
      items.AddExpression(ItemKind::kNearRelative, item.substr(1));
    } else if (item.size() > 1 && item[0] == ' ' && BeginsLikeAMark(item.substr(1))) {
      items.AddExpression(ItemKind::kWordExpression, item.substr(1), true);
    } else {
      items.AddExpression(ItemKind::kWordExpression, item);
    }
    at = end + 1;
  }
  return items;
}

}  // namespace item_notation
