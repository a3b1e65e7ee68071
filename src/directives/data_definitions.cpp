// DB and DW: a list of strings and expressions turned into data bytes (DB)
// or into an item string of words and byte literals (DW).
#include "directives/data_definitions.h"

#include "common/diagnostics.h"
#include "common/hex_forms.h"
#include "expr/code_items.h"
#include "expr/evaluator.h"
#include "expr/item_marks.h"
#include "common/text.h"

Str255 ReadStringElement(Str255& list) {
  Str255 string;
  list.erase(0, 1);
  // A doubled quote stands for one quote; an open string runs to the end.
  while (!list.empty()) {
    if (list.starts_with("''")) {
      string += '\'';
      list.erase(0, 2);
    } else if (list[0] == '\'') {
      list.erase(0, 1);
      break;
    } else {
      string += list[0];
      list.erase(0, 1);
    }
  }
  // Text after the closing quote that is no comma (as in 'A'+1) stays and
  // becomes the next element.
  TrimLeading(list);
  if (!list.empty() && list[0] == ',') list.erase(0, 1);
  TrimLeading(list);
  return string;
}

std::int32_t ReadByteElement(const DataRun& run, Str255& list) {
  Str255 element;
  std::size_t comma = FindOutsideQuotes(",", list);
  if (comma == 0) {
    element = list;
    list.clear();
  } else {
    element = list.substr(0, comma - 1);
    list.erase(0, comma);
  }
  TrimLeading(element);
  TrimTrailing(element);
  EvalResult result = EvaluateExpression(Scope{run.rendering.symbols, run.address}, element);
  TrimLeading(list);
  // Forward references are normal in pass 1; only pass 2 knows every name.
  if (run.passNumber == 2 && !ReportError(run.rendering.diagnostics, result.status, element) && result.status == 0)
    run.rendering.diagnostics.WarnIfCut(result.value, 8, element);
  return result.value;
}

std::uint8_t DefineBytes(const DataRun& run, const Str255& text, Str255& dataBytes) {
  Str255 list = text;
  TrimLeading(list);
  dataBytes.clear();
  std::uint8_t count = 0;
  while (!list.empty()) {
    if (list[0] == '\'') {
      Str255 string = ReadStringElement(list);
      dataBytes += string.view();
      count = static_cast<std::uint8_t>(count + string.size());
    } else {
      // No range check: only the low 8 bits of the value are data.
      std::int32_t value = ReadByteElement(run, list);
      dataBytes += static_cast<char>(value & 0xFF);
      count = static_cast<std::uint8_t>(count + 1);
    }
  }
  return count;
}

std::uint8_t DefineWords(const DataRun& run, const Str255& text, Str255& items) {
  const TargetLanguage language = run.rendering.language;
  const char separator = ItemSeparator(language);
  Str255 list = text;
  TrimLeading(list);
  items.clear();
  if (list.empty() || list.back() != ',') list += ',';
  while (!list.empty()) {
    if (list[0] == '\'') {
      // A two-character string is the word whose high byte is the first
      // character: written low byte first, as two ready byte literals.
      Str255 string = ReadStringElement(list);
      if (string.size() == 2) {
        items += separator;
        items += GeneratedByteItem(language, static_cast<unsigned char>(string[1])).view();
        items += separator;
        items += GeneratedByteItem(language, static_cast<unsigned char>(string[0])).view();
      } else {
        ReportError(run.rendering.diagnostics, ecErrorInStrings, string);
      }
    } else {
      // The expression as written, blanks before its comma included. A list
      // cut at 255 characters may have lost its last comma: the element then
      // reaches to the end.
      std::size_t comma = FindOutsideQuotes(",", list);
      std::size_t length = comma == 0 ? list.size() : comma - 1;
      items += separator;
      // An element that begins like one of the encoder's own items ("<5")
      // would be counted and rendered as that item, one byte instead of a
      // word. The blank keeps it a word expression, which the evaluator
      // then refuses.
      if (BeginsWithItemMark(list.view())) items += ' ';
      items += list.view().substr(0, length);
      list.erase(0, comma == 0 ? list.size() : comma);
      TrimLeading(list);
    }
  }
  items.erase(0, 1);
  std::uint8_t count = CountItemBytes(language, items);
  // Rendering checks that the items end behind the data. A DW without words
  // has nothing to render.
  if (run.passNumber == 2 && !items.empty())
    items = RenderItems(run.rendering, run.address, WrappingAdd(run.address, count), items);
  return count;
}
