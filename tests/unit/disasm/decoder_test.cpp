// The decoder of 8086 instructions: it reads back every instruction of the
// encoder's reference table to a text that ZARVO assembles to the same bytes;
// it reads a table of bytes to ZARVO's spelling; and on random bytes it agrees
// with an independent disassembler wherever both read an 8086 instruction.
#include "disasm/decoder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "assembly/assemble.h"
#include "assembly/context.h"
#include "case_table.h"
#include "encoder_test_support.h"
#include "isa/instruction_forms.h"
#include "expr/evaluator.h"
#include "symbols/symbol_table.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::string Hex(const Bytes& bytes, std::size_t from = 0, std::size_t count = std::string::npos) {
  std::string out;
  char buffer[4];
  for (std::size_t i = from; i < bytes.size() && i - from < count; ++i) {
    std::snprintf(buffer, sizeof buffer, "%02X", bytes[i]);
    if (!out.empty()) out += ' ';
    out += buffer;
  }
  return out;
}

// The bytes of an instruction as a whole run of ZARVO writes them (Pascal
// byte literals); empty when the run reports an error or writes anything
// but byte literals.
Bytes AssembledBytes(const std::string& statement) {
  const AssemblyOutput out = AssembleText(" " + statement + "\n", TargetLanguage::Pascal, false);
  if (out.errorCount != 0) return {};
  Bytes bytes;
  const std::size_t open = out.inl.find('(');
  const std::size_t close = out.inl.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return {};
  std::string items = out.inl.substr(open + 1, close - open - 1);
  std::string item;
  std::istringstream in(items);
  while (std::getline(in, item, '/')) {
    std::string text;
    for (char c : item)
      if (!std::isspace(static_cast<unsigned char>(c))) text += c;
    if (text.empty()) continue;
    if (text.size() != 3 || text[0] != '$') return {};
    bytes.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(1), nullptr, 16)));
  }
  return bytes;
}

