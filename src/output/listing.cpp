// The statement lines of the listing in pass 2 and the error totals. A line
// is the address, a code column of 24 characters and the rebuilt statement;
// code that does not fit goes on continuation lines with their own address.
#include "output/listing.h"

#include <cstring>
#include <string>

#include "common/hex_forms.h"
#include "common/output_line.h"
#include "expr/code_items.h"
#include "expr/item_marks.h"
#include "statement/statement.h"

namespace {

constexpr std::size_t kLabelShown = 8;
constexpr std::size_t kLabelField = 10;
constexpr std::size_t kCodeColumn = 24;
constexpr std::size_t kTextShown = kStatementTextShown;
constexpr char kBlanks[] = "                                ";  // more than a code column
constexpr std::size_t kBytesPerLine = 6;
constexpr std::size_t kByteItemWidth = 4;  // a Pascal byte item with its separator

void AppendAddressPrefix(OutputLine& line, std::int32_t address) {
  line.Append('*');
  line.AppendHexWord(address);
  line.Append(' ');
}

// DB bytes, six to a line; the padding counts free places, not characters, so
// lines with wider (Modula-2) items run past the column.
void WriteDataBytes(TargetLanguage language, OutputLine& line, const Statement& st) {
  const char separator = ItemSeparator(language);
  const std::size_t count = st.dataBytes.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0 || !st.dataStartsFile) line.Append(separator);
    line.AppendByteItem(language, static_cast<unsigned char>(st.dataBytes[i]));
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
void WriteCodeText(TargetLanguage language, std::int32_t endAddress, OutputLine& line, const Str255& text) {
  if (text.size() <= kCodeColumn) {
    line.Append(text);
    line.AppendBlanks(kCodeColumn - text.size());
    return;
  }
  std::string_view code = text.view();
  const char separator = ItemSeparator(language);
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
    std::int32_t restBytes = code.empty() ? 0 : CountRenderedBytes(language, code.substr(1));
    AppendAddressPrefix(line, WrappingAdd(endAddress, -restBytes));
  }
  line.Append(code);
  line.AppendBlanks(kCodeColumn - code.size());
}

}  // namespace

void PutStatementHead(const SourceFields& fields, StatementHead& head) {
  // Pieces are copied whole while the head is not yet full; what lies past
  // it is dropped.
  char* const out = head.text;
  std::size_t n = 0;
  const std::size_t label = fields.label.size();
  if (label == 0) {
    std::memcpy(out, kBlanks, kLabelField);
    n = kLabelField;
  } else {
    // The gap is measured from the full label, so a long label that is cut
    // still moves the operation word to the right.
    fields.label.CopyInto(out);
    n = label < kLabelShown ? label : kLabelShown;
    if (label < kLabelField) {
      std::memcpy(out + n, kBlanks, kLabelField);
      n += kLabelField - label;
    }
  }
  auto put = [out, &n](const Str255& piece) {
    if (n < kTextShown) {
      piece.CopyInto(out + n);
      n += piece.size();
    }
  };
  auto putChar = [out, &n](char c) {
    if (n < kTextShown) out[n++] = c;
  };
  put(fields.operation);
  putChar(' ');
  put(fields.operand1);
  if (!fields.operand2.empty()) {
    putChar(',');
    put(fields.operand2);
  }
  if (!fields.comment.empty()) {
    putChar(' ');
    putChar(';');
    put(fields.comment);
  }
  head.size = n < kTextShown ? n : kTextShown;
}

void WriteListingStatement(TextSink& prn, TargetLanguage language, std::int32_t endAddress, const Statement& st,
                           const StatementHead& statementText) {
  OutputLine line(prn);
  const Str255& code = st.items.empty() ? st.valueText : st.items;
  const bool dataLine = st.kind == skDefineBytes && !st.dataBytes.empty();
  if (!dataLine && code.size() <= kCodeColumn) {
    // The usual statement: one line, made in one piece.
    char* const start = line.Room(6 + Str255::kMax + kStatementTextShown + 8);
    char* p = start;
    *p++ = '*';
    p += PutHexWord(p, st.startAddress);
    *p++ = ' ';
    code.CopyInto(p);
    p += code.size();
    std::memcpy(p, kBlanks, kCodeColumn);
    p += kCodeColumn - code.size();
    *p++ = ' ';
    std::memcpy(p, statementText.text, kTextShown);
    p += statementText.size;
    line.Advance(static_cast<std::size_t>(p - start));
    line.End();
    return;
  }
  AppendAddressPrefix(line, st.startAddress);
  if (st.kind == skDefineBytes && !st.dataBytes.empty()) {
    WriteDataBytes(language, line, st);
  } else {
    WriteCodeText(language, endAddress, line, st.items.empty() ? st.valueText : st.items);
  }
  line.Append(' ');
  line.Append(std::string_view(statementText.text, statementText.size));
  line.End();
}

void WriteErrorTotal(TextSink& prn, std::int32_t errorCount) {
  prn.WriteLine(std::to_string(errorCount) + " Errors occurred.");
}
