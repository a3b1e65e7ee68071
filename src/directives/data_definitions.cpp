// DB and DW: a list of strings and expressions turned into data bytes (DB)
// or into items of words and bytes (DW).
#include "directives/data_definitions.h"

#include "common/diagnostics.h"
#include "common/text.h"
#include "expr/code_items.h"
#include "expr/evaluator.h"

namespace {

// A statement holds at most this many data bytes; the count goes on.
constexpr std::size_t kMaxDataBytes = 255;

}  // namespace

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

EvalResult ReadByteElement(const DataRun& run, Str255& list, Str255& element) {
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
  return result;
}

std::uint8_t DefineBytes(const DataRun& run, const Str255& text, CodeItems& items) {
  Str255 list = text;
  TrimLeading(list);
  items.clear();
  std::size_t bytes = 0;
  auto addByte = [&items, &bytes](int value) {
    if (bytes < kMaxDataBytes) items.AddByte(value);
    ++bytes;
  };
  Str255 element;
  std::uint8_t count = 0;
  while (!list.empty()) {
    if (list[0] == '\'') {
      Str255 string = ReadStringElement(list);
      for (char c : string.view()) addByte(static_cast<unsigned char>(c));
      count = static_cast<std::uint8_t>(count + string.size());
    } else {
      // No range check: only the low 8 bits of the value are data. A name
      // of the host program is a byte for the host to fill in, "<NAME", as
      // in MOV AL,NAME.
      const EvalResult r = ReadByteElement(run, list, element);
      if (r.status == EvalExternal) {
        if (bytes < kMaxDataBytes) items.AddExpression(ItemKind::kByteExpression, element);
        ++bytes;
      } else {
        addByte(r.value & 0xFF);
      }
      count = static_cast<std::uint8_t>(count + 1);
    }
  }
  return count;
}

std::uint8_t DefineWords(const DataRun& run, const Str255& text, CodeItems& items) {
  const TargetLanguage language = run.rendering.language;
  Str255 list = text;
  TrimLeading(list);
  items.clear();
  if (list.empty() || list.back() != ',') list += ',';
  while (!list.empty()) {
    if (list[0] == '\'') {
      // A two-character string is the word whose high byte is the first
      // character: two bytes, low byte first.
      Str255 string = ReadStringElement(list);
      if (string.size() == 2) {
        items.AddByte(static_cast<unsigned char>(string[1]));
        items.AddByte(static_cast<unsigned char>(string[0]));
      } else {
        ReportError(run.rendering.diagnostics, ecErrorInStrings, string);
      }
    } else {
      // The expression as written, blanks before its comma included. A list
      // cut at 255 characters may have lost its last comma: the element then
      // reaches to the end.
      std::size_t comma = FindOutsideQuotes(",", list);
      std::size_t length = comma == 0 ? list.size() : comma - 1;
      const std::string_view element = list.view().substr(0, length);
      items.AddExpression(ItemKind::kWordExpression, element, BeginsLikeAMark(element));
      list.erase(0, comma == 0 ? list.size() : comma);
      TrimLeading(list);
    }
  }
  // The items as a written list of 255 characters with a separator in front
  // of each keeps them.
  return items.KeepAsWritten(language, Str255::kMax, true);
}