// The item string of a reference case resolved to bytes at address 0: the
// table's symbols (TABLE a label at 2, COUNT 1, THREE 3, VAR1 external)
// given their values, a relative target that names nothing taken as the
// next instruction.
Bytes ResolveItems(const std::string& pascal) {
  AsmContext ctx;
  InsertSymbol(ctx.symbols, "TABLE", symLabel, 2);
  InsertSymbol(ctx.symbols, "COUNT", symConstant, 1);
  InsertSymbol(ctx.symbols, "THREE", symConstant, 3);
  InsertSymbol(ctx.symbols, "VAR1", symExternal, 0);
  Bytes bytes;
  for (const std::string& item : encoder_test::SplitOutsideQuotes(pascal, '/')) {
    const auto value = [&](std::string_view text) {
      return EvaluateExpression(Scope{&ctx.symbols, 0}, text).value;
    };
    if (item.size() == 3 && item[0] == '$') {
      bytes.push_back(static_cast<std::uint8_t>(std::stoi(item.substr(1), nullptr, 16)));
    } else if (item[0] == '<') {
      bytes.push_back(static_cast<std::uint8_t>(value(item.substr(1))));
    } else if (item[0] == '~' || item[0] == '`') {
      const int width = item[0] == '~' ? 1 : 2;
      const EvalResult target = EvaluateExpression(Scope{&ctx.symbols, 0}, item.substr(1));
      const std::int32_t distance =
          target.status == 0 || target.status == EvalRelocatable
              ? target.value - static_cast<std::int32_t>(bytes.size() + width)
              : 0;
      bytes.push_back(static_cast<std::uint8_t>(distance));
      if (width == 2) bytes.push_back(static_cast<std::uint8_t>(distance >> 8));
    } else {
      const std::int32_t v = value(item);
      bytes.push_back(static_cast<std::uint8_t>(v));
      bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
  }
  return bytes;
}

// Every field a name: ZARVO then takes the long forms it takes for names.
std::string NamedField(const DecodedInstruction&, const DecodedOperand&, FieldRole) { return "NAME"; }

TEST(Decoder, ReadsBackEveryInstructionOfTheReferenceTable) {
  int cases = 0;
  for (const CaseRow& row : ReadDataTable("instructions.txt")) {
    if (row.size() < 2 || row[1] == "error") continue;
    const Bytes bytes = ResolveItems(row[1]);
    // POP CS is the one instruction ZARVO writes that a later processor
    // reads as the start of a two-byte opcode.
    if (bytes[0] == 0x0F) continue;
    ++cases;
    const DecodedInstruction d = DecodeInstruction(bytes, 0, 0);
    const std::string text = FormatInstruction(d);
    ASSERT_EQ(d.status, DecodeStatus::Decoded) << row.where << " " << row[0] << ": " << Hex(bytes);
    EXPECT_EQ(d.length, bytes.size()) << row.where << " " << row[0] << ": " << Hex(bytes) << " read as " << text;
    const Reencoding plain = CompareReencoding(d, bytes, 0);
    const Reencoding named = CompareReencoding(d, bytes, 0, NamedField);
    EXPECT_TRUE(plain == Reencoding::SameBytes || named == Reencoding::SameBytes)
        << row.where << " " << row[0] << ": " << Hex(bytes) << " read as " << text;
    // What the comparison promises, a whole run confirms.
    if (plain == Reencoding::SameBytes) {
      EXPECT_EQ(Hex(AssembledBytes(text)), Hex(bytes)) << row.where << " " << row[0] << " read as " << text;
    }
  }
  EXPECT_GT(cases, 300);
}

// The bytes of a row with every part filled in: the width bit and register
// 1, memory [BX] for r/m, DS in a segment register field, and the fields
// 34H, 1234H (no short form of ZARVO's takes them).
Bytes BytesOfRow(const isa::InstructionForm& row) {
  using isa::Shape;
  Bytes bytes;
  if (row.first == Shape::SegmentNote) bytes.push_back(isa::SegmentPrefixOf(0));
  bytes.push_back(isa::OpcodeOf(row, 1, row.parts == isa::OpcodeParts::Escape ? 13 : 1));
  if (row.opcodeBytes == 2) bytes.push_back(row.secondByte);
  bool modrm = row.regField != isa::kNoRegField;
  bool registerInRm = false;
  unsigned reg = row.regField != isa::kNoRegField ? static_cast<unsigned>(row.regField) : 1;
  for (Shape shape : {row.first, row.second}) {
    if (shape == Shape::SegmentRegister) reg = isa::kDataSegment;
    if (shape == Shape::EscapeNumber) reg = isa::EscapeRegField(13);
    if (shape == Shape::RegisterInRm) registerInRm = true;
    if (shape == Shape::Register || shape == Shape::Register16 || shape == Shape::SegmentRegister ||
        shape == Shape::RegisterOrMemory || shape == Shape::RegisterInRm || shape == Shape::Memory ||
        shape == Shape::EscapeNumber)
      modrm = true;
  }
  if (modrm)
    bytes.push_back(registerInRm ? isa::ModRMByte(isa::Mod::Register, reg, 3)
                                 : isa::ModRMByte(isa::Mod::NoDisplacement, reg, isa::kBaseRegister));
  for (int i = 0; i < 4; ++i) bytes.push_back(i % 2 == 0 ? 0x34 : 0x12);
  return bytes;
}

// Every form of the table, written out, reads back to a text that ZARVO
// writes to the same bytes: the table is read both ways.
TEST(Decoder, ReadsEveryRowOfTheTable) {
  for (const isa::InstructionForm& row : isa::InstructionForms()) {
    if (row.family == isa::Family::Lock || row.family == isa::Family::Repeat) continue;
    const Bytes bytes = BytesOfRow(row);
    const DecodedInstruction d = DecodeInstruction(bytes, 0, 0x100);
    if (bytes[0] == 0x0F) {
      EXPECT_EQ(d.status, DecodeStatus::LaterProcessor);  // POP CS
      continue;
    }
    ASSERT_EQ(d.status, DecodeStatus::Decoded) << row.mnemonic << ": " << Hex(bytes);
    EXPECT_EQ(d.form->opcode, row.opcode) << row.mnemonic << ": " << Hex(bytes);
    EXPECT_EQ(CompareReencoding(d, bytes, 0), Reencoding::SameBytes)
        << row.mnemonic << ": " << Hex(bytes, 0, d.length) << " read as " << FormatInstruction(d);
  }
}

struct ReadCase {
  const char* bytes;
  const char* text;        // FormatInstruction; "" for no text
  Reencoding reencoding;
  int length;              // of the instruction, or of the bytes to keep as data
  DecodeStatus status = DecodeStatus::Decoded;
};

Bytes ParseHex(const char* text) {
  Bytes bytes;
  std::istringstream in(text);
  for (std::string byte; in >> byte;) bytes.push_back(static_cast<std::uint8_t>(std::stoi(byte, nullptr, 16)));
  return bytes;
}

// The spelling ZARVO's manual teaches, the forms ZARVO would write in other
// bytes, and the bytes that are no instruction ZARVO writes.
TEST(Decoder, SpellingAndHowZarvoWritesItBack) {
  using R = Reencoding;
  using S = DecodeStatus;
  const ReadCase kCases[] = {
      {"8B 4E 06", "MOV CX,[BP+6]", R::SameBytes, 3},
      {"89 C1", "MOV CX,AX", R::SameLength, 2},              // ZARVO writes 8B C8
      {"01 D8", "ADD AX,BX", R::SameLength, 2},              // 03 C3
      {"87 D9", "XCHG CX,BX", R::SameBytes, 2},              // the register in r/m first
      {"85 D8", "TEST AX,BX", R::SameBytes, 2},
      {"84 07", "TEST AL,[BX]", R::SameBytes, 2},
      {"8B 06 34 12", "MOV AX,DS:1234H", R::OtherLength, 4},  // A1 34 12
      {"3E A0 00 10", "MOV AL,DS:1000H", R::OtherLength, 4},  // the implied DS is not written
      {"26 A0 00 10", "MOV AL,ES:1000H", R::SameBytes, 4},
      {"8B 87 FE FF", "MOV AX,[BX+0FFFEH]", R::SameBytes, 4},
      {"8B 87 05 00", "MOV AX,[BX+5]", R::OtherLength, 4},    // 8B 47 05
      {"8A 46 00", "MOV AL,[BP+0]", R::SameBytes, 3},
      {"81 C3 05 00", "ADD BX,5", R::OtherLength, 4},         // 83 C3 05
      {"83 C3 FF", "ADD BX,-1", R::SameBytes, 3},
      {"83 C0 05", "ADD AX,5", R::OtherLength, 3},            // 05 05 00
      {"C7 C0 05 00", "MOV AX,5", R::OtherLength, 4},         // B8 05 00
      {"87 C1", "XCHG CX,AX", R::OtherLength, 2},             // 91
      {"C6 07 05", "MOV BYTE PTR [BX],5", R::SameBytes, 3},
      {"FF 47 02", "INC WORD PTR [BX+2]", R::SameBytes, 3},
      {"FE C0", "INC AL", R::SameBytes, 2},
      {"FF C0", "INC AX", R::OtherLength, 2},                 // 40
      {"D1 E0", "SHL AX,1", R::SameBytes, 2},
      {"D2 2F", "SHR BYTE PTR [BX],CL", R::SameBytes, 2},
      {"F3 AB", "REP STOSW", R::SameBytes, 2},
      {"F3 A6", "REPE CMPSB", R::SameBytes, 2},
      {"F2 AE", "REPNE SCASB", R::SameBytes, 2},
      {"26 AD", "LODS ES:WORD PTR SI", R::SameBytes, 2},
      {"26 D7", "XLAT ES:BX", R::SameBytes, 2},
      {"F0 26 FF 07", "LOCK INC WORD PTR ES:[BX]", R::SameBytes, 4},
      {"26 F0 FF 07", "LOCK INC WORD PTR ES:[BX]", R::SameLength, 4},  // the prefixes in ZARVO's order
      {"9A 00 00 00 F0", "CALL FAR 0F000H:0", R::SameBytes, 5},
      {"FF 1F", "CALL FAR DWORD PTR [BX]", R::SameBytes, 2},
      {"FF 27", "JMP WORD PTR [BX]", R::SameBytes, 2},
      {"EB FE", "JMP SHORT $", R::SameBytes, 2},
      {"E9 00 00", "JMP $+3", R::SameBytes, 3},
      {"75 FC", "JNE $-2", R::SameBytes, 2},
      {"7B 00", "JPO $+2", R::SameBytes, 2},
      {"E1 00", "LOOPE $+2", R::SameBytes, 2},
      {"C2 04 00", "RET 4", R::SameBytes, 3},
      {"CB", "RETF", R::SameBytes, 1},
      {"CC", "INT 3", R::SameBytes, 1},
      {"CD 03", "INT 3", R::OtherLength, 2},                  // CC
      {"CD 21", "INT 21H", R::SameBytes, 2},
      {"E5 60", "IN AX,60H", R::SameBytes, 2},
      {"EE", "OUT DX,AL", R::SameBytes, 1},
      {"D9 2F", "ESC 13,[BX]", R::SameBytes, 2},
      {"9B", "WAIT", R::SameBytes, 1},
      {"D4 0A", "AAM", R::SameBytes, 2},
      {"90", "NOP", R::SameBytes, 1},
      {"93", "XCHG AX,BX", R::SameBytes, 1},
      {"8C D8", "MOV AX,DS", R::SameBytes, 2},
      {"8D 1C", "LEA BX,[SI]", R::SameBytes, 2},
      {"2E 8D 1C", "", R::NoText, 3},                          // LEA drops an override
      {"F3 90", "", R::NoText, 2},                             // REP only before a string instruction
      {"F3 26 A4", "", R::NoText, 3},                          // REP beside an override
      {"26 40", "", R::NoText, 2},                             // an override without memory
      {"D4 07", "", R::NoText, 1, S::UnknownOpcode},           // AAM with a base ZARVO does not write
      {"8C E0", "", R::NoText, 1, S::UnknownOpcode},           // no segment register 4
      {"8D C0", "", R::NoText, 1, S::UnknownOpcode},           // LEA of a register
      {"FF FF", "", R::NoText, 1, S::UnknownOpcode},
      {"0F 01", "", R::NoText, 1, S::LaterProcessor},
      {"66 90", "", R::NoText, 1, S::LaterProcessor},
      {"26 66 90", "", R::NoText, 2, S::LaterProcessor},
      {"C8 00 00 00", "", R::NoText, 1, S::LaterProcessor},
      {"26 26 A4", "", R::NoText, 1, S::StrayPrefix},
      {"B8 00", "", R::NoText, 2, S::Truncated},
      {"F3", "", R::NoText, 1, S::Truncated},
      {"8B", "", R::NoText, 1, S::Truncated},
  };
  for (const ReadCase& c : kCases) {
    const Bytes bytes = ParseHex(c.bytes);
    const DecodedInstruction d = DecodeInstruction(bytes, 0, 0x100);
    EXPECT_EQ(d.status, c.status) << c.bytes;
    EXPECT_EQ(d.length, c.length) << c.bytes;
    EXPECT_EQ(FormatInstruction(d), c.text) << c.bytes;
    EXPECT_EQ(CompareReencoding(d, bytes, 0), c.reencoding) << c.bytes << " " << c.text;
  }
}

TEST(Decoder, OperandsAsFieldsOfTheBytes) {
  // MOV CX,[BP+<COUNT] as a host statement writes it: prefix, opcode,
  // ModR/M, an 8-bit displacement at offset 3.
  const Bytes bytes = ParseHex("26 8B 4E 06 E8 FD FF 9A 34 12 00 F0 83 C3 FE");
  DecodedInstruction d = DecodeInstruction(bytes, 0, 0x200);
  EXPECT_EQ(d.prefixes.count, 1);
  EXPECT_EQ(d.prefixes.segment, 0);
  EXPECT_EQ(d.opcodeOffset, 1);
  ASSERT_EQ(d.operandCount, 2);
  EXPECT_EQ(d.operands[0].kind, DecodedOperandKind::Register);
  EXPECT_EQ(d.operands[0].reg, 1);
  const DecodedOperand& memory = d.operands[1];
  EXPECT_EQ(memory.kind, DecodedOperandKind::Memory);
  EXPECT_EQ(memory.base, 5);
  EXPECT_EQ(memory.index, kNoRegister);
  EXPECT_EQ(memory.field.offset, 3);
  EXPECT_EQ(memory.field.width, 1);
  EXPECT_EQ(memory.field.value, 6);
  const auto named = [](const DecodedInstruction&, const DecodedOperand&, FieldRole role) {
    return role == FieldRole::Displacement ? std::string("<COUNT") : std::string("?");
  };
  EXPECT_EQ(FormatInstruction(d, named), "MOV CX,ES:[BP+<COUNT]");
  // ZARVO reads 20 characters between the brackets: a longer displacement
  // stands before them.
  const auto longName = [](const DecodedInstruction&, const DecodedOperand&, FieldRole) {
    return std::string("A_HOST_NAME_OF_18C");
  };
  EXPECT_EQ(FormatInstruction(d, longName), "MOV CX,ES:A_HOST_NAME_OF_18C[BP]");

  d = DecodeInstruction(bytes, 4, 0x204);  // CALL to its own first byte
  ASSERT_EQ(d.operandCount, 1);
  EXPECT_EQ(d.operands[0].kind, DecodedOperandKind::Relative);
  EXPECT_EQ(d.operands[0].field.offset, 1);
  EXPECT_EQ(d.operands[0].field.width, 2);
  EXPECT_EQ(d.operands[0].field.value, -3);
  EXPECT_EQ(d.operands[0].target, 0x204);
  const auto label = [](const DecodedInstruction&, const DecodedOperand& op, FieldRole) {
    char text[8];
    std::snprintf(text, sizeof text, "L%04X", op.target);
    return std::string(text);
  };
  EXPECT_EQ(FormatInstruction(d, label), "CALL L0204");

  d = DecodeInstruction(bytes, 7, 0x207);
  ASSERT_EQ(d.operands[0].kind, DecodedOperandKind::FarPointer);
  EXPECT_EQ(d.operands[0].field.offset, 1);
  EXPECT_EQ(d.operands[0].field.bits, 0x1234);
  EXPECT_EQ(d.operands[0].segment.offset, 3);
  EXPECT_EQ(d.operands[0].segment.bits, 0xF000);
  EXPECT_TRUE(d.far);

  d = DecodeInstruction(bytes, 12, 0x20C);
  ASSERT_EQ(d.operandCount, 2);
  EXPECT_TRUE(d.operands[1].signExtended);
  EXPECT_EQ(d.operands[1].field.width, 1);
  EXPECT_EQ(d.operands[1].field.value, -2);
  EXPECT_EQ(FormatInstruction(d), "ADD BX,-2");

  // A size keyword where no register gives the size, none where one does.
  EXPECT_TRUE(DecodeInstruction(ParseHex("F6 1F"), 0, 0).needsSizeKeyword);   // NEG BYTE PTR [BX]
  EXPECT_FALSE(DecodeInstruction(ParseHex("F6 DB"), 0, 0).needsSizeKeyword);  // NEG BL
  EXPECT_FALSE(DecodeInstruction(ParseHex("8A 07"), 0, 0).needsSizeKeyword);  // MOV AL,[BX]
  EXPECT_TRUE(DecodeInstruction(ParseHex("D3 27"), 0, 0).needsSizeKeyword);   // SHL WORD PTR [BX],CL

  // The mnemonic as ZARVO spells it, a string instruction with its size.
  EXPECT_EQ(DecodeInstruction(ParseHex("F3 A5"), 0, 0).mnemonic, "MOVSW");
  EXPECT_EQ(DecodeInstruction(ParseHex("26 AE"), 0, 0).mnemonic, "SCASB");
  EXPECT_EQ(DecodeInstruction(ParseHex("CA 02 00"), 0, 0).mnemonic, "RETF");
}

// --- against ndisasm ---

bool NdisasmAvailable() { return std::system("ndisasm -h >/dev/null 2>&1") == 0; }

struct NdisasmLine {
  std::size_t offset;
  std::size_t length;
  std::string text;  // lower case, as ndisasm writes it
};

std::vector<NdisasmLine> RunNdisasm(const Bytes& bytes, const TempDir& dir) {
  dir.Write("random.bin", std::string(bytes.begin(), bytes.end()));
  const std::string command = "ndisasm -b 16 '" + (dir / "random.bin").string() + "' >'" +
                              (dir / "random.txt").string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  std::vector<NdisasmLine> lines;
  std::istringstream in(dir.Read("random.txt"));
  for (std::string line; std::getline(in, line);) {
    // "00000010  8B4E06            mov cx,[bp+0x6]"; a continuation line
    // ("         -00") holds the rest of a long instruction's bytes.
    if (line.size() < 28 || line[0] == ' ') {
      if (!lines.empty() && line.find('-') != std::string::npos) {
        const std::string hex = line.substr(line.find('-') + 1);
        lines.back().length += hex.size() / 2;
      }
      continue;
    }
    NdisasmLine l;
    l.offset = std::stoul(line.substr(0, 8), nullptr, 16);
    std::size_t hexEnd = line.find(' ', 10);
    l.length = (hexEnd - 10) / 2;
    l.text = line.substr(line.find_first_not_of(' ', hexEnd));
    lines.push_back(l);
  }
  return lines;
}

// The operation as both spell it: ZARVO's mnemonic against ndisasm's, with
// the names that differ only in spelling made the same.
std::string Operation(std::string text) {
  std::string word;
  std::istringstream in(text);
  in >> word;
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  static const std::pair<std::string_view, std::string_view> kSame[] = {
      {"JZ", "JE"},     {"JNZ", "JNE"},   {"JC", "JB"},      {"JNC", "JAE"},   {"JNA", "JBE"},
      {"JPE", "JP"},    {"JNL", "JGE"},   {"JNG", "JLE"},    {"JPO", "JPO"},   {"JNP", "JPO"},
      {"JNGE", "JL"},   {"JNLE", "JG"},   {"JNAE", "JB"},    {"JNBE", "JA"},   {"JNB", "JAE"},
      {"LOOPZ", "LOOPE"}, {"LOOPNZ", "LOOPNE"}, {"SAL", "SHL"}, {"REPZ", "REPE"}, {"REPNZ", "REPNE"},
      {"PUSHFW", "PUSHF"}, {"POPFW", "POPF"}, {"IRETW", "IRET"}, {"CBW", "CBW"},
      {"MOVSB", "MOVS"}, {"MOVSW", "MOVS"}, {"CMPSB", "CMPS"}, {"CMPSW", "CMPS"}, {"SCASB", "SCAS"},
      {"SCASW", "SCAS"}, {"LODSB", "LODS"}, {"LODSW", "LODS"}, {"STOSB", "STOS"}, {"STOSW", "STOS"},
      {"XLATB", "XLAT"}, {"FWAIT", "WAIT"}, {"INT3", "INT"},
  };
  for (const auto& [from, to] : kSame)
    if (word == from) return std::string(to);
  return word;
}

// ndisasm writes the prefixes as words in front of the operation ("rep
// movsb", "lock inc word [bx]"); a segment override stands in the operand.
std::string NdisasmOperation(const std::string& text) {
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    if (word == "lock" || word == "rep" || word == "repe" || word == "repne" || word == "repz" || word == "repnz" ||
        word == "es" || word == "cs" || word == "ss" || word == "ds" || word == "bnd" ||
        word == "xacquire" || word == "xrelease")
      continue;
    return Operation(word);
  }
  return {};
}

