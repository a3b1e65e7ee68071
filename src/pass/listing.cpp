// The statement lines of the listing in pass 2 and the error totals. A line
// is the address, a code column of 24 characters and the rebuilt statement;
// code that does not fit goes on continuation lines with their own address.
#include "pass/listing.h"

#include <string>

#include "common/context.h"
#include "expr/code_items.h"
#include "expr/hex_forms.h"
#include "pass/output_line.h"
#include "pass/statement.h"

namespace {

constexpr std::size_t kLabelShown = 8;
constexpr std::size_t kLabelField = 10;
constexpr std::size_t kCodeColumn = 24;
constexpr std::size_t kTextShown = 47;
constexpr std::size_t kBytesPerLine = 6;
constexpr std::size_t kByteItemWidth = 4;  // a Pascal byte item with its separator

void AppendAddressPrefix(OutputLine& line, std::int32_t address) {
  line.Append('*');
  line.AppendHexWord(address);
  line.Append(' ');
}

// DB bytes, six to a line; the padding counts free places, not characters, so
// lines with wider (Modula-2) items run past the column.
void WriteDataBytes(AsmContext& ctx, OutputLine& line, const Statement& st) {
  const char separator = ItemSeparator(ctx);
  const std::size_t count = st.dataBytes.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 || !st.dataStartsFile) line.Append(separator);
    line.AppendByteItem(ctx.language, static_cast<unsigned char>(st.dataBytes[i]));
    if ((i + 1) % kBytesPerLine == 0) {
      line.End();
      AppendAddressPrefix(line, WrappingAdd(st.startAddress, static_cast<std::int32_t>(i + 1)));
    }
  }
  line.AppendBlanks((kBytesPerLine - count % kBytesPerLine) * kByteItemWidth);
}

// Other code text is cut before a separator; each continuation line shows
// the address of the first byte it holds, counted back from the end of the
// statement.
void WriteCodeText(AsmContext& ctx, OutputLine& line, const Str255& text) {
  if (text.size() <= kCodeColumn) {
    line.Append(text);
    line.AppendBlanks(kCodeColumn - text.size());
    return;
  }
  std::string_view code = text.view();
  const char separator = ItemSeparator(ctx);
  while (code.size() > kCodeColumn) {
    std::size_t cut = 0;
    for (std::size_t i = kCodeColumn; i >= 1; --i) {
      if (code[i] == separator) {
        cut = i;
        break;
      }
    }
    if (cut == 0) cut = code.size();
    line.Append(code.substr(0, cut));
    line.End();
    code.remove_prefix(cut);
    std::int32_t restBytes = code.empty() ? 0 : CountRenderedBytes(ctx.language, code.substr(1));
    AppendAddressPrefix(line, WrappingAdd(ctx.locationCounter, -restBytes));
  }
  line.Append(code);
  line.AppendBlanks(kCodeColumn - code.size());
}

}  // namespace

Str255 StatementText(const SourceFields& fields) {
  Str255 text;
  if (fields.label.empty()) {
    text = "          ";
  } else {
    // The gap is measured from the full label, so a long label that is cut
    // still moves the operation word to the right.
    text = fields.label.view().substr(0, kLabelShown);
    for (std::size_t n = fields.label.size(); n < kLabelField; ++n) text += ' ';
  }
  text += fields.operation;
  text += ' ';
  text += fields.operand1;
  if (!fields.operand2.empty()) {
    text += ',';
    text += fields.operand2;
  }
  if (!fields.comment.empty()) {
    text += " ;";
    text += fields.comment;
  }
  return text;
}

void WriteListingStatement(AsmContext& ctx, const Statement& st, const Str255& statementText) {
  OutputLine line(ctx.prn);
  AppendAddressPrefix(line, st.startAddress);
  if (st.kind == skDefineBytes && !st.dataBytes.empty()) {
    WriteDataBytes(ctx, line, st);
  } else {
    WriteCodeText(ctx, line, st.items.empty() ? st.valueText : st.items);
  }
  line.Append(' ');
  line.AppendHead(statementText, statementText.size() < kTextShown ? statementText.size() : kTextShown);
  line.End();
}

void WriteErrorTotal(AsmContext& ctx) {
  ctx.prn.WriteLine(std::to_string(ctx.errorCount) + " Errors occurred.");
}
