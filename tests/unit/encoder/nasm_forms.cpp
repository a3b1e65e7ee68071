// Generator of the differential test. Operand tables (registers, every r/m
// form with and without 8- and 16-bit displacements in several spellings,
// direct addresses, segment prefixes, size keywords, immediates, branch
// targets) are combined family by family into statements in both syntaxes.
// Where the encoding of a form is a fixed choice of this assembler (no
// redundant segment prefix, 83 only for ADD/ADC/SBB/SUB/CMP with a small
// constant, an 8-bit zero displacement for [BX+0], INT 3 as CC, the order
// LOCK before REP), the nasm side is written so that nasm makes that choice.
#include "nasm_forms.h"

#include <cstdint>
#include <string>
#include <vector>

namespace encoder_test {
namespace {

// Builds a list of statement pairs, the same instruction once as ZARVO source and once as nasm
// source. GenerateDualForms hands one Builder through the family functions, and each appends its
// pairs. Most families draw on MemoryOperands for addresses, on SizedZarvo and SizedNasm for size
// keywords, and on RegisterAt and ImmediateAt for the other operand. Running counters taken modulo
// the table lengths pick the variants, so the tables are mixed without a full cross product.
// Nothing is random: each run gives the same list in the same order.
const char* const kByteRegisters[8] = {"AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH"};
// AX has to stay first, because ArithmeticForms takes i % 8 == 0 as the accumulator.
const char* const kWordRegisters[8] = {"AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI"};
const char* const kSegmentRegisters[4] = {"ES", "CS", "SS", "DS"};
// This and kDefaultSS are indexes into kSegmentRegisters and must follow its order.
constexpr int kDefaultDS = 3;
constexpr int kDefaultSS = 2;

// Changes every ASCII capital, including those inside quotes: "'A'" would become "'a'", 97 instead
// of 65. That is why the displacement and immediate tables carry their own nasm text.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// One addressing form of the r/m field. A single register has no second order, so its swapped text
// equals the normal one. stackSegment marks the forms with BP, which address through SS unless a
// prefix says otherwise.
struct BaseIndex {
  const char* zarvo;
  const char* swapped;  // index first, which ZARVO puts in order itself
  const char* nasm;
  bool stackSegment;
};
const BaseIndex kBaseIndex[] = {
    {"BX+SI", "SI+BX", "bx+si", false}, {"BX+DI", "DI+BX", "bx+di", false},
    {"BP+SI", "SI+BP", "bp+si", true},  {"BP+DI", "DI+BP", "bp+di", true},
    {"SI", "SI", "si", false},          {"DI", "DI", "di", false},
    {"BP", "BP", "bp", true},           {"BX", "BX", "bx", false},
};

struct Displacement {
  const char* zarvo;     // with its sign, empty for none
  const char* nasmSize;  // forces nasm to the displacement size ZARVO fixes
  const char* nasm;
};
// The values sit on both sides of the signed byte range: -128 and +127 still fit in 8 bits, while
// -129 and +80H (128) need 16. The forced sizes cover the two cases where the value alone would
// let nasm choose another length: +0 could vanish, and +0FFFFH could shrink to the byte -1.
const Displacement kDisplacements[] = {
    {"", "", ""},           {"+5", "", "+5"},           {"-128", "", "-128"},
    {"+127", "", "+127"},   {"+0", "byte ", "+0"},      {"+300", "", "+300"},
    {"-129", "", "-129"},   {"+7FFFH", "", "+7FFFh"},   {"+0FFFFH", "word ", "+0FFFFh"},
    {"+'A'", "", "+'A'"},   {"+2*3", "", "+2*3"},       {"-1", "", "-1"},
    {"+80H", "", "+80h"},
};

const char* const kDirectAddresses[] = {"0", "1234H", "0FFFFH"};

struct Memory {
  std::string zarvo;     // with its segment prefix, without size
  std::string prefix;    // "ES:" and the like, or empty
  std::string rest;      // zarvo without the prefix
  std::string nasm;      // brackets, segment only where it is not the default
  std::string nasmBare;  // brackets, never a segment (LEA drops it)
  bool direct = false;
};

// Every r/m form with every displacement, then the direct addresses. The
// salt shifts which segment prefix and which spelling each form gets, so
// that across the families every combination turns up.
std::vector<Memory> MemoryOperands(int salt) {
  // The result has 8 * 13 indexed operands followed by 3 * 4 direct ones, 116 in all, in the same
  // order for every salt.
  std::vector<Memory> list;
  int index = 0;
  for (const BaseIndex& b : kBaseIndex) {
    for (const Displacement& d : kDisplacements) {
      // The segment changes with each step and the spelling with every fifth, so the pair repeats
      // after 20 and salts 20 apart give the same choices. With salt 0, index 7 is BX+SI with
      // +7FFFH: segment 1 and spelling 1 give "CS:7FFFH[BX+SI]" against "[cs:bx+si+7FFFh]".
      int n = index++ + salt;
      int seg = n % 5 - 1;  // -1: no prefix
      int spelling = (n / 5) % 4;
      std::string disp = d.zarvo;
      // In front of the bracket a plus sign is dropped but a minus sign stays: "5[SI]" and
      // "-128[SI]".
      std::string unsignedDisp = !disp.empty() && disp[0] == '+' ? disp.substr(1) : disp;
      // Five characters means two registers, as in "BX+SI"; the substr calls below rely on that
      // layout.
      bool pair = std::string(b.zarvo).size() == 5;
      std::string body;
      // Without a displacement there is nothing to put in front, so this spelling falls through to
      // the plain one.
      if (spelling == 1 && !disp.empty()) {
        body = unsignedDisp + "[" + b.zarvo + "]";
      } else if (spelling == 2 && pair) {
        // Splits the pair at its plus sign and keeps the displacement with the index:
        // "[BX][SI+5]".
        body = std::string("[") + std::string(b.zarvo).substr(0, 2) + "][" + std::string(b.zarvo).substr(3) + disp + "]";
      } else if (spelling == 2) {
        // A single register cannot be split into two brackets, so it tests blanks instead: "[ SI +
        // 5 ]".
        body = std::string("[ ") + b.zarvo + (disp.empty() ? "" : " " + disp.substr(0, 1) + " " + disp.substr(1)) + " ]";
      } else if (spelling == 3) {
        body = std::string("[") + b.swapped + disp + "]";
      } else {
        body = std::string("[") + b.zarvo + disp + "]";
      }
      Memory m;
      m.prefix = seg >= 0 ? std::string(kSegmentRegisters[seg]) + ":" : "";
      m.rest = body;
      m.zarvo = m.prefix + body;
      int defaultSeg = b.stackSegment ? kDefaultSS : kDefaultDS;
      // The prefix is compared with the default of this very form: DS: drops out for [BX+SI] but
      // stays for [BP+SI], and SS: the other way round.
      std::string nasmSeg = seg >= 0 && seg != defaultSeg ? Lower(kSegmentRegisters[seg]) + ":" : "";
      // The displacement size stands inside the bracket and before the segment, as in "[byte
      // es:bx+si+0]".
      m.nasm = std::string("[") + d.nasmSize + nasmSeg + b.nasm + d.nasm + "]";
      m.nasmBare = std::string("[") + d.nasmSize + b.nasm + d.nasm + "]";
      list.push_back(m);
    }
  }
  for (const char* address : kDirectAddresses) {
    for (int seg = 0; seg < 4; ++seg) {
      Memory m;
      // A direct address always names its segment here, DS included, since a bare "1234H" would
      // read as a number. SizedZarvo is the one place that may leave DS: out.
      m.prefix = std::string(kSegmentRegisters[seg]) + ":";
      m.rest = address;
      m.zarvo = m.prefix + address;
      std::string nasmSeg = seg != kDefaultDS ? Lower(kSegmentRegisters[seg]) + ":" : "";
      m.nasm = "[" + nasmSeg + Lower(address) + "]";
      m.nasmBare = "[" + Lower(address) + "]";
      m.direct = true;
      list.push_back(m);
    }
  }
  return list;
}

enum SizeKind { kByte, kWord };

// A memory operand with its size written out, in one of the spellings:
// keyword pair before the prefix or after it, a size word alone (first
// operand only), or the keyword pair supplying DS for a direct address.
std::string SizedZarvo(const Memory& m, SizeKind size, int variant, bool sizeWordAllowed) {
  // The variant modulo 5 picks the spelling. A case whose condition fails breaks out to the
  // keyword pair in front of the whole operand, which suits any operand, so every variant gives a
  // valid text.
  std::string pair = size == kByte ? "BYTE PTR " : "WORD PTR ";
  // The variant's lowest bit picks the long or the short word: for a word at ES:[SI], variant 2
  // gives "WORD ES:[SI]" and variant 3 "W ES:[SI]".
  std::string word = size == kByte ? (variant % 2 ? "B " : "BYTE ") : (variant % 2 ? "W " : "WORD ");
  switch (variant % 5) {
    case 1:
      if (!m.prefix.empty()) return m.prefix + pair + m.rest;
      break;
    case 2:
    case 3:
      if (sizeWordAllowed) return word + m.zarvo;
      break;
    case 4:
      // Only DS: may be left out, because the address would otherwise move to another segment.
      // ES:0 with variant 4 therefore keeps its prefix.
      if (m.direct && m.prefix == "DS:") return pair + m.rest;
      break;
  }
  return pair + m.zarvo;
}

// This is the operand size and is independent of a displacement size inside the bracket; both can
// occur, as in "byte [byte bx+si+0]".
std::string SizedNasm(const Memory& m, SizeKind size) { return (size == kByte ? "byte " : "word ") + m.nasm; }

// value repeats the number in a form the code can compare. ArithmeticForms tests its range and
// OneOperandForms looks for 3, so it must agree with both texts.
struct Immediate {
  const char* zarvo;
  const char* nasm;
  std::int32_t value;
};
const Immediate kByteImmediates[] = {
    {"5", "5", 5},       {"0", "0", 0},       {"-128", "-128", -128}, {"127", "127", 127},
    {"255", "255", 255}, {"0FFH", "0FFh", 255}, {"'A'", "'A'", 65},   {"1+2", "1+2", 3},
    {"-1", "-1", -1},    {"80H", "80h", 128},
};
// 0FFFFH is stored as 65535 and not as -1, so the range test in ArithmeticForms keeps it a full
// word although the bits are the same.
const Immediate kWordImmediates[] = {
    {"5", "5", 5},           {"-1", "-1", -1},       {"127", "127", 127},      {"-128", "-128", -128},
    {"128", "128", 128},     {"-129", "-129", -129}, {"1234H", "1234h", 0x1234}, {"0FFFFH", "0FFFFh", 0xFFFF},
    {"'A'", "'A'", 65},      {"300", "300", 300},    {"0", "0", 0},            {"7FFFH", "7FFFh", 0x7FFF},
    {"2*3", "2*3", 6},
};
constexpr int kByteImmediateCount = sizeof kByteImmediates / sizeof kByteImmediates[0];
constexpr int kWordImmediateCount = sizeof kWordImmediates / sizeof kWordImmediates[0];

// The index wraps at the table's own length, 10 for bytes and 13 for words. As neither is a
// multiple of 8, a counter shared with RegisterAt gives a register a new immediate in each round:
// AL meets 5, then -1, then 'A'.
const Immediate& ImmediateAt(SizeKind size, int i) {
  return size == kByte ? kByteImmediates[i % kByteImmediateCount] : kWordImmediates[i % kWordImmediateCount];
}

const char* RegisterAt(SizeKind size, int i) { return size == kByte ? kByteRegisters[i % 8] : kWordRegisters[i % 8]; }

struct Builder {
  std::vector<DualForm> forms;
  void Add(const std::string& zarvo, const std::string& nasm) { forms.push_back({zarvo, nasm}); }
};

struct Named {
  const char* zarvo;
  const char* nasm;
};

void NoOperandForms(Builder& b) {
  const Named table[] = {
      {"XLAT", "xlatb"}, {"LAHF", "lahf"}, {"SAHF", "sahf"}, {"PUSHF", "pushf"}, {"POPF", "popf"},
      {"AAA", "aaa"},    {"DAA", "daa"},   {"AAS", "aas"},   {"DAS", "das"},     {"CBW", "cbw"},
      {"CWD", "cwd"},    {"RET", "ret"},   {"RETF", "retf"}, {"INTO", "into"},   {"IRET", "iret"},
      {"CLC", "clc"},    {"CMC", "cmc"},   {"STC", "stc"},   {"CLD", "cld"},     {"STD", "std"},
      {"CLI", "cli"},    {"STI", "sti"},   {"HLT", "hlt"},   {"WAIT", "wait"},   {"NOP", "nop"},
      {"AAM", "aam"},    {"AAD", "aad"},
  };
  for (const Named& n : table) b.Add(n.zarvo, n.nasm);
}

void StringForms(Builder& b) {
  const char* const mnemonics[] = {"MOVS", "CMPS", "SCAS", "LODS", "STOS"};
  const char* const repeats[] = {"REP", "REPE", "REPZ", "REPNE", "REPNZ"};
  // Runs on across mnemonics and sizes. There are four segments to three addresses, so each
  // segment meets a different address the next time.
  int n = 0;
  for (const char* m : mnemonics) {
    for (SizeKind size : {kByte, kWord}) {
      std::string letter = size == kByte ? "B" : "W";
      std::string nasm = Lower(std::string(m) + letter);
      b.Add(std::string(m) + letter, nasm);
      b.Add(std::string(m) + " " + letter, nasm);
      b.Add(std::string(m) + (size == kByte ? " BYTE" : " WORD"), nasm);
      for (const char* r : repeats) {
        b.Add(std::string(r) + " " + m + letter, Lower(r) + " " + nasm);
        // The size word is long for bytes and short for words, so both kinds of spelling are tried
        // behind a repeat prefix.
        b.Add(std::string(r) + " " + m + (size == kByte ? " BYTE" : " W"), Lower(r) + " " + nasm);
      }
      // The line break puts lock on a source line of its own, which fixes its byte ahead of the
      // repeat prefix. Both lines still count as one form, since the label stands before the
      // first.
      b.Add("LOCK REP " + std::string(m) + letter, "lock\n  rep " + nasm);
      for (int seg = 0; seg < 4; ++seg) {
        std::string address = kDirectAddresses[n++ % 3];
        std::string pair = size == kByte ? "BYTE PTR " : "WORD PTR ";
        std::string prefix = seg == kDefaultDS ? "" : Lower(kSegmentRegisters[seg]) + " ";
        // A string instruction has no address field. The operand supplies only the size and the
        // segment, so the address is missing on the nasm side and the prefix is written as a word
        // before the mnemonic.
        b.Add(std::string(m) + " " + kSegmentRegisters[seg] + ":" + pair + address, prefix + nasm);
        b.Add(std::string(m) + " " + pair + kSegmentRegisters[seg] + ":" + address, prefix + nasm);
      }
      // With no segment named the operand means DS, so no prefix byte is expected.
      b.Add(std::string(m) + (size == kByte ? " BYTE PTR 5" : " WORD PTR 5"), nasm);
    }
  }
  for (int seg = 0; seg < 4; ++seg) {
    std::string prefix = seg == kDefaultDS ? "" : Lower(kSegmentRegisters[seg]) + " ";
    b.Add(std::string("XLAT ") + kSegmentRegisters[seg] + ":1234H", prefix + "xlatb");
    b.Add(std::string("XLAT BYTE PTR ") + kSegmentRegisters[seg] + ":0", prefix + "xlatb");
  }
  b.Add("XLAT BYTE PTR 0", "xlatb");
}

// The full cross product, 2 * 8 * 8 = 128 forms, including a register paired with itself.
void RegisterPairs(Builder& b, const std::string& zarvo, const std::string& nasm) {
  for (SizeKind size : {kByte, kWord})
    for (int i = 0; i < 8; ++i)
      for (int j = 0; j < 8; ++j)
        b.Add(zarvo + " " + RegisterAt(size, i) + "," + RegisterAt(size, j),
              nasm + " " + Lower(RegisterAt(size, i)) + "," + Lower(RegisterAt(size, j)));
}

// reg,mem and mem,reg with the register giving the size.
void RegisterMemory(Builder& b, const std::string& zarvo, const std::string& nasm, int salt, bool memoryFirst) {
  // Counts operands and sizes together, so the register changes with every form and not just with
  // every memory operand.
  int i = 0;
  for (const Memory& m : MemoryOperands(salt)) {
    for (SizeKind size : {kByte, kWord}) {
      std::string reg = RegisterAt(size, i++ + salt);
      b.Add(zarvo + " " + reg + "," + m.zarvo, nasm + " " + Lower(reg) + "," + m.nasm);
      // MOV and the arithmetic group ask for this order too; TEST and XCHG pass false and get only
      // the register first.
      if (memoryFirst) b.Add(zarvo + " " + m.zarvo + "," + reg, nasm + " " + m.nasm + "," + Lower(reg));
    }
  }
}

void MovForms(Builder& b) {
  RegisterPairs(b, "MOV", "mov");
  RegisterMemory(b, "MOV", "mov", 0, true);
  for (SizeKind size : {kByte, kWord})
    for (int i = 0; i < 8 * 3; ++i) {
      // 24 steps take each register through three immediates and cover both immediate tables
      // completely.
      const Immediate& imm = ImmediateAt(size, i);
      b.Add(std::string("MOV ") + RegisterAt(size, i) + "," + imm.zarvo,
            std::string("mov ") + Lower(RegisterAt(size, i)) + "," + imm.nasm);
    }
  int i = 0;
  for (const Memory& m : MemoryOperands(1)) {
    for (SizeKind size : {kByte, kWord}) {
      const Immediate& imm = ImmediateAt(size, i);
      // Neither a memory operand nor an immediate shows a size, so it has to be written. The same
      // i selects the immediate and the spelling, which keeps the two shifting against each other.
      b.Add("MOV " + SizedZarvo(m, size, i, true) + "," + imm.zarvo, "mov " + SizedNasm(m, size) + "," + imm.nasm);
      ++i;
    }
  }
  for (int s = 0; s < 4; ++s) {
    std::string sreg = kSegmentRegisters[s];
    for (int r = 0; r < 8; ++r) {
      std::string reg = kWordRegisters[r];
      b.Add("MOV " + sreg + "," + reg, "mov " + Lower(sreg) + "," + Lower(reg));
      b.Add("MOV " + reg + "," + sreg, "mov " + Lower(reg) + "," + Lower(sreg));
    }
  }
  i = 0;
  for (const Memory& m : MemoryOperands(2)) {
    std::string sreg = kSegmentRegisters[i % 4];
    // Every third operand carries the optional keyword. nasm gets no size in either case, because
    // the segment register already makes it a word.
    std::string mem = i % 3 == 0 ? "WORD PTR " + m.zarvo : m.zarvo;
    b.Add("MOV " + sreg + "," + mem, "mov " + Lower(sreg) + "," + m.nasm);
    b.Add("MOV " + mem + "," + sreg, "mov " + m.nasm + "," + Lower(sreg));
    ++i;
  }
}

void ArithmeticForms(Builder& b) {
  const char* const groups[8] = {"ADD", "OR", "ADC", "SBB", "AND", "SUB", "XOR", "CMP"};
  for (int g = 0; g < 8; ++g) {
    std::string m = groups[g];
    std::string n = Lower(m);
    // Indexes 1, 4 and 6 are OR, AND and XOR, for which the sign-extended byte form is not
    // expected.
    bool signExtends = g != 1 && g != 4 && g != 6;
    // Spells the immediate so that nasm cannot pick another length. ADD BX,5 becomes "add bx,byte
    // 5", while ADD AX,5, ADD BX,300 and OR BX,5 get "strict word"; without strict, nasm could
    // shorten a small value.
    auto wordImmediate = [&](const Immediate& imm, bool accumulator) {
      if (!accumulator && signExtends && imm.value >= -128 && imm.value <= 127) return std::string("byte ") + imm.nasm;
      return std::string("strict word ") + imm.nasm;
    };
    RegisterPairs(b, m, n);
    RegisterMemory(b, m, n, g, true);
    for (SizeKind size : {kByte, kWord})
      for (int i = 0; i < 8 * 3; ++i) {
        const Immediate& imm = ImmediateAt(size, i + g);
        std::string reg = RegisterAt(size, i);
        // Every eighth register is AL or AX. Only the word size needs the distinction, as a byte
        // immediate has a single length.
        std::string nasmImm = size == kByte ? std::string(imm.nasm) : wordImmediate(imm, i % 8 == 0);
        b.Add(m + " " + reg + "," + imm.zarvo, n + " " + Lower(reg) + "," + nasmImm);
      }
    int i = 0;
    for (const Memory& mem : MemoryOperands(g + 3)) {
      for (SizeKind size : {kByte, kWord}) {
        const Immediate& imm = ImmediateAt(size, i + g);
        // A memory operand is never the accumulator, so small constants take the byte form
        // wherever the operation has one.
        std::string nasmImm = size == kByte ? std::string(imm.nasm) : wordImmediate(imm, false);
        b.Add(m + " " + SizedZarvo(mem, size, i + g, true) + "," + imm.zarvo,
              n + " " + SizedNasm(mem, size) + "," + nasmImm);
        ++i;
      }
    }
  }
}

void TestAndExchangeForms(Builder& b) {
  RegisterPairs(b, "TEST", "test");
  RegisterMemory(b, "TEST", "test", 5, false);
  for (SizeKind size : {kByte, kWord})
    for (int i = 0; i < 8 * 2; ++i) {
      const Immediate& imm = ImmediateAt(size, i);
      std::string reg = RegisterAt(size, i);
      std::string nasm = "test " + Lower(reg) + "," + imm.nasm;
      b.Add("TEST " + reg + "," + imm.zarvo, nasm);
      // The immediate may also come first in ZARVO source; both orders must give the same machine
      // code, hence the shared nasm text.
      b.Add(std::string("TEST ") + imm.zarvo + "," + reg, nasm);
    }
  int i = 0;
  for (const Memory& m : MemoryOperands(6)) {
    for (SizeKind size : {kByte, kWord}) {
      const Immediate& imm = ImmediateAt(size, i);
      std::string nasm = "test " + SizedNasm(m, size) + "," + imm.nasm;
      b.Add("TEST " + SizedZarvo(m, size, i, true) + "," + imm.zarvo, nasm);
      // Here the memory operand comes second, where a size word alone is not allowed, so variants
      // 2 and 3 fall back to the keyword pair.
      b.Add(std::string("TEST ") + imm.zarvo + "," + SizedZarvo(m, size, i, false), nasm);
      ++i;
    }
  }
  RegisterPairs(b, "XCHG", "xchg");
  RegisterMemory(b, "XCHG", "xchg", 7, false);
}

void AddressForms(Builder& b) {
  int i = 0;
  for (const Memory& m : MemoryOperands(8)) {
    std::string reg = kWordRegisters[i % 8];
    std::string r = Lower(reg);
    // LEA only computes the offset, so its nasm text has no segment even where the ZARVO side
    // names one. LDS and LES below read memory and keep theirs.
    b.Add("LEA " + reg + "," + m.zarvo, "lea " + r + "," + m.nasmBare);
    // A size keyword must make no difference to LEA, whether it says byte or word.
    b.Add("LEA " + reg + "," + SizedZarvo(m, i % 2 ? kByte : kWord, i, false), "lea " + r + "," + m.nasmBare);
    b.Add("LDS " + reg + "," + m.zarvo, "lds " + r + "," + m.nasm);
    b.Add("LES " + reg + ",DWORD PTR " + m.zarvo, "les " + r + "," + m.nasm);
    ++i;
  }
}

void PortForms(Builder& b) {
  b.Add("IN AL,DX", "in al,dx");
  b.Add("IN AX,DX", "in ax,dx");
  b.Add("OUT DX,AL", "out dx,al");
  b.Add("OUT DX,AX", "out dx,ax");
  const Immediate ports[] = {{"0", "0", 0}, {"60H", "60h", 0x60}, {"255", "255", 255}, {"'A'", "'A'", 65}};
  for (const Immediate& p : ports) {
    for (const char* acc : {"AL", "AX"}) {
      b.Add(std::string("IN ") + acc + "," + p.zarvo, "in " + Lower(acc) + "," + p.nasm);
      b.Add(std::string("OUT ") + p.zarvo + "," + acc, std::string("out ") + p.nasm + "," + Lower(acc));
    }
  }
}

// ESC numbers as the coprocessor instructions that nasm knows for them
// with a memory operand; numbers without one are left out.
void EscapeForms(Builder& b) {
  // The index is the ESC number: its upper three bits choose the opcode and its lower three the
  // reg field. Number 26 is 3 * 8 + 2, "fist dword". The control and store instructions use their
  // fn names, because the plain names would put a WAIT byte in front.
  const char* const coprocessor[64] = {
      "fadd dword", "fmul dword", "fcom dword", "fcomp dword", "fsub dword", "fsubr dword", "fdiv dword", "fdivr dword",
      "fld dword", nullptr, "fst dword", "fstp dword", "fldenv", "fldcw", "fnstenv", "fnstcw",
      "fiadd dword", "fimul dword", "ficom dword", "ficomp dword", "fisub dword", "fisubr dword", "fidiv dword", "fidivr dword",
      "fild dword", nullptr, "fist dword", "fistp dword", nullptr, "fld tword", nullptr, "fstp tword",
      "fadd qword", "fmul qword", "fcom qword", "fcomp qword", "fsub qword", "fsubr qword", "fdiv qword", "fdivr qword",
      "fld qword", nullptr, "fst qword", "fstp qword", "frstor", nullptr, "fnsave", "fnstsw",
      "fiadd word", "fimul word", "ficom word", "ficomp word", "fisub word", "fisubr word", "fidiv word", "fidivr word",
      "fild word", nullptr, "fist word", "fistp word", "fbld", "fild qword", "fbstp", "fistp qword",
  };
  auto mems = MemoryOperands(9);
  int i = 0;
  for (int n = 0; n < 64; ++n) {
    if (coprocessor[n] == nullptr) continue;
    for (int k = 0; k < 3; ++k) {
      // 7 has no common factor with the 116 operands, so the steps reach every operand before one
      // comes round again. The 57 usable numbers with three operands each make 171 steps, enough
      // for all of them.
      const Memory& m = mems[(i++ * 7) % mems.size()];
      b.Add("ESC " + std::to_string(n) + "," + m.zarvo, std::string(coprocessor[n]) + " " + m.nasm);
    }
  }
  // The number may be an expression; 3*8+2 must give the same as 26.
  b.Add("ESC 3*8+2,[BX]", "fist dword [bx]");
}

void OneOperandForms(Builder& b) {
  const char* const sized[] = {"INC", "DEC", "NOT", "NEG", "MUL", "IMUL", "DIV", "IDIV"};
  int salt = 10;
  for (const char* m : sized) {
    std::string n = Lower(m);
    for (SizeKind size : {kByte, kWord})
      for (int r = 0; r < 8; ++r) b.Add(std::string(m) + " " + RegisterAt(size, r), n + " " + Lower(RegisterAt(size, r)));
    int i = 0;
    // Each mnemonic takes the next salt, 10 to 17 here and 18 and 19 for PUSH and POP, so the same
    // address appears with other prefixes and spellings.
    for (const Memory& mem : MemoryOperands(salt++)) {
      for (SizeKind size : {kByte, kWord}) {
        b.Add(std::string(m) + " " + SizedZarvo(mem, size, i, true), n + " " + SizedNasm(mem, size));
        // LOCK stands before the segment prefix.
        if (i % 5 == 0) b.Add(std::string("LOCK ") + m + " " + SizedZarvo(mem, size, i, true), "lock " + n + " " + SizedNasm(mem, size));
        ++i;
      }
    }
  }
  for (const char* m : {"PUSH", "POP"}) {
    std::string n = Lower(m);
    for (int r = 0; r < 8; ++r) b.Add(std::string(m) + " " + kWordRegisters[r], n + " " + Lower(kWordRegisters[r]));
    for (int s = 0; s < 4; ++s) b.Add(std::string(m) + " " + kSegmentRegisters[s], n + " " + Lower(kSegmentRegisters[s]));
    int i = 0;
    for (const Memory& mem : MemoryOperands(salt++)) {
      // PUSH and POP know only words, so ZARVO accepts the operand without a size; odd steps leave
      // it out, while nasm is always told.
      std::string z = i % 2 ? mem.zarvo : SizedZarvo(mem, kWord, i, true);
      b.Add(std::string(m) + " " + z, n + " word " + mem.nasm);
      ++i;
    }
  }
  b.Add("LOCK XCHG AX,BX", "lock xchg ax,bx");
  b.Add("LOCK ADD ES:[BX+SI+5],AL", "lock add [es:bx+si+5],al");
  b.Add("LOCK XCHG CX,ES:[DI]", "lock xchg cx,[es:di]");
  for (int i = 0; i < kWordImmediateCount; ++i) {
    b.Add(std::string("RET ") + kWordImmediates[i].zarvo, std::string("ret ") + kWordImmediates[i].nasm);
    b.Add(std::string("RETF ") + kWordImmediates[i].zarvo, std::string("retf ") + kWordImmediates[i].nasm);
  }
  // The entry "1+2" has the value 3 and must become the one-byte int3 as well: the choice depends
  // on the value, not on how it is written.
  for (const Immediate& imm : kByteImmediates)
    b.Add(std::string("INT ") + imm.zarvo, imm.value == 3 ? "int3" : std::string("int ") + imm.nasm);
  b.Add("INT 3", "int3");
  b.Add("INT 03H", "int3");
  b.Add("INT 21H", "int 21h");
}

void ShiftForms(Builder& b) {
  const char* const shifts[] = {"ROL", "ROR", "RCL", "RCR", "SHL", "SAL", "SHR", "SAR"};
  // An empty count means a shift by one, so the first two spellings share the nasm text ",1" and
  // only the third gives ",cl".
  const char* const counts[3] = {"", ",1", ",CL"};
  int salt = 30;
  for (const char* m : shifts) {
    std::string n = Lower(m);
    for (SizeKind size : {kByte, kWord})
      for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 3; ++c) {
          std::string reg = RegisterAt(size, r);
          b.Add(std::string(m) + " " + reg + counts[c], n + " " + Lower(reg) + (c == 2 ? ",cl" : ",1"));
        }
    int i = 0;
    for (const Memory& mem : MemoryOperands(salt++)) {
      for (SizeKind size : {kByte, kWord}) {
        // The count repeats after three steps and the size spelling after five, so their
        // combinations repeat only after fifteen.
        int c = i % 3;
        b.Add(std::string(m) + " " + SizedZarvo(mem, size, i, true) + counts[c],
              n + " " + SizedNasm(mem, size) + (c == 2 ? ",cl" : ",1"));
        ++i;
      }
    }
  }
}

void BranchForms(Builder& b) {
  const Named conditional[] = {
      {"JE", "je"},     {"JZ", "jz"},     {"JL", "jl"},     {"JB", "jb"},     {"JBE", "jbe"},   {"JP", "jp"},
      {"JPE", "jpe"},   {"JO", "jo"},     {"JS", "js"},     {"JGE", "jge"},   {"JG", "jg"},     {"JAE", "jae"},
      {"JA", "ja"},     {"JPO", "jpo"},   {"JLE", "jle"},   {"JNE", "jne"},   {"JNZ", "jnz"},   {"JNL", "jnl"},
      {"JNB", "jnb"},   {"JNBE", "jnbe"}, {"JNP", "jnp"},   {"JNPE", "jpo"},  {"JNO", "jno"},   {"JNS", "jns"},
      {"JNGE", "jnge"}, {"JNG", "jng"},   {"JNAE", "jnae"}, {"JNA", "jna"},   {"JNPO", "jpe"},  {"JNLE", "jnle"},
      {"LOOP", "loop"}, {"LOOPE", "loope"}, {"LOOPZ", "loopz"}, {"LOOPNE", "loopne"}, {"LOOPNZ", "loopnz"},
      {"JCXZ", "jcxz"},
  };
  // "$" is the start of the jump and a short jump has two bytes, so $+129 is the displacement 127
  // and $-126 is -128, the two ends of the range.
  const char* const shortTargets[] = {"$", "$+2", "$+129", "$-126", "$+50", "$-50", "$+2*10"};
  // A near jump has three bytes, so $+3 is the displacement 0. $-7FFFH gives -32770, which wraps
  // to 7FFEH in 16 bits.
  const char* const nearTargets[] = {"$", "$+3", "$+1000", "$-1000", "$+7FFFH", "$-7FFFH", "$+130"};
  int i = 0;
  for (const Named& c : conditional)
    for (const char* t : shortTargets) {
      // The loop instructions and jcxz exist only in short form and get no keyword; the other
      // conditional jumps are told to be short.
      std::string jump = std::string(c.nasm).rfind("loop", 0) == 0 || std::string(c.nasm) == "jcxz" ? " " : " short ";
      // Keeps every third combination but both range ends for every mnemonic. i++ stands first in
      // the condition so that it counts each target, kept or not; with seven targets the selection
      // shifts from one mnemonic to the next.
      if (i++ % 3 == 0 || std::string(t) == "$+129" || std::string(t) == "$-126")
        b.Add(std::string(c.zarvo) + " " + t, c.nasm + jump + Lower(t));
    }
  for (const char* t : shortTargets) {
    b.Add(std::string("JMP SHORT ") + t, "jmp short " + Lower(t));
    b.Add(std::string("JMP S ") + t, "jmp short " + Lower(t));
  }
  for (const char* t : nearTargets) {
    // Without SHORT the jump stays near even where a short one would reach, as for "$", so nasm
    // has to be told near.
    b.Add(std::string("JMP ") + t, "jmp near " + Lower(t));
    b.Add(std::string("CALL ") + t, "call near " + Lower(t));
  }
  const Named farTargets[] = {{"1234H:5678H", "1234h:5678h"}, {"0:0", "0:0"}, {"0F000H:0FFF0H", "0F000h:0FFF0h"}};
  for (const Named& t : farTargets) {
    b.Add(std::string("JMP FAR ") + t.zarvo, std::string("jmp ") + t.nasm);
    b.Add(std::string("CALL F ") + t.zarvo, std::string("call ") + t.nasm);
  }
  for (const char* reg : kWordRegisters) {
    b.Add(std::string("JMP ") + reg, "jmp " + Lower(reg));
    b.Add(std::string("CALL ") + reg, "call " + Lower(reg));
  }
  // The size keyword does not decide between near and far: even DWORD PTR without FAR is a near
  // jump through a word.
  const char* const nearSizes[] = {"", "WORD PTR ", "DWORD PTR "};
  // The word FAR or F alone makes the jump far, also in front of WORD PTR.
  const char* const farWords[] = {"FAR ", "F ", "FAR DWORD PTR ", "FAR WORD PTR "};
  i = 0;
  for (const Memory& m : MemoryOperands(40)) {
    for (const char* kind : {"JMP", "CALL"}) {
      b.Add(std::string(kind) + " " + nearSizes[i % 3] + m.zarvo, Lower(kind) + " word " + m.nasm);
      b.Add(std::string(kind) + " " + farWords[i % 4] + m.zarvo, Lower(kind) + " far " + m.nasm);
      ++i;
    }
  }
}

}  // namespace

// The families share nothing but the list, so the order of the calls sets only the position of
// each form. A new family needs a function that takes the Builder and a call here.
std::vector<DualForm> GenerateDualForms() {
  Builder b;
  NoOperandForms(b);
  StringForms(b);
  MovForms(b);
  ArithmeticForms(b);
  TestAndExchangeForms(b);
  AddressForms(b);
  PortForms(b);
  EscapeForms(b);
  OneOperandForms(b);
  ShiftForms(b);
  BranchForms(b);
  return b.forms;
}

}  // namespace encoder_test
