// The host text is read the way its compiler reads it: comments and strings
// hide what looks like a statement, and inside a statement a comment is a
// note of the programmer that stays with the element beside it.
#include "disasm/host_reader.h"

#include <algorithm>
#include <optional>

namespace {

enum class Dialect : std::uint8_t { Pascal, Modula2 };

// A source of many errors would otherwise be reported without end.
constexpr std::size_t kMaxErrors = 100;
// Brackets inside one element; deeper ones are refused rather than recursed.
constexpr int kMaxGroupDepth = 64;
constexpr std::int64_t kWordLimit = 0xFFFF;

// What each character can be, looked up rather than compared: every
// character of a statement is asked several of these.
enum CharClass : std::uint8_t { kLetter = 1, kDigit = 2, kBlank = 4 };

struct CharTable {
  std::uint8_t classes[256] = {};
  std::int8_t hexValue[256] = {};  // -1: no hexadecimal digit
};

constexpr CharTable MakeCharTable() {
  CharTable table;
  for (int c = 0; c < 256; ++c) {
    table.hexValue[c] = -1;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') table.classes[c] |= kLetter;
    if (c >= '0' && c <= '9') {
      table.classes[c] |= kDigit;
      table.hexValue[c] = static_cast<std::int8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') table.hexValue[c] = static_cast<std::int8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') table.hexValue[c] = static_cast<std::int8_t>(c - 'a' + 10);
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') table.classes[c] |= kBlank;
  }
  return table;
}

constexpr CharTable kChars = MakeCharTable();

std::uint8_t ClassOf(char c) { return kChars.classes[static_cast<unsigned char>(c)]; }
bool IsLetter(char c) { return (ClassOf(c) & kLetter) != 0; }
bool IsDigit(char c) { return (ClassOf(c) & kDigit) != 0; }
bool IsNameChar(char c) { return (ClassOf(c) & (kLetter | kDigit)) != 0; }
bool IsBlank(char c) { return (ClassOf(c) & kBlank) != 0; }
int HexValue(char c) { return kChars.hexValue[static_cast<unsigned char>(c)]; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct Place {
  std::uint32_t line = 1;
  std::uint32_t column = 1;
  friend bool operator<(const Place& a, const Place& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  }
};

// The column is counted from where the line begins, when it is asked for:
// every character of a long statement passes the cursor.
class Cursor {
 public:
  explicit Cursor(std::string_view text)
      : begin_(text.data()), at_(begin_), end_(begin_ + text.size()), lineStart_(begin_) {}
  bool AtEnd() const { return at_ >= end_; }
  char Peek(std::size_t ahead = 0) const { return ahead < static_cast<std::size_t>(end_ - at_) ? at_[ahead] : '\0'; }
  void Advance() {
    if (AtEnd()) return;
    if (*at_ == '\n') {
      ++line_;
      lineStart_ = at_ + 1;
    }
    ++at_;
  }
  void Advance(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) Advance();
  }
  // Past characters that are no line end.
  void AdvanceInLine(std::size_t n) { at_ += n; }
  Place Where() const { return Place{line_, static_cast<std::uint32_t>(at_ - lineStart_) + 1}; }
  std::size_t Pos() const { return static_cast<std::size_t>(at_ - begin_); }
  std::string_view Slice(std::size_t from) const {
    return std::string_view(begin_ + from, static_cast<std::size_t>(at_ - begin_) - from);
  }

 private:
  const char* begin_;
  const char* at_;
  const char* end_;
  const char* lineStart_;
  std::uint32_t line_ = 1;
};

// Comment delimiters of the dialect. Pascal's // runs to the end of the line;
// inside a statement only when a blank follows it, so that two separators in
// a row stay what they are there: an element left out.
bool AtLineComment(const Cursor& c, Dialect dialect, bool inStatement) {
  if (dialect != Dialect::Pascal || c.Peek() != '/' || c.Peek(1) != '/') return false;
  if (!inStatement) return true;
  char after = c.Peek(2);
  return after == '\0' || IsBlank(after);
}

bool AtComment(const Cursor& c, Dialect dialect, bool inStatement) {
  return c.Peek() == '{' || (c.Peek() == '(' && c.Peek(1) == '*') || AtLineComment(c, dialect, inStatement);
}

// Skips the comment at the cursor and returns its body, a view into the text
// (a comment of megabytes is not copied to be skipped). Modula-2 comments
// nest; Pascal's end at the first closing bracket of their kind.
std::string_view SkipComment(Cursor& c, Dialect dialect, bool inStatement, bool* closed = nullptr) {
  std::size_t from = c.Pos();
  std::size_t skipEnd = 0;
  if (AtLineComment(c, dialect, inStatement)) {
    c.Advance(2);
    from = c.Pos();
    while (!c.AtEnd() && c.Peek() != '\n') c.Advance();
    return c.Slice(from);
  }
  if (c.Peek() == '{') {
    c.Advance();
    from = c.Pos();
    while (!c.AtEnd() && c.Peek() != '}') c.Advance();
    std::string_view body = c.Slice(from);
    if (closed != nullptr) *closed = !c.AtEnd();
    c.Advance();
    return body;
  }
  c.Advance(2);
  from = c.Pos();
  int depth = 1;
  while (!c.AtEnd()) {
    if (c.Peek() == '*' && c.Peek(1) == ')') {
      if (--depth == 0) {
        skipEnd = c.Pos();
        if (closed != nullptr) *closed = true;
        c.Advance(2);
        return c.Slice(from).substr(0, skipEnd - from);
      }
      c.Advance(2);
    } else if (dialect == Dialect::Modula2 && c.Peek() == '(' && c.Peek(1) == '*') {
      ++depth;
      c.Advance(2);
    } else {
      c.Advance();
    }
  }
  if (closed != nullptr) *closed = false;
  return c.Slice(from);
}

bool AtStringQuote(const Cursor& c, Dialect dialect) {
  return c.Peek() == '\'' || (dialect == Dialect::Modula2 && c.Peek() == '"');
}

// A string ends at its closing quote or, unclosed, at the end of its line.
void SkipString(Cursor& c) {
  char quote = c.Peek();
  c.Advance();
  while (!c.AtEnd() && c.Peek() != quote && c.Peek() != '\n') c.Advance();
  if (c.Peek() == quote) c.Advance();
}

// One comment as a line of text: line ends and control characters become
// blanks, the blanks at both ends go.
std::string CommentLine(std::string_view body) {
  auto isBlank = [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
  };
  while (!body.empty() && isBlank(body.front())) body.remove_prefix(1);
  while (!body.empty() && isBlank(body.back())) body.remove_suffix(1);
  std::string out(body);
  for (char& c : out) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return out;
}

// The body of an origin mark "*=n" (n in signed decimal), if it is one.
std::optional<std::int32_t> OriginMarkValue(std::string_view body) {
  if (!body.starts_with("*=")) return std::nullopt;
  body.remove_prefix(2);
  bool negative = !body.empty() && body[0] == '-';
  if (negative) body.remove_prefix(1);
  if (body.empty() || body.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (char ch : body) {
    if (!IsDigit(ch)) return std::nullopt;
    value = value * 10 + (ch - '0');
  }
  value = negative ? -value : value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

enum class TokenKind : std::uint8_t {
  End,        // the end of the text
  Separator,  // / or ,
  Close,      // )
  Open,       // (
  ByteMark,   // <
  WordMark,   // >
  Plus,
  Minus,
  Location,  // *
  Number,    // also a character
  Name,
  Bad,  // a character that starts nothing, or a malformed constant
};

struct Token {
  TokenKind kind = TokenKind::End;
  Place place;
  std::string_view text;
  std::int64_t value = 0;
  // Bad: why. A view, as most tokens have none: a message that is put
  // together lives in the lexer until its next token.
  std::string_view problem;
};

struct PendingComment {
  Place place;
  std::string text;
  bool parenStar = false;  // written (* ... *)
};

// ZARVO writes the comment of a statement in column 25; when the statement's
// items leave no room on their line (DB bytes, long items), on the next line.
constexpr std::uint32_t kZarvoCommentColumn = 25;

// The parts of the statements read so far against their bound (see
// ReadBounds). Once it is passed, every statement ends where it stands and
// reading stops.
class PartBudget {
 public:
  explicit PartBudget(std::size_t bound) : left_(bound) {}
  // One part more; false once the bound is passed.
  bool Take() {
    if (left_ == 0) {
      past_ = true;
      return false;
    }
    --left_;
    return true;
  }
  bool Past() const { return past_; }
  bool HasRoom() const { return left_ > 0; }

 private:
  std::size_t left_;
  bool past_ = false;
};

// The tokens of one statement, with its comments and origin marks put
// aside as they pass.
class StatementLexer {
 public:
  StatementLexer(Cursor& cursor, Dialect dialect, PartBudget& budget)
      : c_(cursor), dialect_(dialect), separator_(dialect == Dialect::Pascal ? '/' : ','), budget_(budget) {}

  std::vector<PendingComment> comments;
  std::vector<std::pair<Place, std::int32_t>> origins;

  // A comment behind the statement's closing bracket (and its semicolon), on
  // the same line, speaks of the elements of that line. The cursor stands
  // behind the bracket.
  void TakeTrailingComment() {
    Cursor probe = c_;
    while (probe.Peek() == ' ' || probe.Peek() == '\t' || probe.Peek() == ';') probe.Advance();
    if (!AtComment(probe, dialect_, false)) return;
    PendingComment comment{probe.Where(), CommentLine(SkipComment(probe, dialect_, false))};
    if (!comment.text.empty() && budget_.Take()) comments.push_back(std::move(comment));
    c_ = probe;
  }

  // The common element, $ and one to four hexadecimal digits between
  // separators (or before the closing bracket) with nothing but blanks
  // around it, read straight from the text: the element and the token after
  // it as the tokens would give them. False, with nothing read, for any
  // other. The cursor stands behind a separator.
  bool PlainHexElement(HostElements& elements, Token& after) {
    if (!budget_.HasRoom()) return false;
    Cursor probe = c_;
    while (IsBlank(probe.Peek())) probe.Advance();
    if (probe.Peek() != '$') return false;
    const std::size_t from = probe.Pos();
    probe.AdvanceInLine(1);
    std::int32_t value = 0;
    int digits = 0;
    for (int d = HexValue(probe.Peek()); d >= 0 && digits <= 4; d = HexValue(probe.Peek()), ++digits) {
      value = value * 16 + d;
      probe.AdvanceInLine(1);
    }
    if (digits == 0 || digits > 4 || IsNameChar(probe.Peek())) return false;
    const std::string_view text = probe.Slice(from);
    while (IsBlank(probe.Peek())) probe.Advance();
    if (probe.AtEnd() || AtComment(probe, dialect_, true)) return false;
    const char next = probe.Peek();
    if (next != separator_ && next != ')') return false;
    budget_.Take();
    after.kind = next == ')' ? TokenKind::Close : TokenKind::Separator;
    after.value = 0;
    after.problem = {};
    after.place = probe.Where();
    const std::size_t at = probe.Pos();
    probe.AdvanceInLine(1);
    after.text = probe.Slice(at);
    c_ = probe;
    elements.AddPlain(value <= 0xFF ? 1 : 2, false, value, text);  // a text of at most six characters
    return true;
  }

  // The next token, built in the place of the last one. The separator and
  // a $ number, nearly every token of a long statement, are read here; the
  // rest apart.
  void Next(Token& t) {
    SkipBlanksAndComments();
    t.kind = TokenKind::End;
    t.value = 0;
    t.problem = {};
    t.place = c_.Where();
    t.text = {};
    if (c_.AtEnd() || budget_.Past()) return;
    const std::size_t from = c_.Pos();
    const char ch = c_.Peek();
    if (ch == separator_) {
      c_.AdvanceInLine(1);
      t.kind = TokenKind::Separator;
    } else if (ch == '$') {
      c_.AdvanceInLine(1);
      ReadDigits(t, 16);
    } else {
      NextOther(t, ch);
    }
    t.text = c_.Slice(from);
  }

 private:
  void NextOther(Token& t, char ch) {
    switch (ch) {
      case ')': return Single(t, TokenKind::Close);
      case '(': return Single(t, TokenKind::Open);
      case '<': return Single(t, TokenKind::ByteMark);
      case '>': return Single(t, TokenKind::WordMark);
      case '+': return Single(t, TokenKind::Plus);
      case '-': return Single(t, TokenKind::Minus);
      case '*': return Single(t, TokenKind::Location);
      default: break;
    }
    if (ch == '#' && dialect_ == Dialect::Pascal) {
      c_.Advance();
      if (c_.Peek() == '$') {
        c_.Advance();
        ReadDigits(t, 16);
      } else {
        ReadDigits(t, 10);
      }
    } else if (IsDigit(ch)) {
      ReadSuffixedNumber(t);
    } else if (AtStringQuote(c_, dialect_)) {
      ReadCharacter(t);
    } else if (IsLetter(ch)) {
      while (IsNameChar(c_.Peek())) c_.AdvanceInLine(1);
      t.kind = TokenKind::Name;
    } else {
      c_.Advance();
      t.kind = TokenKind::Bad;
      auto u = static_cast<unsigned char>(ch);
      if (ch == ';') {
        t.problem = "unbalanced parentheses: the statement ends before its )";
      } else if (u < 0x20 || u >= 0x7F) {
        constexpr char kHex[] = "0123456789ABCDEF";
        problem_ = std::string("unexpected character \\x") + kHex[u >> 4] + kHex[u & 15];
        t.problem = problem_;
      } else {
        problem_ = std::string("unexpected character '") + ch + "'";
        t.problem = problem_;
      }
    }
  }

  // One character makes the token.
  void Single(Token& t, TokenKind kind) {
    c_.AdvanceInLine(1);
    t.kind = kind;
  }

  void SkipBlanksAndComments() {
    for (;;) {
      while (IsBlank(c_.Peek())) c_.Advance();
      if (!AtComment(c_, dialect_, true)) return;
      if (!TakeComment()) return;
    }
  }

  // The comment at the cursor: a note, an origin mark or nothing. False when
  // the bound of parts is past.
  bool TakeComment() {
    PendingComment comment{c_.Where(), {}};
    bool brace = c_.Peek() == '{';
    comment.parenStar = c_.Peek() == '(';
    std::string_view body = SkipComment(c_, dialect_, true);
    if (brace) {
      if (auto origin = OriginMarkValue(body)) {
        if (!budget_.Take()) return false;
        origins.emplace_back(comment.place, *origin);
        return true;
      }
    }
    comment.text = CommentLine(body);
    if (comment.text.empty()) return true;
    if (!budget_.Take()) return false;
    comments.push_back(std::move(comment));
    return true;
  }

  void ReadDigits(Token& t, int base) {
    std::size_t count = 0;
    std::int64_t value = 0;
    while (true) {
      int d = HexValue(c_.Peek());
      if (d < 0 || d >= base) break;
      value = std::min<std::int64_t>(value * base + d, kWordLimit + 1);
      c_.AdvanceInLine(1);
      ++count;
    }
    if (IsNameChar(c_.Peek())) {
      while (IsNameChar(c_.Peek())) c_.AdvanceInLine(1);
      t.kind = TokenKind::Bad;
      t.problem = "malformed number";
      return;
    }
    if (count == 0) {
      t.kind = TokenKind::Bad;
      t.problem = base == 16 ? "$ without hexadecimal digits" : "# without a character code";
      return;
    }
    t.kind = TokenKind::Number;
    t.value = value;
  }

  // Decimal, or with a suffix: H hexadecimal, and in Modula-2 B octal and C
  // an octal character code.
  void ReadSuffixedNumber(Token& t) {
    std::size_t from = c_.Pos();
    while (IsNameChar(c_.Peek())) c_.AdvanceInLine(1);
    std::string_view word = c_.Slice(from);
    int base = 10;
    std::string_view digits = word;
    char last = Upper(word.back());
    if (last == 'H') {
      base = 16;
      digits.remove_suffix(1);
    } else if (dialect_ == Dialect::Modula2 && (last == 'B' || last == 'C')) {
      base = 8;
      digits.remove_suffix(1);
    }
    std::int64_t value = 0;
    for (char ch : digits) {
      int d = HexValue(ch);
      if (d < 0 || d >= base) {
        t.kind = TokenKind::Bad;
        t.problem = "malformed number";
        return;
      }
      value = std::min<std::int64_t>(value * base + d, kWordLimit + 1);
    }
    t.kind = TokenKind::Number;
    t.value = value;
  }

  void ReadCharacter(Token& t) {
    char quote = c_.Peek();
    c_.Advance();
    std::string chars;
    bool closed = false;
    while (!c_.AtEnd() && c_.Peek() != '\n') {
      if (c_.Peek() == quote) {
        // Pascal doubles a quote inside a string.
        if (quote == '\'' && c_.Peek(1) == '\'') {
          chars += quote;
          c_.Advance(2);
          continue;
        }
        c_.Advance();
        closed = true;
        break;
      }
      chars += c_.Peek();
      c_.Advance();
    }
    if (!closed) {
      t.kind = TokenKind::Bad;
      t.problem = "unclosed string";
    } else if (chars.size() != 1) {
      t.kind = TokenKind::Bad;
      problem_ = "a string of " + std::to_string(chars.size()) + " characters is no element";
      t.problem = problem_;
    } else {
      t.kind = TokenKind::Number;
      t.value = static_cast<unsigned char>(chars[0]);
    }
  }

  Cursor& c_;
  Dialect dialect_;
  char separator_;  // between the elements: / or ,
  PartBudget& budget_;
  std::string problem_;  // the message of the last bad token that was put together
};

struct ElementError {
  Place place;
  std::string message;
};

// Reads the elements of one statement, the cursor behind its opening
// bracket; leaves it behind the closing one.
class StatementParser {
 public:
  // An error that the budget's end causes is of no interest: the reader
  // then reports the bound.
  StatementParser(Cursor& cursor, Dialect dialect, HostStatement& statement, PartBudget& budget)
      : lexer_(cursor, dialect, budget), statement_(statement), budget_(budget) {
    Advance();
  }

  std::optional<ElementError> Read(Place opening) {
    // ZARVO writes an empty statement for a source without code.
    if (token_.kind == TokenKind::Close) {
      lexer_.TakeTrailingComment();
      Finish();
      return std::nullopt;
    }
    for (;;) {
      if (token_.kind == TokenKind::Separator || token_.kind == TokenKind::Close) {
        return Error(token_.place, "empty element");
      }
      if (token_.kind == TokenKind::End) return Error(opening, "unbalanced parentheses: no ) closes the statement");
      if (!budget_.Take()) return Error(token_.place, "past the bound of parts");
      // Built in one place for all (a long statement has some two hundred
      // thousand) and kept when it can be read.
      HostElement& element = element_;
      element = HostElement{};
      element.line = token_.place.line;
      element.column = token_.place.column;
      elementFrom_ = token_.text.data();
      elementTo_ = elementFrom_;
      Place start = token_.place;
      int markWidth = 0;
      if (token_.kind == TokenKind::ByteMark || token_.kind == TokenKind::WordMark) {
        markWidth = token_.kind == TokenKind::ByteMark ? 1 : 2;
        Take();
      }
      std::int64_t constant = 0;
      std::optional<ElementError> error = Expression(element, constant, 1, 0, start);
      if (!error && (constant > kWordLimit || constant < -kWordLimit)) error = Error(start, "value beyond a word");
      if (error) return error;
      element.constant = static_cast<std::int32_t>(constant);
      element.marked = markWidth != 0;
      bool plainByte = element.names.empty() && element.locationCount == 0 && constant >= 0 && constant <= 0xFF;
      element.width = static_cast<std::uint8_t>(markWidth != 0 ? markWidth : (plainByte ? 1 : 2));
      element.text = std::string_view(elementFrom_, static_cast<std::size_t>(elementTo_ - elementFrom_));
      // Its line and column are those of its text's first character.
      const bool plain = element.names.empty() && element.locationCount == 0;
      if (!plain || !statement_.elements.AddPlain(element.width, element.marked, element.constant, element.text)) {
        statement_.elements.push_back(std::move(element));
      }
      // Nearly every element of a long statement is a plain $ number.
      while (token_.kind == TokenKind::Separator && lexer_.PlainHexElement(statement_.elements, token_)) {
        // each one read and kept by the lexer
      }
      if (token_.kind == TokenKind::Close) {
        lexer_.TakeTrailingComment();
        Finish();
        return std::nullopt;
      }
      if (token_.kind != TokenKind::Separator) {
        if (token_.kind == TokenKind::End) return Error(opening, "unbalanced parentheses: no ) closes the statement");
        if (token_.kind == TokenKind::Bad) return Error(token_.place, std::string(token_.problem));
        return Error(token_.place, "two terms without an operator or separator between them");
      }
      Advance();
    }
  }

  // Skips to the end of a statement that cannot be read.
  void SkipRest() {
    int depth = 0;
    for (;;) {
      if (token_.kind == TokenKind::End) return;
      if (token_.kind == TokenKind::Bad && token_.text == ";") return;
      if (token_.kind == TokenKind::Open) ++depth;
      if (token_.kind == TokenKind::Close && depth-- == 0) return;
      Advance();
    }
  }

 private:
  static std::optional<ElementError> Error(Place place, std::string message) {
    return ElementError{place, std::move(message)};
  }

  void Advance() { lexer_.Next(token_); }
  void Take() {
    elementTo_ = token_.text.data() + token_.text.size();
    Advance();
  }

  // expression := [+|-] term {(+|-) term}
  std::optional<ElementError> Expression(HostElement& element, std::int64_t& constant, int sign, int depth,
                                         Place start) {
    int termSign = sign;
    if (token_.kind == TokenKind::Plus || token_.kind == TokenKind::Minus) {
      if (token_.kind == TokenKind::Minus) termSign = -sign;
      Take();
    }
    for (;;) {
      if (auto error = Term(element, constant, termSign, depth, start)) return error;
      if (token_.kind != TokenKind::Plus && token_.kind != TokenKind::Minus) return std::nullopt;
      termSign = token_.kind == TokenKind::Minus ? -sign : sign;
      Take();
    }
  }

  std::optional<ElementError> Term(HostElement& element, std::int64_t& constant, int sign, int depth,
                                   Place start) {
    switch (token_.kind) {
      case TokenKind::Number:
        if (token_.value > kWordLimit) return Error(token_.place, "value beyond a word");
        constant += sign * token_.value;
        if (constant > 4 * kWordLimit || constant < -4 * kWordLimit) return Error(start, "value beyond a word");
        Take();
        return std::nullopt;
      case TokenKind::Name:
        if (!budget_.Take()) return Error(token_.place, "past the bound of parts");
        element.names.push_back(HostName{std::string(token_.text), sign});
        Take();
        return std::nullopt;
      case TokenKind::Location:
        element.locationCount += sign;
        Take();
        // ZARVO writes the distance of an address of the code from the item
        // as * directly followed by a word literal: *$001F.
        if (token_.kind == TokenKind::Number) return Term(element, constant, sign, depth, start);
        return std::nullopt;
      case TokenKind::Open: {
        if (depth >= kMaxGroupDepth) return Error(token_.place, "brackets nested too deep");
        Place open = token_.place;
        Take();
        if (auto error = Expression(element, constant, sign, depth + 1, start)) return error;
        if (token_.kind != TokenKind::Close) {
          if (token_.kind == TokenKind::Bad) return Error(token_.place, std::string(token_.problem));
          return Error(open, "unbalanced parentheses: ( without )");
        }
        Take();
        return std::nullopt;
      }
      case TokenKind::Bad:
        return Error(token_.place, std::string(token_.problem));
      case TokenKind::End:
        return Error(start, "unbalanced parentheses: no ) closes the statement");
      default:
        return Error(start, "operator without a term");
    }
  }

  // Ties the comments to their elements and the origin marks to the element
  // that follows them.
  void Finish() {
    const HostElements& elements = statement_.elements;
    // The first element at or after the place.
    auto firstAfter = [&](Place p) {
      std::size_t low = 0;
      std::size_t high = elements.size();
      while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (Place{elements.LineOf(middle), elements.ColumnOf(middle)} < p) {
          low = middle + 1;
        } else {
          high = middle;
        }
      }
      return low;
    };
    for (auto& [place, address] : lexer_.origins) statement_.origins.push_back(OriginMark{firstAfter(place), address});
    std::uint32_t lastCommentedLine = 0;  // a line whose elements have a comment beside them
    for (PendingComment& pending : lexer_.comments) {
      std::size_t after = firstAfter(pending.place);
      HostComment comment;
      comment.text = std::move(pending.text);
      // The first element of the comment's line, if one stands before it.
      std::size_t lineStart = firstAfter(Place{pending.place.line, 0});
      std::size_t previousLineStart = firstAfter(Place{pending.place.line - 1, 0});
      if (lineStart < after) {
        comment.element = lineStart;
      } else if (after < elements.size() && elements.LineOf(after) == pending.place.line) {
        comment.element = after;
      } else if (pending.parenStar && pending.place.column == kZarvoCommentColumn && previousLineStart < lineStart &&
                 lastCommentedLine != pending.place.line - 1) {
        // ZARVO's comment of the items on the line above.
        comment.element = previousLineStart;
      } else {
        comment.element = after;
        comment.ownLine = true;
      }
      if (!comment.ownLine && comment.element < elements.size()) lastCommentedLine = elements.LineOf(comment.element);
      statement_.comments.push_back(std::move(comment));
    }
  }

  StatementLexer lexer_;
  HostStatement& statement_;
  PartBudget& budget_;
  HostElement element_;  // the element being read
  Token token_;
  // The element's text runs from its first token to the end of its last.
  const char* elementFrom_ = nullptr;
  const char* elementTo_ = nullptr;
};

// At an identifier: reads it; true when it is the keyword of a statement and
// an opening bracket follows (after blanks and line ends only), with the
// cursor then behind that bracket.
bool AtStatement(Cursor& c, std::string_view keyword) {
  std::size_t from = c.Pos();
  while (IsNameChar(c.Peek())) c.Advance();
  std::string_view word = c.Slice(from);
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Upper(word[i]) != keyword[i]) return false;
  }
  Cursor probe = c;
  while (IsBlank(probe.Peek())) probe.Advance();
  if (probe.Peek() != '(' || probe.Peek(1) == '*') return false;
  probe.Advance();
  c = probe;
  return true;
}

