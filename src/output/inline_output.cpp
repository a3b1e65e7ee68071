// Writing the inline-code file of pass 2: the opening, the items of every
// listed statement, the origin marks, the source copied as comments and the
// closing. The file is a statement of the host program, so nothing written
// here may end it early or open host text inside a comment.
#include "output/inline_output.h"

#include <cstring>
#include <string>

#include "common/hex_forms.h"
#include "common/output_line.h"
#include "statement/statement.h"

namespace {

constexpr std::size_t kCommentText = 45;   // characters of the statement in the comment
static_assert(kCommentText <= kStatementTextShown, "the comment shows part of the statement head");
constexpr std::size_t kCommentWidth = kCommentText + 4;
constexpr std::size_t kItemsPerLine = 19;

// The items of a DB or DS statement, count of them, each written by
// putItem with the separator in front of it (none before the first item of
// the file); a line end after every 19th item and after the last one.
template <typename PutItem>
void WriteByteLines(OutputLine& line, std::size_t count, PutItem putItem) {
  for (std::size_t i = 0; i < count; ++i) {
    putItem(i);
    if ((i + 1) % kItemsPerLine == 0) line.End();
  }
  if (count % kItemsPerLine != 0) line.End();
}

// The zero bytes that DS reserves.
void WriteReservedBytes(const InlineRun& run, OutputLine& line, std::int32_t count, bool startsFile) {
  // Separator and item side by side, so that one append puts out both.
  char piece[1 + kMaxItemLength];
  piece[0] = ItemSeparator(run.language);
  const std::size_t itemLength = PutByteItem(piece + 1, run.language, 0);
  WriteByteLines(line, static_cast<std::size_t>(count), [&](std::size_t i) {
    std::string_view text(piece, itemLength + 1);
    if (i == 0 && startsFile) text.remove_prefix(1);
    line.Append(text);
  });
}

// Both host languages close a comment with "*)", and Modula-2 nests "(*".
// Such a pair in the statement would end the comment (or leave it open), so
// it is written with a square bracket instead; the width stays the same. An
// opening bracket at the end of the text would pair with the star of the
// closing "*)", so it is changed as well. Writes the 49 characters of the
// comment of the first n characters at text (which has room to be read in
// pieces past them) to out, which must have room for kCommentRoom characters.
constexpr std::size_t kCommentRoom = 2 + 2 * kCommentText + 8;
void PutInlineComment(const char* statementText, std::size_t size, char* out) {
  static constexpr char kBlanks[kCommentText + 1] = "                                             ";
  out[0] = '(';
  out[1] = '*';
  char* text = out + 2;
  const std::size_t n = size < kCommentText ? size : kCommentText;
  std::memcpy(text, statementText, kCommentText);
  std::memcpy(text + n, kBlanks, kCommentText);  // blanks from the end of the text on
  // Both pairs hold a star; most statements have none.
  if (std::memchr(text, '*', kCommentText) != nullptr) {
    for (std::size_t i = 0; i + 1 < kCommentText; ++i) {
      if (text[i] == '(' && text[i + 1] == '*') text[i] = '[';
      if (text[i] == '*' && text[i + 1] == ')') text[i + 1] = ']';
    }
  }
  if (text[kCommentText - 1] == '(') text[kCommentText - 1] = '[';
  out[kCommentWidth - 2] = '*';
  out[kCommentWidth - 1] = ')';
}

}  // namespace

void WriteInlineOpening(TextSink& inl, TargetLanguage language) {
  inl.WriteLine(language == TargetLanguage::Pascal ? "INLINE(" : "CODE (");
}

void WriteOriginMark(TextSink& inl, std::int32_t origin) {
  inl.WriteLine("{*=" + std::to_string(origin) + "}");
}

Str255 InlineComment(const Str255& statementText) {
  char comment[kCommentRoom];
  PutInlineComment(statementText.data(), statementText.size(), comment);
  return Str255(std::string_view(comment, kCommentWidth));
}

void WriteInlineStatement(const InlineRun& run, const Statement& statement, const RenderedCode& code,
                          const StatementHead& statementText) {
  OutputLine line(run.inl);
  // DB items go on lines of their own; other code is one text.
  const bool data = statement.kind == skDefineBytes && code.pieces > 0;
  const std::string_view items = code.view().substr(0, data ? 0 : code.size);
  if (run.sourceAsComment && statement.reserveCount <= 0 && !data && items.size() < kCodeColumn) {
    // The usual statement: items, blanks to the comment column, the comment,
    // made in one piece.
    static constexpr char kBlanks[kCodeColumn + 1] = "                        ";
    char* const start = line.Room(Str255::kMax + kCodeColumn + kCommentRoom);
    char* p = start;
    std::memcpy(p, items.data(), kCodePiece);
    p += items.size();
    std::memcpy(p, kBlanks, kCodeColumn);
    p += kCodeColumn - items.size();
    PutInlineComment(statementText.text, statementText.size, p);
    p += kCommentWidth;
    line.EndFilled(start, p);
    return;
  }
  line.Append(items);
  if (statement.reserveCount > 0) WriteReservedBytes(run, line, statement.reserveCount, code.startsFile);
  if (data) WriteByteLines(line, code.pieces, [&](std::size_t i) { line.Append(code.PieceWithSeparator(i)); });
  if (run.sourceAsComment) {
    std::size_t used = items.size();
    if (used >= kCodeColumn) {
      line.End();
      used = 0;
    }
    line.AppendBlanks(kCodeColumn - used);
    PutInlineComment(statementText.text, statementText.size, line.Room(kCommentRoom));
    line.Advance(kCommentWidth);
    line.End();
  } else if (!items.empty()) {
    line.End();
  }
  line.Flush();
}

void WriteInlineClosing(TextSink& inl, std::int32_t errorCount) {
  inl.WriteLine(");");
  if (errorCount > 0) inl.WriteLine(std::to_string(errorCount) + " Errors occurred.");
}
