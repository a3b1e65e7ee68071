// Writing the inline-code file of pass 2: the opening, the items of every
// listed statement, the origin marks, the source copied as comments and the
// closing. The file is a statement of the host program, so nothing written
// here may end it early or open host text inside a comment.
#include "pass/inline_output.h"

#include <string>

#include "common/context.h"
#include "expr/hex_forms.h"
#include "pass/statement.h"

namespace {

constexpr std::size_t kCodeColumn = 24;    // the comment begins in the column after it
constexpr std::size_t kCommentText = 45;   // characters of the statement in the comment
constexpr std::int32_t kItemsPerLine = 19;

// Byte items of value byteAt(i), i = 0 .. count-1, each after a separator
// unless it is the first item of the file; a line end after every 19th item
// and after the last one. Returns whether the first item began the file.
template <typename ByteAt>
bool WriteByteItems(AsmContext& ctx, std::int32_t count, ByteAt byteAt) {
  const bool startsFile = ctx.firstItemPending;
  // Separator and item side by side, so that one write puts out both.
  char piece[16];
  piece[0] = ItemSeparator(ctx);
  int lastByte = -1;
  std::size_t itemLength = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    int byte = byteAt(i);
    if (byte != lastByte) {
      Str255 item = ByteItem(ctx.language, byte);
      itemLength = item.size() < sizeof piece - 1 ? item.size() : sizeof piece - 1;
      item.view().copy(piece + 1, itemLength);
      lastByte = byte;
    }
    std::string_view text(piece, itemLength + 1);
    if (ctx.firstItemPending) {
      ctx.firstItemPending = false;
      text.remove_prefix(1);
    }
    ctx.inl.Write(text);
    if ((i + 1) % kItemsPerLine == 0) ctx.inl.WriteLine();
  }
  if (count % kItemsPerLine != 0) ctx.inl.WriteLine();
  return startsFile;
}

}  // namespace

void WriteInlineOpening(AsmContext& ctx) {
  ctx.inl.WriteLine(ctx.language == TargetLanguage::Pascal ? "INLINE(" : "CODE (");
}

void WriteOriginMark(AsmContext& ctx, std::int32_t origin) {
  ctx.inl.WriteLine("{*=" + std::to_string(origin) + "}");
}

// Both host languages close a comment with "*)", and Modula-2 nests "(*".
// Such a pair in the statement would end the comment (or leave it open), so
// it is written with a square bracket instead; the width stays the same. An
// opening bracket at the end of the text would pair with the star of the
// closing "*)", so it is changed as well.
Str255 InlineComment(const Str255& statementText) {
  Str255 text = statementText.view().substr(0, kCommentText);
  while (text.size() < kCommentText) text.push_back(' ');
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] == '(' && text[i + 1] == '*') text[i] = '[';
    if (text[i] == '*' && text[i + 1] == ')') text[i + 1] = ']';
  }
  if (text[kCommentText - 1] == '(') text[kCommentText - 1] = '[';
  Str255 comment("(*");
  comment += text;
  comment += "*)";
  return comment;
}

void WriteInlineStatement(AsmContext& ctx, Statement& statement, const Str255& statementText) {
  ctx.inl.Write(statement.items);
  if (statement.reserveCount > 0) {
    WriteByteItems(ctx, statement.reserveCount, [](std::int32_t) { return 0; });
  }
  if (!statement.dataBytes.empty()) {
    const Str255& bytes = statement.dataBytes;
    statement.dataStartsFile = WriteByteItems(ctx, static_cast<std::int32_t>(bytes.size()), [&bytes](std::int32_t i) {
      return static_cast<std::int32_t>(static_cast<unsigned char>(bytes[static_cast<std::size_t>(i)]));
    });
  }
  if (ctx.sourceAsComment) {
    std::size_t used = statement.items.size();
    if (used >= kCodeColumn) {
      ctx.inl.WriteLine();
      used = 0;
    }
    ctx.inl.Write(std::string(kCodeColumn - used, ' '));
    ctx.inl.WriteLine(InlineComment(statementText));
  } else if (!statement.items.empty()) {
    ctx.inl.WriteLine();
  }
}

void WriteInlineClosing(AsmContext& ctx) {
  ctx.inl.WriteLine(");");
  if (ctx.errorCount > 0) ctx.inl.WriteLine(std::to_string(ctx.errorCount) + " Errors occurred.");
}
