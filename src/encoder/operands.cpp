// Reading the operands of an instruction: PTR keywords and size words,
// registers, segment prefixes, memory in brackets, direct addresses and
// immediates, and writing a register or memory operand as a ModR/M byte with
// its displacement. Only the operand texts decide; a symbol's value never
// chooses a form, so a statement has the same length in both passes.
#include <string>

#include "encoder/encoder_state.h"
#include "expr/evaluator.h"
#include "common/hex_forms.h"
#include "common/text.h"
#include "isa/instruction_forms.h"

namespace {

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A register name inside brackets counts only as a whole word, so that a
// displacement name such as SIZE or BUFFER is never cut into a register and
// the rest of the name.
bool BeginsWithRegisterWord(std::string_view text, std::string_view name) {
  return text.substr(0, name.size()) == name && (text.size() == name.size() || !IsNameChar(text[name.size()]));
}

// ES 0, CS 1, SS 2, DS 3; -1 for any other pair of letters.
int SegmentRegisterNumber(char first, char second) {
  if (second != 'S') return -1;
  switch (first) {
    case 'E': return 0;
    case 'C': return 1;
    case 'S': return 2;
    case 'D': return 3;
    default: return -1;
  }
}

// A, C, D, B in register-number order.
int RegisterLetterNumber(char c) {
  switch (c) {
    case 'A': return 0;
    case 'C': return 1;
    case 'D': return 2;
    case 'B': return 3;
    default: return -1;
  }
}

}  // namespace

OperandDescriptor ClassifyTwoLetters(char first, char second) {
  int letter = RegisterLetterNumber(first);
  if (letter >= 0 && second == 'X') return {okRegister, osWord, static_cast<std::uint8_t>(letter)};
  if (letter >= 0 && (second == 'H' || second == 'L'))
    return {okRegister, osByte, static_cast<std::uint8_t>(letter + (second == 'H' ? 4 : 0))};
  int seg = SegmentRegisterNumber(first, second);
  if (seg >= 0) return {okSegmentRegister, osWord, static_cast<std::uint8_t>(seg)};
  constexpr std::string_view kPointerRegisters[] = {"SP", "BP", "SI", "DI"};
  for (std::uint8_t i = 0; i < 4; ++i)
    if (kPointerRegisters[i][0] == first && kPointerRegisters[i][1] == second)
      return {okRegister, osWord, static_cast<std::uint8_t>(4 + i)};
  return {okImmediate, osUnknown, 0};
}

namespace {

// FindOutsideQuotes for an operand text, which mostly holds no quote and
// mostly not the pattern either: the plain search finds the same place when
// no quote stands before it, and a text without the pattern needs no more.
std::size_t FindInOperand(std::string_view pattern, std::string_view text) {
  const std::size_t plain = text.find(pattern);
  if (plain == std::string_view::npos) return 0;
  if (text.substr(0, plain).find('\'') == std::string_view::npos) return plain + 1;
  return FindOutsideQuotes(pattern, text);
}

// Deletes n characters at the 1-based position pos.
void DeleteAt(Str255& text, std::size_t pos, std::size_t n) { text.erase(pos - 1, n); }

// LEA: the two-operand rows of the mnemonic load an offset, not memory.
bool ComputesAddressOnly(const EncoderState& st) {
  const auto forms = st.mnemonicForms.In(isa::Stage::TwoOperands);
  return !forms.empty() && forms.front().family == isa::Family::LoadAddress;
}

void SupplyDefaultSegment(Str255& text) {
  if (FindInOperand("[", text) == 0 && FindInOperand(":", text) == 0) text.insert(0, "DS:");
}

}  // namespace

void AppendOperandItem(EncoderState& st, std::string_view text, ItemKind kind) {
  if (BeginsLikeAMark(text)) {
    st.failed = true;
    return;
  }
  st.result.AddExpression(kind, text);
}

void AppendImmediate(EncoderState& st, std::string_view text) {
  AppendOperandItem(st, text, st.size == osByte ? ItemKind::kByteExpression : ItemKind::kWordExpression);
}

void DropFirstWord(Str255& text) {
  std::size_t p = FindInOperand(" ", text);
  if (p == 0) {
    text.clear();
    return;
  }
  text.erase(0, p);
  TrimLeading(text);
}

