// The statement lines of the listing in pass 2 and the error totals. A line
// is the address, a code column of 24 characters and the rebuilt statement;
// code that does not fit goes on continuation lines with their own address.
#include "output/listing.h"

#include <cstring>
#include <string>

#include "common/hex_forms.h"
#include "common/output_line.h"
#include "expr/code_items.h"
#include "statement/statement.h"

namespace {

constexpr std::size_t kLabelShown = 8;
constexpr std::size_t kLabelField = 10;
constexpr std::size_t kTextShown = kStatementTextShown;
constexpr std::size_t kHeadPiece = 48;
static_assert(kHeadPiece >= kTextShown && kHeadPiece <= Str255::kMax &&
              kTextShown + kHeadPiece <= sizeof(StatementHead::text));
constexpr char kBlanks[] = "                                ";  // more than a code column
constexpr std::size_t kBytesPerLine = 6;
constexpr std::size_t kByteItemWidth = 4;  // a Pascal byte item with its separator

void AppendAddressPrefix(OutputLine& line, std::int32_t address) {
  line.Append('*');
  line.AppendHexWord(address);
  line.Append(' ');
}

// DB items, six to a line; the padding counts free places, not characters,
// so lines with wider (Modula-2) items run past the column.
void WriteDataItems(OutputLine& line, const Statement& st, const RenderedCode& code) {
  for (std::size_t i = 0; i < code.pieces; ++i) {
    line.Append(code.PieceWithSeparator(i));
    if ((i + 1) % kBytesPerLine == 0) {
      line.End();
      AppendAddressPrefix(line, WrappingAdd(st.startAddress, static_cast<std::int32_t>(i + 1)));
    }
  }
  line.AppendBlanks((kBytesPerLine - code.pieces % kBytesPerLine) * kByteItemWidth);
}

// The bytes that the code from offset at (a separator) on stands for, as a
// continuation line counts them: the pieces after that separator; where the
// separator is one inside a piece (a quoted character of a name's
// expression), the text read by shape from there.
std::int32_t ListedBytesAfter(TargetLanguage language, const RenderedCode& code, std::size_t at) {
  if (at >= code.size) return 0;
  for (std::size_t i = 0; i < code.pieces; ++i) {
    if (code.pieceStart[i] == at + 1) return code.ListedBytesFrom(language, i);
  }
  return ListedBytesOfText(language, code.view().substr(at + 1));
}

// Other code text is cut before a separator; each continuation line shows
// the address of the first byte it holds, counted back from the end of the
// statement.
void WriteCodeText(TargetLanguage language, std::int32_t endAddress, OutputLine& line, std::string_view text,
                   const RenderedCode& code) {
  if (text.size() <= kCodeColumn) {
    line.Append(text);
    line.AppendBlanks(kCodeColumn - text.size());
    return;
  }
  std::string_view rest = text;
  const char separator = ItemSeparator(language);
  while (rest.size() > kCodeColumn) {
    std::size_t cut = 0;
    for (std::size_t i = kCodeColumn; i >= 1; --i) {
      if (rest[i] == separator) {
        cut = i;
        break;
      }
    }
    if (cut == 0) cut = rest.size();
    line.Append(rest.substr(0, cut));
    line.End();
    rest.remove_prefix(cut);
    const std::size_t at = text.size() - rest.size();
    AppendAddressPrefix(line, WrappingAdd(endAddress, -ListedBytesAfter(language, code, at)));
  }
  line.Append(rest);
  line.AppendBlanks(kCodeColumn - rest.size());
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
  // No piece shows more than the head holds: one move of that many
  // characters, whatever the piece's length.
  auto put = [out, &n](const Str255& piece) {
    if (n < kTextShown) {
      std::memcpy(out + n, piece.data(), kHeadPiece);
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
                           const RenderedCode& rendered, const StatementHead& statementText) {
  OutputLine line(prn);
  const bool dataLine = st.kind == skDefineBytes && rendered.pieces > 0;
  const std::string_view code = rendered.size == 0 ? st.valueText.view() : rendered.view();
  if (!dataLine && code.size() <= kCodeColumn) {
    // The usual statement: one line, made in one piece.
    char* const start = line.Room(6 + Str255::kMax + kStatementTextShown + 8);
    char* p = start;
    *p++ = '*';
    p += PutHexWord(p, st.startAddress);
    *p++ = ' ';
    std::memcpy(p, code.data(), kCodePiece);
    p += code.size();
    std::memcpy(p, kBlanks, kCodeColumn);
    p += kCodeColumn - code.size();
    *p++ = ' ';
    std::memcpy(p, statementText.text, kTextShown);
    p += statementText.size;
    line.EndFilled(start, p);
    return;
  }
  AppendAddressPrefix(line, st.startAddress);
  if (dataLine) {
    WriteDataItems(line, st, rendered);
  } else {
    WriteCodeText(language, endAddress, line, code, rendered);
  }
  line.Append(' ');
  line.Append(std::string_view(statementText.text, statementText.size));
  line.End();
}

void WriteErrorTotal(TextSink& prn, std::int32_t errorCount) {
  prn.WriteLine(std::to_string(errorCount) + " Errors occurred.");
}
