// Item strings: how many bytes of code they stand for, and their final text in
// pass 2. Byte literals that the assembler generated carry kGeneratedByteMark
// in place of their first character; only those are ready literals, so a word
// operand the user wrote in the shape of a byte literal (0ABCH in Modula-2)
// is still counted and rendered as a word.
#include "expr/code_items.h"

#include <cstddef>

#include "common/diagnostics.h"
#include "common/hex_forms.h"
#include "expr/evaluator.h"
#include "expr/item_marks.h"

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// The end of the item that starts at index from: the index of the next
// separator outside character constants (as FindOutsideQuotes finds it in
// the rest of the string), or npos when there is none, as when the separator
// lies in a constant that is never closed.
std::size_t ItemEnd(std::string_view items, std::size_t from, char separator) {
  bool inString = false;
  for (std::size_t i = from; i < items.size(); ++i) {
    const char c = items[i];
    if (c == '\'') {
      inString = !inString;
    } else if (c == separator && !inString) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The start of the item after the one that starts at index from; the end of
// the string when there is none.
std::size_t NextItem(std::string_view items, std::size_t from, char separator) {
  std::size_t end = ItemEnd(items, from, separator);
  return end == std::string_view::npos ? items.size() : end + 1;
}

// Whether a text that begins with a generated literal, its first character
// taken as restored, has the shape of a byte literal at its start. A literal
// cut short where the item string reaches 255 characters is only the start
// of one ($4, or 004 in Modula-2) and is counted like any other text.
bool HasByteLiteralShape(TargetLanguage language, std::string_view rest) {
  if (language == TargetLanguage::Pascal) return rest.size() >= 2 && IsHexDigit(rest[1]);
  return rest.size() >= 5 && IsHexDigit(rest[1]) && rest[4] == 'H';
}

// Whether a generated item is a whole byte literal ready to be written.
bool IsWholeByteLiteral(TargetLanguage language, std::string_view item) {
  if (language == TargetLanguage::Pascal) return item.size() == 3 && IsHexDigit(item[1]);
  return item.size() >= 5 && IsHexDigit(item[1]) && item[4] == 'H';
}

// A 32-bit distance between addresses, wrapping like all other arithmetic.
std::int32_t Distance(std::int32_t target, std::uint32_t from) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(target) - from);
}

}  // namespace

std::uint8_t CountItemBytes(TargetLanguage language, std::string_view items) {
  const char separator = ItemSeparator(language);
  std::uint8_t count = 0;
  for (std::size_t at = 0; at < items.size(); at = NextItem(items, at, separator)) {
    const char first = items[at];
    bool oneByte = first == kByteExpressionMark || first == kShortRelativeMark;
    if (first == kGeneratedByteMark) oneByte = HasByteLiteralShape(language, items.substr(at));
    count = static_cast<std::uint8_t>(count + (oneByte ? 1 : 2));
  }
  return count;
}

std::uint8_t CountRenderedBytes(TargetLanguage language, std::string_view items) {
  const char separator = ItemSeparator(language);
  std::uint8_t count = 0;
  for (std::size_t at = 0; at < items.size(); at = NextItem(items, at, separator)) {
    // Judged by the start of the remaining text: a short item lets the test
    // read on into the separator and the next item.
    const std::string_view rest = items.substr(at);
    bool oneByte = rest[0] == kByteExpressionMark || rest[0] == kShortRelativeMark;
    if (language == TargetLanguage::Pascal) {
      oneByte = oneByte || (rest.size() >= 2 && rest[0] == '$' && IsHexDigit(rest[1]));
    } else {
      oneByte = oneByte || (rest.size() >= 5 && rest[0] == '0' && IsHexDigit(rest[1]) && rest[4] == 'H');
    }
    count = static_cast<std::uint8_t>(count + (oneByte ? 1 : 2));
  }
  return count;
}

Str255 RenderItems(const ItemRendering& run, std::int32_t address, std::int32_t endAddress, const Str255& items) {
  Str255 out;
  RenderItems(run, address, endAddress, items, out);
  return out;
}

