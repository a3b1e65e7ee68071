// The expression evaluator. One left-to-right scan turns the characters of the
// text into operands (numbers, character constants, "$", names) and operators,
// and applies each waiting operator as soon as the next operator shows that its
// operands are complete. The first error recorded ends the scan; reporting it
// is the caller's business. The scan works on the text in place with two fixed
// stacks and allocates nothing, since it runs for every item of every
// statement.
#include "expr/evaluator.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "symbols/symbol_table.h"

namespace {

enum OperatorIndex : std::uint8_t {
  opOpen,
  opNot,
  opLo,
  opHi,
  opMultiply,
  opDivide,
  opMod,
  opShl,
  opShr,
  opAdd,
  opSubtract,
  opAnd,
  opOr,
  opXor,
  opNotEqual,
  opLess,
  opGreater,
  opEqual,
  opClose,
};

struct OperatorEntry {
  std::string_view text;
  std::uint8_t precedence;
};

// Indexed by OperatorIndex. Operators of precedence 10 or less take two
// operands; NOT, LO and HI take one; the brackets take none.
constexpr OperatorEntry OperatorTable[] = {
    {"(", 255}, {"NOT", 11}, {"LO", 11},  {"HI", 11}, {"*", 6},  {"\\", 6}, {"MOD", 6},
    {"SHL", 5}, {"SHR", 5},  {"+", 4},    {"-", 4},   {"AND", 3}, {"OR", 2}, {"XOR", 2},
    {"<>", 1},  {"<", 1},    {">", 1},    {"=", 1},   {")", 0},
};
constexpr std::size_t kOperatorCount = sizeof(OperatorTable) / sizeof(OperatorTable[0]);

// The stacks are fixed; an expression that would need more is rejected with
// "Wrong characters" rather than overflowing them.
constexpr std::size_t kOperandCapacity = 20;
constexpr std::size_t kOperatorCapacity = 21;
constexpr std::size_t kMaxText = 255;

// Character classes of the scanner, one table lookup per character.
enum : std::uint8_t {
  ccDigit = 1,       // starts a number
  ccLetter = 2,      // starts a name
  ccNumberPart = 4,  // continues a number: digits, A to F, H, O, Q
  ccNamePart = 8,    // continues a name: letters, digits, "_"
  ccOperator = 16,   // starts an operator
};

constexpr std::array<std::uint8_t, 256> MakeCharClasses() {
  std::array<std::uint8_t, 256> table{};
  for (int c = '0'; c <= '9'; ++c) table[c] = ccDigit | ccNumberPart | ccNamePart;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = ccLetter | ccNamePart;
  for (int c = 'A'; c <= 'F'; ++c) table[c] |= ccNumberPart;
  table['H'] |= ccNumberPart;
  table['O'] |= ccNumberPart;
  table['Q'] |= ccNumberPart;
  table['_'] = ccNamePart;
  for (char c : std::string_view("+-*\\<>=()")) table[static_cast<unsigned char>(c)] = ccOperator;
  return table;
}
constexpr std::array<std::uint8_t, 256> kCharClasses = MakeCharClasses();

inline std::uint8_t ClassOf(char c) { return kCharClasses[static_cast<unsigned char>(c)]; }

OperatorIndex OperatorOfChar(char c) {
  switch (c) {
    case '(': return opOpen;
    case '*': return opMultiply;
    case '\\': return opDivide;
    case '+': return opAdd;
    case '-': return opSubtract;
    case '<': return opLess;
    case '>': return opGreater;
    case '=': return opEqual;
    default: return opClose;
  }
}

// The word operators are the names that equal an entry of the table exactly.
bool FindWordOperator(std::string_view name, OperatorIndex& index) {
  if (name.size() < 2 || name.size() > 3) return false;
  for (std::size_t i = opNot; i < kOperatorCount; ++i) {
    if (OperatorTable[i].text == name) {
      index = static_cast<OperatorIndex>(i);
      return true;
    }
  }
  return false;
}

enum class ScanState : std::uint8_t { Between, Number, Name, Operator, InString, AfterQuote };

struct Evaluation {
  // The stacks are left uninitialised: only the pushed part is ever read.
  explicit Evaluation(const Scope& names) : scope(names) {}

  const Scope& scope;
  std::int32_t operands[kOperandCapacity];
  std::size_t operandCount = 0;
  std::uint8_t operators[kOperatorCapacity];
  std::size_t operatorCount = 0;
  bool operandExpected = true;
  bool signAllowed = true;
  EvalStatus status = 0;