struct Found {
  bool inlineStatement = false;
  bool codeStatement = false;
  // A comment that the text does not close (it runs to the end).
  std::optional<Place> openComment;
  std::string_view openCommentBracket;
};

// Walks the text outside comments and strings; reads the statements of the
// keyword when reading is asked for, else only notes which keywords occur.
Diagnostic PastTheBound(std::string what) {
  Diagnostic d;
  d.message = "more than the bound of " + std::move(what);
  return d;
}

Found Scan(std::string_view text, Dialect dialect, HostReading* reading, const ReadBounds& bounds) {
  Found found;
  PartBudget budget(bounds.parts);
  std::size_t statementsSeen = 0;
  Cursor c(text);
  const std::string_view keyword = dialect == Dialect::Pascal ? "INLINE" : "CODE";
  char previous = '\0';
  while (!c.AtEnd()) {
    if (AtComment(c, dialect, false)) {
      Place place = c.Where();
      std::string_view bracket = c.Peek() == '{' ? "{" : c.Peek() == '(' ? "(*" : "//";
      bool closed = true;
      SkipComment(c, dialect, false, &closed);
      if (!closed && bracket != "//") {
        found.openComment = place;
        found.openCommentBracket = bracket;
      }
      previous = ' ';
      continue;
    }
    if (AtStringQuote(c, dialect)) {
      SkipString(c);
      previous = '\'';
      continue;
    }
    char ch = c.Peek();
    if (!IsLetter(ch)) {
      previous = ch;
      c.Advance();
      continue;
    }
    // A field or a qualified name (Unit.Inline) is no statement.
    bool qualified = previous == '.';
    Place place = c.Where();
    std::size_t from = c.Pos();
    Cursor probe = c;
    bool isInline = AtStatement(probe, "INLINE");
    Cursor probe2 = c;
    bool isCode = AtStatement(probe2, "CODE");
    if (!qualified) {
      found.inlineStatement |= isInline;
      found.codeStatement |= isCode;
      // One INLINE statement makes the text Pascal's; nothing more to learn.
      if (reading == nullptr && found.inlineStatement) return found;
    }
    bool wanted = !qualified && (keyword == "INLINE" ? isInline : isCode);
    if (reading == nullptr || !wanted) {
      while (IsNameChar(c.Peek())) c.Advance();
      previous = 'a';
      continue;
    }
    Cursor& at = keyword == "INLINE" ? probe : probe2;
    if (++statementsSeen > bounds.statements) {
      reading->statements.clear();
      reading->errors = {PastTheBound(std::to_string(bounds.statements) + " statements")};
      reading->pastBound = true;
      return found;
    }
    HostStatement statement;
    statement.elements = HostElements(text);
    statement.language = dialect == Dialect::Pascal ? TargetLanguage::Pascal : TargetLanguage::Modula2;
    statement.line = place.line;
    statement.column = place.column;
    statement.keyword = std::string(text.substr(from, keyword.size()));
    c = at;
    StatementParser parser(c, dialect, statement, budget);
    std::optional<ElementError> error = parser.Read(place);
    if (budget.Past()) {
      reading->statements.clear();
      reading->errors = {PastTheBound(std::to_string(bounds.parts) + " elements, names and comments")};
      reading->pastBound = true;
      return found;
    }
    if (error) {
      if (reading->errors.size() < kMaxErrors) {
        Diagnostic d;
        d.line = error->place.line;
        d.column = error->place.column;
        d.message = std::move(error->message);
        reading->errors.push_back(std::move(d));
      }
      parser.SkipRest();
    } else {
      reading->statements.push_back(std::move(statement));
    }
    previous = ')';
  }
  return found;
}

}  // namespace