namespace {

// The usual PTR keyword stands first ("BYTE PTR X", "WORD PTR [BX]", "DWORD
// PTR X"): the number of characters before the blank that leads what
// follows it, when the general reading in ApplyPtrKeyword would leave just
// that text; 0 when the text needs the general reading.
std::size_t LeadingPtrKeyword(std::string_view text, OperandSize& size) {
  constexpr std::size_t npos = std::string_view::npos;
  if (text.starts_with("BYTE PTR ")) {
    size = osByte;
    return 8;
  }
  // BYTE anywhere else takes the general reading's first branch.
  if (text.find("BYTE ") != npos) return 0;
  if (text.starts_with("WORD PTR ") && text.find("DWORD ", 8) == npos) {
    size = osWord;
    return 8;
  }
  if (text.starts_with("DWORD PTR ")) {
    size = osWord;
    return 9;
  }
  return 0;
}

}  // namespace

void ApplyPtrKeyword(EncoderState& st, Str255& text) {
  // Without a blank there is neither " PTR " nor a blank to trim: the usual
  // operand passes untouched.
  if (text.find(' ') == Str255::npos) return;
  OperandSize keywordSize = osUnknown;
  if (const std::size_t keyword = LeadingPtrKeyword(text, keywordSize); keyword != 0) {
    text.erase(0, keyword);
    SupplyDefaultSegment(text);
    if (keywordSize == osWord || !ComputesAddressOnly(st)) st.size = MergeSize(st, st.size, keywordSize);
  } else if (std::size_t ptr = FindInOperand(" PTR ", text); ptr != 0) {
    if (FindInOperand("BYTE ", text) != 0) {
      DeleteAt(text, ptr, 4);
      DeleteAt(text, FindInOperand("BYTE ", text), 4);
      SupplyDefaultSegment(text);
      // LEA computes an address, so BYTE PTR on its operand says nothing
      // about the width of the register it loads.
      if (!ComputesAddressOnly(st)) st.size = MergeSize(st, st.size, osByte);
    } else if (FindInOperand("WORD ", text) != 0) {
      DeleteAt(text, ptr, 4);
      if (std::size_t dword = FindInOperand("DWORD ", text); dword != 0)
        DeleteAt(text, dword, 5);
      else
        DeleteAt(text, FindInOperand("WORD ", text), 4);
      SupplyDefaultSegment(text);
      st.size = MergeSize(st, st.size, osWord);
    }
  }
  TrimLeading(text);
}

namespace {

// A size word counts only with a blank after it: MOVS BYTE alone is the
// string instruction's operand, read there.
bool BeginsWithSizeWord(std::string_view text, std::span<const std::string_view> words) {
  for (std::string_view w : words)
    if (text.size() > w.size() && text.starts_with(w) && text[w.size()] == ' ') return true;
  return false;
}

}  // namespace

void ApplySizeWord(EncoderState& st) {
  Str255& text = st.operand1;
  if (BeginsWithSizeWord(text, isa::kByteSizeWords)) {
    DropFirstWord(text);
    st.size = MergeSize(st, st.size, osByte);
  } else if (BeginsWithSizeWord(text, isa::kWordSizeWords)) {
    DropFirstWord(text);
    st.size = MergeSize(st, st.size, osWord);
  }
}

Str255 NormaliseIndexText(std::string_view inner) {
  Str255 t(inner.substr(0, isa::kIndexTextLimit));
  for (std::size_t p; (p = FindInOperand(" ", t)) != 0;) t.erase(p - 1, 1);
  if (t.size() > 4) {
    if (t[2] == ']' && t[3] == '[') {
      t.erase(2, 2);
      t.insert(2, "+");
    }
    // Index written before base (SI+BX, DI+BP+6): put the base first. Only
    // a whole base register name moves, never the start of a longer name.
    std::string_view v = t.view();
    if (v.size() >= 5 && v.substr(1, 3) == "I+B" &&
        (BeginsWithRegisterWord(v.substr(3), "BX") || BeginsWithRegisterWord(v.substr(3), "BP")))
      t = Str255(v.substr(3, 2)) + "+" + v.substr(0, 2) + v.substr(5);
  }
  return t;
}