  bool Recorded() const { return HoldsErrorOrExternal(status); }
  // An ErrorCode or EvalExternal replaces the whole status, relocatable bit too.
  void Record(EvalStatus code) { status = code; }
  void ToggleRelocatable() { status ^= EvalRelocatable; }

  void PushOperand(std::int32_t value) {
    if (operandCount == kOperandCapacity) {
      if (!Recorded()) Record(ecWrongCharacters);
      return;
    }
    operands[operandCount++] = value;
    signAllowed = false;
  }
  void PushOperator(OperatorIndex index) {
    if (operatorCount == kOperatorCapacity) {
      if (!Recorded()) Record(ecWrongCharacters);
      return;
    }
    operators[operatorCount++] = index;
    signAllowed = index == opOpen;
  }

  // Applies waiting operators of at least the precedence of index; ")" also
  // closes the innermost open group.
  void ReduceOperators(OperatorIndex index) {
    const std::uint8_t precedence = OperatorTable[index].precedence;
    for (;;) {
      if (operatorCount == 0) {
        if (index == opClose) Record(ecBracketError);
        return;
      }
      const auto top = static_cast<OperatorIndex>(operators[operatorCount - 1]);
      if (OperatorTable[top].precedence < precedence) return;
      if (top == opOpen) {
        if (index == opClose) --operatorCount;
        return;
      }
      --operatorCount;
      if (operandCount == 0) {
        Record(ecWrongCharacters);
        return;
      }
      const auto r = static_cast<std::uint32_t>(operands[--operandCount]);
      std::uint32_t l = 0;
      if (OperatorTable[top].precedence <= 10) {
        if (operandCount == 0) {
          Record(ecWrongCharacters);
          return;
        }
        l = static_cast<std::uint32_t>(operands[--operandCount]);
      }
      std::uint32_t result = 0;
      if (!Apply(top, l, r, result)) return;
      PushOperand(static_cast<std::int32_t>(result));
      if (Recorded()) return;
    }
  }

  // All arithmetic wraps at 32 bits; comparisons are signed.
  bool Apply(OperatorIndex op, std::uint32_t l, std::uint32_t r, std::uint32_t& result) {
    const auto sl = static_cast<std::int32_t>(l);
    const auto sr = static_cast<std::int32_t>(r);
    constexpr std::uint32_t kTrue = 0xFFFFFFFFu;
    switch (op) {
      case opNot: result = ~r; break;
      case opLo: result = r & 0xFF; break;
      case opHi: result = (r >> 8) & 0xFF; break;
      case opMultiply: result = l * r; break;
      case opDivide:
      case opMod: {
        if (r == 0) {
          Record(ecDivisionByZero);
          return false;
        }
        // The one quotient that does not fit wraps like every other result.
        std::uint32_t quotient =
            (sl == INT32_MIN && sr == -1) ? l : static_cast<std::uint32_t>(sl / sr);
        result = op == opDivide ? quotient : l - quotient * r;
        break;
      }
      case opShl: result = l << (r & 31); break;
      case opShr: result = l >> (r & 31); break;
      case opAdd: result = l + r; break;
      case opSubtract: result = l - r; break;
      case opAnd: result = l & r; break;
      case opOr: result = l | r; break;
      case opXor: result = l ^ r; break;
      case opNotEqual: result = l != r ? kTrue : 0; break;
      case opLess: result = sl < sr ? kTrue : 0; break;
      case opGreater: result = sl > sr ? kTrue : 0; break;
      case opEqual: result = l == r ? kTrue : 0; break;
      default: result = 0; break;
    }
    return true;
  }

  void MatchedOperator(OperatorIndex index) {
    if (index == opNot || index == opLo || index == opHi) {
      // Unary operators wait for their operand and are applied by a later
      // operator or by the end of the text.
      if (operandExpected) {
        PushOperator(index);
      } else {
        Record(ecWrongCharacters);
      }
    } else {
      // A sign is an addition to or a subtraction from zero.
      if ((index == opAdd || index == opSubtract) && signAllowed) {
        PushOperand(0);
        if (Recorded()) return;
      }
      ReduceOperators(index);
      if (Recorded()) return;
      if (index != opClose) PushOperator(index);
    }
    if (index != opOpen && index != opClose) operandExpected = true;
  }