std::string ZarvoOperation(const DecodedInstruction& d) { return Operation(std::string(d.mnemonic)); }

TEST(Decoder, AgreesWithNdisasmOnRandomBytes) {
  if (!NdisasmAvailable()) {
    if (std::getenv("CI") != nullptr) FAIL() << "ndisasm is not installed; the differential test cannot run";
    GTEST_SKIP() << "ndisasm not found on the PATH: differential test against ndisasm skipped";
  }
  TempDir dir;
  int compared = 0;
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    std::mt19937 random(seed);
    Bytes bytes(20000);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(random());
    for (const NdisasmLine& line : RunNdisasm(bytes, dir)) {
      const DecodedInstruction d = DecodeInstruction(bytes, line.offset, static_cast<std::uint16_t>(line.offset));
      if (d.status != DecodeStatus::Decoded) continue;
      const std::string where = "seed " + std::to_string(seed) + " at " + std::to_string(line.offset) + ": " +
                                Hex(bytes, line.offset, d.length) + " | ndisasm: " + line.text +
                                " | ZARVO: " + FormatInstruction(d);
      // ESC covers every coprocessor instruction, also those ndisasm does
      // not know; ndisasm reads WAIT as a prefix of what follows it.
      const bool escape = d.form != nullptr && d.form->family == isa::Family::Escape;
      if (escape && line.text.starts_with("db")) continue;
      if (d.mnemonic == "WAIT" && line.length > d.length) continue;
      // A prefix that ndisasm writes on a line of its own belongs to the
      // instruction behind it for ZARVO.
      const std::string theirs = NdisasmOperation(line.text);
      if (theirs.empty()) continue;
      // What ndisasm does not read as an instruction, ZARVO does not either.
      ASSERT_NE(line.text.substr(0, 2), "db") << where;
      EXPECT_EQ(d.length, line.length) << where;
      if (escape) {
        EXPECT_TRUE(theirs.starts_with("F")) << where;
      } else {
        EXPECT_EQ(ZarvoOperation(d), theirs) << where;
      }
      ++compared;
    }
  }
  EXPECT_GT(compared, 20000);
  std::printf("[ info     ] %d instructions compared with ndisasm\n", compared);
}

}  // namespace
