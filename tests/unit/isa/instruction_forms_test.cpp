// The table of instruction forms as data: the operation words it yields, and
// the rules that let the decoder read it from bytes (each byte pattern
// belongs to one spelling, first row first).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "isa/instruction_forms.h"
#include "isa/operation_words.h"

namespace {

TEST(OperationWords, InstructionsPrefixesAndDirectivesOnly) {
  struct Case {
    std::string_view word;
    bool taken;
  };
  constexpr Case kCases[] = {
      {"MOV", true},      {"LEA", true},      {"JNPO", true},      {"LOOPNZ", true}, {"SAL", true},
      {"AAD", true},      {"RETF", true},     {"XLAT", true},      {"LOCK", true},   {"REPNZ", true},
      {"MOVS", true},     {"MOVSB", true},    {"STOSWORD", true},  {"LODSBYTE", true},
      {"ORG", true},      {"DEFL", true},     {"MACRO", true},     {"ENDM", true},   {"ENDIF", true},
      // Words the encoder never takes: JC, the shift-shaped SXL, a string
      // instruction with another suffix, lower case, nothing.
      {"JC", false},      {"JNC", false},     {"SXL", false},      {"MOVSX", false}, {"MOVSBYTES", false},
      {"LOOPX", false},   {"J", false},       {"mov", false},      {"", false},      {"SHORT", false},
      {"FAR", false},     {"PTR", false},     {"AX", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(isa::IsOperationWord(c.word), c.taken) << c.word;
  EXPECT_TRUE(isa::IsPrefixWord("LOCK"));
  EXPECT_TRUE(isa::IsPrefixWord("REPE"));
  EXPECT_FALSE(isa::IsPrefixWord("MOVSB"));
}

TEST(InstructionForms, EveryMnemonicIsAnOperationWordAndFoundInItsStage) {
  for (const isa::InstructionForm& form : isa::InstructionForms()) {
    EXPECT_TRUE(isa::IsOperationWord(form.mnemonic)) << form.mnemonic;
    const auto rows = isa::FormsOf(form.mnemonic, isa::StageOf(form.family));
    EXPECT_TRUE(!rows.empty() && &form >= rows.data() && &form < rows.data() + rows.size()) << form.mnemonic;
  }
  EXPECT_TRUE(isa::FormsOf("RET", isa::Stage::NoOperands).size() == 1);
  EXPECT_TRUE(isa::FormsOf("RET", isa::Stage::OneOperand).size() == 1);
  EXPECT_TRUE(isa::FormsOf("RET", isa::Stage::TwoOperands).empty());
}

// Two rows of different spellings never read the same bytes the same way,
// unless the later one is an alias the decoder never writes (JZ for JE):
// then both have the same shapes, so either text gives the same code.
TEST(InstructionForms, RowsOfOneOpcodeAndRegFieldAgreeOnTheirShapes) {
  const auto forms = isa::InstructionForms();
  for (std::size_t i = 0; i < forms.size(); ++i) {
    for (std::size_t j = i + 1; j < forms.size(); ++j) {
      const isa::InstructionForm& a = forms[i];
      const isa::InstructionForm& b = forms[j];
      const std::uint8_t mask = isa::FixedBitsOf(a.parts) & isa::FixedBitsOf(b.parts);
      if ((a.opcode & mask) != (b.opcode & mask) || a.regField != b.regField) continue;
      if (a.mnemonic == b.mnemonic || a.family == isa::Family::Lock || b.family == isa::Family::Repeat) continue;
      // NOP is XCHG AX,AX; XLAT has a form with a segment note.
      if (a.family == isa::Family::NoOperand && (b.family == isa::Family::Xchg || b.family == isa::Family::Xlat ||
                                                  b.family == isa::Family::Return))
        continue;
      EXPECT_TRUE(a.first == b.first && a.second == b.second && a.family == b.family)
          << a.mnemonic << " and " << b.mnemonic;
    }
  }
}

// How many values the part of an opcode takes: registers 8, segment
// registers 4, ESC numbers 8 (their high three bits), none 1.
unsigned PartCount(isa::OpcodeParts parts) {
  switch (parts) {
    case isa::OpcodeParts::Segment: return 4;
    case isa::OpcodeParts::Register:
    case isa::OpcodeParts::WidthAndRegister:
    case isa::OpcodeParts::Escape: return 8;
    default: return 1;
  }
}

TEST(InstructionForms, OpcodeParts) {
  const isa::InstructionForm* mov = isa::FindForm(isa::FormsOf("MOV", isa::Stage::TwoOperands),
                                                  isa::Shape::RegisterInOpcode, isa::Shape::Immediate);
  ASSERT_NE(mov, nullptr);
  EXPECT_EQ(isa::OpcodeOf(*mov, 1, 3), 0xBB);  // MOV BX,imm16
  EXPECT_EQ(isa::OpcodeOf(*mov, 0, 4), 0xB4);  // MOV AH,imm8
  const isa::InstructionForm* esc = isa::FindForm(isa::FormsOf("ESC", isa::Stage::TwoOperands),
                                                  isa::Shape::EscapeNumber, isa::Shape::RegisterOrMemory);
  ASSERT_NE(esc, nullptr);
  EXPECT_EQ(isa::OpcodeOf(*esc, 0, 63), 0xDF);
  EXPECT_EQ(isa::EscapeRegField(13), 5);
  EXPECT_EQ(isa::SegmentPrefixOf(3), 0x3E);
  EXPECT_EQ(isa::SegmentOfPrefix(0x2E), 1);
  EXPECT_EQ(isa::SegmentOfPrefix(0x27), -1);
  EXPECT_EQ(isa::ModRMByte(isa::Mod::Displacement8, 0, isa::kDirectAddressRm), 0x46);

  // Read back, every first byte gives the width bit and the part it was made of.
  for (const isa::InstructionForm& form : isa::InstructionForms()) {
    const unsigned parts = PartCount(form.parts);
    const bool width = form.parts == isa::OpcodeParts::WidthBit || form.parts == isa::OpcodeParts::WidthAndRegister;
    const unsigned widths = width ? 2 : 1;
    for (unsigned w = 0; w < widths; ++w) {
      for (unsigned part = 0; part < parts; ++part) {
        const unsigned number = form.parts == isa::OpcodeParts::Escape ? part * 8 : part;
        const std::uint8_t opcode = isa::OpcodeOf(form, w, number);
        EXPECT_EQ(isa::WidthBitOf(form, opcode), w) << form.mnemonic;
        EXPECT_EQ(isa::PartOf(form, opcode), part) << form.mnemonic;
      }
    }
  }
}

// The rows a first byte can start, in the table's order: the decoder's way in.
TEST(InstructionForms, RowsOfAFirstByte) {
  const auto nop = isa::FormsWithFirstByte(0x90);
  ASSERT_EQ(nop.size(), 3u);  // NOP, XCHG AX,reg and XCHG reg,AX
  EXPECT_EQ(nop[0]->mnemonic, "NOP");
  const auto movAh = isa::FormsWithFirstByte(0xB4);
  ASSERT_EQ(movAh.size(), 1u);
  EXPECT_EQ(movAh[0]->mnemonic, "MOV");
  EXPECT_EQ(isa::FormsWithFirstByte(0x83).size(), 5u);  // ADD ADC SBB SUB CMP sign-extended
  EXPECT_TRUE(isa::FormsWithFirstByte(0xD6).empty());
  ASSERT_EQ(isa::FormsWithFirstByte(0x0F).size(), 1u);  // POP CS, as the encoder writes it
  EXPECT_EQ(isa::FormsWithFirstByte(0x0F)[0]->mnemonic, "POP");
  for (unsigned b = 0; b < 256; ++b)
    for (const isa::InstructionForm* form : isa::FormsWithFirstByte(static_cast<std::uint8_t>(b)))
      EXPECT_EQ(b & isa::FixedBitsOf(form->parts), form->opcode) << form->mnemonic << " " << b;
}

}  // namespace