  // An operand where none may stand records "Wrong characters".
  void CheckPlacement() {
    if (!operandExpected) Record(ecWrongCharacters);
  }

  void NumberOperand(std::string_view token) {
    CheckPlacement();
    std::int32_t value = ConvertNumber(token);
    if (!Recorded()) PushOperand(value);
    operandExpected = false;
  }

  // The last character chooses the base; a suffix letter is no digit. Illegal
  // digits are skipped after being recorded.
  std::int32_t ConvertNumber(std::string_view token) {
    std::uint32_t base = 10;
    std::size_t digits = token.size();
    switch (token.back()) {
      case 'H': base = 16; --digits; break;
      case 'O':
      case 'Q': base = 8; --digits; break;
      case 'B': base = 2; --digits; break;
      case 'D': base = 10; --digits; break;
      default: break;
    }
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
      const char c = token[i];
      std::uint32_t count = 16;  // no digit
      if (c >= '0' && c <= '9') {
        count = static_cast<std::uint32_t>(c - '0');
      } else if (c >= 'A' && c <= 'F') {
        count = static_cast<std::uint32_t>(c - 'A' + 10);
      }
      if (count >= base) {
        Record(ecIllegalDigits);
        continue;
      }
      value = value * base + count;
    }
    return static_cast<std::int32_t>(value);
  }

  // One character gives its code; two give a signed 16-bit number with the
  // first as the high byte.
  void CharacterOperand(std::size_t length, unsigned char first, unsigned char second) {
    std::int32_t value = 0;
    if (length == 1) {
      value = first;
    } else if (length == 2) {
      value = static_cast<std::int16_t>(static_cast<std::uint16_t>(first << 8 | second));
    } else {
      Record(ecErrorInStrings);
    }
    if (!Recorded()) PushOperand(value);
    CheckPlacement();
    operandExpected = false;
  }

  void LocationCounterOperand() {
    if (operandExpected) {
      ToggleRelocatable();
      PushOperand(scope.locationCounter);
    } else {
      Record(ecWrongCharacters);
    }
    operandExpected = false;
  }

  void NameToken(std::string_view name) {
    OperatorIndex index;
    if (FindWordOperator(name, index)) {
      MatchedOperator(index);
      return;
    }
    CheckPlacement();
    if (!Recorded()) SymbolOperand(name);
    operandExpected = false;
  }

  void SymbolOperand(std::string_view name) {
    // Without a table every name is undefined, so that only a plain number
    // passes the encoder's constant test.
    const SymbolNode* node = scope.symbols == nullptr ? nullptr : FindSymbol(*scope.symbols, name);
    if (node == nullptr) {
      Record(ecLabelNotDefined);
      return;
    }
    switch (node->kind) {
      case symExternal: Record(EvalExternal); break;
      case symMacro: Record(ecMacroError); break;
      case symLabel:
        ToggleRelocatable();
        PushOperand(node->value);
        break;
      case symConstant: PushOperand(node->value); break;
    }
  }