HostElement HostElements::operator[](std::size_t i) const {
  const Entry& entry = At(i);
  if (entry.whole) return wholes_[static_cast<std::size_t>(entry.value)];
  HostElement element;
  element.line = LineOf(i);
  element.column = ColumnOf(i);
  element.width = entry.width;
  element.marked = entry.marked;
  element.constant = entry.value;
  element.text = source_.substr(entry.textOffset, entry.textLength);
  return element;
}

const std::vector<std::uint32_t>& HostElements::LineStarts() const {
  if (lineStarts_.empty()) {
    lineStarts_.push_back(0);
    for (std::size_t at = source_.find('\n'); at != std::string_view::npos; at = source_.find('\n', at + 1)) {
      lineStarts_.push_back(static_cast<std::uint32_t>(at + 1));
    }
  }
  return lineStarts_;
}

std::uint32_t HostElements::LineOf(std::size_t i) const {
  const Entry& entry = At(i);
  if (entry.whole) return wholes_[static_cast<std::size_t>(entry.value)].line;
  const std::vector<std::uint32_t>& starts = LineStarts();
  return static_cast<std::uint32_t>(std::upper_bound(starts.begin(), starts.end(), entry.textOffset) - starts.begin());
}

std::uint32_t HostElements::ColumnOf(std::size_t i) const {
  const Entry& entry = At(i);
  if (entry.whole) return wholes_[static_cast<std::size_t>(entry.value)].column;
  const std::vector<std::uint32_t>& starts = LineStarts();
  const auto line = std::upper_bound(starts.begin(), starts.end(), entry.textOffset) - 1;
  return entry.textOffset - *line + 1;
}