void RenderItems(const ItemRendering& run, std::int32_t address, std::int32_t endAddress, const Str255& items,
                 Str255& out) {
  const TargetLanguage language = run.language;
  const char separator = ItemSeparator(language);
  Reporter& diagnostics = run.diagnostics;
  // "$" in any item means the statement's first byte.
  const Scope scope{run.symbols, address};
  auto itemAddress = static_cast<std::uint32_t>(address);

  // The items are read as if followed by one more separator (when there is
  // room for it), which ends the last item; an item whose separator lies in
  // a constant that is never closed reaches to the end without it.
  const std::string_view text = items.view();
  const std::size_t total = text.size() < Str255::kMax ? text.size() + 1 : text.size();

  // The output continues the items already in the inline-code file.
  out.clear();
  if (run.firstItemPending) {
    run.firstItemPending = false;
  } else {
    out.push_back(separator);
  }

  // Literals are made in place and appended, cut at 255 like every text.
  char literal[kMaxItemLength];
  auto appendByte = [&](std::int32_t n) { out.append(std::string_view(literal, PutByteItem(literal, language, n))); };
  auto appendWord = [&](std::int32_t n) { out.append(std::string_view(literal, PutWordItem(literal, language, n))); };

  std::size_t at = 0;
  while (at < total) {
    std::string_view item;
    std::size_t end = ItemEnd(text, at, separator);
    if (end == std::string_view::npos) {
      // The last item: up to the separator that follows the items, or to the
      // end when that lies in a constant never closed (as after AF').
      item = text.substr(at);
      at = total;
    } else {
      item = text.substr(at, end - at);
      at = end + 1;
    }

    char mark = item.empty() ? '\0' : item[0];
    // A generated literal cut short at the end of a full item string is no
    // ready literal: it is rendered from its text, as a word expression.
    char restored[kMaxItemLength];
    if (mark == kGeneratedByteMark && !IsWholeByteLiteral(language, item)) {
      restored[0] = language == TargetLanguage::Pascal ? '$' : '0';
      const std::size_t length = item.size() < kMaxItemLength ? item.size() : kMaxItemLength;
      for (std::size_t i = 1; i < length; ++i) restored[i] = item[i];
      item = std::string_view(restored, length);
      mark = restored[0];
    }
    if (mark == kGeneratedByteMark) {
      out.push_back(language == TargetLanguage::Pascal ? '$' : '0');
      for (char c : item.substr(1)) out.push_back(c);  // two or four digits, an "H"
      itemAddress += 1;
    } else if (mark == kShortRelativeMark) {
      // Short relative: the distance from the end of this byte.
      std::string_view e = item.substr(1);
      EvalResult r = EvaluateExpression(scope, e);
      itemAddress += 1;
      std::int32_t d = Distance(r.value, itemAddress);
      ReportError(diagnostics, r.status, e);
      if (d < -128 || d > 127 || r.status != EvalRelocatable) {
        ReportError(diagnostics, ecRangecheckError, e);
      } else {
        appendByte(d);
      }
    } else if (mark == kNearRelativeMark) {
      // Near relative: the distance from the end of these two bytes. A host
      // routine and a fixed address stay symbolic, relative to the host
      // compiler's "*".
      std::string_view e = item.substr(1);
      EvalResult r = EvaluateExpression(scope, e);
      itemAddress += 2;
      ReportError(diagnostics, r.status, e);
      if (r.status == EvalExternal) {
        out.append(e);
        out.append("-*-2");
      } else if (r.status & EvalRelocatable) {
        std::int32_t d = Distance(r.value, itemAddress);
        appendByte(d);
        out.push_back(separator);
        appendByte(d >> 8);
      } else {
        appendWord(static_cast<std::int32_t>(static_cast<std::uint32_t>(r.value) - 2));
        out.append("-*");
      }
    } else if (mark == kByteExpressionMark) {
      // Byte expression. A name of the host program is handed on with its
      // mark, one byte for the host compiler to resolve, as is an expression
      // with an error.
      std::string_view e = item.substr(1);
      EvalResult r = EvaluateExpression(scope, e);
      itemAddress += 1;
      if (ReportError(diagnostics, r.status, e) || r.status == EvalExternal) {
        out.push_back(kByteExpressionMark);
        out.append(e);
      } else {
        if (r.status == 0) diagnostics.WarnIfCut(r.value, 8, e);
        appendByte(r.value);
      }
    } else {
      // Word expression, low byte first; an address of the assembled code is
      // written as its distance from the item, after "*".
      EvalResult r = EvaluateExpression(scope, item);
      // DW keeps a blank in front of an element written like a marked item;
      // the message shows the element as written.
      std::string_view written = item;
      while (!written.empty() && written.front() == ' ') written.remove_prefix(1);
      if (r.status != EvalExternal) ReportError(diagnostics, r.status, written);
      if (r.status == EvalRelocatable) {
        out.push_back('*');
        appendWord(Distance(r.value, itemAddress));
      } else if (r.status == 0) {
        diagnostics.WarnIfCut(r.value, 16, item);
        appendByte(r.value);
        out.push_back(separator);
        appendByte(r.value >> 8);
      } else if (r.status == EvalExternal) {
        out.append(item);
      } else {
        out.append("????");
      }
      itemAddress += 2;
    }

    if (at < total) out.push_back(separator);
  }

  if (itemAddress != static_cast<std::uint32_t>(endAddress)) ReportError(diagnostics, ecConversionError, "");
}