void ClassifyPrefixedOrIndexed(EncoderState& st, Str255& text, OperandDescriptor& desc) {
  desc = {okImmediate, osUnknown, 0};
  if (text.size() < 2) return;
  if (text.size() == 2) {
    desc = ClassifyTwoLetters(text[0], text[1]);
    return;
  }

  bool override = false;
  bool brackets = false;
  if (int seg = SegmentRegisterNumber(text[0], text[1]); seg >= 0 && text[2] == ':') {
    st.segmentOverride = static_cast<std::uint8_t>(seg);
    override = true;
    text.erase(0, 3);
    TrimLeading(text);
  }

  std::size_t open = 0;
  if (!text.empty() && text.back() == ']' && (open = FindInOperand("[", text)) != 0) {
    brackets = true;
    Str255 t = NormaliseIndexText(text.view().substr(open, text.size() - 1 - open));
    text.truncate(open - 1);
    const isa::IndexForm* form = nullptr;
    for (const isa::IndexForm& f : isa::kIndexForms) {
      // Every form begins with a register of two letters.
      if (t.size() >= 2 && t[0] == f.text[0] && t[1] == f.text[1] && BeginsWithRegisterWord(t, f.text)) {
        form = &f;
        break;
      }
    }
    std::size_t registerLength = 5;
    if (form == nullptr) {
      st.failed = true;
    } else {
      desc.code = form->rm;
      registerLength = form->text.size();
    }
    const std::string_view after = t.view().substr(registerLength < t.size() ? registerLength : t.size());
    // The host's one-byte mark is taken only right after the registers, on
    // the whole displacement, with nothing written in front of the brackets.
    if (form != nullptr && text.empty() && after.size() > 2 && after.starts_with("+<")) {
      desc.byteDisplacement = true;
      text = after.substr(2);
    } else {
      text += after;
      TrimLeading(text);
      if (text.starts_with("+")) text.erase(0, 1);
    }
  }

  if (override) {
    // A prefix that the processor would imply is never written.
    if (st.segmentOverride == isa::IndexFormOf(desc.code).defaultSegment) st.segmentOverride = kNoSegmentOverride;
  }
  desc.kind = brackets ? okIndexedMemory : override ? okDirectMemory : okImmediate;
  desc.size = osUnknown;
}

bool IsConstant(EncoderState& st, std::string_view text) {
  // No symbol table: a name is never constant here, whatever its value.
  const EvalResult r = EvaluateExpression(Scope{nullptr, st.input.locationCounter}, text);
  st.constantValue = r.value;
  return r.status == 0;
}

void AppendModRM(EncoderState& st, int regField, const Str255& text, const OperandDescriptor& desc) {
  using isa::Mod;
  const unsigned reg = static_cast<unsigned>(regField);
  const unsigned rm = desc.code;
  switch (desc.kind) {
    case okRegister:
      AppendByte(st, isa::ModRMByte(Mod::Register, reg, rm));
      break;
    case okIndexedMemory:
      if (desc.byteDisplacement) {
        AppendByte(st, isa::ModRMByte(Mod::Displacement8, reg, rm));
        AppendOperandItem(st, text, ItemKind::kByteDisplacement);
      } else if (text.empty() && rm == isa::kDirectAddressRm) {
        // [BP] has no form without displacement: mod 00 with r/m 6 is the
        // direct address.
        AppendByte(st, isa::ModRMByte(Mod::Displacement8, reg, rm));
        AppendByte(st, 0);
      } else if (text.empty()) {
        AppendByte(st, isa::ModRMByte(Mod::NoDisplacement, reg, rm));
      } else if (IsConstant(st, text) && st.constantValue >= -128 && st.constantValue <= 127) {
        AppendByte(st, isa::ModRMByte(Mod::Displacement8, reg, rm));
        AppendByte(st, st.constantValue);
      } else {
        AppendByte(st, isa::ModRMByte(Mod::Displacement16, reg, rm));
        AppendOperandItem(st, text);
      }
      break;
    case okDirectMemory:
      AppendByte(st, isa::ModRMByte(Mod::NoDisplacement, reg, isa::kDirectAddressRm));
      AppendOperandItem(st, text);
      break;
    case okSegmentRegister:
    case okImmediate:
      st.failed = true;
      break;
  }
}
