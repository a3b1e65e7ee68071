// The rows of the table of instruction forms, and the index that finds the
// rows of a mnemonic without walking the table.
#include "isa/instruction_forms.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/word_index.h"

namespace isa {

namespace {

using F = Family;
using S = Shape;
using P = OpcodeParts;
using W = Width;
using G = SegmentRule;

constexpr std::int8_t kNone = kNoRegField;

// One row: mnemonic, family, operands, opcode, reg field, opcode parts,
// width, segment override, repeat prefix.
constexpr InstructionForm Row(std::string_view mnemonic, Family family, Shape first, Shape second,
                              std::uint8_t opcode, std::int8_t regField, OpcodeParts parts, Width width,
                              SegmentRule segment, bool repeats = false) {
  return {mnemonic, family, first, second, opcode, 1, 0, regField, parts, width, segment, repeats};
}

// An instruction of a single opcode byte without operands.
constexpr InstructionForm Plain(std::string_view mnemonic, Family family, std::uint8_t opcode) {
  return Row(mnemonic, family, S::None, S::None, opcode, kNone, P::Fixed, W::None, G::None);
}

// AAM and AAD: the opcode and the base of the adjustment, always 10.
constexpr InstructionForm Adjust(std::string_view mnemonic, std::uint8_t opcode) {
  return {mnemonic, F::AsciiAdjust, S::None, S::None, opcode, 2, 0x0A, kNone, P::Fixed, W::None, G::None, false};
}

// The arithmetic and logic group g: four forms each, and for the operations
// that are not logic the sign-extended byte immediate (83).
#define ARITHMETIC(name, g)                                                                                  \
  Row(name, F::Arithmetic, S::Accumulator, S::Immediate, 8 * g + 4, kNone, P::WidthBit, W::ByWidthBit, G::None), \
  Row(name, F::Arithmetic, S::RegisterOrMemory, S::Immediate, 0x80, g, P::WidthBit, W::ByWidthBit, G::Written), \
  Row(name, F::Arithmetic, S::Register, S::RegisterOrMemory, 8 * g + 2, kNone, P::WidthBit, W::ByWidthBit,     \
      G::Written),                                                                                           \
  Row(name, F::Arithmetic, S::RegisterOrMemory, S::Register, 8 * g, kNone, P::WidthBit, W::ByWidthBit, G::Written)
#define SIGN_EXTENDED(name, g) \
  Row(name, F::Arithmetic, S::RegisterOrMemory, S::SignedImmediate8, 0x83, g, P::Fixed, W::Word, G::Written)

// A shift or rotate by 1 (written or left out) and by CL; g is the reg field.
#define SHIFT(name, g)                                                                                       \
  Row(name, F::Shift, S::RegisterOrMemory, S::One, 0xD0, g, P::WidthBit, W::ByWidthBit, G::Written),          \
  Row(name, F::Shift, S::RegisterOrMemory, S::CL, 0xD2, g, P::WidthBit, W::ByWidthBit, G::Written)

constexpr InstructionForm Jcc(std::string_view mnemonic, std::uint8_t opcode) {
  return Row(mnemonic, F::RelativeBranch, S::Relative8, S::None, opcode, kNone, P::Fixed, W::None, G::None);
}

constexpr InstructionForm Unary(std::string_view mnemonic, std::int8_t regField) {
  return Row(mnemonic, F::Unary, S::RegisterOrMemory, S::None, 0xF6, regField, P::WidthBit, W::ByWidthBit,
             G::Written);
}

constexpr InstructionForm StringRow(std::string_view mnemonic, std::uint8_t opcode) {
  return Row(mnemonic, F::String, S::None, S::None, opcode, kNone, P::WidthBit, W::ByWidthBit, G::Written, true);
}

constexpr InstructionForm kForms[] = {
    // --- prefix words ---
    Row("LOCK", F::Lock, S::None, S::None, 0xF0, kNone, P::Fixed, W::None, G::None),

    // --- no operands; the first row of an opcode is its spelling ---
    Plain("XLAT", F::NoOperand, 0xD7),
    Plain("LAHF", F::NoOperand, 0x9F),
    Plain("SAHF", F::NoOperand, 0x9E),
    Plain("PUSHF", F::NoOperand, 0x9C),
    Plain("POPF", F::NoOperand, 0x9D),
    Plain("AAA", F::NoOperand, 0x37),
    Plain("DAA", F::NoOperand, 0x27),
    Plain("AAS", F::NoOperand, 0x3F),
    Plain("DAS", F::NoOperand, 0x2F),
    Plain("CBW", F::NoOperand, 0x98),
    Plain("CWD", F::NoOperand, 0x99),
    Plain("RET", F::NoOperand, 0xC3),
    Plain("RETF", F::NoOperand, 0xCB),
    Plain("INTO", F::NoOperand, 0xCE),
    Plain("IRET", F::NoOperand, 0xCF),
    Plain("CLC", F::NoOperand, 0xF8),
    Plain("CMC", F::NoOperand, 0xF5),
    Plain("STC", F::NoOperand, 0xF9),
    Plain("CLD", F::NoOperand, 0xFC),
    Plain("STD", F::NoOperand, 0xFD),
    Plain("CLI", F::NoOperand, 0xFA),
    Plain("STI", F::NoOperand, 0xFB),
    Plain("HLT", F::NoOperand, 0xF4),
    Plain("WAIT", F::NoOperand, 0x9B),
    Plain("NOP", F::NoOperand, 0x90),
    Adjust("AAM", 0xD4),
    Adjust("AAD", 0xD5),

    // --- repeat prefixes: F3 repeats while equal for CMPS and SCAS ---
    Plain("REP", F::Repeat, 0xF3),
    Plain("REPE", F::Repeat, 0xF3),
    Plain("REPZ", F::Repeat, 0xF3),
    Plain("REPNE", F::Repeat, 0xF2),
    Plain("REPNZ", F::Repeat, 0xF2),

    // --- JMP and CALL: SHORT, then near direct, far direct, near and far indirect ---
    Row("JMP", F::Jump, S::Relative8, S::None, 0xEB, kNone, P::Fixed, W::None, G::None),
    Row("JMP", F::Jump, S::Relative16, S::None, 0xE9, kNone, P::Fixed, W::None, G::None),
    Row("JMP", F::Jump, S::FarPointer, S::None, 0xEA, kNone, P::Fixed, W::Far, G::None),
    Row("JMP", F::Jump, S::RegisterOrMemory, S::None, 0xFF, 4, P::Fixed, W::Word, G::Written),
    Row("JMP", F::Jump, S::Memory, S::None, 0xFF, 5, P::Fixed, W::Far, G::Written),
    Row("CALL", F::Call, S::Relative16, S::None, 0xE8, kNone, P::Fixed, W::None, G::None),
    Row("CALL", F::Call, S::FarPointer, S::None, 0x9A, kNone, P::Fixed, W::Far, G::None),
    Row("CALL", F::Call, S::RegisterOrMemory, S::None, 0xFF, 2, P::Fixed, W::Word, G::Written),
    Row("CALL", F::Call, S::Memory, S::None, 0xFF, 3, P::Fixed, W::Far, G::Written),

    // --- shifts and rotates; SAL is SHL ---
    SHIFT("ROL", 0), SHIFT("ROR", 1), SHIFT("RCL", 2), SHIFT("RCR", 3),
    SHIFT("SHL", 4), SHIFT("SAL", 4), SHIFT("SHR", 5), SHIFT("SAR", 7),

    // --- two operands, in the order the dispatch tries the mnemonics ---
    Row("IN", F::In, S::Accumulator, S::DX, 0xEC, kNone, P::WidthBit, W::ByWidthBit, G::None),
    Row("IN", F::In, S::Accumulator, S::Immediate8, 0xE4, kNone, P::WidthBit, W::ByWidthBit, G::None),
    Row("OUT", F::Out, S::DX, S::Accumulator, 0xEE, kNone, P::WidthBit, W::ByWidthBit, G::None),
    Row("OUT", F::Out, S::Immediate8, S::Accumulator, 0xE6, kNone, P::WidthBit, W::ByWidthBit, G::None),
    Row("ESC", F::Escape, S::EscapeNumber, S::RegisterOrMemory, 0xD8, kNone, P::Escape, W::None, G::Written),
    // MOV: the forms of a segment register, of an immediate, of the
    // accumulator with a direct address, then reg,r/m before r/m,reg (two
    // registers take 8A/8B).
    Row("MOV", F::Mov, S::SegmentRegister, S::RegisterOrMemory, 0x8E, kNone, P::Fixed, W::Word, G::Written),
    Row("MOV", F::Mov, S::RegisterOrMemory, S::SegmentRegister, 0x8C, kNone, P::Fixed, W::Word, G::Written),
    Row("MOV", F::Mov, S::RegisterInOpcode, S::Immediate, 0xB0, kNone, P::WidthAndRegister, W::ByWidthBit, G::None),
    Row("MOV", F::Mov, S::RegisterOrMemory, S::Immediate, 0xC6, 0, P::WidthBit, W::ByWidthBit, G::Written),
    Row("MOV", F::Mov, S::Accumulator, S::DirectAddress, 0xA0, kNone, P::WidthBit, W::ByWidthBit, G::Written),
    Row("MOV", F::Mov, S::DirectAddress, S::Accumulator, 0xA2, kNone, P::WidthBit, W::ByWidthBit, G::Written),
    Row("MOV", F::Mov, S::Register, S::RegisterOrMemory, 0x8A, kNone, P::WidthBit, W::ByWidthBit, G::Written),
    Row("MOV", F::Mov, S::RegisterOrMemory, S::Register, 0x88, kNone, P::WidthBit, W::ByWidthBit, G::Written),
    // XCHG with AX takes one byte; otherwise a register in the r/m field
    // is written first, and memory second.
    Row("XCHG", F::Xchg, S::AX, S::RegisterInOpcode, 0x90, kNone, P::Register, W::Word, G::None),
    Row("XCHG", F::Xchg, S::RegisterInOpcode, S::AX, 0x90, kNone, P::Register, W::Word, G::None),
    Row("XCHG", F::Xchg, S::RegisterInRm, S::Register, 0x86, kNone, P::WidthBit, W::ByWidthBit, G::None),
    Row("XCHG", F::Xchg, S::Register, S::Memory, 0x86, kNone, P::WidthBit, W::ByWidthBit, G::Written),
    // LEA computes an offset: a segment override on its operand is dropped.
    Row("LEA", F::LoadAddress, S::Register16, S::Memory, 0x8D, kNone, P::Fixed, W::Word, G::Dropped),
    Row("LDS", F::LoadPointer, S::Register16, S::Memory, 0xC5, kNone, P::Fixed, W::Word, G::Written),
    Row("LES", F::LoadPointer, S::Register16, S::Memory, 0xC4, kNone, P::Fixed, W::Word, G::Written),
    ARITHMETIC("ADD", 0), SIGN_EXTENDED("ADD", 0),
    ARITHMETIC("OR", 1),
    ARITHMETIC("ADC", 2), SIGN_EXTENDED("ADC", 2),
    ARITHMETIC("SBB", 3), SIGN_EXTENDED("SBB", 3),
    ARITHMETIC("AND", 4),
    ARITHMETIC("SUB", 5), SIGN_EXTENDED("SUB", 5),
    ARITHMETIC("XOR", 6),
    ARITHMETIC("CMP", 7), SIGN_EXTENDED("CMP", 7),
    // TEST has no sign-extended form; like XCHG it writes a register in the
    // r/m field first.
    Row("TEST", F::Test, S::Accumulator, S::Immediate, 0xA8, kNone, P::WidthBit, W::ByWidthBit, G::None),
    Row("TEST", F::Test, S::RegisterOrMemory, S::Immediate, 0xF6, 0, P::WidthBit, W::ByWidthBit, G::Written),
    Row("TEST", F::Test, S::RegisterInRm, S::Register, 0x84, kNone, P::WidthBit, W::ByWidthBit, G::None),
    Row("TEST", F::Test, S::Register, S::Memory, 0x84, kNone, P::WidthBit, W::ByWidthBit, G::Written),

    // --- one operand ---
    // The loops, then the conditional jumps and their negations with N.
    Jcc("LOOP", 0xE2), Jcc("LOOPE", 0xE1), Jcc("LOOPZ", 0xE1), Jcc("LOOPNE", 0xE0), Jcc("LOOPNZ", 0xE0),
    Jcc("JCXZ", 0xE3),
    Jcc("JE", 0x74), Jcc("JZ", 0x74), Jcc("JL", 0x7C), Jcc("JB", 0x72), Jcc("JBE", 0x76),
    Jcc("JP", 0x7A), Jcc("JPE", 0x7A), Jcc("JO", 0x70), Jcc("JS", 0x78), Jcc("JGE", 0x7D),
    Jcc("JG", 0x7F), Jcc("JAE", 0x73), Jcc("JA", 0x77), Jcc("JPO", 0x7B), Jcc("JLE", 0x7E),
    Jcc("JNE", 0x75), Jcc("JNZ", 0x75), Jcc("JNL", 0x7D), Jcc("JNB", 0x73), Jcc("JNBE", 0x77),
    Jcc("JNP", 0x7B), Jcc("JNPE", 0x7B), Jcc("JNO", 0x71), Jcc("JNS", 0x79), Jcc("JNGE", 0x7C),
    Jcc("JNG", 0x7E), Jcc("JNAE", 0x72), Jcc("JNA", 0x76), Jcc("JNPO", 0x7A), Jcc("JNLE", 0x7F),
    // INC and DEC of a word register take one byte.
    Row("INC", F::IncDec, S::RegisterInOpcode, S::None, 0x40, kNone, P::Register, W::Word, G::None),
    Row("INC", F::IncDec, S::RegisterOrMemory, S::None, 0xFE, 0, P::WidthBit, W::ByWidthBit, G::Written),
    Row("DEC", F::IncDec, S::RegisterInOpcode, S::None, 0x48, kNone, P::Register, W::Word, G::None),
    Row("DEC", F::IncDec, S::RegisterOrMemory, S::None, 0xFE, 1, P::WidthBit, W::ByWidthBit, G::Written),
    Row("PUSH", F::Stack, S::SegmentInOpcode, S::None, 0x06, kNone, P::Segment, W::Word, G::None),
    Row("PUSH", F::Stack, S::RegisterInOpcode, S::None, 0x50, kNone, P::Register, W::Word, G::None),
    Row("PUSH", F::Stack, S::RegisterOrMemory, S::None, 0xFF, 6, P::Fixed, W::Word, G::Written),
    Row("POP", F::Stack, S::SegmentInOpcode, S::None, 0x07, kNone, P::Segment, W::Word, G::None),
    Row("POP", F::Stack, S::RegisterInOpcode, S::None, 0x58, kNone, P::Register, W::Word, G::None),
    Row("POP", F::Stack, S::RegisterOrMemory, S::None, 0x8F, 0, P::Fixed, W::Word, G::Written),
    Unary("NOT", 2), Unary("NEG", 3), Unary("MUL", 4), Unary("IMUL", 5), Unary("DIV", 6), Unary("IDIV", 7),
    Row("RET", F::Return, S::Immediate16, S::None, 0xC2, kNone, P::Fixed, W::None, G::None),
    Row("RETF", F::Return, S::Immediate16, S::None, 0xCA, kNone, P::Fixed, W::None, G::None),
    // Only a constant 3 takes the breakpoint byte.
    Row("INT", F::Interrupt, S::Three, S::None, 0xCC, kNone, P::Fixed, W::None, G::None),
    Row("INT", F::Interrupt, S::Immediate8, S::None, 0xCD, kNone, P::Fixed, W::None, G::None),
    // The table operand only names the segment; BX addresses the table.
    Row("XLAT", F::Xlat, S::SegmentNote, S::None, 0xD7, kNone, P::Fixed, W::Byte, G::Written),

    // --- string instructions: the byte form; the word form is the next opcode ---
    StringRow("MOVS", 0xA4), StringRow("CMPS", 0xA6), StringRow("SCAS", 0xAE), StringRow("LODS", 0xAC),
    StringRow("STOS", 0xAA),
};

#undef ARITHMETIC
#undef SIGN_EXTENDED
#undef SHIFT

constexpr std::size_t kFormCount = std::size(kForms);

// The rows of one mnemonic in one stage stand together; a run names them.
struct Run {
  std::string_view mnemonic;
  Stage stage;
  std::uint16_t first;
  std::uint16_t count;
  std::uint64_t packed;  // PackWord of the mnemonic
};

// The runs of one mnemonic stand together, in the order of their stages.
constexpr bool RunBefore(const Run& a, const Run& b) {
  return a.packed != b.packed ? a.packed < b.packed : a.stage < b.stage;
}

constexpr std::size_t CountRuns() {
  std::size_t n = 0;
  for (std::size_t i = 0; i < kFormCount; ++i)
    if (i == 0 || kForms[i].mnemonic != kForms[i - 1].mnemonic ||
        StageOf(kForms[i].family) != StageOf(kForms[i - 1].family))
      ++n;
  return n;
}

constexpr std::size_t kRunCount = CountRuns();


// The runs sorted by packed mnemonic.
constexpr std::array<Run, kRunCount> MakeRuns() {
  std::array<Run, kRunCount> runs{};
  std::size_t n = 0;
  for (std::size_t i = 0; i < kFormCount; ++i) {
    const Stage stage = StageOf(kForms[i].family);
    if (n > 0 && runs[n - 1].mnemonic == kForms[i].mnemonic && runs[n - 1].stage == stage) {
      ++runs[n - 1].count;
    } else {
      runs[n++] = Run{kForms[i].mnemonic, stage, static_cast<std::uint16_t>(i), 1, PackWord(kForms[i].mnemonic)};
    }
  }
  std::sort(runs.begin(), runs.end(), RunBefore);
  return runs;
}

constexpr std::array<Run, kRunCount> kRuns = MakeRuns();

// A mnemonic's rows in one stage stand together: no run is split.
constexpr bool RunsAreWhole() {
  for (std::size_t i = 1; i < kRunCount; ++i)
    if (kRuns[i].mnemonic == kRuns[i - 1].mnemonic && kRuns[i].stage == kRuns[i - 1].stage) return false;
  return true;
}
static_assert(RunsAreWhole(), "the rows of a mnemonic in one stage must stand together");

constexpr bool StartsWith(const InstructionForm& form, unsigned byte) {
  return (byte & FixedBitsOf(form.parts)) == form.opcode;
}

constexpr std::size_t MostRowsOfAByte() {
  std::size_t most = 0;
  for (unsigned b = 0; b < 256; ++b) {
    std::size_t n = 0;
    for (const InstructionForm& form : kForms) n += StartsWith(form, b) ? 1 : 0;
    most = std::max(most, n);
  }
  return most;
}

constexpr std::size_t kMostRowsOfAByte = MostRowsOfAByte();

struct FirstByteIndex {
  std::array<std::array<const InstructionForm*, kMostRowsOfAByte>, 256> rows{};
  std::array<std::uint8_t, 256> count{};
};

constexpr FirstByteIndex MakeFirstByteIndex() {
  FirstByteIndex index;
  for (unsigned b = 0; b < 256; ++b)
    for (const InstructionForm& form : kForms)
      if (StartsWith(form, b)) index.rows[b][index.count[b]++] = &form;
  return index;
}

constexpr FirstByteIndex kFirstByteIndex = MakeFirstByteIndex();

constexpr bool MnemonicsArePackable() {
  for (const Run& run : kRuns)
    if (run.packed == 0) return false;
  return true;
}
static_assert(MnemonicsArePackable(), "a mnemonic must fit a packed word");

// Each mnemonic to its first run.
constexpr WordIndex<PlacesFor(kRunCount)> MakeMnemonicIndex() {
  WordIndex<PlacesFor(kRunCount)> index;
  for (std::size_t i = 0; i < kRunCount; ++i) index.Add(kRuns[i].packed, static_cast<std::uint16_t>(i));
  return index;
}
constexpr auto kMnemonicIndex = MakeMnemonicIndex();

using RowsByStage = MnemonicForms::RowsByStage;
constexpr RowsByStage kNoRows{};

// At the first run of each mnemonic, the rows of the mnemonic in every
// stage (the other places stay empty).
constexpr std::array<RowsByStage, kRunCount> MakeRowsOfMnemonics() {
  std::array<RowsByStage, kRunCount> rows{};
  std::size_t first = 0;
  for (std::size_t i = 0; i < kRunCount; ++i) {
    if (i > 0 && kRuns[i].packed != kRuns[i - 1].packed) first = i;
    rows[first][static_cast<std::size_t>(kRuns[i].stage)] =
        std::span<const InstructionForm>(kForms).subspan(kRuns[i].first, kRuns[i].count);
  }
  return rows;
}
constexpr std::array<RowsByStage, kRunCount> kRowsOfMnemonics = MakeRowsOfMnemonics();
}  // namespace

std::span<const InstructionForm> InstructionForms() { return kForms; }

std::span<const InstructionForm* const> FormsWithFirstByte(std::uint8_t byte) {
  return std::span<const InstructionForm* const>(kFirstByteIndex.rows[byte].data(), kFirstByteIndex.count[byte]);
}

MnemonicForms::MnemonicForms(std::string_view mnemonic) : rows_(&kNoRows) {
  const int first = kMnemonicIndex.Find(PackWord(mnemonic));
  if (first != kMnemonicIndex.kAbsent) rows_ = &kRowsOfMnemonics[static_cast<std::size_t>(first)];
}

std::span<const InstructionForm> FormsOf(std::string_view mnemonic, Stage stage) {
  return MnemonicForms(mnemonic).In(stage);
}

bool IsMnemonic(std::string_view mnemonic) { return kMnemonicIndex.Find(PackWord(mnemonic)) != kMnemonicIndex.kAbsent; }

}  // namespace isa