  EvalResult Run(std::string_view text) {
    // One blank is appended so that the last token ends; a full text has no
    // room for it.
    const std::size_t length = text.size() < kMaxText ? text.size() : kMaxText;
    const std::size_t total = length < kMaxText ? length + 1 : kMaxText;

    ScanState state = ScanState::Between;
    std::size_t tokenStart = 0;
    char operatorChar = 0;
    std::size_t stringLength = 0;
    unsigned char stringFirst = 0;
    unsigned char stringSecond = 0;

    for (std::size_t pos = 0; pos < total && !Recorded(); ++pos) {
      const char c = pos < length ? text[pos] : ' ';
      bool again;
      do {
        again = false;
        switch (state) {
          case ScanState::Between: {
            const std::uint8_t cls = ClassOf(c);
            if (cls & ccDigit) {
              tokenStart = pos;
              state = ScanState::Number;
            } else if (cls & ccLetter) {
              tokenStart = pos;
              state = ScanState::Name;
            } else if (c == '\'') {
              stringLength = 0;
              state = ScanState::InString;
            } else if (c == '$') {
              LocationCounterOperand();
            } else if (cls & ccOperator) {
              operatorChar = c;
              state = ScanState::Operator;
            } else if (c != ' ') {
              Record(ecWrongCharacters);
            }
            break;
          }
          case ScanState::Number:
            if (!(ClassOf(c) & ccNumberPart)) {
              NumberOperand(text.substr(tokenStart, pos - tokenStart));
              state = ScanState::Between;
              again = !Recorded();
            }
            break;
          case ScanState::Name:
            if (!(ClassOf(c) & ccNamePart)) {
              NameToken(text.substr(tokenStart, pos - tokenStart));
              state = ScanState::Between;
              again = !Recorded();
            }
            break;
          case ScanState::Operator: {
            // "<>" is the only operator of two characters; any other operator
            // character followed by ">" forms no operator.
            state = ScanState::Between;
            if (c == '>') {
              if (operatorChar == '<') {
                MatchedOperator(opNotEqual);
              } else {
                Record(ecLabelNotDefined);
              }
            } else {
              MatchedOperator(OperatorOfChar(operatorChar));
              again = !Recorded();
            }
            break;
          }
          case ScanState::InString:
            if (c == '\'') {
              state = ScanState::AfterQuote;
            } else {
              AddStringChar(c, stringLength, stringFirst, stringSecond);
            }
            break;
          case ScanState::AfterQuote:
            if (c == '\'') {
              // A doubled quote is one quote inside the constant.
              AddStringChar(c, stringLength, stringFirst, stringSecond);
              state = ScanState::InString;
            } else {
              CharacterOperand(stringLength, stringFirst, stringSecond);
              state = ScanState::Between;
              again = !Recorded();
            }
            break;
        }
      } while (again);
    }

    EvalResult result;
    if (!Recorded()) {
      ReduceOperators(opEqual);  // everything down to the innermost open "("
      if (!Recorded()) {
        if (operandCount == 0) {
          Record(ecWrongCharacters);
        } else {
          result.value = operands[--operandCount];
          // Left-over operands or an open "(" spoil the expression, but the
          // value already taken stays.
          if (operandCount != 0 || operatorCount != 0) Record(ecWrongCharacters);
        }
      }
    }
    result.status = status;
    return result;
  }

  static void AddStringChar(char c, std::size_t& length, unsigned char& first, unsigned char& second) {
    if (length == 0) {
      first = static_cast<unsigned char>(c);
    } else if (length == 1) {
      second = static_cast<unsigned char>(c);
    }
    ++length;
  }
};

}  // namespace

namespace {

// Most expressions of a source are one name or one number (a jump target,
// an immediate, a byte of a DB list): those are taken at once, with the
// results the scan would give them. Anything else, or anything unusual in
// them, goes through the scan.
bool EvaluateSingleToken(const Scope& scope, std::string_view text, EvalResult& result) {
  if (text.empty() || text.size() >= kMaxText) return false;
  const std::uint8_t first = ClassOf(text[0]);
  if (first & ccLetter) {
    for (char c : text) {
      if (!(ClassOf(c) & ccNamePart)) return false;
    }
    OperatorIndex index;
    if (FindWordOperator(text, index)) return false;
    const SymbolNode* node = scope.symbols == nullptr ? nullptr : FindSymbol(*scope.symbols, text);
    result = EvalResult{};
    if (node == nullptr) {
      result.status = ecLabelNotDefined;
      return true;
    }
    switch (node->kind) {
      case symExternal: result.status = EvalExternal; break;
      case symMacro: result.status = ecMacroError; break;
      case symLabel:
        result.value = node->value;
        result.status = EvalRelocatable;
        break;
      case symConstant: result.value = node->value; break;
    }
    return true;
  }
  if (first & ccDigit) {
    for (char c : text) {
      if (!(ClassOf(c) & ccNumberPart)) return false;
    }
    Evaluation evaluation(scope);
    const std::int32_t value = evaluation.ConvertNumber(text);
    result = EvalResult{};
    if (evaluation.Recorded()) {
      result.status = evaluation.status;
    } else {
      result.value = value;
    }
    return true;
  }
  return false;
}

}  // namespace

EvalResult EvaluateExpression(const Scope& scope, std::string_view text) {
  EvalResult result;
  if (EvaluateSingleToken(scope, text, result)) return result;
  Evaluation evaluation(scope);
  return evaluation.Run(text);
}

std::string_view NameReadingProblem(std::string_view text) {
  if (text.empty()) return "is empty";
  if (!(ClassOf(text[0]) & ccLetter)) return "does not begin with a letter";
  for (char c : text) {
    if (!(ClassOf(c) & ccNamePart)) return "holds a character other than a letter, digit or _";
  }
  OperatorIndex index;
  if (FindWordOperator(text, index)) return "is an operator of the expressions";
  return {};
}
