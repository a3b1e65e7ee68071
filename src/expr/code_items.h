// The code of a statement as typed items: what the encoder, DB and DW make
// (a byte, a byte of an expression, a short or near relative target, a word
// expression), how many bytes it stands for, and its final text in pass 2.
// Text is made only when the items are rendered. The written item string,
// the items joined by separators with a mark before each expression ("<",
// "~", "`", or "b" in place of a literal's first character), is the form in
// which the language defines two rules: the cut at 255 characters and the
// reading at separators outside character constants. The items follow both
// rules (CutToWrittenLength, ReadAsWritten) without being made into that
// string, except for the rare text that needs the second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/diagnostics.h"
#include "common/types.h"

struct SymbolTable;

enum class ItemKind : std::uint8_t {
  kByte,            // a byte whose value is fixed
  kByteExpression,  // the low 8 bits of an expression
  kShortRelative,   // the signed 8-bit distance from the end of the byte to an address
  kNearRelative,    // the 16-bit distance from the end of the two bytes to an address
  kWordExpression,  // the low 16 bits of an expression, low byte first
  // What the 255-character cut of the written items left of a byte literal:
  // its first characters, read as a word expression ("$4", "00B").
  kLiteralPiece,
  // A signed displacement of one byte ([BP+<ROW]): a host name stays "<ROW"
  // for the host to fill in, a value must lie from -128 to 127.
  kByteDisplacement,
};

// Whether a text begins like a mark of the written items: "<" (the host's
// own mark of a one-byte item), "~" or "`", or "b", which a macro letter
// past Z can put there. No operand may begin so; a DW element that does
// stays a word, which the evaluator refuses, and is written after a blank.
constexpr bool BeginsLikeAMark(std::string_view text) {
  return !text.empty() && (text[0] == '<' || text[0] == '~' || text[0] == '`' || text[0] == 'b');
}

struct CodeItem {
  ItemKind kind = ItemKind::kByte;
  std::uint8_t value = 0;  // kByte
  std::string_view text;   // the expression of every other kind
  // A DW element that begins like a mark is written with a blank in front
  // of it, which the cut at 255 characters counts.
  bool writtenWithBlank = false;
};

// The items of one statement, in order, packed one after the other (a kind
// byte, then a value byte or a length byte and the text), so that the cache
// of encodings can keep them as they are.
class CodeItems {
 public:
  // Two operands of 255 characters and the bytes around them, or a DW list
  // of 128 one-character elements, before the cut to the written length.
  static constexpr std::size_t kCapacity = 1024;

  class Iterator {
   public:
    Iterator(const char* at) : at_(at) {}
    CodeItem operator*() const;
    Iterator& operator++();
    bool operator!=(const Iterator& other) const { return at_ != other.at_; }
    const char* where() const { return at_; }

   private:
    const char* at_;
  };
  // Nothing is cleared but the size: a statement makes one on every line.
  CodeItems() {}

  Iterator begin() const { return Iterator(data_); }
  Iterator end() const { return Iterator(data_ + size_); }

  bool empty() const { return size_ == 0; }
  void clear() { size_ = 0; }
  void AddByte(int value);
  void AddExpression(ItemKind kind, std::string_view text, bool writtenWithBlank = false);
  // A prefix byte in front of the items made so far.
  void PrependByte(int value);

  // The items as the written item string of at most limit characters keeps
  // them: an item that does not fit is cut (a byte literal to a
  // kLiteralPiece, an expression to the characters that fit) and the rest
  // is dropped. With leadingSeparator the written string begins with a
  // separator that the limit counts and that is dropped afterwards; a cut
  // that leaves only that much room for an item then keeps it as an empty
  // word expression.
  void CutToWrittenLength(TargetLanguage language, std::size_t limit, bool leadingSeparator = false);

  // The items as the written item string is read: cut at every separator
  // outside a character constant. A name's text that holds the separator
  // (as a macro letter past Z can put there, or an operand with a second
  // comma in Modula-2) is more than one item, and a text that leaves a
  // character constant open runs on over the items after it, as they are
  // written, to the next separator outside the constant.
  void ReadAsWritten(TargetLanguage language);

  // Both of the above, done only where they change something (a written
  // string past the limit, a text that holds a quote or the separator), and
  // the byte count of what they leave: one pass over the items for nearly
  // every statement.
  std::uint8_t KeepAsWritten(TargetLanguage language, std::size_t limit, bool leadingSeparator = false);

  // The bytes of code the items stand for, 8 bits like every statement's
  // count: a word expression that is empty and last counts none.
  std::uint8_t ByteCount(TargetLanguage language) const;

  // The packed form, for keeping the items and taking them back.
  std::string_view packed() const { return {data_, size_}; }
  void Assign(std::string_view packed);

 private:
  char data_[kCapacity];
  std::size_t size_ = 0;
};

// The rendered text of a statement's items, as the inline-code file writes
// it (with the separator in front unless it holds the first item of the
// file), and where each item's text begins in it: the listing cuts the text
// into lines and counts what stands after a cut, and DB writes its items a
// number to a line. A word that renders as two byte literals is two pieces.
struct RenderedCode {
  static constexpr std::size_t kRoom = 2048;  // 255 DB items of the widest kind and their separators
  static constexpr std::size_t kMaxPieces = 512;
  char text[kRoom + 8];  // a literal is put whole and then counted up to the limit
  std::size_t size = 0;
  // Instruction and DW items are one text of 255 characters at most; DB
  // items are written each on its own.
  std::size_t limit = 255;
  std::uint16_t pieceStart[kMaxPieces];
  std::size_t pieces = 0;
  bool startsFile = false;  // no separator in front: the first item of the file

  std::string_view view() const { return {text, size}; }
  // The bytes the text from piece i on stands for, as the listing counts
  // them: by the shape of each piece (one byte for a byte literal or an item
  // after "<", two for any other), so that a name written like a literal
  // (0ABCH+V in Modula-2) counts as one.
  std::uint8_t ListedBytesFrom(TargetLanguage language, std::size_t piece) const;
  // The text of piece i with the separator in front of it.
  std::string_view PieceWithSeparator(std::size_t piece) const;
};

// The bytes a rendered text from its start stands for when it is read by
// shape alone, items cut at separators outside character constants; the
// listing counts so where a cut falls inside a piece (a separator in a
// quoted character of a name's expression).
std::uint8_t ListedBytesOfText(TargetLanguage language, std::string_view text);

// What rendering needs of the run: the language, the names the items may
// use, and where errors go.
struct ItemRendering {
  TargetLanguage language;
  const SymbolTable* symbols;
  Reporter& diagnostics;  // of the statement
};

// Pass 2: the final text of the items of a statement whose code starts at
// address ("$" in every item) and ends at endAddress, which the items must
// reach ("Conversionerror" otherwise); reports its own errors.
void RenderItems(const ItemRendering& run, std::int32_t address, std::int32_t endAddress, const CodeItems& items,
                 bool firstOfFile, RenderedCode& out);