void HostElements::push_back(HostElement&& element) {
  Entry entry{};
  entry.width = element.width;
  entry.marked = element.marked;
  entry.whole = true;
  entry.value = static_cast<std::int32_t>(wholes_.size());
  wholes_.push_back(std::move(element));
  Add(entry);
}

void HostElements::push_back(const HostElement& element) { push_back(HostElement(element)); }

bool HostElements::AddPlain(std::uint8_t width, bool marked, std::int32_t constant, std::string_view text) {
  if (text.size() > 0xFFFF) return false;
  Entry entry{};
  entry.width = width;
  entry.marked = marked;
  entry.value = constant;
  entry.textOffset = static_cast<std::uint32_t>(text.data() - source_.data());
  entry.textLength = static_cast<std::uint16_t>(text.size());
  Add(entry);
  return true;
}

void HostElements::Add(const Entry& entry) {
  // The first block grows as a short statement needs it; the others are made
  // whole at once.
  if (blocks_.empty()) {
    blocks_.emplace_back();
  } else if (blocks_.back().size() == kBlock) {
    blocks_.emplace_back().reserve(kBlock);
  }
  blocks_.back().push_back(entry);
  ++size_;
}

std::string NameInCapitals(std::string_view spelling) {
  std::string out(spelling);
  for (char& c : out) c = Upper(c);
  return out;
}

HostReading ReadHostStatements(std::string_view text, const ReadBounds& bounds) {
  HostReading reading;
  Found found = Scan(text, Dialect::Pascal, nullptr, bounds);
  if (found.inlineStatement) {
    found = Scan(text, Dialect::Pascal, &reading, bounds);
  } else if (found.codeStatement) {
    found = Scan(text, Dialect::Modula2, &reading, bounds);
  }
  if (found.openComment) {
    reading.openCommentLine = found.openComment->line;
    reading.openCommentColumn = found.openComment->column;
    reading.openCommentBracket = found.openCommentBracket;
  }
  return reading;
}
